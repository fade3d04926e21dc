// The port's side of the Selection Logic.
//
// A port works out its LAG id, and in a deferred run joins the aggregator of that id, in STANDBY;
// it is the aggregator that makes it SELECTED. The ports also decide which aggregator their
// port-channel uses: the first to come binds it, and it is given up only once it is of no use.
#include "Lag/LacpSm.h"
#include "Lag/LacpSmTrace.h"

namespace Lacp {
namespace {

using enum SelectedState;

const Vask::TraceHandle traceHandle("Lacp");

} // namespace

// ---- The LAG id --------------------------------------------------------------------------------

LagId lagIdOf(const LacpIntfStatus& port) {
   LagId lagId{.local = port.actorPort(), .remote = port.partnerPort()};
   if (port.actorState().has(LacpState::aggregation) &&
       port.partnerState().has(LacpState::aggregation)) {
      lagId.local.portPriority = lagId.local.port = 0;
      lagId.remote.portPriority = lagId.remote.port = 0;
   }
   return lagId;
}

// A port that changes its port-channel is recorded anew even under the same id: its key may have
// changed a moment before its `lag`.
void LacpPortSm::handleNewLagId() {
   LACP_TRACE_ENTRY_FOR(intfId());
   const LagId newId = lacpSm()->status()->portStatus(intfId()) ? lagIdOf(*portStatus()) : LagId();
   if (newId == lagId() && lagName() == lagIdLagName_) {
      return;
   }
   doUnrecordLagId();
   lagIdIs(newId);
   lagIdLagName_ = lagName();
   if (!doRecordLagId()) {
      portStatus()->selectedIs(UNSELECTED);
   }
}

// False if the id belongs to another port-channel.
bool LacpPortSm::doRecordLagId() {
   return lacpSm()->doRecordPort(lagId(), portConfig());
}

void LacpPortSm::doUnrecordLagId() {
   if (const auto entry = lacpSm()->lagIdLag(lagId())) {
      entry->portConfigDel(intfId());
      lacpSm()->doMaybeDeleteLagIdLag(lagId());
   }
}

void LacpPortSm::handleSelectionLocalLagChange() {
   if (!initialized()) {
      return;
   }
   LACP_TRACE_ENTRY_FOR(intfId());
   VASK_TRACE(7, "Local LAG ID changed on ", intfId());
   VASK_TRACE(9, " new LAG ID: key: ", portConfig()->key(),
              ", priority: ", portConfig()->priority(),
              ", individual: ", portConfig()->individual());
   VASK_TRACE(9, " new portId: ", portStatus()->portId());
   portStatus()->selectedIs(UNSELECTED);
   if (portStatus()->portId() != 0) {
      doClearPartnerSync();
   }
   portCounters()->debugActorChangeCountInc();
   handleCopyActorPort();
}

// ---- The port-channel --------------------------------------------------------------------------

void LacpPortSm::handleLagStatus() {
   LACP_TRACE_ENTRY_FOR(intfId());
   const Brix::IntfId lag = lagStatus() ? lagStatus()->intfId() : Brix::IntfId();
   VASK_TRACE(9, " lagStatus: ", lagStatus(), ", lagid: ", lag);
   if (lag) {
      lacpPCConfigIs(lacpSm()->config()->lacpPCConfig(lag));
   }
}

void LacpPortSm::doDeleteFromOtherIntf() {
   LACP_TRACE_ENTRY_FOR(intfId());
   if (const auto lls = lagStatus(); lls && lls->otherIntf(intfId())) {
      VASK_TRACE(9, "Stripping ", intfId(), " from otherIntf of ", lls->intfId());
      lls->otherIntfDel(intfId());
   }
}

// ---- A selection run ---------------------------------------------------------------------------

void LacpPortSm::handleSelectionLogic() {
   LACP_TRACE_ENTRY_FOR(intfId());
   lacpSm()->dwHandleSelection()->scheduleWork(intfId());
}

void DeferHandleSelection::doWork(Brix::IntfId port) {
   LACP_TRACE_ENTRY_FOR(port);
   if (const auto portSm = owner() ? owner()->lacpPortSm(port) : nullptr) {
      portSm->handleDelayedSelectionLogic();
   }
}

void LacpPortSm::handleDelayedSelectionLogic() {
   const SelectedState selected = portStatus()->selected();
   LACP_TRACE_ENTRY_WITH(intfId(), " selected: ", selected);
   VASK_TRACE(7, "Running selection logic on ", intfId());
   if (!recomputeSelection() && selected != UNSELECTED) {
      VASK_TRACE(7, "Selected is already ", selected, " on ", intfId(),
                 " so not running selection logic.");
      return;
   }
   doRunSelectionLogic();
   audit(lacpSm(), true);
}

void LacpPortSm::doRunSelectionLogic() {
   LACP_TRACE_ENTRY_FOR(intfId());
   recomputeSelectionIs(false);
   doSelect();
   audit(lacpSm(), false);
}

void LacpPortSm::doSelect() {
   const auto status = portStatus();
   if (status->actorPort().system == status->partnerPort().system && !status->partnerDefaulted()) {
      VASK_TRACE(7, "Remaining unselected, my peer is me");
      status->selectedIs(UNSELECTED);
      return;
   }

   const auto lls = doFindLagStatus();
   if (const char* why = lls && lacpEnabled() ? doAdmit() : nullptr) {
      lls->otherIntfDel(intfId());
      aggStatusIs(nullptr);
      VASK_TRACE(9, intfId(), why);
      status->selectedIs(UNSELECTED);
      return;
   }

   const bool keepsAggregator = aggStatus() && aggStatus()->lagId() == lagId() && lacpEnabled();
   if (!keepsAggregator && !doChooseAggregator(lls)) {
      status->selectedIs(UNSELECTED);
      return;
   }
   if (lls && aggStatus()) {
      doBindOrList(*lls);
   }
   // The reactions to a binding may have taken the port out again; it is queued anew then.
   if (aggStatus() && status->selected() != SELECTED) {
      status->selectedIs(STANDBY);
   }
}

// The status of the port's port-channel, which the port follows from now on.
Vask::Ptr<LacpLagStatus> LacpPortSm::doFindLagStatus() {
   Vask::Ptr<LacpLagStatus> lls;
   if (const Brix::IntfId lag = lagName()) {
      if (!lacpSm()->status()->lagStatus(lag)) {
         VASK_TRACE(8, "creating lls");
      }
      lls = lacpSm()->status()->lagStatusIs(lag);
      VASK_TRACE(9, "lag is: ", lag);
   }
   VASK_TRACE(9, "lls is: ", lls, " for port ", intfId());
   if (lls && lagStatus() != lls) {
      lls->otherIntfDel(intfId());
      lagStatusIs(lls);
   }
   return lls;
}

// Records the LAG id of a port of a port-channel that may join an aggregator; for one that may
// not, it tells why.
const char* LacpPortSm::doAdmit() {
   VASK_TRACE(9, "there is an lls for ", lagName());
   if (const char* why = refusal()) {
      return why;
   }
   return doRecordLagId() ? nullptr : " has the LAG ID of another port-channel";
}

// Why the port can join no aggregator whatever its LAG id; null if it may.
const char* LacpPortSm::refusal() const {
   if (portStatus()->partnerDefaulted()) {
      return " is DEFAULTED";
   }
   if (portConfig()->individual()) {
      return " is INDIVIDUAL";
   }
   return nullptr;
}

// Leaves the old aggregator and tells whether the port could join that of its present LAG id.
bool LacpPortSm::doChooseAggregator(const Vask::Ptr<LacpLagStatus>& lls) {
   if (aggStatus()) {
      VASK_TRACE(9, intfId(),
                 aggStatus()->lagId() != lagId() ? " LAG ID changed" : " LACP disabled",
                 ", deleting from old aggregate");
      aggStatusIs(nullptr);
   }
   if (lagStatus()) {
      lagStatus()->otherIntfDel(intfId());
   }
   if (!lacpEnabled()) {
      VASK_TRACE(9, "This port (", intfId(), ") is going away, so not selecting");
      return false;
   }
   if (doYieldToBoundAggregator(lls)) {
      return false;
   }
   doJoinAggregator();
   return true;
}

// An aggregator that carries traffic is never pre-empted. One that is still negotiating may yet be
// overtaken, so the ports of other LAG ids negotiate beside it.
bool LacpPortSm::doYieldToBoundAggregator(const Vask::Ptr<LacpLagStatus>& lls) {
   doReconsiderAgg();
   lagStatusIs(lls);
   const auto bound = lls ? lls->agg() : nullptr;
   if (!bound) {
      VASK_TRACE(9, "no active lls found for ", intfId());
      return false;
   }
   if (bound->lagId() == lagId()) {
      return false;
   }
   VASK_TRACE(9, "adding ", intfId(), " to otherIntf since it has a different lagId");
   lls->otherIntfIs(portStatus());
   if (!bound->aggregate().empty()) {
      return true;
   }
   VASK_TRACE(9, "Mis-matched lagId while selected agg is still negotiating");
   return false;
}

void LacpPortSm::doJoinAggregator() {
   if (!lacpSm()->status()->aggStatus(lagId())) {
      VASK_TRACE(9, "creating newAggStatus");
   }
   aggStatusIs(lacpSm()->status()->aggStatusIs(lagId()));
   VASK_ASSERT(aggSm());
   if (aggSm() && muxWaitWhile_.armed() && muxWaitWhile() > Vask::now()) {
      VASK_TRACE(7, "Adding ", intfId(), " to aggSm()->readyWaiting()");
      aggSm()->readyWaitingIs(portStatus());
   }
}

void LacpPortSm::doBindOrList(LacpLagStatus& lls) {
   VASK_ASSERT(aggStatus() && (aggStatus()->lagId() == lagId()));
   VASK_ASSERT(aggSm());
   if (!lls.agg() && !incompatibleLacpRemoteLagId(lagId().remote, lacpPCConfig())) {
      VASK_TRACE(9, "lls found with no aggregate for ", lls.intfId(), " so joining it");
      lls.aggIs(aggStatus());
   }
   VASK_TRACE(9, "lls found with aggregate for ", lls.intfId());
   if (lls.agg() == aggStatus()) {
      lls.otherIntfDel(intfId());
   } else {
      lls.otherIntfIs(portStatus());
      VASK_TRACE(9, intfId(), " not in the same agg as lls");
   }
}

// ---- Following the choice ----------------------------------------------------------------------

void LacpPortSm::handleAggStatusChange() {
   handleSelectedAgg();
   handleAggStatus();
}

void LacpPortSm::handleAggStatus() {
   LACP_TRACE_ENTRY_FOR(intfId());
   doFollowAggregator();
   VASK_ASSERT(aggSm() ? aggSm()->agg() == aggStatus() : !aggStatus());
   if (aggSm()) {
      aggSm()->doProcessPortState(intfId());
   } else {
      VASK_TRACE(9, "Clearing out AggSm");
   }
   handleSelectedAgg();
   audit(lacpSm(), false);
}

// Brings `aggSm` in line with `aggStatus`. The old one is let go before anything can react.
void LacpPortSm::doFollowAggregator() {
   if (const auto old = aggSm(); old && old->agg() != aggStatus()) {
      aggSmIs(nullptr);
      old->portLeaves(intfId());
   }
   if (aggStatus() && !aggSm()) {
      aggSmIs(lacpSm()->lacpAggSm(aggStatus()->lagId()));
      VASK_ASSERT(aggSm());
      aggSm()->portJoins();
   }
}

void LacpPortSm::handleSelectedAgg() {
   LACP_TRACE_ENTRY_WITH(intfId(), " in ", lagStatus() ? lagStatus()->intfId() : Brix::IntfId());
   const bool same = (lagStatus() ? lagStatus()->agg() : nullptr) == aggStatus();
   VASK_TRACE(7, "MUX agg == selected agg for ", intfId(), " is ", same,
              same && !aggStatus() ? " (empty)" : "");
   if (muxAttached()) {
      doMaybeAddToAggregate();
   }
}

void LacpPortSm::handleSelectedState() {
   LACP_TRACE_ENTRY_WITH(intfId(), " selected: ", portStatus()->selected());
   if (portStatus()->selected() == UNSELECTED) {
      aggStatusIs(nullptr);
   }
   if (aggSm()) {
      aggSm()->handlePortSelectedState(intfId());
   }
   handleSelectionLogic();
}

// ---- Giving up the port-channel's aggregator ---------------------------------------------------

void LacpPortSm::handleAggPreference(Brix::IntfId member) {
   VASK_TRACE(8, __PRETTY_FUNCTION__, " on ", intfId(), ", for ", member);
   RAPILOG("{} on {}, for {}", __PRETTY_FUNCTION__, intfId(), member);
   handleAggPreference();
}

void LacpPortSm::handleAggPreference() {
   VASK_TRACE(8, __PRETTY_FUNCTION__, " on ", intfId());
   RAPILOG("{} on {}", __PRETTY_FUNCTION__, intfId());
   if (aggStatus()) {
      doReconsiderAgg();
   }
}

void LacpPortSm::doReconsiderAgg() {
   const auto lls = lacpSm()->status()->lagStatus(lagName());
   const auto agg = lls ? lls->agg() : nullptr;
   if (!agg) {
      return;
   }
   const auto bound = lacpSm()->lacpAggSm(agg->lagId());
   if (!bound) {
      VASK_TRACE(9, "aggSm is null or not initialized for ", agg->lagId());
   } else if (agg->lagId() != lagId()) {
      doReconsiderOtherAgg(*lls, *bound);
   } else if (agg == aggStatus()) {
      doReconsiderOwnAgg(*lls, *bound);
   }
}

// A bound aggregator that is not active gives way only to one that the binding would take in its
// place: else the port-channel is unbound and bound again without end.
void LacpPortSm::doReconsiderOtherAgg(LacpLagStatus& lls, const LacpAggSm& bound) {
   const bool ownCanTakeOver = aggSm() && aggSm()->aggActive() &&
                               !incompatibleLacpRemoteLagId(lagId().remote, lacpPCConfig());
   if (bound.aggInactive()) {
      VASK_TRACE(9, "Zeroing out inactive LagStatus->agg for ", lls.intfId());
      lls.aggIs(nullptr);
   } else if (partnerSynchronized() && aggStatus() && !bound.aggActive() && ownCanTakeOver) {
      VASK_TRACE(9, "Zeroing out LagStatus->agg which isn't active, and we are ", lls.intfId());
      lls.aggIs(nullptr);
   }
}

// A port gives up its own aggregator only for one that is ready to take over.
void LacpPortSm::doReconsiderOwnAgg(LacpLagStatus& lls, const LacpAggSm& bound) {
   if (partnerSynchronized() || !bound.aggInactive()) {
      return;
   }
   bool successorWaits = false;
   lacpSm()->forEachPortSm(lls.otherIntf(), [&](const LacpPortSm& other) {
      successorWaits = successorWaits || (other.aggStatus() && other.partnerSynchronized());
   });
   if (successorWaits) {
      VASK_TRACE(9, "Zeroing out inactive LagStatus->agg", lls.intfId());
      lls.aggIs(nullptr);
   }
}

} // namespace Lacp
