// A member-subset machine's start and end, and which change asks for which pass.
#include "TrunkdMembersSubset.h"

#include "TrunkdMembers.h"
#include "TrunkdMembersChoice.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

const Vask::TraceHandle traceHandle("TrunkdMembers");

} // namespace

VASK_REGISTER(IntfCollection);
VASK_REGISTER(IntfCollectionDir);
VASK_REGISTER(MemberSubsetSm);

Vask::Ptr<IntfCollectionDir> intfCollectionDirFactory() {
   return Vask::make<IntfCollectionDir>(Vask::Name());
}

MemberSubsetSm::MemberSubsetSm(Inputs inputs) : inputs_(std::move(inputs)) {
   copyMembersAreActive();
   activeSubsetIs(internalConfig()->activeSubset());
   phyIntfStatusFollow(lagIntfPhyConfig()->phyIntf());
   handleInitialized();
}

void MemberSubsetSm::handleInitialized() {
   VASK_TRACE_ENTRY(intfId());
   compatibleSubsetWatcher_.notifierIs(compatibleSubsetIs(intfId().stringValue()));
   localFilteredCollectionIs("filteredCollection");
   if (!internalConfig()->activeSubset()) {
      internalConfig()->activeSubsetIs("activeSubset");
   }
   if (!internalStatus()->compatibleSubset()) {
      internalStatus()->compatibleSubsetIs("compatibleSubset");
   }
   if (setMembersSm()->pruneCompatibleSubset()) {
      takeOverCompatibleSubset();
   }
   initializedIs(true);
   doScheduleSetMembers();
   handleCompatibleSubset();
   handleActiveSubset();
   doMaybeHandleMember();
}

// Pruning runs before the first set-members pass, and would otherwise withdraw every port.
void MemberSubsetSm::takeOverCompatibleSubset() {
   const auto published = internalStatus()->compatibleSubset();
   VASK_TRACE(9,
              "   pruneCompatibleSubset() is set. Copying internalStatus()->compatibleSubset() "
              "to local compatibleSubset. ",
              published);
   for (const auto& collection : published->portCollection().values()) {
      VASK_TRACE(9, "   Copying ", collection, " to local compatibleSubset.");
      compatibleSubset()->portCollectionIs(collection);
   }
}

void MemberSubsetSm::handleCleanup() {
   VASK_TRACE_ENTRY(intfId());
   for (const auto port : lagStatus()->member().keys()) {
      if (const auto status = setMembersSm()->inputStatusDir()->phyIntf(port)) {
         status->memberTimeIs(Vask::now());
      }
   }
   // The port-channel's status may stay, but nothing would ever give up its place again.
   setMembersSm()->leaveWaiters(intfId());
   lagGroupStatus()->waitingIs(false);
   lagStatus()->memberDelAll();
   setMembersSm()->handleMemberCount(intfId());
}

// ---- Asking for passes -------------------------------------------------------------------------

void MemberSubsetSm::doScheduleSetMembers(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port, " lag ", intfId());
   doScheduleSetMembers();
}

void MemberSubsetSm::doScheduleSetMembers() {
   VASK_TRACE_ENTRY(intfId());
   if (isReady(initialized(), __PRETTY_FUNCTION__)) {
      setMembersSm()->scheduleSetMembers(intfId());
   }
}

void MemberSubsetSm::handleActiveSubset() {
   VASK_TRACE_ENTRY(intfId());
   if (isReady(initialized(), __PRETTY_FUNCTION__)) {
      setMembersSm()->dwHandleActiveSubset()->scheduleWork(intfId());
   }
}

void MemberSubsetSm::handleMember() {
   VASK_TRACE_ENTRY(intfId());
   if (isReady(initialized(), __PRETTY_FUNCTION__)) {
      setMembersSm()->dwHandleMember()->scheduleWork(intfId());
   }
}

// An empty list may only mean that activation has not spoken yet, and the members of an earlier run
// must outlast that. But if ports still have entries from a member pass, it was emptied after one.
void MemberSubsetSm::doMaybeHandleMember() {
   if (!internalConfig()->member().intf.empty() || !internalStatus()->nonMemberReasons().empty()) {
      handleMember();
   }
}

void MemberSubsetSm::doMaybeHandleActiveSubset(Brix::IntfId port, bool all) {
   if (!initialized()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " memberSubsetSm is not yet initialized");
      return;
   }
   VASK_TRACE_ENTRY(all ? "all" : port.stringValue());
   if (setMembersSm()->pruneCompatibleSubset()) {
      handleCompatibleSubset();
   }
   if (all || partitionIntf(activeSubset(), port)) {
      handleActiveSubset();
   }
}

void MemberSubsetSm::doScheduleAllPasses() {
   doScheduleSetMembers();
   handleActiveSubset();
   doMaybeHandleMember();
}

// ---- Changes of the port-channel ---------------------------------------------------------------

void MemberSubsetSm::copyMembersAreActive() {
   lagStatus()->membersAreActiveIs(internalConfig()->membersAreActive());
}

void MemberSubsetSm::handleMinLinks() {
   handleCompatibleSubset();
   handleActiveSubset();
   handleMember();
}

void MemberSubsetSm::handleLagGroupFull() {
   VASK_TRACE_ENTRY(intfId());
   if (initialized() && !lagGroupStatus()->lagGroupFull()) {
      doMaybeHandleActiveSubset({}, true);
      doMaybeHandleMember();
   }
}

// LACP activation applies the port limit itself, and reads it when the subset is announced.
void MemberSubsetSm::handleLagGroupLimits(const Vask::Name& group) {
   doScheduleAllPasses();
   const auto published = internalStatus()->compatibleSubset();
   for (const auto& key : published->portCollection().keys()) {
      if (key.compat.lagGroup == group && setMembersSm()->hwLagGroup(group)) {
         published->genIdInc();
         return;
      }
   }
}

// ---- Changes of its ports ----------------------------------------------------------------------

void MemberSubsetSm::handlePhyIntf(Brix::IntfId port) {
   doScheduleSetMembers(port);
   const auto status = lagIntfPhyConfig()->phyIntf(port);
   phyIntfStatusFollow(port, status);
   // The final list stays as it is when a listed port comes back or gets a new status object.
   if (status && internalConfig()->member().intf.contains(port)) {
      handleMember();
   }
}

void MemberSubsetSm::handlePhyIntfConfig(Brix::IntfId port) {
   if (VaskPhyIntfStatus* watcher = phyIntfStatus().watcher(port)) {
      watcher->phyIntfConfig.follow(setMembersSm()->configDir()->phyIntf(port));
   }
}

bool MemberSubsetSm::isLinkDown(Brix::IntfId port) const {
   const auto status = lagIntfPhyConfig()->phyIntf(port);
   return status && status->linkStatus() != Interface::LinkStatus::linkUp;
}

void MemberSubsetSm::VaskPhyIntfStatus::handleInitialized() {
   const auto port = notifier().intfId();
   VASK_TRACE_ENTRY(port);
   Sm& sm = owner();
   phyIntfConfig.notifierIs(sm.setMembersSm()->configDir()->phyIntf(port));
   sm.doMaybeHandleActiveSubset(port, false);
   sm.doScheduleSetMembers();
}

void MemberSubsetSm::VaskPhyIntfStatus::doMaybeHandleActiveSubset() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().doMaybeHandleActiveSubset(notifier().intfId(), false);
}

} // namespace Lag::Agent
