// Each decision on a port reaches the engine inside the write, and the engine's answer may come
// back inside it too. That answer only queues the port-channel, so the two halves never interleave.
#include "LacpModeAgent.h"

#include <optional>

#include "Reasons.h"
#include "Vask/Register.h"

namespace Lag::Agent {

const Vask::TraceHandle lacpModeTraceHandle("TrunkdLacpMode");

namespace {

using Interface::LinkStatus;

const Vask::TraceHandle& traceHandle = lacpModeTraceHandle;

} // namespace

VASK_REGISTER(LacpActivateMemberSm);

// The reverse of aggregate(): the key, which switches LACP off, goes before the LAG, so that LACP
// never runs on a port that has its port-channel's key but no port-channel.
void makeNeutral(Lacp::LacpIntfLagConfig& decision) {
   decision.individualIs(true);
   decision.keyIs(0);
   decision.lagIs(nullptr);
}

// ---- Start-up and clean-up ---------------------------------------------------------------------

LacpActivateMemberSm::LacpActivateMemberSm(Inputs inputs) :
   ActivateMemberBaseSm(idOf(inputs.lagInternalStatus)), inputs_(std::move(inputs)) {
   followLagStatus();
   if (lagInternalStatus()) {
      compatibleSubsetIs(lagInternalStatus()->compatibleSubset());
   }
   if (lagIntfPhyConfig()) {
      phyStatusFollow(lagIntfPhyConfig()->phyIntf());
   }
   handleInitialized();
}

void LacpActivateMemberSm::handleInitialized() {
   VASK_TRACE_ENTRY(intfId());
   // The selector gives them all. A machine built without one never starts, and writes nothing.
   if (!inputsGiven()) {
      return;
   }
   createSubsets(*lagInternalStatus(), *lagInternalConfig());
   lagInternalConfig()->inactiveReasonsDelAll();
   restoreSlots();
   sanitizePhyIntfLagStatus(lagIntfPhyConfig(), lagInputStatus());
   initializedIs(true);
   portCompatSyncSmIs({lagInternalStatus()});
   doMaybeCreateFinalizeMembersSm();
   reasonsSmIs({
      .internalConfig = lagInternalConfig(),
      .internalStatus = lagInternalStatus(),
      .lagStatus = lagInputStatus(),
      .lagPhyConfig = lagIntfPhyConfig(),
      .lagIntfStatus = lagIntfStatus(),
      .lacpStatus = lacpStatus(),
      .llsHolder = llsHolder(),
   });
   handleCompatibleSubset();
   handleAgg();
}

// The members that an earlier machine left keep their slots, whoever comes first in the order.
void LacpActivateMemberSm::restoreSlots() {
   for (const auto port : lagIntfInputStatus()->member().keys()) {
      const auto status = lagIntfPhyConfig()->phyIntf(port);
      const auto decision = lacpConfig()->lacpIntfLagConfig(port);
      if (status && status->linkStatus() == LinkStatus::linkUp && decision &&
          !decision->individual() && decision->key() != 0 && decision->lag()) {
         activatedLinkUpPortIs(port);
      }
   }
}

void LacpActivateMemberSm::doCleanup() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto port : lagIntfPhyConfig()->phyIntf().keys()) {
      doDeactivatePort(port);
   }
   lagInternalConfig()->keepsPlaceIs(false);
}

// ---- Which ports may negotiate -----------------------------------------------------------------

// All withdrawals come first, so that the slots that they free can be given out in the same run.
void LacpActivateMemberSm::handleCompatibleSubset() {
   if (!initialized()) {
      VASK_TRACE_ENTRY(intfId(), " not initialized. Return");
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   const auto members = lagIntfPhyConfig();
   if (!members->config()) {
      VASK_TRACE(9, "   ethLagIntfPhyConfig::config for ", intfId(), " not set yet");
      return;
   }
   portCompatSyncSm()->doSyncCompatibleSubset();
   const auto compatible = compatibleCollection().intf;
   for (const auto port : members->phyIntf().keys()) {
      withdrawIfStale(port, compatible.contains(port));
   }
   for (const auto port : members->phyIntf().keys()) {
      if (compatible.contains(port)) {
         doMaybeActivatePort(port);
      }
   }
   // The active subset carries the ports' compatibility keys, and with them their groups: a port
   // that has moved to another group while its aggregator stayed as it was needs its new key.
   handleAgg();
}

// Member selection normally leaves one collection at most.
PortCollection LacpActivateMemberSm::compatibleCollection() const {
   const auto subset = compatibleSubset();
   if (!subset || subset->portCollection().empty()) {
      return {};
   }
   return *subset->portCollection().values().begin();
}

void LacpActivateMemberSm::withdrawIfStale(Brix::IntfId port, bool compatible) {
   const auto decision = lacpConfig()->lacpIntfLagConfigIs(port);
   if (compatible && decision->key() == lacpPCConfig()->lagKey() &&
       (!decision->lag() || decision->lag()->intfId() == intfId())) {
      return;
   }
   VASK_TRACE(9, "   setting individual to True, key to 0 and lag to NULL due to ", port,
              " removed from compatibleSubset or lag or inconsistent key");
   doDeactivatePort(port);
   if (!compatible && lagInternalConfig()->inactiveReasons(port).empty()) {
      lagInternalConfig()->inactiveReasonsIs(port, Reason::lacpWait);
   }
}

void LacpActivateMemberSm::doConfigureLacp(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   if (!lagIntfPhyConfig()->phyIntf(port)) {
      doDeactivatePort(port);
      return;
   }
   if (!lacpConfig()->lacpIntfLagConfig(port)) {
      VASK_TRACE(9, "   LacpIntfLagConfig for ", port, " does not exists yet. Creating one.");
      lacpConfig()->lacpIntfLagConfigIs(port);
   }
   doMaybeActivatePort(port);
}

void LacpActivateMemberSm::VaskPhyStatus::handleLinkStatus() {
   const auto port = notifier().intfId();
   Sm& sm = owner();
   if (!sm.initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   const bool down = notifier().linkStatus() == LinkStatus::linkDown;
   sm.doMaybeActivatePort(port);
   if (down) {
      sm.refillSlot(sm.maxPortsForLag(port));
   }
}

// Ports can have been refused only if all slots were taken until now.
void LacpActivateMemberSm::refillSlot(std::uint32_t limit) {
   if (activatedLinkUpPort().size() + 1 != limit) {
      return;
   }
   for (const auto port : lagIntfPhyConfig()->phyIntf().keys()) {
      doMaybeActivatePort(port);
      if (activatedLinkUpPort().size() == limit) {
         return;
      }
   }
}

// Slots go first come, first served, and a port keeps its own even under a lowered limit.
void LacpActivateMemberSm::doMaybeActivatePort(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port);
   const auto status = lagIntfPhyConfig()->phyIntf(port);
   const auto decision = lacpConfig()->lacpIntfLagConfig(port);
   if (!status || !decision || !portCompatSyncSm()->portCompatMap(port)) {
      return;
   }
   switch (status->linkStatus()) {
   case LinkStatus::linkUp:
      if (activatedLinkUpPort(port) || activatedLinkUpPort().size() < maxPortsForLag(port)) {
         aggregate(*decision);
         activatedLinkUpPortIs(port);
      } else {
         refuse(*decision);
      }
      break;
   case LinkStatus::linkDown:
      aggregate(*decision);
      activatedLinkUpPortDel(port);
      break;
   case LinkStatus::linkUnknown: break;
   }
}

// The key comes last, because it switches LACP on.
void LacpActivateMemberSm::aggregate(Lacp::LacpIntfLagConfig& decision) {
   VASK_TRACE(9, "   setting individual to False, key to ", lacpPCConfig()->lagKey(),
              " and lag to ", lagIntfConfig());
   decision.individualIs(false);
   decision.lagIs(lagIntfConfig());
   decision.keyIs(lacpPCConfig()->lagKey());
   if (lagInternalConfig()->inactiveReasons(decision.intfId()) == Reason::tooManyPorts) {
      lagInternalConfig()->inactiveReasonsDel(decision.intfId());
   }
}

// While a fallback is active, the fallback's reasons stand: what this one would write over them
// would go with the slot, and take theirs along.
void LacpActivateMemberSm::refuse(Lacp::LacpIntfLagConfig& decision) {
   VASK_TRACE(9, "   setting individual to true, key to 0 and lag to null");
   makeNeutral(decision);
   if (!inFallback()) {
      lagInternalConfig()->inactiveReasonsIs(decision.intfId(), Reason::tooManyPorts);
   }
}

void LacpActivateMemberSm::doDeactivatePort(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port);
   const auto decision = lacpConfig()->lacpIntfLagConfig(port);
   if (!decision) {
      return;
   }
   VASK_TRACE(9, "   setting individual to true, key to 0 and lag to null");
   makeNeutral(*decision);
   activatedLinkUpPortDel(port);
}

std::uint32_t LacpActivateMemberSm::maxPortsForLag(Brix::IntfId port) const {
   const auto group = portCollectionKeyLagGroup(portCompatSyncSm()->portCompatMap(port));
   return group ? group->maxPortsPerPortChannel() : 0;
}

Vask::Ptr<const Hardware::Lag::EthLagGroup>
LacpActivateMemberSm::portCollectionKeyLagGroup(const PortCollectionKey& key) const {
   return hwLagConfig()->lagGroup(key.compat.lagGroup);
}

// ---- What the negotiation gave -----------------------------------------------------------------

void LacpActivateMemberSm::followLagStatus() {
   lacpLagStatusIs(llsHolder() ? llsHolder()->lls() : nullptr);
   followAgg();
   doMaybeCreateFinalizeMembersSm();
}

void LacpActivateMemberSm::followAgg() {
   selectedAggIs(lacpLagStatus() ? lacpLagStatus()->agg() : nullptr);
   if (selectedAgg()) {
      selectedPortFollow(selectedAgg()->selected());
   } else {
      selectedPortDelAll();
   }
   handleAgg();
}

void LacpActivateMemberSm::followSelected(Brix::IntfId port) {
   selectedPortFollow(port, selectedAgg() ? selectedAgg()->selected(port) : nullptr);
   handleAgg(port);
}

void LacpActivateMemberSm::handleAgg(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId(), " port ", port);
   handleAgg();
}

void LacpActivateMemberSm::handleAgg() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   deferredHandleAggSm()->scheduleWork(intfId());
}

void LacpActivateMemberSm::deferredHandleAgg() {
   if (!initialized()) {
      return;
   }
   if (inFallback()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " returning because lacp fallback is enabled for ",
                 intfId());
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   const auto agg = lacpLagStatus() ? lacpLagStatus()->agg() : nullptr;
   const auto active = lagInternalConfig()->activeSubset();
   active->portCollectionDelAll();
   const auto ports = activePortsOf(agg);
   if (!ports.intf.empty()) {
      active->portCollectionIs(ports);
   }
   // Before the new subset is announced, so that member selection reads both together.
   lagInternalConfig()->keepsPlaceIs(keepsPlace(agg));
   active->genIdInc();
   if (!lacpLagStatus()) {
      // Nothing is negotiated, and there is no finalize machine to drop the members that static
      // mode, a fallback or a lost status has left.
      lagInternalConfig()->memberIs({});
   }
}

// The aggregate and the ports that are warming up, under the key of the first port listed.
PortCollection
LacpActivateMemberSm::activePortsOf(const Vask::Ptr<const Lacp::LacpAggStatus>& agg) const {
   if (!agg || (agg->aggregate().empty() && agg->standby().empty() && agg->selected().empty())) {
      VASK_TRACE(9, "   either agg is null or agg has no intfs");
      return {};
   }
   VASK_TRACE(9, "   we have an agg with non-empty set of intfs");
   std::optional<PortCollection> active;
   for (const auto* ports : {&agg->aggregate(), &agg->standby(), &agg->selected()}) {
      for (const auto port : ports->keys()) {
         if (!active) {
            active = {.key = portCompatSyncSm()->portCompatMap(port)};
         }
         if (agg->aggregate(port) || allowedToWarmup(*lacpStatus(), port)) {
            active->intf.insert(port);
         }
      }
   }
   return active.value_or(PortCollection());
}

// A port that the aggregator has selected, but that waits for its partner's synchronization: the
// partner has gone silent, or is on its way back. The follower gives its place up at once, as any
// port-channel whose ports leave the aggregate; the system that decides keeps it until the partner
// is back, is gone for good (the port is no longer selected, or no longer hears it: its link is
// down, or the partner has been dropped) or has failed to synchronize for the churn detection time.
bool LacpActivateMemberSm::keepsPlace(const Vask::Ptr<const Lacp::LacpAggStatus>& agg) const {
   if (!agg) {
      return false;
   }
   for (const auto& [port, status] : agg->selected()) {
      const auto rx = status->rxSmState();
      if (!agg->aggregate(port) &&
          (rx == Lacp::RxSmState::rxSmCurrent_ || rx == Lacp::RxSmState::rxSmExpired_) &&
          status->partnerChurnState() != Lacp::ChurnState::CHURN && Lacp::actorDecides(*status)) {
         VASK_TRACE(9, "   ", port, " keeps the place for its partner");
         return true;
      }
   }
   return false;
}

void LacpActivateMemberSm::doMaybeCreateFinalizeMembersSm() {
   if (!initialized()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " not initialized. Return.");
      return;
   }
   VASK_TRACE_ENTRY();
   if (inFallback()) {
      VASK_TRACE(9, "   fallback is enabled. Delete LacpFinalizeMembersSm.");
   }
   if (inFallback() || !lacpLagStatus()) {
      finalizeMembersSmDel();
      return;
   }
   VASK_TRACE(9, "   lacpLagStatus is set. Create LacpFinalizeMembersSm.");
   // The old machine must not see its successor reconcile the warm-up permissions.
   if (finalizeMembersSm() && finalizeMembersSm()->lacpLagStatus() != lacpLagStatus()) {
      finalizeMembersSmDel();
   }
   finalizeMembersSmIs({
      .lacpLagStatus = lacpLagStatus(),
      .lacpPCConfig = lacpPCConfig(),
      .ethLagIntfStatus = lagIntfStatus(),
      .ethLagIntfInternalConfig = lagInternalConfig(),
      .ethLagIntfInternalStatus = lagInternalStatus(),
      .lacpStatus = lacpStatus(),
      .lagIntfPhyConfig = lagIntfPhyConfig(),
      .deferredFinalizeMembersSm = deferredFinalizeMembersSm(),
      .deferredHandleAggSm = deferredHandleAggSm(),
   });
}

void LacpActivateMemberSm::doFinalizeMembers() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY();
   // The machine that asked for this may have gone while the port-channel was queued.
   if (const auto finalize = finalizeMembersSm()) {
      finalize->deferredFinalizeMembers();
   }
}

// ---- Fallback ----------------------------------------------------------------------------------

bool LacpActivateMemberSm::inFallback() const {
   return lagIntfStatus()->fallbackEnabled() != Interface::LagFallbackType::fallbackNone;
}

// A fallback owns the active subset and the members, and keeps no place for LACP.
void LacpActivateMemberSm::followFallback() {
   if (inFallback()) {
      lagInternalConfig()->keepsPlaceIs(false);
   }
   doMaybeCreateFinalizeMembersSm();
   handleAgg();
   handleFallbackEnabled();
}

// When a fallback ends, the reasons and marks that it left go.
void LacpActivateMemberSm::handleFallbackEnabled() {
   if (!initialized() || inFallback()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   lagInternalConfig()->inactiveReasonsDelAll();
   sanitizePhyIntfLagStatus(lagIntfPhyConfig(), lagInputStatus());
}

} // namespace Lag::Agent
