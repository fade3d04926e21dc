// The headers of an Ethernet frame, to be laid over its bytes.
#pragma once

#include "Brix/EthAddr.h"
#include "Brix/NetWord.h"

namespace Brix {

inline constexpr std::uint16_t ethTypeDot1Q = 0x8100;
inline constexpr std::uint16_t ethTypeSlowProtocols = 0x8809;
inline constexpr EthAddr slowProtocolsAddr{{0x01, 0x80, 0xc2, 0x00, 0x00, 0x02}};

struct EthHdr {
   EthAddr dst{};
   EthAddr src{};
   NetU16 typeOrLen{};
};

// What follows an EthHdr whose type is ethTypeDot1Q.
struct Eth8021QHdr {
   static constexpr std::uint16_t vlanIdMask = 0x0fff;

   NetU16 tagControl{}; // Priority and drop eligibility above the VLAN id.
   NetU16 typeOrLen{};

   std::uint16_t vlanId() const { return tagControl.value() & vlanIdMask; }
};

static_assert(sizeof(EthHdr) == 14 && sizeof(Eth8021QHdr) == 4);

} // namespace Brix
