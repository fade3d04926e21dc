// The LACPDU and the Marker PDU of IEEE 802.1AX, byte for byte, from the subtype to the terminator.
//
// Every type is exactly the sum of its fields and has no alignment, so it is laid straight over a
// packet, as in `pkt->front<LacpPdu>()`, and read and written in place. The types check nothing:
// TLV types, lengths and reserved bytes are whatever the packet holds. The Ethernet header, and the
// reserved bytes behind the terminator, are left to whoever builds a frame.
#pragma once

#include "Brix/Pkt.h"
#include "Lacp/Types.h"
#include "Vask/Enumeration.h"
#include "Vask/NamedText.h"

// clang-format off

// The attributes that a struct has beside its fields, for C++ and for the generic interface.
#define LACP_DERIVED(Struct, ...) \
   using Self = Struct; \
   VASK_EACH_(VASK_MEMBERS_A_ __VA_ARGS__) \
   static void vaskDescribe(auto& type) { VASK_EACH_(VASK_DESCRIBE_A_ __VA_ARGS__) } \
   static_assert(true)

#define LACP_CONSTANT(name, value) \
   ((), (), (static constexpr std::uint8_t name = value;), (type.constant(#name, name);))

// A field, however deep it lies, in host order: name() and nameIs(v).
#define LACP_PART(name, field) \
   ((), (), \
    (decltype(Brix::hostValue(field)) name() const { return Brix::hostValue(field); } \
     void name##Is(decltype(Brix::hostValue(field)) value) { (field) = value; }), \
    (type.value(#name, &Self::name, &Self::name##Is);))

// One bit of `state`.
#define LACP_FLAG(name, flag) \
   ((), (), \
    (bool name() const { return state.has(LacpState::flag); } \
     void name##Is(bool value) { state = state.with(LacpState::flag, value); }), \
    (type.value(#name, &Self::name, &Self::name##Is);))

// The fields of the actor's or the partner's TLV.
#define LACP_INFORMATION(tlv) \
   LACP_PART(tlv##Type, tlv.header.type) \
   LACP_PART(tlv##Len, tlv.header.len) \
   LACP_PART(tlv##SystemPriority, tlv.systemPriority) \
   LACP_PART(tlv##System, tlv.system) \
   LACP_PART(tlv##Key, tlv.key) \
   LACP_PART(tlv##PortPriority, tlv.portPriority) \
   LACP_PART(tlv##Port, tlv.port) \
   LACP_PART(tlv##State, tlv.state) \
   LACP_PART(tlv##Pad1, tlv.pad1) \
   LACP_PART(tlv##Pad2, tlv.pad2) \
   LACP_PART(tlv##Pad3, tlv.pad3)

// clang-format on

namespace Lacp {

// The subtype byte, and the type of the Marker's TLV.
VASK_NAMED_ENUM(SlowProtocol, std::uint8_t, "SlowProtocol", lacpProtocol = 1, markerProtocol = 2);
VASK_NAMED_ENUM(MarkerInformationType, std::uint8_t, "MarkerInformationType", markerTypeRequest = 1,
                markerTypeResponse = 2);

// The enumerator of a name in quotes. Any other text raises a RangeException.
SlowProtocol SlowProtocolInstance(std::string_view text);
MarkerInformationType MarkerInformationTypeInstance(std::string_view text);

// The name in single quotes.
std::string valueToStrep(SlowProtocol value);
std::string valueToStrep(MarkerInformationType value);

// What all slow-protocol PDUs begin with.
struct SlowPdu {
   std::uint8_t subtype = 0;

   LACP_DERIVED(SlowPdu,
      // From the subtype to the end of the reserved bytes.
      LACP_CONSTANT(slowPduMaxSize, 110));
   VASK_FIELDS(SlowPdu, subtype);

   void subtypeIs(std::uint8_t value) { subtype = value; }
};

struct TlvTypeLen {
   std::uint8_t type = 0;
   std::uint8_t len = 0; // These two bytes included.

   VASK_NAMED_FIELDS(Lacp, TlvTypeLen, type, len);
};

// The actor's or the partner's TLV.
struct LacpInformation {
   TlvTypeLen header{.len = lacpInfoLen};
   Brix::NetU16 systemPriority{};
   Brix::EthAddr system{};
   Brix::NetU16 key{};
   Brix::NetU16 portPriority{};
   Brix::NetU16 port{};
   LacpState state{};
   std::uint8_t pad1 = 0;
   std::uint8_t pad2 = 0;
   std::uint8_t pad3 = 0;

   LACP_DERIVED(LacpInformation,
      LACP_CONSTANT(lacpInfoLen, 20)
      LACP_PART(type, header.type)
      LACP_PART(len, header.len)
      LACP_PART(systemPriorityV, systemPriority)
      LACP_PART(keyV, key)
      LACP_PART(portPriorityV, portPriority)
      LACP_PART(portV, port)
      LACP_FLAG(stateActivity, activity)
      LACP_FLAG(stateTimeout, timeout)
      LACP_FLAG(stateAggregation, aggregation)
      LACP_FLAG(stateSynchronization, synchronization)
      LACP_FLAG(stateCollecting, collecting)
      LACP_FLAG(stateDistributing, distributing)
      LACP_FLAG(stateDefaulted, defaulted)
      LACP_FLAG(stateExpired, expired)
      VASK_DERIVED(asPortId, LagPortId,
                   {systemPriorityV(), system, keyV(), portPriorityV(), portV()}));
   VASK_NAMED_FIELDS(Lacp, LacpInformation, header, systemPriority, system, key, portPriority, port,
                     state, pad1, pad2, pad3);

   // Leaves the header, the state and the reserved bytes as they are.
   void doPortIdIs(const LagPortId& portId);
   bool operator!() const { return *this == LacpInformation(); }
   void onRead() { header.len = lacpInfoLen; }
};

struct LacpCollectorInformation {
   TlvTypeLen header{.len = lacpCollectorTlvLen};
   Brix::NetU16 maxDelay{}; // In tens of microseconds.
   Brix::NetU32 pad1{};
   Brix::NetU32 pad2{};
   Brix::NetU32 pad3{};

   LACP_DERIVED(LacpCollectorInformation,
      LACP_CONSTANT(lacpCollectorTlvLen, 16)
      LACP_PART(type, header.type)
      LACP_PART(len, header.len)
      LACP_PART(maxDelayV, maxDelay)
      LACP_PART(pad1V, pad1)
      LACP_PART(pad2V, pad2)
      LACP_PART(pad3V, pad3));
   VASK_NAMED_FIELDS(Lacp, LacpCollectorInformation, header, maxDelay, pad1, pad2, pad3);

   bool operator!() const { return *this == LacpCollectorInformation(); }
   void onRead() { *this = {.header = {header.type, lacpCollectorTlvLen}, .maxDelay = maxDelay}; }
};

// Its text is that of its header, and whatever that says reads as two zero bytes.
struct LacpTerminator {
   TlvTypeLen header{};

   LACP_DERIVED(LacpTerminator,
      LACP_PART(type, header.type)
      LACP_PART(len, header.len));
   VASK_BARE_FIELDS(LacpTerminator, header);

   static LacpTerminator fromStrep(std::string_view text);
   friend std::ostream& operator<<(std::ostream& out, const LacpTerminator& terminator);
};

using MarkerTerminator = LacpTerminator;

// The default value has the TLVs' lengths but not their types: a writer fills those in.
struct LacpPdu {
   std::uint8_t subtype = std::uint8_t(SlowProtocol::lacpProtocol);
   std::uint8_t version = 1;
   LacpInformation actor{};
   LacpInformation partner{};
   LacpCollectorInformation collector{};
   LacpTerminator terminator{};

   LACP_DERIVED(LacpPdu,
      LACP_CONSTANT(actorTlvType, 1)
      LACP_CONSTANT(partnerTlvType, 2)
      LACP_CONSTANT(collectorTlvType, 3)
      LACP_CONSTANT(actorTlvLen, LacpInformation::lacpInfoLen)
      LACP_CONSTANT(partnerTlvLen, LacpInformation::lacpInfoLen)
      LACP_CONSTANT(collectorTlvLen, LacpCollectorInformation::lacpCollectorTlvLen)
      LACP_INFORMATION(actor)
      LACP_INFORMATION(partner)
      LACP_PART(collectorType, collector.header.type)
      LACP_PART(collectorLen, collector.header.len)
      LACP_PART(collectorMaxDelay, collector.maxDelay)
      LACP_PART(collectorPad1, collector.pad1)
      LACP_PART(collectorPad2, collector.pad2)
      LACP_PART(collectorPad3, collector.pad3)
      LACP_PART(terminatorType, terminator.header.type)
      LACP_PART(terminatorLen, terminator.header.len));
   VASK_FIELDS(LacpPdu, subtype, version, actor, partner, collector, terminator);

   void subtypeIs(std::uint8_t value) { subtype = value; }
   void versionIs(std::uint8_t value) { version = value; }
   void actorIs(const LacpInformation& value) { actor = value; }
   void partnerIs(const LacpInformation& value) { partner = value; }
   void collectorIs(const LacpCollectorInformation& value) { collector = value; }
   void terminatorIs(const LacpTerminator& value) { terminator = value; }

   // The version and the TLVs' types are not looked at, so that later versions are understood.
   bool hasRightLengths() const {
      return actorLen() == actorTlvLen && partnerLen() == partnerTlvLen &&
             collectorLen() == collectorTlvLen && terminatorLen() == 0;
   }
};

// Unlike the TLVs of LACP, it is not born with its length.
struct MarkerInformation {
   TlvTypeLen header{};
   Brix::NetU16 requester_port{};
   Brix::EthAddr requester_system{};
   Brix::NetU32 requester_transaction{};
   Brix::NetWord<std::uint16_t, std::endian::native> pad{};

   LACP_DERIVED(MarkerInformation,
      LACP_CONSTANT(markerInfoLen, 16)
      LACP_CONSTANT(markerTypeRequest, std::uint8_t(MarkerInformationType::markerTypeRequest))
      LACP_CONSTANT(markerTypeResponse, std::uint8_t(MarkerInformationType::markerTypeResponse))
      LACP_PART(type, header.type)
      LACP_PART(len, header.len)
      LACP_PART(requesterPort, requester_port)
      LACP_PART(requesterTransaction, requester_transaction));
   VASK_NAMED_FIELDS(Lacp, MarkerInformation, header, requester_port, requester_system,
                     requester_transaction, pad);
};

struct MarkerPdu {
   std::uint8_t subtype = std::uint8_t(SlowProtocol::markerProtocol);
   std::uint8_t version = 1;
   MarkerInformation info{};
   MarkerTerminator terminator{};

   LACP_DERIVED(MarkerPdu,
      LACP_CONSTANT(markerInfoLen, MarkerInformation::markerInfoLen)
      LACP_CONSTANT(markerTypeRequest, MarkerInformation::markerTypeRequest)
      LACP_CONSTANT(markerTypeResponse, MarkerInformation::markerTypeResponse)
      LACP_PART(infoType, info.header.type)
      LACP_PART(infoLen, info.header.len)
      LACP_PART(infoRequesterPort, info.requester_port)
      LACP_PART(infoRequesterSystem, info.requester_system)
      LACP_PART(infoRequesterTransaction, info.requester_transaction)
      LACP_PART(infoPad, info.pad)
      LACP_PART(terminatorType, terminator.header.type)
      LACP_PART(terminatorLen, terminator.header.len));
   VASK_FIELDS(MarkerPdu, subtype, version, info, terminator);

   void subtypeIs(std::uint8_t value) { subtype = value; }
   void versionIs(std::uint8_t value) { version = value; }
   void infoIs(const MarkerInformation& value) { info = value; }
   void terminatorIs(const MarkerTerminator& value) { terminator = value; }
};

static_assert(sizeof(LacpPdu) == 60 && sizeof(MarkerPdu) == 20 && sizeof(SlowPdu) == 1);

} // namespace Lacp
