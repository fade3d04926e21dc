// Interface names.
#include "Brix/IntfId.h"

#include "Vask/Register.h"

namespace Brix {
namespace {

std::string_view prefix(IntfId::Kind kind) {
   return kind == IntfId::Kind::ethernet ? "Ethernet" : "Port-Channel";
}

} // namespace

VASK_REGISTER(IntfEntity);

IntfId::IntfId(std::string_view name) {
   const Kind kind = name.starts_with(prefix(Kind::ethernet)) ? Kind::ethernet : Kind::portChannel;
   const auto digits = name.substr(std::min(prefix(kind).size(), name.size()));
   std::uint32_t number = 0;
   std::from_chars(digits.begin(), digits.end(), number);
   *this = IntfId(kind, number);
   if (stringValue() != name) {
      Vask::refuse(name, "an interface name such as Ethernet1 or Port-Channel1");
   }
}

std::string IntfId::stringValue() const {
   return *this ? std::string(prefix(kind())) + std::to_string(number()) : std::string();
}

std::ostream& operator<<(std::ostream& out, IntfId id) {
   return out << (id ? id.stringValue() : "none");
}

} // namespace Brix
