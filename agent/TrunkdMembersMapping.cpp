// A port's way into the member map and out of it.
#include "TrunkdMembersMapping.h"

#include "Vask/Activity.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

const Vask::TraceHandle traceHandle("TrunkdMembers");

} // namespace

VASK_REGISTER(EthLagIntfPhyConfigWaiter);
VASK_REGISTER(LagToPhyMappingSm);

LagToPhyMappingSm::LagToPhyMappingSm(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInitialized();
}

// Without its inputs the machine maps nothing, and waits.
void LagToPhyMappingSm::handleInitialized() {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY();
   // Ports configured before the machine started cause no event of their own, so each is run
   // through the same path as a change.
   for (const auto port : lagConfig()->phyIntf().keys()) {
      handlePhyIntfOrLagChange(port);
   }
   initializedIs(true);
}

// The watcher's own lag still names the previous port-channel here, which is how doHandleIntf()
// knows where to take the port from.
void LagToPhyMappingSm::VaskPhyIntf::handleLag() {
   VASK_TRACE_ENTRY("intf ", notifier().intfId());
   owner().handlePhyIntfOrLagChange(notifier().intfId());
}

// The time is stored before the pass, which copies it to the debug entry. Status events go
// straight to doHandleIntf() and so leave the time alone.
void LagToPhyMappingSm::handlePhyIntfOrLagChange(Brix::IntfId port) {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   phyIntfConfigTimeIs(port, Vask::now());
   doRecordConfigTimeAndHandleIntf(port);
}

// Also entered when a debug entry changes, so a time stored earlier still reaches an entry that is
// created later.
void LagToPhyMappingSm::doRecordConfigTimeAndHandleIntf(Brix::IntfId port) {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   if (const auto debug = lagDebugDir() ? lagDebugDir()->phyIntf(port) : nullptr;
       debug && lagConfig()->phyIntf(port)) {
      VASK_TRACE(9, "EthPhyIntfLagConfig and EthPhyIntfLagDebugStatus are available. "
                    "Copy the configTime to EthPhyIntfLagDebugStatus");
      debug->configTimeIs(phyIntfConfigTime(port));
   }
   doHandleIntf(port);
}

// Null both for no port-channel and for one without an entry in the member map, so callers test
// once for either.
Vask::Ptr<EthLagIntfPhyConfig>
LagToPhyMappingSm::entryOf(const Vask::Ptr<const Interface::EthLagIntfConfig>& lag) const {
   return lag ? lagIntfPhyConfigDir()->lagIntfPhyConfig(lag->intfId()) : nullptr;
}

void LagToPhyMappingSm::doHandleIntf(Brix::IntfId port) {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY("intf ", port);
   const auto config = lagConfig()->phyIntf(port);
   const auto lag = config ? config->lag() : nullptr;
   const auto status = ethIntfStatusDir()->intfStatus(port);
   const auto lagStatus = inputStatusDir()->phyIntf(port);
   const bool hasStatuses = status && lagStatus;
   if (config) {
      phyIntfFollow(port, config);
   }
   VaskPhyIntf* watcher = phyIntf().watcher(port);

   // The status object itself is compared, so a port whose status was replaced goes on to be
   // entered again with the new one. hasStatuses is needed because a port not entered and a
   // missing status would both be null and match.
   if (const auto entry = entryOf(lag); entry && hasStatuses && entry->phyIntf(port) == status) {
      VASK_TRACE(5, lag->intfId(), " already included ", port, " as a phyIntf.");
      watcher->lag = lag;
      return;
   }

   // Leaving comes before joining. If a port's configuration moves from port-channel 1 to 2, the
   // watcher still holds 1: the port is taken out of 1 here, and doAddIntf() below enters it in 2.
   // With the configuration gone, lag is null and differs from 1 as well, so the port is taken out
   // too.
   const auto oldLag = watcher ? watcher->lag : nullptr;
   if (!hasStatuses && oldLag) {
      deleteSmRefToLag(*watcher, "inactive", "");
   } else if (!hasStatuses) {
      VASK_TRACE(2, "Deferring ", port, " until ",
                 (lagStatus ? "EthIntfStatus" : "EthPhyIntfLagStatus"), " shows up");
   } else if (oldLag && oldLag != lag) {
      deleteSmRefToLag(*watcher, "", "old");
   }

   // Dropped after the removal above, because the watcher holds the port-channel to remove the
   // port from.
   if (!config) {
      phyIntfDel(port);
   }
   if (!hasStatuses) {
      return;
   }
   if (!config) {
      VASK_TRACE(5, "EthPhyIntfLagConfig not yet ready.");
   } else if (!lag) {
      VASK_TRACE(5, port, " not currently configured in any lag.");
   } else {
      doAddIntf(*config, status);
   }
}

// Expects a configuration that names a port-channel, a watcher on the port and a status that isn't
// null, as doHandleIntf() has established.
void LagToPhyMappingSm::doAddIntf(const EthPhyIntfLagConfig& config,
                                  const Vask::Ptr<const Interface::EthIntfStatus>& status) {
   const auto port = config.intfId();
   const auto lag = config.lag()->intfId();
   const auto entry = entryOf(config.lag());
   // handleLagIntfConfig() runs the waiting ports through doHandleIntf() again, so one that has
   // been moved elsewhere meanwhile is judged by its present configuration.
   if (!entry) {
      VASK_TRACE(6, "Deferring adding ", port, " until lagIntfPhyConfig for ", lag, " shows up.");
      deferredLagIntfPhyConfigIs(lag)->phyIntfIs(port);
      return;
   }
   const auto phyStatus = Vask::downcast<const Interface::EthPhyIntfStatus>(status);
   if (!phyStatus) {
      VASK_TRACE(6, "ignoring non-physical intf ", port);
      return;
   }
   // The watcher's lag serves to take out this one port, filledEntry_ to find all the ports when
   // the whole entry goes.
   phyIntf().watcher(port)->lag = config.lag();
   filledEntry_.store(lag, entry);
   entry->phyIntfIs(port, phyStatus);
   VASK_TRACE(5, "Added reverse mapping from ", lag, " to ", port);
}

void LagToPhyMappingSm::deleteSmRefToLag(VaskPhyIntf& watcher, const char* state,
                                         const char* which) {
   const auto port = watcher.notifier().intfId();
   // Cleared even if nothing is removed below, so that a later pass finds no old port-channel to
   // leave.
   const auto lag = std::exchange(watcher.lag, nullptr);
   const auto entry = entryOf(lag);
   // A watcher takes its lag from the configuration when it attaches, before the port is entered,
   // so the port may well be absent from the entry.
   if (!entry || !entry->phyIntf().contains(port)) {
      VASK_TRACE(9, "Removing stale reference to lag ", lag, " from epilcSm for ", port);
      return;
   }
   VASK_TRACE(6, "Removing ", state, " port ", port, " from ", which, " lag ", lag->intfId());
   entry->phyIntfDel(port);
}

void LagToPhyMappingSm::handleLagIntfConfig(Brix::IntfId lag) {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY("lag intf ", lag);
   if (!lagIntfPhyConfigDir()->lagIntfPhyConfig(lag)) {
      VASK_TRACE(9, "Removing ", lag, " from inverse config collection");
      // Its ports are still configured into it, so they wait for it to come back.
      if (const auto removed = filledEntry_.value(lag)) {
         // The local pointer keeps the removed entry's ports readable during the loop. Each pass
         // finds no entry in the map and puts its port into a waiter.
         filledEntry_.erase(lag);
         for (const auto port : removed->phyIntf().keys()) {
            doHandleIntf(port);
         }
      }
      return;
   }

   VASK_TRACE(9, "Adding ", lag, " to inverse config collection");
   // The waiter is taken out before its ports are handled, so a port that has to wait again goes
   // into a new one and not into the set being walked.
   if (const auto waiter = deferredLagIntfPhyConfigDel(lag)) {
      VASK_TRACE(9, "EthLagIntfPhyConfigWaiter exists for ", lag);
      for (const auto port : waiter->phyIntf().keys()) {
         doHandleIntf(port);
      }
   }
}

} // namespace Lag::Agent
