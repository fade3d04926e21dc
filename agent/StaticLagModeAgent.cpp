// A new compatible subset rebuilds the whole active subset; a link change touches only its port.
#include "StaticLagModeAgent.h"

#include "Reasons.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

using Interface::LinkStatus;

// Carries a static port-channel from compatible ports to members in two stages, with member
// selection in between. The activation machine writes the active subset and the reasons of the
// ports left out; the finalizing machine copies the selected subset to the members. A new
// compatible subset first renews the port-to-key map, and later link events use that map to find
// the one collection to change. Both paths raise the active subset's generation once they have
// changed it.
const Vask::TraceHandle traceHandle("TrunkdStaticMode");

} // namespace

VASK_REGISTER(StaticFinalizeMembersSm);
VASK_REGISTER(StaticLagActivateMemberSm);

// ---- The active subset -------------------------------------------------------------------------

StaticLagActivateMemberSm::StaticLagActivateMemberSm(Inputs inputs) :
   ActivateMemberBaseSm(idOf(inputs.lagInternalStatus)), inputs_(std::move(inputs)) {
   // These watchers attach while initialized is still false, so they trigger no work of their own;
   // handleInitialized() then does a single full rebuild.
   if (lagInternalStatus()) {
      compatibleSubsetIs(lagInternalStatus()->compatibleSubset());
   }
   if (lagIntfPhyConfig()) {
      phyStatusFollow(lagIntfPhyConfig()->phyIntf());
   }
   handleInitialized();
}

void StaticLagActivateMemberSm::handleInitialized() {
   VASK_TRACE_ENTRY(intfId());
   // The selector gives all five. A machine built without one never starts, and writes nothing.
   if (!inputsGiven()) {
      return;
   }
   // Comes first because handleCompatibleSubset() uses the active subset without checking that it
   // exists.
   createSubsets(*lagInternalStatus(), *lagInternalConfig());
   lagInternalConfig()->inactiveReasonsDelAll();
   sanitizePhyIntfLagStatus(lagIntfPhyConfig(), lagInputStatus());
   // Must precede the closing handleCompatibleSubset(), which returns at once while this is false.
   initializedIs(true);
   portCompatSyncSmIs({lagInternalStatus()});
   finalizeMembersSmIs({lagInternalStatus(), lagInternalConfig()});
   handleCompatibleSubset();
}

void StaticLagActivateMemberSm::handleCompatibleSubset() {
   const auto compatible = compatibleSubset();
   if (!initialized() || !compatible) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   // The map has to be renewed before the loop below, which asks it which ports are still
   // compatible.
   portCompatSyncSm()->doSyncCompatibleSubset();
   // A reason left on a port that is no longer compatible would hide why it isn't.
   for (const auto port : lagInternalConfig()->inactiveReasons().keys()) {
      if (!portCompatSyncSm()->portCompatMap(port)) {
         lagInternalConfig()->inactiveReasonsDel(port);
      }
   }
   const auto active = lagInternalConfig()->activeSubset();
   active->portCollectionDelAll();
   for (const auto& collection : compatible->portCollection().values()) {
      // An empty collection is written too, because updateActivePort() later looks it up by key to
      // add a port whose link comes up.
      active->portCollectionIs(activePortsOf(collection));
   }
   // Raised once, after the last collection, so that whoever waits for the generation finds the
   // subset complete.
   active->genIdInc();
}

// A port that has left the member map, has no published status, or whose link state is unknown
// counts as inactive, just like one whose link is down.
bool StaticLagActivateMemberSm::isActive(Brix::IntfId port) const {
   const auto status = phyIntfStatusDir()->intfStatus(port);
   return lagIntfPhyConfig()->phyIntf(port) && status && status->linkStatus() == LinkStatus::linkUp;
}

// Also brings the reasons of the collection's ports up to date.
PortCollection StaticLagActivateMemberSm::activePortsOf(const PortCollection& compatible) {
   PortCollection active{.key = compatible.key};
   for (const auto port : compatible.intf) {
      if (isActive(port)) {
         active.intf.insert(port);
         lagInternalConfig()->inactiveReasonsDel(port);
      } else {
         lagInternalConfig()->inactiveReasonsIs(port, Reason::activationLinkDown);
      }
   }
   return active;
}

void StaticLagActivateMemberSm::VaskPhyStatus::handleLinkStatus() {
   const auto port = notifier().intfId();
   VASK_TRACE_ENTRY(port);
   // There is no map before the start, and so no key.
   const auto map = owner().portCompatSyncSm();
   const auto key = map ? map->portCompatMap(port) : PortCollectionKey();
   // Nothing is lost by ignoring the port: if a later subset includes it, isActive() reads its
   // link state afresh.
   if (!key) {
      VASK_TRACE(9, "   no PortCollectionKey found given ", port);
      return;
   }
   owner().updateActivePort(port, key, notifier().linkStatus() == LinkStatus::linkUp);
}

void StaticLagActivateMemberSm::updateActivePort(Brix::IntfId port, const PortCollectionKey& key,
                                                 bool up) {
   const auto active = lagInternalConfig()->activeSubset();
   // This is a copy, and it takes effect only when written back. With ports 1 and 2 active and 2
   // going down, the collection written back holds just 1.
   PortCollection collection = active->portCollection(key);
   if (up) {
      lagInternalConfig()->inactiveReasonsDel(port);
      VASK_TRACE(9, "   adding ", port, " to ", key);
      collection.intf.insert(port);
   } else {
      lagInternalConfig()->inactiveReasonsIs(port, Reason::activationLinkDown);
      // A port that wasn't active leaves the collection as it was, so no new generation is
      // announced; its reason has been written all the same.
      if (collection.intf.erase(port) == 0) {
         return;
      }
      VASK_TRACE(9, "   removing ", port, " from ", key);
   }
   active->portCollectionIs(collection);
   active->genIdInc();
}

// ---- The members -------------------------------------------------------------------------------

StaticFinalizeMembersSm::StaticFinalizeMembersSm(Inputs inputs) : inputs_(std::move(inputs)) {
   // Takes up a selection made before this machine existed, for which no event would come.
   handleSelectedSubset();
}

void StaticFinalizeMembersSm::handleSelectedSubset() {
   VASK_TRACE_ENTRY();
   lagInternalConfig()->memberIs(lagInternalStatus()->selectedSubset());
   // Set after the members, so that whoever reacts to the flag finds the new list. Nothing is
   // negotiated, so it doesn't depend on the ports.
   lagInternalConfig()->membersAreActiveIs(true);
}

} // namespace Lag::Agent
