// An enumeration of any width that names itself in its text forms, where VASK_ENUM's 8-bit ones
// print a number without a name as bare digits. One line declares it:
//
//    VASK_NAMED_ENUM(Tone, std::uint32_t, "Tone", low = 1, high = 2);
//
// That gives the enumeration; its list for the generic interface, which reads and prints the bare
// names as it does for every enumeration; stringValue(value) and operator<<, which write the name,
// or "Tone(3)" for a number without one; and ToneInstance(number), the enumerator of a number,
// which raises a RangeException with the type's name for any number without a name.
// Inside a class, VASK_NAMED_MEMBER_ENUM does the same: the instance function is then a static
// member, and the rest are found through the enumeration's type.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "Vask/Error.h"
#include "Vask/Text.h"

// clang-format off

#define VASK_NAMED_ENUM(Enum, Underlying, Name, ...) \
   VASK_NAMED_ENUM_(inline, inline, Enum, Underlying, Name, __VA_ARGS__)

#define VASK_NAMED_MEMBER_ENUM(Enum, Underlying, Name, ...) \
   VASK_NAMED_ENUM_(friend, static, Enum, Underlying, Name, __VA_ARGS__)

#define VASK_NAMED_ENUM_(Text, Scope, Enum, Underlying, Name, ...) \
   enum class Enum : Underlying { __VA_ARGS__ }; \
   Text constexpr std::string_view vaskEnumerators(Enum) { \
      return #__VA_ARGS__; \
   } \
   Text constexpr ::Vask::Enumeration<Enum> vaskEnumeration(Enum) { \
      return {Name, #__VA_ARGS__}; \
   } \
   Text std::string stringValue(Enum value) { \
      return vaskEnumeration(value).stringValue(value); \
   } \
   Text std::ostream& operator<<(std::ostream& out, Enum value) { \
      return out << stringValue(value); \
   } \
   Scope Enum Enum##Instance(std::uint32_t number) { \
      return vaskEnumeration(Enum{}).instance(number); \
   } \
   static_assert(true)

// clang-format on

namespace Vask {

template <class E>
struct Enumeration {
   using Number = std::underlying_type_t<E>;
   static_assert(std::is_unsigned_v<Number>);

   std::string_view name; // As texts name the type.
   std::string_view enumerators;

   bool has(std::uint64_t number) const {
      return Detail::enumeratorName(enumerators, std::to_string(number)).has_value();
   }

   // Raises a RangeException that names the type unless the number has a name.
   E instance(std::uint64_t number) const {
      if (!has(number)) {
         throw RangeException(std::string(name));
      }
      return static_cast<E>(static_cast<Number>(number));
   }

   // The enumerator of exactly this name.
   std::optional<E> find(std::string_view text) const {
      const auto digits = Detail::enumeratorNumber(enumerators, text);
      if (!digits) {
         return std::nullopt;
      }
      return static_cast<E>(strepToNumber<Number>(*digits, 0, std::numeric_limits<Number>::max()));
   }

   std::string stringValue(E value) const {
      const std::uint64_t number = static_cast<Number>(value);
      const auto found = Detail::enumeratorName(enumerators, std::to_string(number));
      return found ? std::string(*found) : std::string(name) + '(' + std::to_string(number) + ')';
   }
};

} // namespace Vask
