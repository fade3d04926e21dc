// What arrives from the wire. Reading does as little as it can, since a peer decides how much there
// is: a Marker Request is answered on the spot, and of a port's LACPDUs only the newest is kept for
// the receive machine's next turn.
#include "Lag/LacpPdu.h"
#include "Lag/LacpSm.h"
#include "Lag/LacpSmTrace.h"

namespace Lacp {
namespace {

const Vask::TraceHandle traceHandle("Lacp");
const Vask::TraceHandle pktTraceHandle("LacpPkt");

const Vask::LogHandle dot1qLog{
   .name = "LACP_RXDOT1QPKT",
   .severity = Vask::severityWarning,
   .format = "An 802.1Q tagged LACP packet was received and discarded on interface %s.",
   .explanation =
      "The switch received an 802.1Q tagged LACP packet. Quorvex Networks switches drop these "
      "packets without further processing, so the protocol may not function properly on the "
      "receiving interface.  To fix this problem, reconfigure the sending switch to transmit its "
      "LACP packets untagged.",
   .recommendedAction =
      "The switch received and discarded an 802.1Q tagged LACP packet. LACP will not function "
      "properly on the receiving interface. To fix this problem, reconfigure the sending switch to "
      "transmit its LACP packets untagged.",
   .minRepeatInterval = 15.0,
};

constexpr std::size_t slowFrameSize = sizeof(Brix::EthHdr) + SlowPdu::slowPduMaxSize;

// A slow-protocols frame from that port, with its zeroed PDU area in front; null if none is left.
Brix::Pkt::Ptr getPkt(const Interface::EthIntfStatus& port) {
   LACP_TRACE_ENTRY_FOR(port.intfId());
   auto pkt = Brix::globalPktManager().newPkt();
   if (!pkt) {
      VASK_TRACE_TO(pktTraceHandle, 3, "Packet allocation failed for port ", port.intfId());
      return nullptr;
   }
   pkt->newSharedHeadData(slowFrameSize);
   *pkt->ethHdr() = {Brix::slowProtocolsAddr, port.addr(), Brix::ethTypeSlowProtocols};
   pkt->beginOffsetInc(sizeof(Brix::EthHdr));
   return pkt;
}

} // namespace

// Packet access announces again whatever a pass leaves unread.
void LacpPortSm::handlePamReadable() {
   if (!lacpSm()->fullyInitialized()) {
      return;
   }
   LACP_TRACE_ENTRY_FOR(intfId());
   const double start = Vask::now();
   do {
      const auto pkt = pam() && !silenced() ? pam()->rxPkt() : nullptr;
      if (!pkt || !doAcceptFrame(pkt)) {
         return;
      }
   } while (Vask::now() - start <= lacpSm()->pamReadProcessTime());
   VASK_TRACE(9, "   exceeded time allotted to read packets from pam, yield.");
}

// False for what is no LACPDU or Marker PDU at all.
bool LacpPortSm::doAcceptFrame(const Brix::Pkt::Ptr& pkt) {
   if (pkt->bytes() < slowFrameSize) {
      dropIllegal("Dropping undersized packet received on interface ");
      return false;
   }
   if (pkt->ethHdr()->typeOrLen.value() == Brix::ethTypeDot1Q) {
      dropIllegal("Dropping LACP dot1q packet on interface ");
      Vask::log(dot1qLog, intfId());
      return false;
   }
   pkt->beginOffsetInc(sizeof(Brix::EthHdr));
   const std::uint8_t subtype = pkt->front<SlowPdu>()->subtype;
   switch (SlowProtocol(subtype)) {
   case SlowProtocol::lacpProtocol: preProcessLacpPdu(pkt); return true;
   case SlowProtocol::markerProtocol: handleMarkerPdu(pkt); return true;
   }
   // As a number: a peer's byte is not to be written to a terminal as it is.
   dropIllegal("Dropping unknown slow protocol ", unsigned{subtype}, " received on interface ");
   return false;
}

void LacpPortSm::dropIllegal(const auto&... why) {
   portCounters()->statsIllegalRxInc();
   VASK_TRACE_TO(pktTraceHandle, 6, why..., intfId());
}

// ---- LACPDUs -----------------------------------------------------------------------------------

void LacpPortSm::preProcessLacpPdu(const Brix::Pkt::Ptr& pkt) {
   LACP_TRACE_ENTRY_FOR(intfId());
   const LacpPdu& pdu = *pkt->front<LacpPdu>();
   if (dropRxPkt()) {
      VASK_TRACE_TO(pktTraceHandle, 6, "Dropping LACP pdu due to dropRxPkt on port ", intfId());
      return;
   }
   if (!lacpEnabled()) {
      portCounters()->statsUnexpectedLACPDUsRxInc();
      VASK_TRACE_TO(pktTraceHandle, 6, "LACP dropping inbound PDU on ", intfId(),
                    " since LACP is not enabled");
      return;
   }
   if (!pdu.hasRightLengths()) {
      dropIllegal("Dropping bad LACP pdu rx on port ");
      return;
   }
   if (!portEnabled()) {
      VASK_TRACE(6, "Pkt received on disabled port! ", intfId());
   }
   if (pdu.actorPort() == 0) {
      dropIllegal("Dropping bad LACP pdu (key=", pdu.actorKey(), ", port=", pdu.actorPort(),
                  ") rx on port ");
      return;
   }

   lastReceptionIs(Vask::now());
   portCounters()->statsLACPDUsRxInc();
   VASK_TRACE_TO(pktTraceHandle, 6, "LACP pdu rx on port ", intfId(), ": ", pdu);
   VASK_TRACE(6, "Defer processing LACPDU. Over-writing any previous packet.");
   rxdPktIs(pkt);
   lacpSm()->dwLacpPduRx()->scheduleWork(intfId());
}

void LacpPortSm::doProcessPendingPdu() {
   const auto pkt = rxdPkt();
   rxdPktIs(nullptr);
   if (pkt && lacpEnabled()) {
      handleLacpPdu(pkt);
   }
}

void DeferLacpPduRx::doWork(Brix::IntfId port) {
   LACP_TRACE_ENTRY_FOR(port);
   if (const auto portSm = owner() ? owner()->lacpPortSm(port) : nullptr) {
      portSm->doProcessPendingPdu();
   }
}

void LacpSm::doMaybeProcessLacpPdu(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port);
   if (const auto portSm = lacpPortSm(port)) {
      portSm->doProcessPendingPdu();
   } else {
      VASK_TRACE(9, "   missing LacpPortSm");
   }
}

// ---- The Marker responder ----------------------------------------------------------------------

// The Marker protocol does not depend on LACP: a port answers with LACP off too.
void LacpPortSm::handleMarkerPdu(const Brix::Pkt::Ptr& pkt) {
   LACP_TRACE_ENTRY_FOR(intfId());
   const MarkerPdu& received = *pkt->front<MarkerPdu>();
   if (received.infoType() != MarkerPdu::markerTypeRequest) {
      received.infoType() == MarkerPdu::markerTypeResponse
         ? portCounters()->statsMarkerResponsePDUsRxInc()
         : portCounters()->statsIllegalRxInc();
      VASK_TRACE_TO(pktTraceHandle, 6, "Dropping Marker non-Request received on interface ",
                    intfId());
      return;
   }

   portCounters()->statsMarkerPDUsRxInc();
   VASK_TRACE_TO(pktTraceHandle, 6, "Responding to Marker Request on interface ", intfId());
   const auto response = ethIntfStatus() && pam() ? getPkt(*ethIntfStatus()) : nullptr;
   if (!response) {
      return;
   }
   MarkerPdu& answer = *response->front<MarkerPdu>();
   answer = received;
   answer.infoTypeIs(MarkerPdu::markerTypeResponse);
   pam()->txPktIs(response);
   portCounters()->statsMarkerResponsePDUsTxInc();
}

} // namespace Lacp
