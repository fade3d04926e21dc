// Every event comes down to two questions about one port: whether it is to be error-disabled now,
// and whether it is shut, and so must be looked at again when it is enabled.
#include "LagErrdisable.h"

#include <vector>

#include "Rapilog/Rapilog.h"
#include "Vask/Activity.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

using Interface::EnabledState;

const Vask::TraceHandle traceHandle("Trunkd");

// A default's own default does not count.
EnabledState adminState(const Interface::EthPhyIntfConfig& config) {
   if (config.adminEnabledStateLocal() == EnabledState::unspecified && config.defaultConfig()) {
      return config.defaultConfig()->adminEnabledStateLocal();
   }
   return config.adminEnabledStateLocal();
}

} // namespace

VASK_REGISTER(ErrdisableSm);

// The creator gives the member map, and the machine waits for the rest.
ErrdisableSm::ErrdisableSm(Inputs inputs) : inputs_(std::move(inputs)) {
   if (!inputsGiven()) {
      return;
   }
   handleLagIntfPhyConfig();
   ethLagIntfConfigFollow(ethLagIntfConfigDir()->intfConfig());
   handleIntfStatus();
}

// ---- The rule ----------------------------------------------------------------------------------

void ErrdisableSm::evaluate(Brix::IntfId port) {
   setErrdisable(port);
   setIntfConfig(port);
}

void ErrdisableSm::setErrdisable(Brix::IntfId port) {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   const auto portConfig = ethPhyIntfConfigDir()->intfConfig(port);
   const auto lag = lagOf(port);
   if (!portConfig) {
      VASK_TRACE(9, "No epic for ", port);
      RAPILOG("void Lag::Agent::ErrdisableSm::setErrdisable(Brix::IntfId) No epic for {}", port);
   }
   // Whatever else the port lacks: outside a port-channel, no later event would release it.
   if (!lag) {
      if (portConfig && ethPhyIntfLagConfigDir()->phyIntf(port)) {
         VASK_TRACE(6, "setting errdisable (0) for ", port);
      }
      release(port);
      return;
   }
   if (!portConfig) {
      return;
   }
   if (isMember(port, lag->intfId())) {
      VASK_TRACE(9, "   waiting for ", port, " to be removed from member collection.");
      return;
   }
   const bool disable = !lag->enabled() && adminState(*portConfig) != EnabledState::shutdown;
   VASK_TRACE(6, "setting errdisable (", disable, ") for ", port);
   disable ? errdisable(port) : release(port);
}

void ErrdisableSm::setIntfConfig(Brix::IntfId port) {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   if (isErrdisabled(port)) {
      intfConfigDel(port);
      return;
   }
   const auto portConfig = ethPhyIntfConfigDir()->intfConfig(port);
   if (!portConfig) {
      VASK_TRACE(9, "No epic for ", port);
      RAPILOG("void Lag::Agent::ErrdisableSm::setIntfConfig(Brix::IntfId) No epic for {}", port);
      return;
   }
   if (lagOf(port) && adminState(*portConfig) == EnabledState::shutdown) {
      intfConfigIs(portConfig);
   }
}

// The directory has the last word: the port may still refer to a configuration that has been
// deleted or replaced.
Vask::Ptr<const Interface::EthLagIntfConfig> ErrdisableSm::lagOf(Brix::IntfId port) const {
   const auto member = ethPhyIntfLagConfigDir()->phyIntf(port);
   if (!member || !member->lag()) {
      return nullptr;
   }
   return ethLagIntfConfigDir()->intfConfig(member->lag()->intfId());
}

bool ErrdisableSm::isMember(Brix::IntfId port, Brix::IntfId lag) const {
   const auto status = ethLagIntfStatusDir()->intfStatus(lag);
   return status && status->member().contains(port);
}

bool ErrdisableSm::isErrdisabled(Brix::IntfId port) const {
   return lagDisabledIntfDir()->intfStatus().contains(port);
}

// An entry keeps the time at which it was made.
void ErrdisableSm::errdisable(Brix::IntfId port) {
   if (!isErrdisabled(port)) {
      VASK_TRACE(9, "   adding ", port, " to errdisable state");
      lagDisabledIntfDir()->intfStatusIs(port, Vask::now());
   }
}

void ErrdisableSm::release(Brix::IntfId port) {
   if (isErrdisabled(port)) {
      VASK_TRACE(9, "   removing ", port, " from errdisable state");
      lagDisabledIntfDir()->intfStatusDel(port);
   }
}

// ---- The events --------------------------------------------------------------------------------

// An earlier run may have left entries for ports that the member map no longer lists.
void ErrdisableSm::handleLagIntfPhyConfig() {
   if (!inputsGiven()) {
      return;
   }
   lagIntfPhyConfigFollow(lagIntfPhyConfigDir()->lagIntfPhyConfig());
   for (const auto port : lagDisabledIntfDir()->intfStatus().keys()) {
      evaluate(port);
   }
}

// An entry that goes still lists its ports, and nothing else will name them.
void ErrdisableSm::handleLagIntfPhyConfig(Brix::IntfId lag) {
   const auto old = lagIntfPhyConfig(lag);
   const auto configured = lagIntfPhyConfigDir()->lagIntfPhyConfig(lag);
   lagIntfPhyConfigFollow(lag, configured);
   if (!configured) {
      evaluatePortsOf(old);
   }
}

void ErrdisableSm::evaluatePortsOf(const Vask::Ptr<const EthLagIntfPhyConfig>& configured) {
   if (!configured) {
      return;
   }
   for (const auto port : configured->phyIntf().keys()) {
      evaluate(port);
   }
}

// A status that goes, or gives way to another object, takes its member list along: the ports that
// it listed leave the list without a word, and may have been waiting for just that.
void ErrdisableSm::handleIntfStatus() {
   std::vector<Vask::Ptr<const Interface::EthLagIntfStatus>> left;
   for (const auto lag : ethLagIntfStatus().keys()) {
      if (const auto old = ethLagIntfStatus(lag); old != ethLagIntfStatusDir()->intfStatus(lag)) {
         left.push_back(old);
      }
   }
   ethLagIntfStatusFollow(ethLagIntfStatusDir()->intfStatus());
   for (const auto& status : left) {
      evaluateMembersOf(status);
   }
}

void ErrdisableSm::handleIntfStatus(Brix::IntfId lag) {
   const auto old = ethLagIntfStatus(lag);
   const auto status = ethLagIntfStatusDir()->intfStatus(lag);
   ethLagIntfStatusFollow(lag, status);
   if (old && old != status) {
      evaluateMembersOf(old);
   }
}

void ErrdisableSm::evaluateMembersOf(const Vask::Ptr<const Interface::EthLagIntfStatus>& status) {
   for (const auto port : status->member().keys()) {
      evaluate(port);
   }
}

void ErrdisableSm::VaskLagIntfPhyConfig::handlePhyIntf() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().evaluatePortsOf(target());
}

void ErrdisableSm::VaskEthLagIntfStatus::handleMember() {
   VASK_TRACE_ENTRY(notifier().intfId());
   ErrdisableSm& sm = owner();
   const auto status = target();
   for (const auto port : status->member().keys()) {
      sm.setErrdisable(port);
   }
}

void ErrdisableSm::VaskEthLagIntfConfig::handleInitialized() {
   VASK_TRACE_ENTRY(notifier().intfId());
   lastEnabled = notifier().enabled();
}

void ErrdisableSm::VaskEthLagIntfConfig::handleEnabledStateLocal() {
   const auto lag = notifier().intfId();
   const bool enabled = notifier().enabled();
   VASK_TRACE_ENTRY(lag, " enabled=", enabled, ", lastEnabled=", lastEnabled);
   if (enabled == lastEnabled) {
      VASK_TRACE(9, "   return because enabled is ", enabled, " == lastEnabled");
      return;
   }
   lastEnabled = enabled;
   // The member map has an entry for every configured port-channel once its reactor has started;
   // until then no port is mapped, and none is to be evaluated.
   owner().evaluatePortsOf(owner().lagIntfPhyConfigDir()->lagIntfPhyConfig(lag));
}

void ErrdisableSm::VaskIntfConfig::handleIntfAdminState(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port);
   if (adminState(notifier()) == EnabledState::enabled) {
      owner().setErrdisable(port);
   }
}

} // namespace Lag::Agent
