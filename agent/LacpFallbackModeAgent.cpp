// `fallbackEnabled` outlives the agent and, in a kept status, the port-channel's configuration. So
// whoever ends the machine's life for good resets it, and only the agent's tear-down does not.
#include "LacpFallbackModeAgent.h"

#include "LagUtil.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

using Interface::LagFallbackState;
using Interface::LagFallbackType;

// Turns each port-channel's fallback state into the LACP mode of its members. The directory
// reactor keeps one reactor for each port-channel whose configuration, status and member map all
// exist, and passes events about single ports to the right one. The state they share is
// fallbackEnabled in the port-channel's status: a change to it makes the reactor write every
// member's mode again. The directory reactor also follows the path to the LACP engine and has
// ports resolved anew when the engine changes.
const Vask::TraceHandle traceHandle("TrunkdFallbackMode");

} // namespace

VASK_REGISTER(LagLacpModeReactor);
VASK_REGISTER(LagConfigDirModeReactor);

// ---- One port-channel's fallback machine -------------------------------------------------------

LagLacpModeReactor::LagLacpModeReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInitialized();
}

// The members come first, so that the final pass has ports to go through. Then the machine is
// created if the configuration asks for one, and only then can it be told whether an old state has
// no owner.
void LagLacpModeReactor::handleInitialized() {
   VASK_TRACE_ENTRY(intfId());
   initializedIs(true);
   handlePhyIntfConfig();
   handleFallbackMode();
   // What a machine left behind, if fallback was unconfigured while the agent was down.
   if (!fallbackSm() &&
       (fallbackActive() || lagIntfStatus()->debugFallbackSmState() >= LagFallbackState::idle)) {
      // The test for this relies on the order of LagFallbackState: values from idle upwards count
      // as traces of a machine. A status with neither trace is left as it is.
      publishNoFallback();
   }
   // Last, because the modes depend on fallbackEnabled, which may just have been reset.
   handleFallback();
}

// A change of the kind or of the timeout is the machine's own business.
void LagLacpModeReactor::handleFallbackMode() {
   VASK_TRACE_ENTRY(intfId());
   if (lagIntfConfig()->mode() != Interface::LagMode::lagModeLacp ||
       lagIntfConfig()->fallback() == LagFallbackType::fallbackNone) {
      doCleanup();
   } else if (fallbackSm()) {
      VASK_TRACE(9, "   fallbackSm already exists for ", intfId());
   } else {
      createFallbackSm();
   }
}

void LagLacpModeReactor::createFallbackSm() {
   VASK_TRACE(9, "   creating fallbackSm ");
   // The final status is passed as it is now and may be null. Later changes reach the machine
   // through handleFinalLagIntfStatus.
   fallbackSmIs({
      .intfId = intfId(),
      .lagIntfConfig = lagIntfConfig(),
      .lagIntfStatus = lagIntfStatus(),
      .finalLagIntfStatus = finalLagIntfStatus(),
      .lagIntfPhyConfig = lagIntfPhyConfig(),
      .lacpStatus = lacpStatus(),
      .lacpCounter = lacpCounter(),
      .timerWheel = timerWheel(),
      .sysname = sysname(),
   });
}

// Without a machine this does nothing, not even to the status, so a state left from an earlier run
// has to be reset by handleInitialized itself.
void LagLacpModeReactor::doCleanup() {
   const auto machine = fallbackSm();
   if (!machine) {
      return;
   }
   VASK_TRACE(9, "   cleaning up fallbackSm ");
   machine->doCleanup();
   // The status is reset only after the machine has gone. The reset of fallbackEnabled then leads,
   // through the status watcher, to handleFallback, which gives the members back their configured
   // modes.
   fallbackSmDel();
   publishNoFallback();
}

void LagLacpModeReactor::publishNoFallback() {
   // Tells the two reasons apart: a port-channel taken out of LACP mode with fallback still
   // configured ends in notLacp, and one whose fallback was removed ends in notConfigured.
   const bool configured = lagIntfConfig()->fallback() != LagFallbackType::fallbackNone;
   lagIntfStatus()->fallbackEnabledIs(LagFallbackType::fallbackNone);
   lagIntfStatus()->debugFallbackSmStateIs(configured ? LagFallbackState::notLacp
                                                      : LagFallbackState::notConfigured);
}

void LagLacpModeReactor::handleFinalLagIntfStatus() {
   VASK_TRACE_ENTRY(intfId());
   const auto machine = fallbackSm();
   if (!machine) {
      return;
   }
   // The machine has an input of its own for this, so the new value must be handed over, null
   // included, before the mismatch handler runs.
   machine->finalLagIntfStatusIs(finalLagIntfStatus());
   if (!finalLagIntfStatus()) {
      machine->handleFallbackMismatchTimer(); // Nobody is left to disagree with.
   }
}

// ---- Its members' effective mode ---------------------------------------------------------------

bool LagLacpModeReactor::fallbackActive() const {
   // Asks the published status and not the machine, so a fallback kept over a restart counts even
   // before the new machine exists.
   return lagIntfStatus()->fallbackEnabled() != LagFallbackType::fallbackNone;
}

void LagLacpModeReactor::handleFallback() {
   VASK_TRACE_ENTRY(intfId());
   VASK_TRACE(9, "   fallback is now ", fallbackActive() ? "enabled" : "disabled");
   for (const auto port : phyIntfConfig().keys()) {
      phyIntfConfig().watcher(port)->handleMode();
   }
}

void LagLacpModeReactor::handlePhyIntfConfig() {
   VASK_TRACE_ENTRY(intfId());
   for (const auto port : lagIntfPhyConfig()->phyIntf().keys()) {
      handlePhyIntfConfig(port);
   }
}

// A port that leaves keeps its last mode.
void LagLacpModeReactor::handlePhyIntfConfig(Brix::IntfId port) {
   VASK_TRACE(8, __PRETTY_FUNCTION__, " ", intfId(), " intf ", port);
   const bool known = phyIntfConfig().contains(port);
   if (!lagIntfPhyConfig()->phyIntf().contains(port)) {
      if (known) {
         VASK_TRACE(9, "   removing from phyIntfConfig");
         phyIntfConfigDel(port);
      }
      return;
   }
   if (!known) {
      VASK_TRACE(9, "   adding to phyIntfConfig");
   } else if (const auto machine = fallbackSm()) {
      // Only a port that was a member before is passed on. This is how new counters or a new
      // engine entry for an existing member reach the machine.
      machine->handlePhyIntfConfig(port);
   }
   // Done for known ports as well, so that the watcher moves to the new object when a port's
   // configuration was replaced.
   phyIntfConfigFollow(port, lagConfigDir()->phyIntf(port));
}

void LagLacpModeReactor::handlePhyIntfStatus(Brix::IntfId port) {
   VASK_TRACE(8, __PRETTY_FUNCTION__, " ", intfId(), " intf ", port);
   // The caller finds this reactor by the port's configuration, which may name a port that is not
   // in the member map; such a port has no watcher here.
   if (auto* member = phyIntfConfig().watcher(port)) {
      member->handleMode();
   }
}

void LagLacpModeReactor::VaskPhyIntfConfig::handleMode() {
   VASK_TRACE_ENTRY(notifier().intfId());
   const auto status = owner().lagStatusDir()->phyIntf(notifier().intfId());
   // Nothing is lost by leaving: handlePhyIntfLagStatus brings the port here again when the final
   // status directory reports it.
   if (!status) {
      return;
   }
   // The kind of fallback makes no difference: with any kind but none the published mode is off,
   // and once it is none again the configured mode is copied back.
   if (owner().fallbackActive()) {
      VASK_TRACE(9, "   overriding mode (", notifier().mode(), ") to ", Lacp::LacpMode::off);
      status->modeIs(Lacp::LacpMode::off);
      return;
   }
   VASK_TRACE(9, "   copying mode ", notifier().mode());
   status->modeIs(notifier().mode());
}

// ---- All port-channels -------------------------------------------------------------------------

LagConfigDirModeReactor::LagConfigDirModeReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInitialized();
}

// Every port-channel's reactor is built from the inputs; without them the reactor waits.
void LagConfigDirModeReactor::handleInitialized() {
   VASK_TRACE_ENTRY();
   if (!inputsGiven()) {
      return;
   }
   // Must precede the passes below, since the handlers they call return at once while this is
   // false.
   initializedIs(true);
   handleLagIntfConfig();
   // Needs the reactors from the line above. Run earlier, it would find none and clear the mark of
   // every port.
   unmarkDepartedPorts();
   handleLacpAgentInstantiation();
}

void LagConfigDirModeReactor::handleLagIntfConfig() {
   VASK_TRACE_ENTRY();
   for (const auto lag : configDir()->intfConfig().keys()) {
      handleLagIntfConfig(lag);
   }
}

// The final status goes in as a whole directory and not as this port-channel's entry. An entry
// that comes or goes therefore leaves the inputs equal and causes no rebuild; handleFinalStatus
// deals with it.
LagLacpModeReactor::Inputs LagConfigDirModeReactor::inputsFor(Brix::IntfId lag) const {
   return {
      .lagIntfConfig = configDir()->intfConfig(lag),
      .lagIntfStatus = statusDir()->intfStatus(lag),
      .finalStatusDir = finalStatusDir(),
      .lagIntfPhyConfig = lagIntfPhyConfigDir()->lagIntfPhyConfig(lag),
      .lagConfigDir = lagConfigDir(),
      .lagStatusDir = lagStatusDir(),
      .lacpStatus = lacpStatus(),
      .lacpCounter = lacpCounter(),
      .timerWheel = timerWheel(),
      .sysname = sysname(),
   };
}

// A reactor whose objects were replaced is built anew without clean-up, so that fallback goes on.
void LagConfigDirModeReactor::handleLagIntfConfig(Brix::IntfId lag) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const auto found = inputsFor(lag);
   const auto reactor = lagLacpModeReactor(lag);
   // All three are required by the reactor, so losing any one of them ends it, this time with
   // clean-up.
   if (!found.lagIntfConfig || !found.lagIntfStatus || !found.lagIntfPhyConfig) {
      if (reactor) {
         VASK_TRACE(9, "   Removing LagLacpModeReactor for ", lag);
         reactor->doCleanup();
         lagLacpModeReactorDel(lag);
      }
      return;
   }
   if (reactor && reactor->inputs() == found) {
      VASK_TRACE(9, "   LagLacpModeReactor already exists for ", lag);
      return;
   }
   VASK_TRACE(9, "   Creating LagLacpModeReactor for ", lag);
   // The old reactor goes first, and fallbackEnabled is not reset on the way. On first creation
   // there is nothing to delete.
   lagLacpModeReactorDel(lag);
   lagLacpModeReactorIs(lag, found);
}

void LagConfigDirModeReactor::handleFinalStatus(Brix::IntfId lag) {
   VASK_TRACE_ENTRY();
   // Needs no check of initialized, as no reactor exists before that.
   if (const auto reactor = lagLacpModeReactor(lag)) {
      reactor->handleFinalLagIntfStatus();
   }
}

// ---- From a port to its port-channel -----------------------------------------------------------

Vask::Ptr<LagLacpModeReactor> LagConfigDirModeReactor::reactorOfPort(Brix::IntfId port) const {
   // Goes by the port's configuration and not by the member map, and gives null if that
   // port-channel has no reactor.
   return lagLacpModeReactor(configuredLag(port, *lagConfigDir()));
}

// No activation machine looks after a port that left individual fallback while the agent was down.
void LagConfigDirModeReactor::unmarkDepartedPorts() {
   for (const auto& [port, status] : lagStatusDir()->phyIntf()) {
      const auto reactor = reactorOfPort(port);
      // A port keeps its mark only if its port-channel has a reactor that also counts it as a
      // member.
      if (!reactor || !reactor->phyIntfConfig(port)) {
         status->fallbackIndividualIs(false);
      }
   }
}

void LagConfigDirModeReactor::handlePhyIntfLagStatus(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   if (const auto reactor = reactorOfPort(port)) {
      reactor->handlePhyIntfStatus(port);
   }
}

void LagConfigDirModeReactor::handleLacpCounterDir(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   // Only counters that exist matter here; their removal is ignored.
   if (lacpCounter()->portCounters(port)) {
      resolvePort(port);
   }
}

// The common way in for three events: a port's configuration entry, its counters, and its local
// counters in the engine.
void LagConfigDirModeReactor::resolvePort(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   if (const auto reactor = reactorOfPort(port)) {
      reactor->handlePhyIntfConfig(port);
   }
}

// ---- The search for the engine -----------------------------------------------------------------

// The search never ends: a watcher keeps its object alive, so an engine that goes must be let go.
void LagConfigDirModeReactor::handleLacpAgentInstantiation() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY();
   const auto found = searchForEngine();
   // All four are set each time, even to null, which releases whatever the search no longer finds.
   // Only the last has a retarget handler, so setting the others does not start a new search.
   lacpAgentDirIs(found.dir);
   agRootIs(found.root);
   agRootAgentIs(found.agent);
   lacpSmIs(found.engine);
}

PathToLacpEngine LagConfigDirModeReactor::searchForEngine() const {
   if (!sysdir()) {
      VASK_TRACE(9, "   System directory is null, returning");
      return {};
   }
   if (sysname().empty()) {
      VASK_TRACE(9, "   Sysname is null, returning");
      return {};
   }
   if (lacpStatus()->lacpAgentName().empty()) {
      VASK_TRACE(9, "   LacpAgent name is empty, returning");
      return {};
   }
   // A partial result is returned as well. The watchers then sit on the part of the path that
   // exists, and the next part to appear starts the search again.
   auto found = findLacpEngine(sysdir(), lacpStatus()->lacpAgentName());
   if (!found.engine) {
      VASK_TRACE(9, "   ",
                 found.firstMissing({"LacpAgent dir", "LacpAgent's root", "LacpAgent", "LacpSm"}),
                 " is not yet instantiated, returning");
   }
   return found;
}

void LagConfigDirModeReactor::resolveAllPorts() {
   VASK_TRACE(9, "   calling fallbackSm::handlePhyIntfConfig(intfId)");
   for (const auto& reactor : lagLacpModeReactor().values()) {
      // Port-channels without a machine have nothing to resolve. The call goes straight to the
      // machine, so the members' modes are not written again.
      if (const auto machine = reactor->fallbackSm()) {
         machine->handlePhyIntfConfig();
      }
   }
}

} // namespace Lag::Agent
