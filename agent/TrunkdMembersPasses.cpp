// The passes of a member-subset machine, in the order in which a port goes through them.
//
// A later pass's entry in its map of reasons hides those of the earlier ones, even when its text is
// empty. So each pass deletes the entries of the ports that no longer reach it.
#include "Rapilog/Rapilog.h"
#include "TrunkdMembers.h"
#include "TrunkdMembersChoice.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

const Vask::TraceHandle traceHandle("TrunkdMembers");

constexpr std::size_t memberHistoryLength = 20;

// Readers react to genId alone, so it is raised once the partition is whole again.
void rewrite(Partition& partition, const auto& fill) {
   partition.portCollectionDelAll();
   fill();
   partition.genIdInc();
}

void rewrite(Partition& partition, const IntfCollectionDir& scratch) {
   rewrite(partition, [&] {
      for (const auto& gathered : scratch.intfCollection().values()) {
         const auto key = gathered->key();
         PortCollection collection{.key = key};
         for (const auto port : gathered->intf().keys()) {
            collection.intf.insert(collection.intf.end(), port);
         }
         partition.portCollectionIs(key, std::move(collection));
      }
   });
}

// Activation starts over on each announcement, so an unchanged choice makes none.
void publishOnly(Partition& partition, const PortCollection& chosen) {
   const auto& published = partition.portCollection();
   if (chosen.intf.empty()) {
      if (!published.empty()) {
         rewrite(partition, [] {});
      }
   } else if (published.size() != 1 || published.value(chosen.key) != chosen) {
      rewrite(partition, [&] { partition.portCollectionIs(chosen); });
   }
}

// Without copying the collection, as portCollection(key) would.
bool holdsPort(const Partition& partition, const PortCollectionKey& key, Brix::IntfId port) {
   const auto* collection = partition.portCollection().find(key);
   return collection && collection->intf.contains(port);
}

bool holdsAnyPort(const Partition& partition, const PortCollectionKey& key) {
   const auto* collection = partition.portCollection().find(key);
   return collection && !collection->intf.empty();
}

} // namespace

void recordDebugMemberActiveCount(EthLagIntfDebugStatus& debug, Brix::IntfId member, double time,
                                  bool active) {
   VASK_TRACE_ENTRY(debug.intfId(), " member=", member, " time=", time, " active=", active);
   while (debug.debugMemberActiveCount().size() >= memberHistoryLength) {
      debug.debugMemberActiveCountDeq();
   }
   debug.debugMemberActiveCountEnq({member, time, active});
}

// ---- The compatible subset ---------------------------------------------------------------------

void MemberSubsetSm::doSetMembers() {
   VASK_TRACE_ENTRY(intfId());
   if (!isReady(initialized(), __PRETTY_FUNCTION__)) {
      return;
   }
   VASK_TRACE(9, " Considering ", lagIntfPhyConfig()->phyIntf().size(), " intfs.");
   if (!allPortsHaveLagStatus()) {
      return;
   }

   const auto scratch = intfCollectionDirFactory();
   for (const auto& [port, status] : lagIntfPhyConfig()->phyIntf()) {
      if (const auto key = compatibilityOf(status)) {
         scratch->intfCollectionIs(key)->intfIs(port, true);
         clearNoncompatibleReason(port, key);
      }
   }
   trimNoncompatibleReasons();
   const bool prune = setMembersSm()->pruneCompatibleSubset();
   rewrite(prune ? *compatibleSubset() : *internalStatus()->compatibleSubset(), *scratch);
}

bool MemberSubsetSm::allPortsHaveLagStatus() const {
   for (const auto port : lagIntfPhyConfig()->phyIntf().keys()) {
      if (!setMembersSm()->inputStatusDir()->phyIntf(port)) {
         VASK_TRACE(2, "EthPhyIntfLagStatus doesn't exist yet for ", port);
         return false;
      }
   }
   return true;
}

// A port that can't be aggregated at all is given its reason, and the null key.
PortCollectionKey
MemberSubsetSm::compatibilityOf(const Vask::Ptr<const Interface::EthPhyIntfStatus>& status) {
   VASK_TRACE(9, "Intf ", status, " aggregable?");
   const auto port = status->intfId();
   const auto group = setMembersSm()->lagGroup(port);
   if (!group) {
      internalStatus()->noncompatibleReasonsIs(port, Reason::noLagGroup);
      VASK_TRACE(9, " No lag group for ", status);
   } else if (status->duplex() != Interface::Duplex::duplexFull) {
      internalStatus()->noncompatibleReasonsIs(port, Reason::notFullDuplex);
      VASK_TRACE(9, " ", status, " not full-duplex.");
   } else if (!lagConfig()->enabled()) {
      internalStatus()->noncompatibleReasonsIs(port, Reason::channelShutdown);
      VASK_TRACE(9, " ", status, " in shutdown po: ", lagConfig());
   } else {
      return {{.speed = status->speed(), .lagGroup = group->name()}};
   }
   return {};
}

void MemberSubsetSm::clearNoncompatibleReason(Brix::IntfId port, const PortCollectionKey& key) {
   const bool prunedAway = setMembersSm()->pruneCompatibleSubset() &&
                           holdsPort(*compatibleSubset(), key, port) &&
                           !holdsAnyPort(*internalStatus()->compatibleSubset(), key);
   if (prunedAway) {
      VASK_TRACE(9, "Skipping clearing noncompatibleReason for ", port,
                 " because previously set by handleCompatibleSubset.");
   } else {
      internalStatus()->noncompatibleReasonsIs(port, "");
   }
}

void MemberSubsetSm::trimNoncompatibleReasons() {
   const auto& reasons = internalStatus()->noncompatibleReasons();
   VASK_TRACE(9, "Trimming ", reasons.size(), " noncompatible reasons");
   deleteNoncompatibleReasonsOfDepartedPorts();
   VASK_TRACE(9, reasons.size(), " reasons remain.");
}

void MemberSubsetSm::deleteNoncompatibleReasonsOfDepartedPorts() {
   for (const auto port : internalStatus()->noncompatibleReasons().keys()) {
      if (!lagIntfPhyConfig()->phyIntf().contains(port)) {
         VASK_TRACE(9, " Deleting reason for ", port, ", not member");
         internalStatus()->noncompatibleReasonsDel(port);
      }
   }
}

// Min-links plays no part here: LACP must be able to negotiate on ports that are still too few.
void MemberSubsetSm::handleCompatibleSubset() {
   VASK_TRACE_ENTRY(intfId());
   if (!isReady(initialized(), __PRETTY_FUNCTION__)) {
      return;
   }
   if (!setMembersSm()->pruneCompatibleSubset()) {
      VASK_TRACE(5, "Pruning of compatibleSubset is not enabled. Returning.");
      return;
   }
   CompatibleSubsetEncapsulator subset(*this);
   deleteNoncompatibleReasonsOfDepartedPorts();
   const auto chosen = bestNonFullSubset(subset, false);
   doUpdateReasons(subset, chosen, "compatible");
   VASK_TRACE(5, " filtered compatibleSubset set to ", chosen.key);
   publishOnly(*internalStatus()->compatibleSubset(), chosen);
}

// ---- The selected subset -----------------------------------------------------------------------

void MemberSubsetSm::deferredHandleActiveSubset() {
   VASK_TRACE_ENTRY(intfId());
   if (!isReady(initialized(), __PRETTY_FUNCTION__) || !activeSubset()) {
      return;
   }
   SelectedSubsetEncapsulator subset(*this);
   deleteUnselectedReasonsOfInactivePorts();
   // The ports that pruning holds back for a full group are not active, so this pass would not
   // find that group again.
   if (!lagGroupStatus()->lagGroupFull()) {
      setMembersSm()->leaveWaiters(intfId());
   }

   auto best = bestNonFullSubset(subset, true);
   const auto group = setMembersSm()->portCollectionLagGroup(best);
   if (group || subset.filtered()) {
      doUpdateReasons(subset, best, "selected");
   } else {
      explainChoiceWithoutLagGroup(best);
   }
   if (group) {
      trimToPortLimit(best, group->maxPortsPerPortChannel());
   }
   if (const auto kept = keptSelection(best); !kept.intf.empty()) {
      VASK_TRACE(5, " selectedSubset kept at ", kept, " for a partner on its way back");
      internalStatus()->selectedSubsetIs(kept);
      lagGroupStatus()->waitingLagGroupIs(setMembersSm()->portCollectionLagGroup(kept));
      lagGroupStatus()->waitingIs(true);
   } else {
      VASK_TRACE(5, " selectedSubset set to ", best, ", # intfs: ", best.intf.size());
      internalStatus()->selectedSubsetIs(best);
      // The place is booked now, before the next port-channel's pass looks for one.
      lagGroupStatus()->waitingLagGroupIs(best.intf.empty() ? nullptr : group);
      lagGroupStatus()->waitingIs(!best.intf.empty());
   }
   setMembersSm()->handleMemberCount(intfId());
   if (subset.filtered()) {
      handleCompatibleSubset(); // LACP goes by the compatible subset, not by the selected one.
   }
}

// With nothing active, the last selection holds its place while LACP activation sets keepsPlace,
// so that the port-channel stays reserved in its group and no other takes the place meanwhile: of
// it, the ports that are still configured here and still in the group that it was made in. They
// are not active, and so keep the reasons that activation gives them. A fallback makes its members
// of the selection, so it never keeps one; nor does a port-channel that has left LACP.
PortCollection MemberSubsetSm::keptSelection(const PortCollection& best) const {
   if (!best.intf.empty() || !internalConfig()->keepsPlace() ||
       lagConfig()->mode() != Interface::LagMode::lagModeLacp ||
       lagStatus()->fallbackEnabled() != Interface::LagFallbackType::fallbackNone) {
      return {};
   }
   auto kept = internalStatus()->selectedSubset();
   std::erase_if(kept.intf, [&](Brix::IntfId port) {
      const auto group = setMembersSm()->lagGroup(port);
      return !lagIntfPhyConfig()->phyIntf().contains(port) || !group ||
             group->name() != kept.key.compat.lagGroup;
   });
   return kept;
}

void MemberSubsetSm::deleteUnselectedReasonsOfInactivePorts() {
   for (const auto port : internalStatus()->unselectedReasons().keys()) {
      if (!partitionIntf(activeSubset(), port)) {
         VASK_TRACE(9, " Deleting reason for ", port, " being unselected, not active");
         internalStatus()->unselectedReasonsDel(port);
      }
   }
}

// Either the best collection's group is unknown, and nothing holds its ports back, or there is no
// best collection, which only min-links brings about.
void MemberSubsetSm::explainChoiceWithoutLagGroup(const PortCollection& best) {
   for (const auto port : best.intf) {
      internalStatus()->unselectedReasonsDel(port);
   }
   if (!best.intf.empty()) {
      return;
   }
   const auto active = activeSubset();
   for (const auto& collection : active->portCollection().values()) {
      for (const auto port : collection.intf) {
         internalStatus()->unselectedReasonsIs(port, isLinkDown(port) ? Reason::selectionLinkDown
                                                                      : Reason::tooFewLinks);
      }
   }
}

// The lowest ports stay, whatever their priority.
void MemberSubsetSm::trimToPortLimit(PortCollection& best, std::uint32_t limit) {
   if (best.intf.size() <= limit) {
      return;
   }
   VASK_TRACE(5, " trimming best subset ", best.key.compat, " from ", best.intf.size(), " to ",
              limit);
   for (auto port = std::next(best.intf.begin(), limit); port != best.intf.end();) {
      internalStatus()->unselectedReasonsIs(*port, Reason::tooManyPorts);
      port = best.intf.erase(port);
   }
}

// ---- The members -------------------------------------------------------------------------------

void MemberSubsetSm::deferredHandleMember() {
   VASK_TRACE_ENTRY(intfId());
   if (!isReady(initialized(), __PRETTY_FUNCTION__)) {
      return;
   }
   const auto listed = internalConfig()->member().intf;
   deleteUnlistedMembers(listed);
   if (listed.size() < lacpPCConfig()->minLinks()) {
      deleteMembersBelowMinLinks(listed);
   } else if (!waitForPlace(listed)) {
      for (const auto port : listed) {
         addMember(port);
      }
   }
}

void MemberSubsetSm::deleteUnlistedMembers(const std::set<Brix::IntfId>& listed) {
   for (const auto port : lagStatus()->member().keys()) {
      if (!listed.contains(port)) {
         lagStatus()->memberDel(port);
         recordMemberChange(port, false, [](Brix::IntfId member, double now) {
            RAPILOG("deferredHandleMember member: {} time: {} REMOVAL", member, now);
         });
         VASK_TRACE(1, "Deleting ", port, " from members ");
      }
   }
   for (const auto port : internalStatus()->nonMemberReasons().keys()) {
      if (!listed.contains(port)) {
         internalStatus()->nonMemberReasonsDel(port);
      }
   }
}

void MemberSubsetSm::deleteMembersBelowMinLinks(const std::set<Brix::IntfId>& listed) {
   for (const auto port : listed) {
      if (lagStatus()->member(port)) {
         lagStatus()->memberDel(port);
         recordMemberChange(port, false, [](Brix::IntfId member, double now) {
            RAPILOG("deferredHandleMember member: {} time: {} REMOVAL MINLINK", member, now);
         });
         VASK_TRACE(1, "Deleting ", port, " from members; minlinks ");
      }
      internalStatus()->nonMemberReasonsIs(port, Reason::tooFewLinks);
   }
}

// LACP's list does not come from the selected subset, and can get here before a pass has found the
// group full. Tells whether the port-channel has to wait.
bool MemberSubsetSm::waitForPlace(const std::set<Brix::IntfId>& listed) {
   if (listed.empty() || !lagStatus()->member().empty()) {
      return false;
   }
   const auto named = setMembersSm()->lagGroup(*listed.begin());
   const auto group = named ? setMembersSm()->hwLagGroup(named->name()) : nullptr;
   if (!setMembersSm()->lagGroupIsFull(group, intfId())) {
      return false;
   }
   setMembersSm()->waitForLagGroup(*group, intfId());
   for (const auto port : listed) {
      internalStatus()->nonMemberReasonsIs(port, Reason::lagGroupFull);
   }
   handleCompatibleSubset();
   return true;
}

void MemberSubsetSm::addMember(Brix::IntfId port) {
   VASK_TRACE(9, " Considering intf: ", port);
   const auto status = lagIntfPhyConfig()->phyIntf(port);
   const bool isMember = lagStatus()->member().contains(port);
   if (status) {
      // For a member this swaps in a new status object, which is no change of membership.
      lagStatus()->memberIs(port, status);
   }
   if (isMember) {
      return;
   }
   if (status) {
      VASK_TRACE(1, "Adding ", port, " to members.");
      recordMemberChange(port, true, [](Brix::IntfId member, double now) {
         RAPILOG("deferredHandleMember member: {} time: {} ADD", member, now);
      });
   }
   internalStatus()->nonMemberReasonsIs(port, status ? "" : Reason::noPortStatus);
}

void MemberSubsetSm::recordMemberChange(Brix::IntfId port, bool active,
                                        void (*record)(Brix::IntfId port, double now)) {
   const auto status = setMembersSm()->inputStatusDir()->phyIntf(port);
   if (!status) {
      return;
   }
   const double now = Vask::now();
   recordDebugMemberActiveCount(*lagDebugStatus(), port, now, active);
   VASK_TRACE(1, "setting debugMemberActiveCount for ", port, (active ? "" : " due to removal"));
   record(port, now);
   status->memberTimeIs(now);
}

} // namespace Lag::Agent
