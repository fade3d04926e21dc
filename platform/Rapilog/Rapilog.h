// A flight recorder: a ring of the latest compact records. A record keeps only its call site, the
// time and its values, and is put into words when somebody reads the ring. Until the ring is
// opened, recording costs one test.
#pragma once

#include <variant>
#include <vector>

#include "Vask/Text.h"

// RAPILOG("{} has {} members", lag, count)
#define RAPILOG(format, ...) \
   (::Rapilog::present() \
       ? ::Rapilog::record(__FILE__, __LINE__, format __VA_OPT__(, ) __VA_ARGS__) \
       : void())

namespace Rapilog {

using Field = std::variant<std::string, std::int64_t, double>;

// Starts an empty ring of that many records; 0 closes it.
void open(std::size_t capacity);
bool present();
// The records, oldest first, each as "time file:line text".
std::vector<std::string> read();

void append(const char* file, int line, const char* format, std::vector<Field> fields);

template <class T>
Field toField(const T& value) {
   if constexpr (std::is_integral_v<T>) {
      return static_cast<std::int64_t>(value);
   } else if constexpr (std::is_floating_point_v<T>) {
      return value;
   } else if constexpr (std::is_convertible_v<T, std::string>) {
      return std::string(value);
   } else {
      return Vask::valueToStrep(value);
   }
}

template <class... Values>
void record(const char* file, int line, const char* format, const Values&... values) {
   append(file, line, format, {toField(values)...});
}

} // namespace Rapilog
