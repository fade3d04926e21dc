// The directory reactor decides which ports have a LACP configuration and tells each port's reactor
// when a source comes or goes; the port's reactor follows the changes inside its sources.
#include "TrunkdInputPort.h"

#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

using Interface::LagMode;
using Lacp::LacpMode;

const Vask::TraceHandle traceHandle("TrunkdInput");

// A static port-channel switches LACP off on its ports, and a LACP port-channel switches it on.
LacpMode effectiveMode(LacpMode configured, LagMode lagMode) {
   // The port-channel's mode outranks the port's. A port configured active in a static
   // port-channel gets off, and one configured off in a LACP port-channel gets active; a LACP
   // port-channel keeps any configured mode other than off.
   switch (lagMode) {
   case LagMode::lagModeStatic: return LacpMode::off;
   case LagMode::lagModeLacp: return configured == LacpMode::off ? LacpMode::active : configured;
   // Also the case of a port without a port-channel, for which the caller passes this value: the
   // configured mode stands.
   case LagMode::lagModeUnconfigured: break;
   }
   return configured;
}

} // namespace

VASK_REGISTER(LacpIntfConfigReactor);
VASK_REGISTER(LacpIntfConfigDirReactor);

// ---- One port ----------------------------------------------------------------------------------

LacpIntfConfigReactor::LacpIntfConfigReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   // Everything but the mode is copied first. handleLagLacpModes returns until initialized is set,
   // so attaching intfLag cannot write the mode early; handleInitialized writes it last.
   copyMemberConfig();
   copyDecision();
   intfLagIs(ethPhyIntfLagConfig() ? ethPhyIntfLagConfig()->lag() : nullptr);
   handleInitialized();
}

void LacpIntfConfigReactor::handleInitialized() {
   initializedIs(true);
   handleLagLacpModes();
}

void LacpIntfConfigReactor::handleMemberConfig() {
   intfLagIs(ethPhyIntfLagConfig()->lag());
   copyMemberConfig();
   // Needed even if the port-channel is the same as before, because a new member configuration can
   // carry another mode.
   handleLagLacpModes();
}

void LacpIntfConfigReactor::copyMemberConfig() {
   const auto member = ethPhyIntfLagConfig();
   // These defaults must match those that the directory reactor's handleLagConfig writes when the
   // member configuration is gone.
   lacpIntfConfig()->priorityIs(member ? member->priority() : Lacp::defaultPriority);
   lacpIntfConfig()->timeoutIs(member ? member->timeout() : Lacp::LacpTimeout::longTimeout);
}

void LacpIntfConfigReactor::copyDecision() {
   const auto decision = lacpIntfLagConfig();
   lacpIntfConfig()->keyIs(decision ? decision->key() : 0);
   // Without a decision the port counts as individual, with key 0 and no LAG. The directory
   // reactor's handleLacpConfig writes the same three values.
   lacpIntfConfig()->individualIs(!decision || decision->individual());
   lacpIntfConfig()->lagIs(decision ? decision->lag() : nullptr);
}

void LacpIntfConfigReactor::handleLagLacpModes() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   const auto member = ethPhyIntfLagConfig();
   // A port with neither a configuration nor a decision has no mode to take.
   if (!member && !lacpIntfLagConfig()) {
      return;
   }
   // The member configuration wins even when it names no port-channel. With only a decision the
   // configured mode counts as off, so a LACP port-channel makes the port active and a static one
   // leaves it off.
   const auto lag = member ? member->lag() : lacpIntfLagConfig()->lag();
   const LacpMode mode = effectiveMode(member ? member->mode() : LacpMode::off,
                                       lag ? lag->mode() : LagMode::lagModeUnconfigured);
   VASK_TRACE(9, " Setting lacpIntfConfig->mode for ", intfId(), " to ", mode);
   lacpIntfConfig()->modeIs(mode);
}

// ---- All ports ---------------------------------------------------------------------------------

LacpIntfConfigDirReactor::LacpIntfConfigDirReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   copyGlobalSettings();
   handleInitialized();
}

// Without the LAG and LACP configurations and the port statuses the reactor waits.
void LacpIntfConfigDirReactor::handleInitialized() {
   if (!inputsGiven()) {
      return;
   }
   // Has to be set before the two sweeps, which return at once without it.
   initializedIs(true);
   handleLagConfig();
   // Not covered by the sweep before it: a port that has only a decision, and neither an entry nor
   // a reactor yet, is found here.
   handleLacpConfig();
}

void LacpIntfConfigDirReactor::copyGlobalSettings() {
   if (!lacpConfig()) {
      return;
   }
   const auto cli = lacpCliConfig();
   lacpConfig()->priorityIs(cli ? cli->priority() : 0);
   lacpConfig()->enableAuditIs(cli && cli->enableAudit());
}

// Entries and reactors come before the source, so that those left without one are found too.
void LacpIntfConfigDirReactor::forEveryPort(const auto& source,
                                            void (Reactor::*handle)(Brix::IntfId)) {
   const auto visit = [&](const auto& collection) {
      for (const auto port : collection.keys()) {
         (this->*handle)(port);
      }
   };
   // A port held by several collections is handled more than once. That does no harm as long as
   // the handlers work from the current state and not from what changed.
   visit(lacpConfig()->lacpIntfConfig());
   visit(lacpIntfConfigReactor());
   visit(source);
}

void LacpIntfConfigDirReactor::handleLagConfig() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY();
   forEveryPort(lagConfig()->phyIntf(), &Reactor::handleLagConfig);
}

void LacpIntfConfigDirReactor::handleLacpConfig() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY();
   forEveryPort(lacpConfig()->lacpIntfLagConfig(), &Reactor::handleLacpConfig);
}

void LacpIntfConfigDirReactor::handleLagConfig(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   // The entry can outlive the member configuration. If a decision remains, priority and timeout
   // fall back to their defaults here while key, individual and LAG stay.
   if (const auto entry = lacpConfig()->lacpIntfConfig(port);
       entry && !lagConfig()->phyIntf(port)) {
      VASK_TRACE(9, "Defaulting attrs for ", port, " because no epilc");
      entry->priorityIs(Lacp::defaultPriority);
      entry->timeoutIs(Lacp::LacpTimeout::longTimeout);
   }
   handleIntfStatus(port);
}

void LacpIntfConfigDirReactor::handleLacpConfig(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   const auto entry = lacpConfig()->lacpIntfConfig(port);
   if (entry && !lacpConfig()->lacpIntfLagConfig(port)) {
      VASK_TRACE(9, "Defaulting attrs for ", port, " because no lilc");
      entry->lagIs(nullptr);
      entry->individualIs(true);
      entry->keyIs(0);
   }
   handleIntfStatus(port);
}

void LacpIntfConfigDirReactor::handleIntfStatus(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   // The status outranks the sources: without it the port loses its reactor and entry, even if it
   // is configured. When the status appears, this method runs again and creates them.
   if (!phyIntfStatusDir()->intfStatus(port)) {
      doDelReactor(port);
      return;
   }
   const bool hasSource = lagConfig()->phyIntf(port) || lacpConfig()->lacpIntfLagConfig(port);
   const auto reactor = lacpIntfConfigReactor(port);
   if (!reactor) {
      if (hasSource) {
         doNewReactor(port);
      }
      return;
   }
   // Both sources are passed on whichever of them changed, so the LAG, LACP and status handlers
   // can all end in this method.
   reactor->ethPhyIntfLagConfigIs(lagConfig()->phyIntf(port));
   reactor->lacpIntfLagConfigIs(lacpConfig()->lacpIntfLagConfig(port));
   if (!hasSource) {
      doDelReactor(port);
   }
}

void LacpIntfConfigDirReactor::doNewReactor(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   // Checked again although handleIntfStatus has done so, because this method can also be called
   // by itself.
   if (!phyIntfStatusDir()->intfStatus(port)) {
      VASK_TRACE(8, " no intfStatus for ", port, ", not creating reactor");
      return;
   }
   // The entry has to exist before the reactor, whose constructor writes to it at once.
   const auto entry = lacpConfig()->lacpIntfConfigIs(port);
   lacpIntfConfigReactorIs(port, {.ethPhyIntfLagConfig = lagConfig()->phyIntf(port),
                                  .lacpIntfLagConfig = lacpConfig()->lacpIntfLagConfig(port),
                                  .lacpIntfConfig = entry});
}

void LacpIntfConfigDirReactor::doDelReactor(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE(8, __PRETTY_FUNCTION__, " ", port);
   // The reactor goes before the entry that it writes to. Both deletions are made even for a port
   // without a reactor, so an entry left behind by a port that has no status goes too.
   lacpIntfConfigReactorDel(port);
   lacpConfig()->lacpIntfConfigDel(port);
}

} // namespace Lag::Agent
