// The mux machine, with coupled control:
//
//    DETACHED -> WAITING -> ATTACHED <-> COLLECTING_DISTRIBUTING
//
// A port waits two seconds so that the ports of one aggregator attach together: Ready holds when
// none of them is waiting any more. Beyond the standard, a port collects and distributes only in
// the aggregator to which its port-channel is bound.
#include "Lag/LacpSm.h"
#include "Lag/LacpSmTrace.h"

namespace Lacp {
namespace {

using enum MuxSmState;
using enum SelectedState;

const Vask::TraceHandle traceHandle("Lacp");

Vask::String8 because(SelectedState selected) {
   return "selected = " + Vask::valueToStrep(selected);
}

} // namespace

bool LacpPortSm::muxAttached() const {
   const MuxSmState state = portStatus()->muxSmState();
   return state == muxSmAttached_ || state == muxSmCollectingDistributing_;
}

// ---- Events ------------------------------------------------------------------------------------

void LacpPortSm::handleMuxSelected() {
   LACP_TRACE_ENTRY_FOR(intfId());
   const SelectedState selected = portStatus()->selected();
   VASK_TRACE(7, "MUX machine handling Selected becoming ", selected, " on ", intfId());
   switch (portStatus()->muxSmState()) {
   case muxSmDetached_:
      if (selected != UNSELECTED) {
         doMuxWaiting(because(selected));
      }
      break;
   case muxSmWaiting_:
      if (selected == UNSELECTED) {
         doMuxDetached(because(selected));
      } else if (selected == SELECTED && !muxWaitWhile_.armed()) {
         if (!aggSm()) {
            VASK_ASSERT(!lacpSm()->fullyInitialized());
         }
         VASK_TRACE(7, intfId(), " reset waitWhile timer, because mux WAITING", " and selected ",
                    selected);
         doStartWaitWhile();
      }
      break;
   case muxSmAttached_:
      selected == SELECTED ? doMaybeAddToAggregate() : doMuxDetached(because(selected));
      break;
   case muxSmCollectingDistributing_:
      selected == SELECTED ? doMaybeAddToAggregate() : doMuxAttached(because(selected));
      break;
   }
}

void LacpPortSm::handleMuxReady() {
   LACP_TRACE_ENTRY_FOR(intfId());
   if (!aggStatus()) {
      return;
   }
   VASK_TRACE(7, "MUX machine handling Ready becoming ", aggStatus()->ready(), " on ", intfId());
   if (!aggStatus()->ready()) {
      return;
   }
   const SelectedState selected = portStatus()->selected();
   if (selected == SELECTED && !muxAttached()) {
      doMuxAttached("aggregate is ready and selected is selected");
   } else if (selected == UNSELECTED && portStatus()->muxSmState() != muxSmDetached_) {
      doMuxDetached("port is unselected");
   }
}

void LacpPortSm::handleMuxPartnerSync() {
   LACP_TRACE_ENTRY_FOR(intfId());
   VASK_TRACE(7, "MUX machine: partner sync became ", partnerSynchronized(), " on ", intfId(),
              " in state ", portStatus()->muxSmState());
   if (portStatus()->muxSmState() == muxSmAttached_ && lagStatus() && lagStatus()->agg()) {
      doReconsiderAgg();
   }
   if (muxAttached()) {
      doMaybeAddToAggregate();
   }
   audit(lacpSm(), false);
}

void LacpPortSm::handleMuxWaitWhile() {
   LACP_TRACE_ENTRY_FOR(intfId());
   VASK_TRACE(7, "MUX: WaitWhile expired on ", intfId());
   const auto machine = aggSm();
   if (!machine) {
      VASK_TRACE(9, intfId(), " has no aggSm");
      return;
   }
   machine->readyWaitingDel(intfId());
   if (!traceHandle.enabled(9)) {
      return;
   }
   VASK_TRACE(9, "Removing ", intfId(), " from aggSm->readyWaiting(), there are now ",
              machine->readyWaiting().size());
   for (const auto& [port, status] : machine->readyWaiting()) {
      VASK_TRACE(9, port, " (", status, ")");
   }
}

// ---- States ------------------------------------------------------------------------------------

void LacpPortSm::doMuxDetached(const Vask::String8& why) {
   LACP_TRACE_ENTRY_FOR(intfId());
   portStatus()->actorSynchronizedIs(false);
   portStatus()->muxSmStateIs(muxSmDetached_);
   doMuxReason(why);
   portStatus()->needToTxInc();
}

void LacpPortSm::doMuxWaiting(const Vask::String8& why) {
   portStatus()->muxSmStateIs(muxSmWaiting_);
   VASK_TRACE(7, "Adding ", intfId(), " to aggSm()->readyWaiting()");
   doStartWaitWhile();
   doMuxReason(why);
}

void LacpPortSm::doStartWaitWhile() {
   muxWaitWhile_.timeMinIs(Vask::now() + aggregateWaitTime());
   if (aggSm()) {
      aggSm()->readyWaitingIs(portStatus());
   }
}

void LacpPortSm::doMuxAttached(const Vask::String8& why) {
   LACP_TRACE_ENTRY_FOR(intfId());
   if (aggStatus()) {
      aggStatus()->aggregateDel(intfId());
   }
   portStatus()->actorSynchronizedIs(true);
   portStatus()->muxSmStateIs(muxSmAttached_);
   doMuxReason(why);
   portStatus()->selected() == SELECTED ? handleMuxPartnerSync() : handleMuxSelected();
   portStatus()->needToTxInc();
}

void LacpPortSm::doMuxCollectingDistributing() {
   const auto agg = aggStatus();
   portStatus()->muxSmStateIs(muxSmCollectingDistributing_);
   agg->aggregateIs(portStatus());
   VASK_TRACE(9, "port in aggregate ", intfId(), ": ", agg);
   doMuxReason(portConfig()->lag() ? "state is selected, sync is true, and in selected agg"
                                   : "selected is selected and partner sync is true");
   portStatus()->needToTxInc();
}

void LacpPortSm::doMuxReason(const Vask::String8& why) {
   VASK_TRACE(5, "MUX machine -> ", portStatus()->muxSmState(), " on ", intfId(), " because ", why);
   portCounters()->debugMuxReasonIs(why);
}

// ---- Between ATTACHED and COLLECTING_DISTRIBUTING ----------------------------------------------

void LacpPortSm::doMaybeBindPortChannel() {
   if (portChannelUnbound() && remoteLagIdAdmitsAgg()) {
      VASK_TRACE(9, "Replacing empty agg in ", lagStatus()->intfId());
      lagStatus()->aggIs(aggStatus());
      audit(lacpSm(), false);
   }
}

void LacpPortSm::doMaybeAddToAggregate() {
   const MuxSmState oldMuxState = portStatus()->muxSmState();
   VASK_ASSERT((oldMuxState == muxSmCollectingDistributing_) || (oldMuxState == muxSmAttached_));
   const auto status = portStatus();
   const auto agreed = [&] { return status->selected() == SELECTED && partnerSynchronized(); };
   if (agreed()) {
      doMaybeBindPortChannel();
   }
   // A new binding comes back to this port, and may have moved it on.
   if (!muxAttached()) {
      return;
   }

   const MuxSmState state = status->muxSmState();
   const auto bound = lagStatus() ? lagStatus()->agg() : nullptr;
   if (agreed() && aggStatus() && (bound == aggStatus() || !portConfig()->lag())) {
      VASK_TRACE(9, "Port ", intfId(), " adding to agg, while in mux state ", state);
      if (state == muxSmAttached_) {
         doMuxCollectingDistributing();
      }
      return;
   }

   VASK_TRACE(9, "Old mux state: ", state, ", ", status->selected(), ", lagStat: ", lagStatus(),
              ", ", bound, ", aggStat: ", aggStatus(), ", portConfig->lag: ", portConfig()->lag());
   if (state == muxSmCollectingDistributing_) {
      doMuxAttached("not selected, sync'd, and in selected agg");
   } else if (bound && aggStatus() && bound != aggStatus() && status->selected() != UNSELECTED) {
      VASK_TRACE(9, "setting selectedState to unselected, ", "selected agg: ", bound->lagId());
      status->selectedIs(UNSELECTED);
   } else if (portChannelUnbound() && !remoteLagIdAdmitsAgg() && status->selected() == SELECTED) {
      // ATTACHED tells the partner that the port is in sync, so the partner starts distributing.
      // That holds only for an aggregator that the port-channel collects from, or may still bind:
      // an unbound port-channel whose remote LAG id refuses this partner never will. A port in
      // standby is not asked: it detaches by itself.
      VASK_TRACE(9, "setting selectedState to unselected, ", lagStatus()->intfId(),
                 " refuses agg: ", aggStatus()->lagId());
      status->selectedIs(UNSELECTED);
   }
}

// The port has an aggregator, and its port-channel has a status that is bound to none.
bool LacpPortSm::portChannelUnbound() const {
   const auto lls = lagStatus();
   return portConfig()->lag() && aggStatus() && lls && !lls->agg();
}

// The port-channel's remote LAG id lets it bind the port's aggregator.
bool LacpPortSm::remoteLagIdAdmitsAgg() const {
   return !incompatibleLacpRemoteLagId(aggStatus()->lagId().remote, lacpPCConfig());
}

} // namespace Lacp
