// The active subset has one collection for each compatible one, under the same key, with one port
// or none. A change that concerns one port chooses anew in that port's collection alone.
#include "LacpFallbackModeAgentStatic.h"

#include "LagUtil.h"
#include "Reasons.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

using Interface::LagFallbackType;

const Vask::TraceHandle traceHandle("TrunkdFallbackMode");

} // namespace

VASK_REGISTER(LacpFallbackStaticActivateMemberSm);

// ---- Start and end -----------------------------------------------------------------------------

LacpFallbackStaticActivateMemberSm::LacpFallbackStaticActivateMemberSm(Inputs inputs) :
   ActivateMemberBaseSm(idOf(inputs.lagInternalStatus)), inputs_(std::move(inputs)) {
   // The inputs are not checked until handleInitialized, so either pointer may still be null here.
   // A watcher that fires during this set-up does no harm, since the handlers return while
   // initialized is false.
   if (lagIntfPhyConfig()) {
      phyStatusFollow(lagIntfPhyConfig()->phyIntf());
   }
   if (lagInternalStatus()) {
      // Must be set before handleInitialized, whose last step goes through handleFallback and
      // reads the collections from here.
      compatibleSubsetIs(lagInternalStatus()->compatibleSubset());
   }
   handleInitialized();
}

void LacpFallbackStaticActivateMemberSm::handleInitialized() {
   VASK_TRACE_ENTRY(intfId());
   // The selector gives them all. A machine built without one never starts, and writes nothing.
   if (!inputsGiven()) {
      return;
   }
   // Comes before the children and the handlers below, which work on the subsets of these two
   // objects.
   createSubsets(*lagInternalStatus(), *lagInternalConfig());
   // Reasons that an earlier machine left behind would otherwise stay: without active fallback,
   // handleFallback returns before it judges any port.
   lagInternalConfig()->inactiveReasonsDelAll();
   sanitizePhyIntfLagStatus(lagIntfPhyConfig(), lagInputStatus());
   // Has to be true before the two handlers at the end are called, as each of them returns at once
   // while it is false.
   initializedIs(true);
   // Must exist before handleCompatibleSubset, which uses this child without a check.
   portCompatSyncSmIs({lagInternalStatus()});
   finalizeMembersSmIs({lagInternalStatus(), lagInternalConfig(), lagIntfStatus()});
   lacpActivateMemberSmIs(lacpInputsOf(*this));
   // First each port's configuration is followed, then every collection is chosen. Following alone
   // makes no choice, so the second call is what fills the active subset when fallback is already
   // on.
   handlePhyIntf();
   handleCompatibleSubset();
}

void LacpFallbackStaticActivateMemberSm::doCleanup() {
   // The child below is created only by a complete start, so without this check a machine that
   // never started would use a missing child.
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   lacpActivateMemberSm()->doCleanup();
}

// ---- What may change the choice ----------------------------------------------------------------

void LacpFallbackStaticActivateMemberSm::handlePhyIntf() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   for (const auto port : lagIntfPhyConfig()->phyIntf().keys()) {
      handlePhyIntf(port);
   }
}

void LacpFallbackStaticActivateMemberSm::handlePhyIntf(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   // The port may have been added or removed, and only the configuration tells which. A port that
   // is listed gets its watcher set to its present configuration object; one that is gone loses
   // its watcher, if it had any.
   if (lagIntfPhyConfig()->phyIntf().contains(port)) {
      VASK_TRACE(9, "   adding ", port, " to local EthPhyIntfLagConfig collection");
      ethPhyIntfLagConfigFollow(port, lagConfigDir()->phyIntf(port));
   } else if (ethPhyIntfLagConfig().contains(port)) {
      VASK_TRACE(9, "   removing ", port, " from local EthPhyIntfLagConfig collection");
      ethPhyIntfLagConfigDel(port);
   } else {
      VASK_TRACE(9, "   local EthPhyIntfLagConfig is already clear of ", port);
   }
}

// A new priority can change the winner only among the ports that share a collection with this one,
// so the others are left alone.
void LacpFallbackStaticActivateMemberSm::VaskEthPhyIntfLagConfig::handlePriority() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().handleOnePortCollection(notifier().intfId());
}

// A port that gains link may win its collection, and one that loses link must give way to the next
// best. Either way the whole collection is judged again.
void LacpFallbackStaticActivateMemberSm::VaskPhyStatus::handleLinkStatus() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().handleOnePortCollection(notifier().intfId());
}

void LacpFallbackStaticActivateMemberSm::handleCompatibleSubset() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   // The map from port to collection key is brought up to date first, because
   // handleOnePortCollection finds a port's collection through it.
   portCompatSyncSm()->doSyncCompatibleSubset();
   handleFallback();
}

// A member that is no port of this switch is the MLAG peer's, and may outrank any port here.
void LacpFallbackStaticActivateMemberSm::handleMember(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port, " fallbackEnabled=", fallbackEnabled());
   if (fallbackEnabled() != LagFallbackType::fallbackStatic) {
      return;
   }
   // Counted in the final status, so members that an MLAG peer contributed are included.
   const auto count = lagIntfStatus()->member().size();
   if (!physical(port, phyIntfStatusDir())) {
      // All collections are chosen anew for a peer's port, without asking which of them it
      // concerns.
      handleFallback();
   } else if (!lagIntfStatus()->member(port)) {
      VASK_TRACE(9, "   local port removed from members collection.", intfId(), " currently have ",
                 count, " members");
   } else if (count == 1) {
      VASK_TRACE(9, "   final status has ", count, " members, and it is ", port);
   } else {
      // With a port active on each of two peers the count is 2. Choosing again lets
      // peerHasBetterPort compare them, and the side with the worse port empties its collection.
      VASK_TRACE(9, "   final status has ", count, " members. Re-calculate fallback member.");
      handleOnePortCollection(port);
   }
}

// ---- The active subset -------------------------------------------------------------------------

void LacpFallbackStaticActivateMemberSm::handleFallback() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId(), ", fallback is ", fallbackEnabled());
   if (fallbackEnabled() == LagFallbackType::fallbackNone) {
      VASK_TRACE(9, "   LacpActivateMemberSm is producing active subset");
      return;
   }
   const auto compatible = compatibleSubset();
   const auto active = lagInternalConfig()->activeSubset();
   // Cleared first, so that a collection which has left the compatible subset does not linger in
   // the active one.
   active->portCollectionDelAll();
   for (const auto& [key, ports] : compatible->portCollection()) {
      VASK_TRACE(9, "   re-calculating fallback port for ", key);
      active->portCollectionIs(portCollectionWithFallbackMember(ports));
   }
   // Raised once, after all collections are in place, not once for each of them.
   active->genIdInc();
}

void LacpFallbackStaticActivateMemberSm::handleOnePortCollection(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   if (fallbackEnabled() != LagFallbackType::fallbackStatic) {
      return;
   }
   // The port's key is looked up first, then the collection under that key. A port that belongs to
   // no compatible collection yields one without a key, and the active subset stays untouched.
   const PortCollection ports =
      compatibleSubset()->portCollection(portCompatSyncSm()->portCompatMap(port));
   if (!ports.key) {
      return;
   }
   const auto active = lagInternalConfig()->activeSubset();
   // Stored under the key of the compatible collection, so it takes the place of the earlier
   // choice and leaves the other collections as they are.
   active->portCollectionIs(portCollectionWithFallbackMember(ports));
   active->genIdInc();
}

PortCollection
LacpFallbackStaticActivateMemberSm::portCollectionWithFallbackMember(const PortCollection& ports) {
   VASK_TRACE_ENTRY(ports.key);
   // Begins with the key and no ports. If nothing can be chosen it is returned like that, and
   // storing it withdraws the port that was active before.
   PortCollection chosen{.key = ports.key};
   if (const auto status = doFindFallbackMember(ports)) {
      VASK_TRACE(9, "   fallback interface is ", status->intfId());
      chosen.intf.insert(status->intfId());
   }
   return chosen;
}

// ---- The choice within one collection ----------------------------------------------------------

// Also tells every other port of the collection why it was not chosen.
Vask::Ptr<const Interface::EthPhyIntfStatus>
LacpFallbackStaticActivateMemberSm::doFindFallbackMember(const PortCollection& ports) {
   VASK_TRACE_ENTRY(ports);
   const auto best = findBestPort(ports);
   // No port has both link and a configuration. Those without link have had their reason recorded
   // by findBestPort.
   if (!best) {
      return nullptr;
   }
   for (const auto port : ports.intf) {
      // Ports without link are passed over, to keep the more telling reason that findBestPort has
      // just given them.
      if (port != best->intfId() && linkUp(port)) {
         lagInternalConfig()->inactiveReasonsIs(port, Reason::fallbackOneActive);
      }
   }
   // The local winner is held back too, so this switch activates nothing in the collection.
   if (peerHasBetterPort(*best)) {
      lagInternalConfig()->inactiveReasonsIs(best->intfId(), Reason::fallbackPeerLimit);
      return nullptr;
   }
   // The winner may carry a reason from an earlier round, when it was down or outranked.
   lagInternalConfig()->inactiveReasonsDel(best->intfId());
   return phyIntfStatusDir()->intfStatus(best->intfId());
}

// The lowest priority wins. The ports come in the order of their names, which settles a tie.
Vask::Ptr<const EthPhyIntfLagConfig>
LacpFallbackStaticActivateMemberSm::findBestPort(const PortCollection& ports) {
   Vask::Ptr<const EthPhyIntfLagConfig> best;
   for (const auto port : ports.intf) {
      // A port without a status here is passed over and gets no reason.
      if (!phyIntfStatusDir()->intfStatus(port)) {
         continue;
      }
      if (!linkUp(port)) {
         VASK_TRACE(9, "   skipping ", port, " because not linkup");
         lagInternalConfig()->inactiveReasonsIs(port, Reason::activationLinkDown);
         continue;
      }
      const auto config = lagConfigDir()->phyIntf(port);
      // The comparison is strict, so an equal priority does not displace an earlier port. With
      // priorities 100, 50 and 50, the second port replaces the first and the third changes
      // nothing.
      if (config && (!best || config->priority() < best->priority())) {
         best = config;
      }
   }
   return best;
}

// Two MLAG peers must together activate one port. On equal priority, the peer whose LACP port
// numbers start at offset 0 keeps its own.
bool LacpFallbackStaticActivateMemberSm::peerHasBetterPort(const EthPhyIntfLagConfig& best) const {
   const auto& members = lagIntfStatus()->member();
   const auto ownCount = lagIntfInputStatus()->member().size();
   // The final status holds this switch's own members and the peer's. Equal sizes are taken to
   // mean that the peer has none; with 2 in the final status and 1 of its own, there is a peer
   // member to compare with.
   if (members.size() == ownCount) {
      return false;
   }
   VASK_TRACE(9, "   must fallback to 1 static member, but final status has ", members.size(),
              " members, and input has ", ownCount, " members.");
   const Lacp::PortNumber offset = lacpPCConfig()->portIdInput().offset;
   for (const auto member : members.keys()) {
      const auto config = lagConfigDir()->phyIntf(member);
      // The pairs compare priority first and offset second. A peer port of priority 10 beats a
      // local 20 at any offset. At 20 each, (20,0) < (20,0) is false, so offset 0 keeps its port,
      // while (20,0) < (20,1000) is true, so offset 1000 defers. The best port itself is left out,
      // since it may be a member already and would otherwise beat itself at a nonzero offset.
      if (member != best.intfId() && config &&
          std::pair(config->priority(), Lacp::PortNumber(0)) < std::pair(best.priority(), offset)) {
         VASK_TRACE(9, "   deferring active intf(", best.intfId(), ") to peer (", member, "), ",
                    " pri,offset=[(", config->priority(), ",0) < (", best.priority(), ",", offset,
                    ")]");
         return true;
      }
   }
   return false;
}

// A port without a status counts as down, so callers need no check of their own.
bool LacpFallbackStaticActivateMemberSm::linkUp(Brix::IntfId port) const {
   const auto status = phyIntfStatusDir()->intfStatus(port);
   return status && status->linkStatus() == Interface::LinkStatus::linkUp;
}

} // namespace Lag::Agent
