// Any text as a reflecting port's configuration. It is refused, or it is a value whose own text
// reads back to it.
#include <optional>

#include "LacpReflector.h"

namespace {

using Lacp::LacpReflectorIntfConfig;

std::optional<LacpReflectorIntfConfig> read(std::string_view text) {
   try {
      return Vask::strepToValue<LacpReflectorIntfConfig>(text);
   } catch (const Vask::RangeException&) {
      return std::nullopt;
   }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
   if (const auto value = read({reinterpret_cast<const char*>(data), size})) {
      VASK_ASSERT(read(Vask::valueToStrep(*value)) == value);
   }
   return 0;
}
