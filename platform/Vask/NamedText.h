// The text form that spells out a value's type and the names of its fields:
//
//    Value('Lacp::TlvTypeLen', ** {'type': 1, 'len': 20})
//
// The reader takes the fields in any order. One that is left out keeps its default, and of one that
// is repeated the last counts. A name or a text may stand in single or double quotes.
#pragma once

#include <functional>

#include "Vask/Text.h"

// Ends a struct of plain fields as VASK_FIELDS does, but gives it this text form. A struct whose
// construction has a rule of its own declares `void onRead()`, which the reader calls last.
#define VASK_NAMED_FIELDS(Namespace, Struct, ...) \
   static constexpr std::string_view qualifiedName = #Namespace "::" #Struct; \
   static Struct fromStrep(std::string_view text) { \
      return ::Vask::readNamedText<Struct>(text); \
   } \
   friend std::ostream& operator<<(std::ostream& out, const Struct& value) { \
      return out << ::Vask::namedText(value); \
   } \
   VASK_BARE_FIELDS(Struct, __VA_ARGS__)

namespace Vask {

// What stands between single or double quotes.
std::string readQuoted(std::string_view text);

// Reads one field, and names it in the RangeException that a bad value raises.
void readField(std::string_view name, const std::function<void()>& read);

namespace Detail {
using FieldReader = std::function<void(std::string_view text)>;
std::string printNamed(std::string_view type, std::string_view fieldNames,
                       const std::vector<std::string>& values);
void readNamed(std::string_view text, std::string_view type, std::string_view fieldNames,
               const std::vector<FieldReader>& readers);

template <class F>
FieldReader readerOf(F& field) {
   return [&field](std::string_view text) {
      if constexpr (std::is_same_v<F, std::string>) {
         field = readQuoted(text);
      } else {
         field = strepToValue<F>(text);
      }
   };
}
} // namespace Detail

template <class T>
std::string namedText(const T& value) {
   const auto print = [](const auto&... field) {
      return std::vector<std::string>{valueToStrep(field)...};
   };
   return Detail::printNamed(T::qualifiedName, T::fieldNames, std::apply(print, value.fields()));
}

template <class T>
T readNamedText(std::string_view text) {
   T value{};
   const auto readers = [](auto&... field) {
      return std::vector<Detail::FieldReader>{Detail::readerOf(field)...};
   };
   Detail::readNamed(text, T::qualifiedName, T::fieldNames, std::apply(readers, value.fields()));
   if constexpr (requires { value.onRead(); }) {
      value.onRead();
   }
   return value;
}

} // namespace Vask
