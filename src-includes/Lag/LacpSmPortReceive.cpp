// The receive machine: it records what the partner says, and ages that out when the partner stops.
//
//    CURRENT -> EXPIRED -> DEFAULTED        when current-while runs out
//    any -> CURRENT                         on a LACPDU
//    PORT_DISABLED, LACP_DISABLED           while the link is down, or LACP is off
//
// The actor's Expired and Defaulted bits are not set here; they follow from the state.
#include "Lag/LacpPdu.h"
#include "Lag/LacpSm.h"
#include "Lag/LacpSmTrace.h"

namespace Lacp {
namespace {

using enum RxSmState;
using enum SelectedState;

const Vask::TraceHandle traceHandle("Lacp");

// The bits of which the partner must have the right idea.
constexpr std::uint8_t echoedBits =
   LacpState::activity | LacpState::timeout | LacpState::aggregation | LacpState::synchronization;

bool aggregatable(LacpState state) {
   return state.has(LacpState::aggregation);
}

} // namespace

// ---- A LACPDU ----------------------------------------------------------------------------------

void LacpPortSm::handleLacpPdu(const Brix::Pkt::Ptr& pkt) {
   VASK_TRACE_ENTRY(intfId());
   const LacpPdu& pdu = *pkt->front<LacpPdu>();
   updateSelected(pdu);
   updateNtt(pdu);
   recordPdu(pdu);
   doRxSmNewState(portEnabled() ? rxSmCurrent_ : rxSmPortDisabled_);
   audit(lacpSm(), true);
}

void LacpPortSm::updateSelected(const LacpPdu& pdu) {
   const auto status = portStatus();
   const LagPortId partner = pdu.actor.asPortId();
   const bool portChanged = partner != status->partnerPort();
   const bool wasAggregatable = aggregatable(status->partnerState());
   const bool aggregationChanged = aggregatable(pdu.actor.state) != wasAggregatable;
   if (!portChanged && !aggregationChanged) {
      if (status->selected() == UNSELECTED) {
         handleSelectionLogic();
      }
      return;
   }
   if (portChanged && !status->partnerDefaulted()) {
      VASK_TRACE(6, "rx state machine setting ", intfId(), " unselected ",
                 " because his port became ", partner, " but had been ", status->partnerPort());
   }
   if (aggregationChanged) {
      VASK_TRACE(6, "Partner aggregation changed from ", wasAggregatable, " to ", !wasAggregatable);
   }
   status->selectedIs(UNSELECTED);
   handleSelectionLogic();
   portCounters()->debugPartnerChangeCountInc();
}

void LacpPortSm::updateNtt(const LacpPdu& pdu) {
   const LagPortId seenAs = pdu.partner.asPortId();
   const LacpState difference{std::uint8_t(pdu.partner.state.bits ^ actorState().bits)};
   const bool wrongPort = seenAs != actorPort();
   const bool wrongState = (difference.bits & echoedBits) != 0;
   if (!wrongPort && !wrongState) {
      return;
   }
   if (wrongPort) {
      VASK_TRACE(6, "rx state machine setting NTT on ", intfId(), " because he thinks my port is ",
                 seenAs, " and I think it's ", actorPort());
   }
   if (wrongState) {
      VASK_TRACE(6, "rx state machine setting NTT on ", intfId(), " because he thinks my state is ",
                 pdu.partner.state, " and I think it's ", actorState(), " (xor is ", difference,
                 ")");
   }
   checkPortMoved(seenAs);
   VASK_TRACE(5, "rx state machine setting NTT on ", intfId());
   portStatus()->needToTxInc();
}

// A partner that takes this port for another of ours has had its cable moved here. The other port,
// whose link went down with that, is to forget the partner.
void LacpPortSm::checkPortMoved(const LagPortId& seenAs) {
   const LagPortId actor = actorPort();
   if (seenAs.systemPriority != actor.systemPriority || seenAs.system != actor.system ||
       seenAs.port == actor.port) {
      return;
   }
   VASK_TRACE(9, "Possible port_moved on ", intfId(), " - he says port ", seenAs.port,
              " and I am port ", actor.port);
   const auto other = lacpSm()->lacpPortSm(lacpSm()->usedLacpPortNumber(seenAs.port));
   if (other && other->portStatus()->rxSmState() == rxSmPortDisabled_) {
      other->doRxSmNewState(rxSmInitialize_);
   }
}

// The partner is in sync if it says so, one of the two is active, and it either means this very
// port or is an individual link, for which there is nothing to agree on. Whether it means this port
// is kept apart as well: a partner that does not hear the port cannot aggregate it, whatever it
// says of itself.
void LacpPortSm::recordPdu(const LacpPdu& pdu) {
   const auto status = portStatus();
   status->partnerDefaultedIs(false);
   status->partnerPortIs(pdu.actor.asPortId());
   const bool maintained = pdu.actor.stateActivity() || (portConfig()->mode() == LacpMode::active &&
                                                         pdu.partner.stateActivity());
   const bool matches = pdu.partner.asPortId() == actorPort() &&
                        aggregatable(pdu.partner.state) == aggregatable(actorState());
   const bool inSync = pdu.actor.stateSynchronization() && portEnabled() && maintained &&
                       (matches || !aggregatable(pdu.actor.state));
   status->partnerStateIs(pdu.actor.state.with(LacpState::synchronization, inSync));
   status->partnerCollectorMaxDelayIs(pdu.collectorMaxDelay());
   status->heardByPartnerIs(matches);
   portCounters()->debugLastRxTimeIs(Vask::now());
}

// ---- States ------------------------------------------------------------------------------------

void LacpPortSm::doRxSmNewState(RxSmState newState) {
   const auto status = portStatus();
   if (newState != status->rxSmState()) {
      VASK_TRACE(5, "rx state machine: ", status->rxSmState(), " -> ", newState, " on ", intfId());
   }
   switch (newState) {
   case rxSmCurrent_:
      rxCurrentWhile_.timeMinIs(Vask::now() + (actorState().has(LacpState::timeout)
                                                  ? shortTimeoutTime()
                                                  : longTimeoutTime()));
      break;
   case rxSmExpired_:
      status->partnerStateIs(
         status->partnerState().with(LacpState::synchronization, false).with(LacpState::timeout));
      rxCurrentWhile_.timeMinIs(Vask::now() + shortTimeoutTime());
      break;
   case rxSmDefaulted_:
   case rxSmLacpDisabled_:
      status->selectedIs(UNSELECTED);
      doRxSmRecordDefault();
      break;
   case rxSmInitialize_:
      status->selectedIs(UNSELECTED);
      doRxSmRecordDefault();
      doRxSmNewState(rxSmPortDisabled_);
      return;
   case rxSmPortDisabled_:
      doClearPartnerSync();
      if (portEnabled()) {
         doRxSmNewState(lacpEnabled() ? rxSmExpired_ : rxSmLacpDisabled_);
         return;
      }
      break;
   default: VASK_FAIL("unknown receive state");
   }
   status->rxSmStateIs(newState);
}

// The default partner is an individual link that asks for the short timeout.
void LacpPortSm::doRxSmRecordDefault() {
   LACP_TRACE_ENTRY_FOR(intfId());
   portStatus()->partnerPortIs({});
   portStatus()->partnerStateIs({LacpState::timeout});
   portStatus()->partnerDefaultedIs(true);
   portStatus()->heardByPartnerIs(false);
}

void LacpPortSm::doClearPartnerSync() {
   portStatus()->partnerStateIs(
      portStatus()->partnerState().with(LacpState::synchronization, false));
}

// ---- Other events ------------------------------------------------------------------------------

// A LACPDU that arrived in time but has not had its turn yet still counts.
void LacpPortSm::handleRxCurrentWhile() {
   LACP_TRACE_ENTRY_FOR(intfId());
   VASK_TRACE(7, "CurrentWhile expired for ", intfId());
   handlePamReadable();
   lacpSm()->doMaybeProcessLacpPdu(intfId());
   if (!rxCurrentWhile_.armed()) {
      switch (portStatus()->rxSmState()) {
      case rxSmCurrent_: doRxSmNewState(rxSmExpired_); break;
      case rxSmExpired_: doRxSmNewState(rxSmDefaulted_); break;
      default: VASK_TRACE(6, "Don't know why handleRxCurrentWhile got called."); break;
      }
   }
   audit(lacpSm(), true);
}

void LacpPortSm::handleRxLacpEnabled() {
   LACP_TRACE_ENTRY_FOR(intfId());
   VASK_TRACE(7, "Rx Sm learning that LACP enabled became ", lacpEnabled(), " on ", intfId());
   if (!lacpEnabled()) {
      rxdPktIs(nullptr);
      doRxSmNewState(rxSmLacpDisabled_);
      rxCurrentWhile_.disarm();
   } else if (portStatus()->rxSmState() == rxSmLacpDisabled_) {
      doRxSmNewState(rxSmExpired_);
   }
}

void LacpPortSm::handleRxPortStatus() {
   LACP_TRACE_ENTRY_FOR(intfId());
   VASK_TRACE(7, "port status changed on ", intfId(), " portEnabled is ", portEnabled());
   if (aggSm()) {
      aggSm()->handlePortState(intfId());
   }
   if (!portEnabled()) {
      doRxSmNewState(rxSmPortDisabled_);
   } else if (portStatus()->rxSmState() == rxSmPortDisabled_) {
      doRxSmNewState(lacpEnabled() ? rxSmExpired_ : rxSmLacpDisabled_);
   }
}

void LacpPortSm::handlePartnerState() {
   LACP_TRACE_ENTRY_FOR(intfId());
   partnerSynchronizedIs(portStatus()->partnerState().has(LacpState::synchronization));
}

// Only a port that hears its partner, and is heard by it, counts towards min-links.
void LacpPortSm::handleMinLinksCount() {
   LACP_TRACE_ENTRY_FOR(intfId());
   VASK_TRACE(7, intfId(), " in ", portStatus()->rxSmState(),
              portStatus()->heardByPartner() ? ", heard by partner" : ", not heard by partner");
   if (aggSm()) {
      aggSm()->handleMinLinks();
   }
}

} // namespace Lacp
