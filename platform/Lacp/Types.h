// The values in which IEEE 802.1AX describes the two ends of a link.
#pragma once

#include "Brix/EthAddr.h"
#include "Vask/Text.h"

namespace Lacp {

VASK_ENUM(LacpMode, off = 0, passive = 1, active = 2);
VASK_ENUM(LacpTimeout, shortTimeout = 0, longTimeout = 1);

using PortNumber = std::uint16_t;

inline constexpr std::uint16_t defaultPriority = 32768;

// Actor_State or Partner_State: one octet, as on the wire.
struct LacpState {
   enum Flag : std::uint8_t {
      activity = 0x01,
      timeout = 0x02, // Set for the short timeout.
      aggregation = 0x04,
      synchronization = 0x08,
      collecting = 0x10,
      distributing = 0x20,
      defaulted = 0x40,
      expired = 0x80,
   };

   std::uint8_t bits = 0;

   // From "0x3d".
   static LacpState fromStrep(std::string_view text);

   constexpr bool has(Flag flag) const { return (bits & flag) != 0; }
   [[nodiscard]] constexpr LacpState with(Flag flag, bool set = true) const {
      return {std::uint8_t(set ? bits | flag : bits & ~flag)};
   }
   bool operator==(const LacpState&) const = default;
   friend std::ostream& operator<<(std::ostream& out, LacpState state);
};

// One end of a link.
struct LagPortId {
   std::uint16_t systemPriority = 0;
   Brix::EthAddr system{};
   std::uint16_t key = 0;
   std::uint16_t portPriority = 0;
   PortNumber port = 0;

   auto operator<=>(const LagPortId&) const = default;
   VASK_FIELDS(LagPortId, systemPriority, system, key, portPriority, port);
};

// Both ends, the actor first.
struct LagId {
   LagPortId local{};
   LagPortId remote{};

   // The standard's order, under which (A, B) and (B, A) are equivalent. Collections don't use it:
   // a cable between two port-channels of one switch gives both, and they are two aggregators.
   bool operator<(const LagId& other) const;
   VASK_FIELDS(LagId, local, remote);
};

// The range of a port-channel's LACP port numbers; all zero for none.
struct PortIdInput {
   PortNumber offset = 0;
   PortNumber max = 0;

   VASK_FIELDS(PortIdInput, offset, max);
};

// The partner that a port-channel expects; all zero for any.
struct LacpRemoteLagId {
   Brix::EthAddr system{};
   std::uint16_t key = 0;
   bool strict = false;

   VASK_FIELDS(LacpRemoteLagId, system, key, strict);
};

} // namespace Lacp
