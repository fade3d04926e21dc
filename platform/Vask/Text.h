// The text form of values and its reader.
//
// Numbers, truth values and texts have theirs here. An enumeration gets one from VASK_ENUM and a
// compound value from VASK_FIELDS. Any other type brings operator<< and a static fromStrep().
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Vask/Ptr.h"

// An enumeration with fixed numbers, at namespace scope: VASK_ENUM(Mode, off = 0, on = 1).
#define VASK_ENUM(Enum, ...) \
   enum class Enum : std::uint8_t { __VA_ARGS__ }; \
   [[maybe_unused]] constexpr std::string_view vaskEnumerators(Enum) { \
      return #__VA_ARGS__; \
   } \
   [[maybe_unused]] inline std::ostream& operator<<(std::ostream& out, Enum value) { \
      return out << ::Vask::valueToStrep(value); \
   } \
   static_assert(true)

// Ends a struct of plain fields, which then compares, prints and reads as "(a,b,c)" and shows its
// fields through the generic interface.
#define VASK_FIELDS(Struct, ...) \
   friend std::ostream& operator<<(std::ostream& out, const Struct& value) { \
      return out << ::Vask::valueToStrep(value); \
   } \
   VASK_BARE_FIELDS(Struct, __VA_ARGS__)

// The same, for a struct that brings its own text form.
#define VASK_BARE_FIELDS(Struct, ...) \
   static constexpr std::string_view fieldNames = #__VA_ARGS__; \
   auto fields() { \
      return std::tie(__VA_ARGS__); \
   } \
   auto fields() const { \
      return std::tie(__VA_ARGS__); \
   } \
   bool operator==(const Struct&) const = default

namespace Vask {

template <class T>
concept HasFields = requires(const T& value) {
   value.fields();
};

template <class T>
concept HasOwnText = requires(std::string_view text) {
   T::fromStrep(text);
};

// A set of keys, as a field of a compound value.
template <class T>
concept IsSet = std::is_same_v<T, std::set<typename T::key_type>>;

// Cuts at every separator that is outside double quotes, parentheses and square brackets. The
// pieces come without the blanks around them.
std::vector<std::string_view> split(std::string_view text, char separator);

template <class Texts>
std::string join(const Texts& texts, std::string_view separator) {
   std::string joined;
   std::string_view gap;
   for (const auto& text : texts) {
      joined.append(std::exchange(gap, separator)).append(text);
   }
   return joined;
}

// Throws "'text' is not ...". Unprintable characters and excess length are left out of the message.
[[noreturn]] void refuse(std::string_view text, const std::string& wanted);

namespace Detail {
std::string quote(std::string_view text);
std::string unquote(std::string_view text);
std::string printDouble(double value);
// Of an enumerator list such as "off = 0, on = 1": the name that goes with a number in digits, and
// the digits that go with a name. The texts are those of the list.
std::optional<std::string_view> enumeratorName(std::string_view enumerators,
                                               std::string_view digits);
std::optional<std::string_view> enumeratorNumber(std::string_view enumerators,
                                                 std::string_view name);
std::string printCompound(const std::vector<std::string>& pieces);
std::vector<std::string_view> splitCompound(std::string_view text);
std::vector<std::string_view> splitFields(std::string_view text, std::string_view fieldNames);
} // namespace Detail

template <class T>
std::string valueToStrep(const T& value) {
   if constexpr (std::is_same_v<T, bool>) {
      return value ? "true" : "false";
   } else if constexpr (std::is_integral_v<T>) {
      return std::to_string(value);
   } else if constexpr (std::is_floating_point_v<T>) {
      return Detail::printDouble(value);
   } else if constexpr (std::is_enum_v<T>) {
      const auto digits = std::to_string(static_cast<std::underlying_type_t<T>>(value));
      const auto name = Detail::enumeratorName(vaskEnumerators(value), digits);
      return name ? std::string(*name) : digits;
   } else if constexpr (std::is_same_v<T, std::string>) {
      return Detail::quote(value);
   } else if constexpr (IsSet<T>) {
      std::vector<std::string> keys;
      keys.reserve(value.size());
      for (const auto& key : value) {
         keys.push_back(valueToStrep(key));
      }
      return Detail::printCompound(keys);
   } else if constexpr (HasFields<T> && !HasOwnText<T>) {
      const auto print = [](const auto&... field) { return std::vector{valueToStrep(field)...}; };
      return Detail::printCompound(std::apply(print, value.fields()));
   } else {
      std::ostringstream out;
      out << value;
      return out.str();
   }
}

// Reads a decimal number, and refuses one outside [least, most].
template <class T>
T strepToNumber(std::string_view text, T least, T most) {
   T value{};
   const auto [end, error] = std::from_chars(text.begin(), text.end(), value);
   if (error != std::errc() || end != text.end() || !(least <= value && value <= most)) {
      refuse(text, "a number from " + valueToStrep(least) + " to " + valueToStrep(most));
   }
   return value;
}

// The number of an enumerator of the list, given by its name or by its number.
template <class Number>
Number strepToEnumerator(std::string_view enumerators, std::string_view text) {
   constexpr Number least = std::numeric_limits<Number>::min();
   constexpr Number most = std::numeric_limits<Number>::max();
   if (const auto digits = Detail::enumeratorNumber(enumerators, text)) {
      return strepToNumber(*digits, least, most);
   }
   if (Detail::enumeratorName(enumerators, text)) {
      return strepToNumber(text, least, most);
   }
   refuse(text, "one of " + std::string(enumerators));
}

// Reads back what valueToStrep prints; anything else raises a RangeException that says what would
// be right. An enumerator may also be given by its number.
template <class T>
T strepToValue(std::string_view text) {
   if constexpr (std::is_same_v<T, bool>) {
      return strepToEnumerator<std::uint8_t>("false = 0, true = 1", text) != 0;
   } else if constexpr (std::is_integral_v<T>) {
      return strepToNumber(text, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
   } else if constexpr (std::is_floating_point_v<T>) {
      constexpr T infinity = std::numeric_limits<T>::infinity();
      return strepToNumber(text, -infinity, infinity);
   } else if constexpr (std::is_enum_v<T>) {
      using Number = std::underlying_type_t<T>;
      return static_cast<T>(strepToEnumerator<Number>(vaskEnumerators(T{}), text));
   } else if constexpr (std::is_same_v<T, std::string>) {
      return Detail::unquote(text);
   } else if constexpr (IsPtr<T>) {
      if (text != "none") {
         refuse(text, "none, the only reference that a text can give");
      }
      return nullptr;
   } else if constexpr (HasOwnText<T>) {
      return T::fromStrep(text);
   } else if constexpr (IsSet<T>) {
      T keys;
      for (const auto key : Detail::splitCompound(text)) {
         keys.insert(strepToValue<typename T::key_type>(key));
      }
      return keys;
   } else {
      const auto texts = Detail::splitFields(text, T::fieldNames);
      auto next = texts.begin();
      T value{};
      const auto read = [&]<class... F>(F&... field) { ((field = strepToValue<F>(*next++)), ...); };
      std::apply(read, value.fields());
      return value;
   }
}

} // namespace Vask
