// A 48-bit MAC address, in wire order and without alignment, so that it can be part of a header.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <iosfwd>
#include <string_view>

namespace Brix {

struct EthAddr {
   std::array<std::uint8_t, 6> octets{};

   // From "02:00:00:00:01:00".
   static EthAddr fromStrep(std::string_view text);

   // False for the all-zero address.
   explicit operator bool() const { return *this != EthAddr(); }
   // As the 48-bit number that the octets spell, most significant first: addresses are map keys
   // on every frame's path, and this needs no call to memcmp.
   std::uint64_t value() const {
      std::uint64_t value = 0;
      for (const std::uint8_t octet : octets) {
         value = value << 8 | octet;
      }
      return value;
   }
   std::strong_ordering operator<=>(const EthAddr& other) const {
      return value() <=> other.value();
   }
   bool operator==(const EthAddr& other) const { return value() == other.value(); }
   friend std::ostream& operator<<(std::ostream& out, const EthAddr& addr);
};

// Two hexadecimal digits, either way. Reading gives -1 for anything else.
std::ostream& printHexOctet(std::ostream& out, std::uint8_t octet);
int readHexOctet(std::string_view text);

} // namespace Brix
