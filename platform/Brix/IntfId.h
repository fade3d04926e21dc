// Interface ids: one word that is cheap to copy and compare, and sorts naturally (Ethernet2 before
// Ethernet10, ports before port-channels).
#pragma once

#include <compare>

#include "Vask/Entity.h"

namespace Brix {

class IntfId {
public:
   enum class Kind : std::uint8_t { none = 0, ethernet = 1, portChannel = 7 };

   // The empty id, which names no interface.
   constexpr IntfId() = default;
   constexpr IntfId(Kind kind, std::uint32_t number) : word_(std::uint64_t(kind) << 32 | number) {}
   // From "EthernetN" or "Port-ChannelN"; anything else raises a RangeException.
   explicit IntfId(std::string_view name);
   static IntfId fromStrep(std::string_view text) {
      return text == "none" ? IntfId() : IntfId(text);
   }

   Kind kind() const { return Kind(word_ >> 32); }
   std::uint32_t number() const { return std::uint32_t(word_); }
   // The interface's name; empty for the empty id.
   std::string stringValue() const;

   explicit operator bool() const { return word_ != 0; }
   auto operator<=>(const IntfId&) const = default;
   friend std::ostream& operator<<(std::ostream& out, IntfId id);

private:
   std::uint64_t word_ = 0;
};

// An entity that describes one interface, and is named after it and filed under its id.
class IntfEntity : public Vask::Entity {
   VASK_ATTRIBUTES(IntfEntity, Vask::Entity,
      VASK_DERIVED(intfId, IntfId, intfId_));

   explicit IntfEntity(IntfId intfId) : Entity(intfId.stringValue()), intfId_(intfId) {}
   IntfId fwkKey() const { return intfId_; }

private:
   IntfId intfId_;
};

} // namespace Brix
