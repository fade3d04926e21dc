// Integers as they lie in a packet: in a fixed byte order and without alignment, so that a header
// made of them is exactly the sum of its fields.
#pragma once

#include <algorithm>
#include <array>
#include <bit>

#include "Vask/Text.h"

namespace Brix {

template <class T, std::endian order = std::endian::big>
class NetWord {
public:
   constexpr NetWord() = default;
   constexpr NetWord(T value) { valueIs(value); }
   static NetWord fromStrep(std::string_view text) { return Vask::strepToValue<T>(text); }

   constexpr T value() const { return std::bit_cast<T>(reordered(octets_)); }
   constexpr void valueIs(T value) { octets_ = reordered(std::bit_cast<Octets>(value)); }

   bool operator==(const NetWord&) const = default;
   friend std::ostream& operator<<(std::ostream& out, NetWord word) { return out << +word.value(); }

private:
   using Octets = std::array<std::uint8_t, sizeof(T)>;

   static constexpr Octets reordered(Octets octets) {
      if constexpr (order != std::endian::native) {
         std::reverse(octets.begin(), octets.end());
      }
      return octets;
   }

   Octets octets_{};
};

using NetU16 = NetWord<std::uint16_t>;
using NetU32 = NetWord<std::uint32_t>;

// A field's value as the host holds it. Only a NetWord needs converting.
template <class T>
constexpr T hostValue(const T& field) {
   return field;
}
template <class T, std::endian order>
constexpr T hostValue(const NetWord<T, order>& field) {
   return field.value();
}

} // namespace Brix
