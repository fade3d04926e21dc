// The text forms of an enumeration that spells them itself, where VASK_ENUM's do not fit: a name
// for each number from the first on, and "Type(n)" for any other number.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "Vask/Error.h"

namespace Vask {

template <std::size_t N>
struct Enumeration {
   const char* name; // As texts name the type.
   std::uint32_t first;
   std::array<std::string_view, N> enumerators;

   bool has(std::uint32_t value) const { return value >= first && value - first < N; }

   // Raises a RangeException that names the type unless the number has a name.
   std::uint32_t instance(std::uint32_t value) const {
      if (!has(value)) {
         throw RangeException(name);
      }
      return value;
   }

   std::optional<std::uint32_t> find(std::string_view text) const {
      const auto found = std::ranges::find(enumerators, text);
      if (found == enumerators.end()) {
         return std::nullopt;
      }
      return first + std::uint32_t(found - enumerators.begin());
   }

   std::string stringValue(std::uint32_t value) const {
      return has(value) ? std::string(enumerators[value - first])
                        : std::string(name) + '(' + std::to_string(value) + ')';
   }
};

} // namespace Vask
