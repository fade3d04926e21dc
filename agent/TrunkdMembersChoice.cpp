// The ranking of port collections, and the reasons of those that lose.
#include "TrunkdMembersChoice.h"

#include "EthIntf/EthIntf.h"
#include "Rapilog/Rapilog.h"
#include "TrunkdMembers.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

// Ranks the port collections of a partition, picks the best one whose hardware group has room, and
// records why the other ports were left out. bestNonFullSubset asks bestSubset for a winner, and
// if its group is full, registers the port-channel as a waiter, filters that group out and asks
// again. The encapsulator carries the filtered partition from round to round and on to
// doUpdateReasons, which should therefore get the same object after the choice is made.
const Vask::TraceHandle traceHandle("TrunkdMembers");

// Signed, so that sums compare properly with the -1 that bestSubset starts from.
std::int64_t bitsPerSecond(Interface::EthSpeed speed) {
   return static_cast<std::int64_t>(EthIntf::ethSpeedToBitsPerSecond(speed));
}

struct Score {
   // Worse than any that a port can have.
   static constexpr std::uint32_t noPriority = 0x10000;

   // Of the link-up ports that fit within the group's port limit.
   std::int64_t speed = 0;
   // The ports counted into the speed, and the figure that bestSubset holds against the minimum.
   std::uint32_t links = 0;
   // The best link-up port, whether it fits or not; without one, the last port.
   std::uint32_t priority = noPriority;
   Brix::IntfId representative{};

   // Higher speed wins, then the lower priority number, then the lower representative. At equal
   // speeds, priority 100 beats 200. Full equality beats nothing, so the collection met first
   // stays.
   bool beats(const Score& other) const {
      return std::tie(other.speed, priority, representative) <
             std::tie(speed, other.priority, other.representative);
   }
};

Score scoreOf(const MemberSubsetSm& sm, const PortCollection& collection) {
   const auto group = sm.setMembersSm()->portCollectionLagGroup(collection);
   Score score;
   for (const auto port : collection.intf) {
      // A port without status adds nothing and can't even be the representative.
      const auto status = sm.lagIntfPhyConfig()->phyIntf(port);
      if (!status) {
         VASK_TRACE(9, " Not considering intf: ", port,
                    ", because not currently in lagIntfPhyConfig (deleted?)");
         continue;
      }
      VASK_TRACE(9, " Considering intf: ", port, ", linkStat: ", status->linkStatus(),
                 " speed: ", status->speed());
      if (score.priority == Score::noPriority) {
         score.representative = port;
      }
      if (status->linkStatus() != Interface::LinkStatus::linkUp) {
         continue;
      }

      const auto speed = bitsPerSecond(status->speed());
      // Without a group there is no limit. With a limit of 2 and three link-up ports of 10 Gb/s,
      // the speed is 20 Gb/s and the links are 2, yet the third port still competes on priority
      // below.
      if (!group || score.links < group->maxPortsPerPortChannel()) {
         score.speed += speed;
         ++score.links;
      }
      VASK_TRACE(9, " speed of link ", speed, " aggregate speed: ", score.speed);
      // The ports come in ascending order, so of equal priorities the lowest port stays.
      const auto config = sm.setMembersSm()->configDir()->phyIntf(port);
      const std::uint32_t priority = config ? config->priority() : Lacp::defaultPriority;
      if (priority < score.priority) {
         score.priority = priority;
         score.representative = port;
      }
   }
   VASK_TRACE(9, "speed, priority, nlinks: ", score.speed, ", ", score.priority, ", ", score.links);
   return score;
}

void filterOutLagGroup(ReasonSubsetEncapsulator& subset, const Vask::Name& group) {
   const auto remaining = subset.context().localFilteredCollection();
   // The first round copies the whole partition into the machine's own scratch partition, so the
   // original keeps its collections. Later rounds go on removing from that copy.
   if (!subset.filtered()) {
      const auto whole = subset.source();
      remaining->portCollectionDelAll();
      for (const auto& collection : whole->portCollection().values()) {
         remaining->portCollectionIs(collection);
      }
      subset.filteredPartitionIs(remaining);
   }
   for (const auto& [key, collection] : remaining->portCollection()) {
      if (key.compat.lagGroup != group) {
         continue;
      }
      VASK_TRACE(5, "Subset ", key.compat, " not selected because lagGroup ", group,
                 " has too many port channels");
      RAPILOG("Subset ({},{}) not selected because lagGroup {} has too many port channels",
              bitsPerSecond(key.compat.speed), key.compat.lagGroup, group);
      remaining->portCollectionDel(key);
      for (const auto port : collection.intf) {
         // doUpdateReasons walks only what is left in the source, so it doesn't overwrite this
         // reason.
         subset.reasonIs(port, Reason::lagGroupFull);
      }
   }
}

// The first test that applies gives the reason, so their order matters: two ports under a minimum
// of 3 are too few links even if their speed is wrong as well.
const char* whyNotChosen(const PortCollection& collection, const PortCollection& chosen,
                         std::uint32_t minLinks) {
   const PortCompatibility& wanted = chosen.key.compat;
   // Counts all the ports of the collection, whereas bestSubset counts only link-up ones within
   // the group's limit.
   if (collection.intf.size() < minLinks) {
      return Reason::tooFewLinks;
   }
   if (chosen.intf.empty()) {
      return Reason::noLinkUpPorts;
   }
   if (collection.key.compat.speed != wanted.speed) {
      return Reason::wrongSpeed;
   }
   // A choice that names no group can't rule out a collection by its group.
   if (!wanted.lagGroup.empty() && collection.key.compat.lagGroup != wanted.lagGroup) {
      return Reason::otherLagGroup;
   }
   return Reason::notCompatible;
}

// A reason stays for as long as it is the collection's, even when the link goes down. Any other is
// out of date.
void giveReason(ReasonSubsetEncapsulator& subset, Brix::IntfId port, const char* reason,
                const char* label) {
   if (subset.reason(port) == reason) {
      VASK_TRACE(9, " ", port, " already has reason: ", reason);
   } else if (subset.context().isLinkDown(port)) {
      // The collection's own reason waits: once the link is up, the next update finds a different
      // one stored and replaces it.
      VASK_TRACE(9, " Reason for ", port, " is not link-up ");
      subset.reasonIs(port, Reason::selectionLinkDown);
   } else {
      VASK_TRACE(9, " Adding reason for ", port, " not in ", label, " because ", reason);
      subset.reasonIs(port, reason);
   }
}

} // namespace

bool partitionIntf(const Vask::Ptr<const Partition>& partition, Brix::IntfId port) {
   if (!partition) {
      return false;
   }
   const auto& collections = partition->portCollection();
   for (const auto& key : collections.keys()) {
      if (collections.find(key)->intf.contains(port)) {
         return true;
      }
   }
   return false;
}

PortCollectionKey MemberSubsetSm::bestSubset(const Vask::Ptr<const Partition>& partition,
                                             bool obeyConstraints) const {
   if (!isReady(initialized(), __PRETTY_FUNCTION__) || !partition) {
      return {};
   }
   VASK_TRACE_ENTRY(intfId());
   const bool inFallback =
      lagStatus()->fallbackEnabled() != Interface::LagFallbackType::fallbackNone;
   // Zero waives the minimum, either at the caller's wish or because any kind of fallback is
   // enabled.
   const std::uint32_t minLinks = obeyConstraints && !inFallback ? lacpPCConfig()->minLinks() : 0;

   PortCollectionKey bestKey;
   // Below any real speed, so that a collection whose links are all down, with speed 0, can still
   // be chosen when the minimum is 0.
   Score best{.speed = -1};
   for (const auto& [key, collection] : partition->portCollection()) {
      VASK_TRACE(9, " Considering portCollection: ", key, " with intfs: ", collection.intf.size());
      const Score score = scoreOf(*this, collection);
      // The links are already capped by the group: three link-up ports under a limit of 2 count as
      // 2 and fail a minimum of 3. A collection that fails never becomes the best, so it can't
      // hide a slower one that qualifies.
      if (score.beats(best) && score.links >= minLinks) {
         VASK_TRACE(9, "Collection with ", score.links, " links, speed: ", score.speed,
                    " is new best");
         best = score;
         bestKey = key;
      }
   }
   VASK_TRACE(1, "Choosing portCollection with speed ", bestKey.compat.speed,
              " (aggregate speed: ", best.speed, ") and lagGroup ", bestKey.compat.lagGroup);
   RAPILOG("Choosing portCollection with speed {} (aggregate speed: {}) and lagGroup {}",
           bitsPerSecond(bestKey.compat.speed), best.speed, bestKey.compat.lagGroup);
   return bestKey;
}

// Every round filters out at least the collection that it tried.
PortCollection bestNonFullSubset(ReasonSubsetEncapsulator& subset, bool obeyConstraints) {
   const MemberSubsetSm& sm = subset.context();
   SetMembersSm& coordinator = *sm.setMembersSm();
   for (;;) {
      // Fetched anew in each round, since filtering replaces or shrinks the source.
      const auto candidates = subset.source();
      auto best = candidates->portCollection(sm.bestSubset(candidates, obeyConstraints));
      const auto group = coordinator.portCollectionLagGroup(best);
      // An empty result ends the search. A null group never counts as full, so the group can be
      // dereferenced below.
      if (best.intf.empty() || !coordinator.lagGroupIsFull(group, sm.intfId())) {
         return best;
      }
      // Done for each full group passed over, so a place freed in a better group can prompt a new
      // choice even if a lesser one is taken now.
      coordinator.waitForLagGroup(*group, sm.intfId());
      filterOutLagGroup(subset, best.key.compat.lagGroup);
   }
}

void doUpdateReasons(ReasonSubsetEncapsulator& subset, const PortCollection& chosen,
                     const char* label) {
   VASK_TRACE_ENTRY();
   const auto source = subset.source();
   const auto minLinks = subset.context().lacpPCConfig()->minLinks();
   VASK_TRACE(5, "Reasons for ", source->portCollection().size(),
              " portCollection members of partition");
   for (const auto& [key, collection] : source->portCollection()) {
      VASK_TRACE(9, "Setting reasons for ", key, " intfs=", collection.intf.size());
      const char* reason = whyNotChosen(collection, chosen, minLinks);
      for (const auto port : collection.intf) {
         // Decided port by port, so the reason worked out for the chosen collection itself goes
         // unused for the ports it holds.
         if (chosen.intf.contains(port)) {
            VASK_TRACE(9, " Clearing reason for ", port, ", in ", label);
            subset.reasonIs(port, "");
         } else {
            giveReason(subset, port, reason, label);
         }
      }
   }
}

} // namespace Lag::Agent
