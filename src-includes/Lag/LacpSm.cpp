// The engine's start, and how its machines come and go: a port's with its configuration, an
// aggregator's and a port-channel's with the status entries that the ports create.
#include "Lag/LacpSm.h"

#include "Lag/LacpSmTrace.h"
#include "Vask/Register.h"

namespace Lacp {
namespace {

const Vask::TraceHandle traceHandle("Lacp");

} // namespace

VASK_REGISTER(LagIdMap);
VASK_REGISTER(LacpSm);
VASK_REGISTER(DeferLacpPduRx);
VASK_REGISTER(DeferHandleSelection);

// ---- Start -------------------------------------------------------------------------------------

LacpSm::LacpSm(Inputs inputs) : inputs_(std::move(inputs)) {
   // The port-channels' bindings come first: handleInitialized creates the ports and then walks
   // these bindings. No aggregator has a machine yet, so only the bindings themselves are made
   // here.
   handleLagStatus();
   lacpIntfConfigFollow(config()->lacpIntfConfig());
   handleInitialized();
}

void LacpSm::handleInitialized() {
   LACP_TRACE_ENTRY();
   auditDataIs({});
   // Set before any port is handled, because handleIntfConfig(port) returns at once while it is
   // false.
   initializedIs(true);
   // The wheel must exist before the two clocks and the two work queues, which are all handed it
   // below.
   timerWheelIs({.tickMsecs = Ulvo::standardTickMsecs});
   lacpCounterSyncClock_.wheelIs(timerWheel());
   lacpCounterMergeClock_.wheelIs(timerWheel());
   dwLacpPduRxIs({.name = "DeferredLacpPduRx", .timerWheel = timerWheel()});
   dwHandleSelectionIs({.name = "DeferredHandleSelectionLogic", .timerWheel = timerWheel()});

   // handleAggStatus looks up each aggregator's port-channel in lagIdLag and gets the empty id for
   // a LAG id that is not there, so the map has to be restored before it runs.
   doReconstructLagIds();
   handleAggStatus();
   handleIntfConfig();
   const double now = Vask::now();
   // The clocks are armed only now that the ports have their counters. With the default intervals
   // the first merge is due after 15 seconds and the first sync after 60.
   lacpCounterSyncClock_.timeMinIs(now + syncTimeInterval());
   lacpCounterMergeClock_.timeMinIs(now + mergeTimeInterval());
   doMatchPortsAndAggs(this);
   doCleanUnselectedPorts(this);
   // The bindings are brought up to date after the matching and the cleaning, so that they see the
   // ports and aggregators as those steps leave them.
   for (const auto& binding : lagStatusSm().values()) {
      binding->handleAgg();
      binding->handleLacpRemoteLagId();
   }

   fullyInitializedIs(true);
   audit(this, true);
   // Frames may already be waiting on ports that got their packet access during start-up, so each
   // machine is asked to read once the engine is complete.
   for (const auto& portSm : lacpPortSm().values()) {
      portSm->handlePamReadable();
   }
}

// Runs when the whole config object is replaced, so it repeats what VaskConfig's single
// notifications would each have done.
void LacpSm::handleConfig() {
   handleCounterUpdateRequest();
   handleSelectionLocalLagChange();
   // Before the machines: on a change of `lag`, the engine must hear of it before the port does.
   lacpIntfConfigFollow(config()->lacpIntfConfig());
   handleIntfConfig();
   handleLacpPCConfig();
}

// ---- Ports -------------------------------------------------------------------------------------

void LacpSm::handleIntfConfig() {
   VASK_TRACE_ENTRY();
   const auto& configs = config()->lacpIntfConfig();
   // A number that a partner knows from an earlier run is not there for a new port to take.
   for (const auto& [port, portStatus] : status()->portStatus()) {
      if (configs.contains(port)) {
         // This pass covers all restored ports before the loop below creates the first machine.
         // Otherwise a new port handled early could be given, say, number 5 while a restored port
         // further on still publishes 5.
         doClaimPortNumber(*portStatus);
      }
   }
   for (const auto port : configs.keys()) {
      VASK_TRACE(9, "handleIntfConfig() [re-]creating status and state machines for ", port);
      handleIntfConfig(port);
   }
   // A port without configuration is handed to handleIntfConfig(port), which deletes it. Three
   // collections are searched because a port may be left in just one of them: after a restart, for
   // instance, it can have a status entry but no machine.
   const auto removeLeftovers = [&](const auto& entries) {
      for (const auto port : entries.keys()) {
         if (!configs.contains(port)) {
            VASK_TRACE(9, "handleIntfConfig() handling deleted interface config for ", port);
            handleIntfConfig(port);
         }
      }
   };
   removeLeftovers(lacpPortSm());
   removeLeftovers(status()->portStatus());
   removeLeftovers(pamDesiredIntfDir()->intfDesired());
   audit(this, false);
}

void LacpSm::handleIntfConfig(Brix::IntfId port) {
   // Nothing is lost by returning: handleInitialized goes through the whole configuration later.
   if (!initialized()) {
      return;
   }
   LACP_TRACE_ENTRY_FOR(port);
   const auto portConfig = config()->lacpIntfConfig(port);
   if (!portConfig) {
      VASK_TRACE(9, "config deleted for ", port);
      doDeletePort(port);
      return;
   }
   // A machine never moves to other entries. If they were replaced, the port starts afresh.
   if (const auto portSm = lacpPortSm(port);
       portSm &&
       (portSm->portConfig() != portConfig || portSm->portStatus() != status()->portStatus(port))) {
      // This removes the status entry too, so doCreatePort below treats the port as new and not as
      // restored.
      doDeletePort(port);
   }
   doCreatePort(portConfig);
   pamDesiredIntfDir()->intfDesiredIs(port, true);
   audit(this, false);
}

// May be called again for a port that already has its machine: the status entry, number and
// counters are then made sure of, and the machine is left alone.
void LacpSm::doCreatePort(const Vask::Ptr<const LacpIntfConfig>& portConfig) {
   const Brix::IntfId port = portConfig->intfId();
   // Must be read before portStatusIs below, after which the entry exists in either case.
   const bool restored = status()->portStatus().contains(port);
   VASK_TRACE(9, restored ? "LacpPortStatus already exists for " : "Creating LacpPortStatus for ",
              port);
   const auto portStatus = status()->portStatusIs(port);
   // A port that arrives through a single notification has not been through the claiming pass of
   // handleIntfConfig(), so the claim is made here as well.
   doClaimPortNumber(*portStatus);
   // Zero means that the port has no number, and only then is one allocated. A restored port that
   // keeps its number keeps its identity towards the partner.
   if (portStatus->portId() == 0) {
      doAllocatePortNumber(portStatus, false, Brix::IntfId());
   }
   const auto portCounters = doCreateCounters(port);
   if (lacpPortSm(port)) {
      VASK_TRACE(9, "Port State Machine already exists for ", port);
      return;
   }

   VASK_TRACE(9, "Creating Port State Machine for ", port);
   const auto lag = portConfig->lag();
   const auto portSm =
      lacpPortSmIs(port, {.portConfig = portConfig,
                          .portStatus = portStatus,
                          .portCounters = portCounters,
                          .lacpPCConfig = lag ? config()->lacpPCConfig(lag->intfId()) : nullptr,
                          .timerWheel = timerWheel(),
                          .lacpSm = this});
   // Without its Ethernet status a restored port would count as down, and lose its aggregate.
   if (allowMissingPam() || restored) {
      portSm->ethIntfStatusIs(ethIntfStatusDir()->intfStatus(port));
   }
   // Packet access that was there before the machine is passed on here, as no notification will
   // follow for it. A new port without it gets no Ethernet status until handleEthDevPam brings
   // both, unless allowMissingPam is set.
   if (ethDevPamCollection()->intfPam(port)) {
      handleEthDevPam(port);
   }
}

// The counters stay.
void LacpSm::doDeletePort(Brix::IntfId port) {
   VASK_TRACE(9, "Deleting LacpPortStatus for ", port);
   const auto portSm = lacpPortSm(port);
   if (portSm) {
      // The machine is stopped first, while its status entry and its number are still in place.
      portSm->doStop();
   }
   // The machine's own entry is preferred, since the one now published under this port may be a
   // replacement with a different number.
   const auto portStatus = portSm ? portSm->portStatus() : status()->portStatus(port);
   // The number is freed only if the map gives it to this port. If the status says 7 but another
   // port holds 7, freeing it would let a third port take a number in use.
   if (portStatus && usedLacpPortNumber(portStatus->portId()) == port) {
      doFreePortNumber(portStatus->portId());
   }
   status()->portStatusDel(port);
   VASK_TRACE(9, "Deleting Port State Machine for ", port);
   lacpPortSmDel(port);
   pamDesiredIntfDir()->intfDesiredDel(port);
}

void LacpSm::handleEthDevPam() {
   for (const auto port : lacpPortSm().keys()) {
      handleEthDevPam(port);
   }
}

void LacpSm::handleEthDevPam(Brix::IntfId port) {
   const auto pam = ethDevPamCollection()->intfPam(port);
   VASK_TRACE(8, "LacpSm::handleEthDevPam(", port, ") ", pam ? "created" : "deleted");
   const auto portSm = lacpPortSm(port);
   if (!portSm) {
      return;
   }
   if (!pam) {
      VASK_TRACE(9, "Deleting EthDevPam");
   }
   portSm->pamIs(pam);
   // The Ethernet status goes together with the packet access, so a port that loses its access
   // counts as down. The access is set first, so the machine already has it when it learns of the
   // link.
   portSm->ethIntfStatusIs(pam ? ethIntfStatusDir()->intfStatus(port) : nullptr);
}

void LacpSm::handleSelectionLocalLagChange() {
   LACP_TRACE_ENTRY();
   // System priority and bridge address are common to all ports, so a change of either reaches
   // every machine.
   for (const auto& portSm : lacpPortSm().values()) {
      portSm->handleSelectionLocalLagChange();
   }
}

void LacpSm::VaskLacpIntfConfig::handleLag() {
   const Vask::Ptr<LacpSm> engine = &owner();
   const Brix::IntfId port = notifier().intfId();
   const auto lag = notifier().lag();
   VASK_TRACE_ENTRY(port, "(lag: ", lag, ")");
   RAPILOG("{} for {} (lag: {})", __PRETTY_FUNCTION__, port, bool(lag));
   const auto portSm = engine->lacpPortSm(port);
   if (!portSm) {
      return;
   }
   portSm->lacpPCConfigIs(engine->config()->lacpPCConfig(portSm->lagName()));
   // If a port moves from port-channel 1 to 2, lagStatus is still that of 1 while lagName is
   // already 2. The port leaves the old port-channel's list before lagStatus is cleared, because
   // afterwards the machine no longer leads to it.
   if (portSm->lagStatus() && portSm->lagStatus()->intfId() != portSm->lagName()) {
      portSm->doDeleteFromOtherIntf();
      portSm->lagStatusIs(nullptr);
   }
   audit(engine.get(), false);
}

// ---- Port-channels -----------------------------------------------------------------------------

void LacpSm::handleLagStatus() {
   VASK_TRACE_ENTRY();
   for (const auto lag : status()->lagStatus().keys()) {
      handleLagStatus(lag);
   }
   audit(this, false);
}

void LacpSm::handleLagStatus(Brix::IntfId lag) {
   LACP_TRACE_ENTRY_FOR(lag);
   const auto lagStatus = status()->lagStatus(lag);
   if (!lagStatus) {
      lagStatusSmDel(lag);
      audit(this, false);
      return;
   }
   const auto lacpPCConfig = config()->lacpPCConfig(lag);
   VASK_TRACE(9, "Creating lagStatusSm for ", lag, " lacpPCConfig: ", lacpPCConfig);
   // A binding is kept only while it belongs to this very status object. An entry that was deleted
   // and created again under the same name gets a new binding.
   if (const auto kept = lagStatusSm(lag); kept && kept->lagStatus() == lagStatus) {
      kept->lacpPCConfigIs(lacpPCConfig);
   } else {
      lagStatusSmIs(lag, {.lagStatus = lagStatus, .lacpPCConfig = lacpPCConfig, .lacpSm = this});
   }
   if (const auto agg = lagStatus->agg()) {
      VASK_TRACE(9, " found selected agg for ", lag);
      // Finds nothing while the engine is being constructed. handleAggStatus gives the aggregators
      // their configuration then.
      if (const auto aggSm = lacpAggSm(agg->lagId())) {
         aggSm->lacpPCConfigIs(lacpPCConfig);
      }
   }
   audit(this, false);
}

void LacpSm::handleLacpPCConfig() {
   VASK_TRACE_ENTRY();
   for (const auto lag : config()->lacpPCConfig().keys()) {
      VASK_TRACE(9, "handleLacpPCConfig() updating LacpAggSm's lacpPCConfig for ", lag);
      handleLacpPCConfig(lag);
   }
   audit(this, false);
}

// An entry came or went. The machines follow the changes inside it for themselves.
void LacpSm::handleLacpPCConfig(Brix::IntfId lag) {
   // Null when the entry was deleted. The null is passed on like any other value, so that no
   // machine holds on to the old configuration.
   const auto lacpPCConfig = config()->lacpPCConfig(lag);
   VASK_TRACE_ENTRY(lag, " (val: ", lacpPCConfig, " )");
   RAPILOG("{} for {} (val: {})", __PRETTY_FUNCTION__, lag, bool(lacpPCConfig));
   const auto lagStatus = status()->lagStatus(lag);
   // A port may stand in one of the lists below and yet follow another port-channel, so only
   // machines whose lagStatus is this one take the configuration.
   const auto handOver = [&](LacpPortSm& portSm) {
      if (portSm.lagStatus() == lagStatus) {
         portSm.lacpPCConfigIs(lacpPCConfig);
      }
   };
   // The port-channel's ports are reached in two ways: here those in otherIntf, and below those
   // that its aggregator has selected or on standby.
   if (const auto binding = lagStatusSm(lag); binding && lagStatus) {
      binding->lacpPCConfigIs(lacpPCConfig);
      forEachPortSm(lagStatus->otherIntf(), handOver);
   }
   const auto agg = lagStatus ? lagStatus->agg() : nullptr;
   if (const auto aggSm = agg ? lacpAggSm(agg->lagId()) : nullptr) {
      aggSm->lacpPCConfigIs(lacpPCConfig);
      forEachPortSm(agg->selected(), handOver);
      forEachPortSm(agg->standby(), handOver);
   }
   audit(this, false);
}

// ---- Aggregators -------------------------------------------------------------------------------

void LacpSm::handleAggStatus() {
   VASK_TRACE_ENTRY();
   for (const auto& lagId : status()->aggStatus().keys()) {
      handleAggStatus(lagId);
   }
   audit(this, false);
}

void LacpSm::handleAggStatus(const LagId& lagId) {
   VASK_TRACE_ENTRY("Agg w/id ", lagId);
   const auto agg = status()->aggStatus(lagId);
   auto aggSm = lacpAggSm(lagId);
   if (aggSm && aggSm->agg() != agg) {
      // The exchange empties aggSm, so a replaced entry gets a new machine below, while the old
      // machine's intfId still tells which mapping to remove. A deleted entry passes here too, as
      // its agg is null.
      deleteIntfIdAggSmMap(std::exchange(aggSm, nullptr)->intfId(), lagId);
   }
   if (!agg) {
      // The status entry is already gone at this point, so the LAG id's record is dropped if no
      // port has the id either.
      doMaybeDeleteLagIdLag(lagId);
      VASK_TRACE(9, "deleting aggSm: ", lagId);
      lacpAggSmDel(lagId);
      return;
   }
   const auto lacpPCConfig = config()->lacpPCConfig(lagNameOf(lagId));
   VASK_TRACE(9, "creating newAggSm ", lagId, " (lacpPCConfig: ", lacpPCConfig, ")");
   if (!aggSm) {
      aggSm = lacpAggSmIs(lagId, {.agg = agg, .lacpPCConfig = lacpPCConfig, .lacpSm = this});
   }
   aggSm->lacpPCConfigIs(lacpPCConfig);
   // Called outright, so that the handler also runs for a new machine, which was created with this
   // same configuration.
   aggSm->handleLacpPCConfig();
   audit(this, false);
}

// ---- The LAG-id map ----------------------------------------------------------------------------

Brix::IntfId LacpSm::lagNameOf(const LagId& lagId) const {
   const auto entry = lagIdLag(lagId);
   return entry ? entry->lagName() : Brix::IntfId();
}

bool LacpSm::doRecordPort(const LagId& lagId, const Vask::Ptr<const LacpIntfConfig>& port) {
   // With a key of 0 or no port-channel there is nothing to record, and nothing to conflict with,
   // so the answer is true.
   if (lagId.local.key == 0 || !port->lag()) {
      return true;
   }
   const Brix::IntfId lagName = port->lag()->intfId();
   auto entry = lagIdLag(lagId);
   // The first port to come with a LAG id settles its port-channel. If a port of port-channel 1
   // records an id, a port of port-channel 2 with the same id gets false and is not added, for as
   // long as the entry lives.
   if (!entry) {
      VASK_TRACE(9, port->intfId(), " maps lagId ", lagId, " to ", lagName);
      entry = lagIdLagIs(lagId, {.lagId = lagId, .lagName = lagName});
   }
   if (entry->lagName() != lagName) {
      VASK_TRACE(9, "Expected ", lagName, ", but currently mapped to ", entry->lagName());
      return false;
   }
   entry->portConfigIs(port);
   return true;
}

void LacpSm::doMaybeDeleteLagIdLag(const LagId& lagId) {
   const auto entry = lagIdLag(lagId);
   // Ports and the aggregator each keep the entry alive, so this is tried whenever one of them
   // lets go. If the last port leaves while the aggregator's status remains, the entry stays, and
   // handleAggStatus tries again once that status is deleted.
   if (!entry || !entry->portConfig().empty()) {
      return;
   }
   VASK_TRACE(9, "No ports remain with LagId ", lagId);
   if (status()->aggStatus(lagId)) {
      VASK_TRACE(9, "But aggStatus w/LagId exists ", lagId);
      return;
   }
   VASK_TRACE(9, "Deleting LagIdMap");
   lagIdLagDel(lagId);
}

} // namespace Lacp
