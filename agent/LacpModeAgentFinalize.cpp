// Warm-up permissions are decided at once; the members later, on the mode selector's queue, so that
// a burst of changes to the aggregator costs one decision.
#include "LacpModeAgentFinalize.h"

#include "LacpModeAgent.h"
#include "Vask/Register.h"

namespace Lag::Agent {
namespace {

using Lacp::SelectedState;

const Vask::TraceHandle& traceHandle = lacpModeTraceHandle;

constexpr const char* notInitialized = " not initialized. Return.";
constexpr const char* initializing = " initialize in progress. Return.";
// finalizeMembers(port) runs this text into the port's name ("for Ethernet1not initialized"): that
// trace keeps its exact form.
constexpr const char* notInitializedAfterPort = "not initialized. Return.";

// The aggregator has taken the port, but has not put it into the aggregate yet.
bool awaitsAggregate(const Lacp::LacpAggStatus& agg, Brix::IntfId port) {
   return (agg.standby(port) || agg.selected(port)) && !agg.aggregate(port);
}

} // namespace

VASK_REGISTER(LacpFinalizeMembersSm);

bool allowedToWarmup(const Lacp::LacpStatus& lacpStatus, Brix::IntfId port) {
   const auto status = lacpStatus.portStatus(port);
   return status && status->allowToWarmup();
}

// ---- Start-up ----------------------------------------------------------------------------------

LacpFinalizeMembersSm::LacpFinalizeMembersSm(Inputs inputs) : inputs_(std::move(inputs)) {
   followAgg();
   handleInitialized();
}

void LacpFinalizeMembersSm::handleInitialized() {
   VASK_TRACE_ENTRY();
   if (initialized()) {
      return;
   }
   doResetAllowToWarmup();
   initializeInProgressIs(false);
   handleStandby();
   initializedIs(true);
   finalizeMembers();
}

// Of the permissions that an earlier machine left, only those of members still on their way into
// the aggregate are taken over.
void LacpFinalizeMembersSm::doResetAllowToWarmup() {
   VASK_TRACE_ENTRY();
   const auto members = ethLagIntfInternalConfig()->member().intf;
   for (const auto port : lagIntfPhyConfig()->phyIntf().keys()) {
      if (const auto status = lacpStatus()->portStatus(port); status && !members.contains(port)) {
         VASK_TRACE(9, "   ", port,
                    ", member: false, allowToWarmup (before): ", int(status->allowToWarmup()),
                    ", after: false");
         status->allowToWarmupIs(false);
      }
   }
   for (const auto port : members) {
      const auto status = lacpStatus()->portStatus(port);
      if (!status) {
         continue;
      }
      if (status->allowToWarmup() && lacpAggStatus() && awaitsAggregate(*lacpAggStatus(), port)) {
         doProgramHardware(port, true);
      } else {
         VASK_TRACE(9, "   setting allowToWarmUp to False for ", port);
         status->allowToWarmupIs(false);
      }
   }
}

void LacpFinalizeMembersSm::followAgg() {
   const auto agg = lacpLagStatus() ? lacpLagStatus()->agg() : nullptr;
   if (agg != lacpAggStatus()) {
      lacpAggStatusIs(agg);
      handleStandby();
   }
   finalizeMembers();
}

// ---- Warm-up -----------------------------------------------------------------------------------

// The port's watcher is there whenever the permission changes, and passes that on to the members.
void LacpFinalizeMembersSm::doProgramHardware(Brix::IntfId port, bool enable) {
   VASK_TRACE(8, __PRETTY_FUNCTION__, enable ? " enable" : " disable", " for ", port);
   if (enable == memberPhyStatus().contains(port)) {
      return;
   }
   const auto status = lacpStatus()->portStatus(port);
   if (enable) {
      VASK_ASSERT(status);
      VASK_TRACE(9, " Enabling hw lag programming");
      memberPhyStatusIs(status);
      memberPhyStatus().watcher(port)->lastSelectedState = status->selected();
      status->allowToWarmupIs(true);
      return;
   }
   VASK_TRACE(9, " Disabling hw lag programming");
   if (status) {
      status->allowToWarmupIs(false);
   }
   memberPhyStatusDel(port);
}

void LacpFinalizeMembersSm::handleStandby() {
   if (initializeInProgress()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, initializing);
      return;
   }
   VASK_TRACE_ENTRY();
   const bool nested = memberCalculationInProgress();
   memberCalculationInProgressIs(true);
   for (const auto port : lagIntfPhyConfig()->phyIntf().keys()) {
      handleStandby(port);
   }
   memberCalculationInProgressIs(nested);
   finalizeMembers();
}

void LacpFinalizeMembersSm::handleStandby(Brix::IntfId port) {
   if (initializeInProgress()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " for ", port, initializing);
      return;
   }
   VASK_TRACE_ENTRY(port);
   const auto status = lacpStatus()->portStatus(port);
   if (status && stayInStandby() && lacpAggStatus() && lacpAggStatus()->standby(port)) {
      doProgramHardware(port, true);
   } else if (status && status->allowToWarmup() && !memberPhyStatus().contains(port)) {
      dropForeignPermission(*status);
   } else if (status && status->allowToWarmup()) {
      followSelection(*status);
   } else if (const auto internal = ethLagIntfInternalStatus();
              !status || !internal || !internal->selectedSubset().intf.contains(port)) {
      doProgramHardware(port, false);
   }
}

// A warm port may go forward, from STANDBY to SELECTED. Any other move ends its warm-up, and so
// does a lost link: the port would stay SELECTED, and so an active member, without ever
// aggregating.
void LacpFinalizeMembersSm::followSelection(const Lacp::LacpIntfStatus& status) {
   auto* const warm = memberPhyStatus().watcher(status.intfId());
   if (warm->lastSelectedState == SelectedState::UNSELECTED) {
      return;
   }
   const bool onItsWay =
      status.selected() == warm->lastSelectedState || status.selected() == SelectedState::SELECTED;
   if (onItsWay && status.rxSmState() != Lacp::RxSmState::rxSmPortDisabled_) {
      warm->lastSelectedState = status.selected();
   } else {
      doProgramHardware(status.intfId(), false);
   }
}

// A permission that this machine did not give must not make a newly selected port a member.
void LacpFinalizeMembersSm::handleAllowToWarmupForSelected(Brix::IntfId port) {
   if (!initialized()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " for ", port, notInitialized);
      return;
   }
   const auto status = lacpStatus()->portStatus(port);
   if (status && lacpAggStatus() && lacpAggStatus()->selected(port)) {
      dropForeignPermission(*status);
   }
}

// A permission that this machine did not give has outlived the machine that gave it: that of a
// port-channel that the port has left, or of this one before it was removed and made anew. The
// start-up reconciles only the ports configured then, and no rule here would take it back: it
// would keep the port a member, with or without link, for as long as the aggregator lists it.
void LacpFinalizeMembersSm::dropForeignPermission(Lacp::LacpIntfStatus& status) {
   if (status.allowToWarmup() && !memberPhyStatus().contains(status.intfId())) {
      VASK_TRACE(9, "   ", status.intfId(), " was not warmed up here, allowToWarmup: false");
      status.allowToWarmupIs(false);
   }
}

void LacpFinalizeMembersSm::VaskMemberPhyStatus::handleSelected() {
   VASK_TRACE_ENTRY(notifier().intfId());
   VASK_TRACE(9, " selectedState: ", lastSelectedState, " => ", notifier().selected());
   owner().handleStandby(notifier().intfId());
}

void LacpFinalizeMembersSm::VaskMemberPhyStatus::handleAllowToWarmup() {
   if (owner().initializeInProgress()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, initializing);
      return;
   }
   VASK_TRACE_ENTRY(notifier().intfId());
   // A permission lets a port into the active subset, which is otherwise rebuilt only when the
   // aggregator changes. A machine driven by a test queue alone has no active subset to rebuild.
   if (DeferWork* rebuild = owner().deferredHandleAggSm()) {
      rebuild->scheduleWork(owner().intfId());
   }
   // This may drop the watcher.
   owner().finalizeMembers(notifier().intfId());
}

// ---- The members -------------------------------------------------------------------------------

void LacpFinalizeMembersSm::finalizeMembers(Brix::IntfId port) {
   if (!initialized()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " for ", port, notInitializedAfterPort);
      return;
   }
   VASK_TRACE_ENTRY(port);
   const auto status = lacpStatus()->portStatus(port);
   if (!status || !lacpAggStatus() || memberCalculationInProgress()) {
      return;
   }
   const bool aggregated = lacpAggStatus()->aggregate().contains(port);
   const bool wanted = aggregated || status->allowToWarmup();
   if (aggregated) {
      doProgramHardware(port, false);
   }
   if (wanted != ethLagIntfInternalConfig()->member().intf.contains(port)) {
      finalizeMembers();
   }
}

void LacpFinalizeMembersSm::finalizeMembers() {
   if (!initialized()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, notInitialized);
      return;
   }
   VASK_TRACE_ENTRY();
   // Without a queue the decision waits for whoever calls deferredFinalizeMembers().
   if (DeferWork* queue = deferredFinalizeMembersSm()) {
      queue->scheduleWork(intfId());
   }
}

void LacpFinalizeMembersSm::deferredFinalizeMembers() {
   if (!initialized()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, notInitialized);
      return;
   }
   VASK_TRACE_ENTRY();
   if (ethLagIntfStatus()->fallbackEnabled() != Interface::LagFallbackType::fallbackNone) {
      VASK_TRACE(9, "   fallback is still enabled. Return.");
      return;
   }
   ethLagIntfInternalConfig()->membersAreActiveIs(!stayInStandby());
   const auto agg = lacpAggStatus();
   ethLagIntfInternalConfig()->memberIs(agg ? membersOf(*agg) : PortCollection());
}

PortCollection LacpFinalizeMembersSm::membersOf(const Lacp::LacpAggStatus& agg) const {
   const auto current = ethLagIntfInternalConfig()->member().intf;
   PortCollection members;
   const auto add = [&](Brix::IntfId port, const char* why) {
      if (!current.contains(port)) {
         VASK_TRACE(9, "Adding ", port, why);
      }
      members.intf.insert(port);
   };
   const auto addWarm = [&](const auto& ports, const char* why) {
      for (const auto port : ports.keys()) {
         if (allowedToWarmup(*lacpStatus(), port)) {
            add(port, why);
         }
      }
   };
   addWarm(agg.selected(), ", (only in selected, but allowed to warmup)");
   addWarm(agg.standby(), ", (in standby, but allowed to warmup)");
   for (const auto port : agg.aggregate().keys()) {
      add(port, ", in aggregate");
   }
   // A warm member stays while it moves from one of the aggregator's lists to another.
   for (const auto port : current) {
      const auto status = lacpStatus()->portStatus(port);
      if (status && status->allowToWarmup() && status->selected() != SelectedState::UNSELECTED) {
         members.intf.insert(port);
      }
   }
   return members;
}

} // namespace Lag::Agent
