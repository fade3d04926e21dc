// What a reflecting port does with its frames. An answer is the received frame, rewritten in place.
// Only the deferred answer, which makes up for LACPDUs that came too fast, is a new frame: it is
// built as the last of them was, and then answered like any other.
#include "LacpReflectorSm.h"
#include "Lag/LacpPdu.h"
#include "Vask/Trace.h"

namespace Lacp {
namespace {

using Brix::Eth8021QHdr;
using Brix::EthHdr;
using Brix::Pkt;

const Vask::TraceHandle traceHandle("LacpReflector");

constexpr Brix::EthAddr reflectorSystem{{0x00, 0x12, 0x34, 0x56, 0x78, 0x90}};
constexpr std::size_t shortestFrame = sizeof(EthHdr) + SlowPdu::slowPduMaxSize;
constexpr std::uint8_t mostAnswersInWindow = 3;

// A passive partner that is always one step ahead of the sender's mux machine.
LacpState reflectedState(LacpState sent) {
   using enum LacpState::Flag;
   LacpState state = sent.with(activity, false).with(defaulted, false).with(expired, false);
   if (sent.has(synchronization)) {
      state = state.with(collecting).with(distributing);
   }
   return sent.has(aggregation) ? state.with(synchronization) : state;
}

// Each of the sender's ports hears from an address of its own, which ends in its port number.
Brix::EthAddr sourceAddr(PortNumber port) {
   Brix::EthAddr addr = reflectorSystem;
   addr.octets[4] = std::uint8_t(port >> 8);
   addr.octets[5] = std::uint8_t(port);
   return addr;
}

// A tag takes four bytes of the shortest frame, which then ends before the reserved bytes do.
template <class Pdu>
void zeroReservedBytes(Pkt& pkt) {
   const std::size_t end = std::min<std::size_t>(pkt.frontBytes(), SlowPdu::slowPduMaxSize);
   std::ranges::fill(pkt.offsetFront().first(end).subspan(sizeof(Pdu)), 0);
}

void reflect(Pkt& pkt, LacpPdu& pdu) {
   const LacpInformation sender = pdu.actor;
   pkt.ethHdr()->dst = Brix::slowProtocolsAddr;
   pkt.ethHdr()->src = sourceAddr(sender.portV());

   pdu = {.actor = sender, .partner = sender};
   pdu.actorTypeIs(LacpPdu::actorTlvType);
   pdu.actorSystemIs(reflectorSystem);
   pdu.actorStateIs(reflectedState(sender.state));
   pdu.partnerTypeIs(LacpPdu::partnerTlvType);
   pdu.collectorTypeIs(LacpPdu::collectorTlvType);
   zeroReservedBytes<LacpPdu>(pkt);
}

} // namespace

void LacpReflectorSm::handlePamReadable() {
   VASK_TRACE_ENTRY();
   const auto readable = lacpReflectorConfig()->pam();
   if (!initialized() || !running() || !readable) {
      return;
   }
   const auto pkt = readable->rxPkt();
   if (!pkt) {
      VASK_TRACE(0, "No packet. return");
      return;
   }
   if (pkt->bytes() < shortestFrame) {
      portCounters()->statsIllegalRxInc();
      return;
   }
   // The destination and the EtherType are left to the packet access's filter.
   const bool tagged = pkt->ethHdr()->typeOrLen == Brix::ethTypeDot1Q;
   pkt->beginOffsetInc(sizeof(EthHdr) + (tagged ? sizeof(Eth8021QHdr) : 0));
   switch (SlowProtocol(pkt->front<SlowPdu>()->subtype)) {
   case SlowProtocol::lacpProtocol: handleLacpPdu(pkt); break;
   case SlowProtocol::markerProtocol: handleMarkerPdu(pkt); break;
   default: portCounters()->statsIllegalRxInc();
   }
}

void LacpReflectorSm::handleLacpPdu(const Pkt::Ptr& pkt) {
   VASK_TRACE_ENTRY(intfId());
   const auto* pdu = pkt->front<LacpPdu>();
   if (!pdu || !pdu->hasRightLengths()) {
      portCounters()->statsIllegalRxInc();
      return;
   }
   const LacpInformation& sender = pdu->actor;
   portCounters()->statsLACPDUsRxInc();
   portStatus()->partnerDefaultedIs(false);
   portStatus()->partnerPortIs(sender.asPortId());
   portStatus()->partnerStateIs(sender.state);
   portStatus()->partnerCollectorMaxDelayIs(pdu->collectorMaxDelay());
   lacpReflectorStatus()->synchronizedIs(sender.stateCollecting() && sender.stateDistributing());
   portCounters()->debugLastRxTimeIs(Vask::now());
   doTxLacpPdu(pkt);
}

void LacpReflectorSm::doTxLacpPdu(const Pkt::Ptr& pkt) {
   VASK_TRACE_ENTRY(intfId());
   auto* pdu = pkt->front<LacpPdu>();
   if (!pdu) {
      return;
   }
   if (const double now = Vask::now(); !admitAnswer(now)) {
      VASK_TRACE(7, "Deferring transmission on ", intfId());
      txDeferredTx_.timeMinIs(now + fastPeriodicTime());
      return;
   }
   reflect(*pkt, *pdu);
   portCounters()->statsLACPDUsTxInc();
   send(pkt);
   lastPktIs(pkt);
}

// A window begins with the first answer after the last one has closed, and is never extended.
bool LacpReflectorSm::admitAnswer(double now) {
   const bool windowOpen = lastTransmission() > now - fastPeriodicTime();
   if (!windowOpen || cachedIntfConfig_.vlanId.isAny()) {
      lastTransmissionIs(now);
      lastTransmissionCountIs(0);
   }
   if (lastTransmissionCount() >= mostAnswersInWindow) {
      return false;
   }
   lastTransmissionCountInc();
   return true;
}

void LacpReflectorSm::handleTxDeferredTx() {
   VASK_TRACE_ENTRY(intfId());
   if (!initialized() || !running()) {
      return;
   }
   const auto pkt = getPkt(SlowPdu::slowPduMaxSize);
   if (!pkt) {
      VASK_TRACE(3, "No packet for the deferred answer on ", intfId());
      return;
   }
   LacpInformation sender{.state = portStatus()->partnerState()};
   sender.doPortIdIs(portStatus()->partnerPort());
   pkt->front<LacpPdu>()->actorIs(sender);
   doTxLacpPdu(pkt);
}

// Null when the packet manager has none.
Pkt::Ptr LacpReflectorSm::getPkt(std::uint32_t size) {
   VASK_TRACE_ENTRY();
   auto pkt = Brix::globalPktManager().newPkt();
   if (!pkt) {
      return nullptr;
   }
   const auto vlanId = cachedIntfConfig_.vlanId;
   const bool tagged = !vlanId.isNone();
   pkt->newSharedHeadData(sizeof(EthHdr) + (tagged ? sizeof(Eth8021QHdr) : 0) + size);
   *pkt->ethHdr() = {.dst = Brix::slowProtocolsAddr,
                     .typeOrLen = tagged ? Brix::ethTypeDot1Q : Brix::ethTypeSlowProtocols};
   pkt->beginOffsetInc(sizeof(EthHdr));
   if (tagged) {
      *pkt->front<Eth8021QHdr>() = {.tagControl =
                                       std::uint16_t(vlanId.value & Eth8021QHdr::vlanIdMask),
                                    .typeOrLen = Brix::ethTypeSlowProtocols};
      pkt->beginOffsetInc(sizeof(Eth8021QHdr));
   }
   return pkt;
}

// A response keeps the request's Ethernet header, and is not limited in rate.
void LacpReflectorSm::handleMarkerPdu(const Pkt::Ptr& pkt) {
   VASK_TRACE_ENTRY(intfId());
   auto* pdu = pkt->front<MarkerPdu>();
   switch (pdu ? pdu->infoType() : 0) {
   case MarkerPdu::markerTypeRequest:
      portCounters()->statsMarkerPDUsRxInc();
      zeroReservedBytes<MarkerPdu>(*pkt);
      pdu->infoTypeIs(MarkerPdu::markerTypeResponse);
      send(pkt);
      portCounters()->statsMarkerResponsePDUsTxInc();
      break;
   case MarkerPdu::markerTypeResponse: portCounters()->statsMarkerResponsePDUsRxInc(); break;
   default: portCounters()->statsIllegalRxInc();
   }
}

// A watcher of the counters may have closed the port since the frame was read.
void LacpReflectorSm::send(const Pkt::Ptr& pkt) {
   if (const auto open = pam()) {
      open->txPktIs(pkt);
   }
}

} // namespace Lacp
