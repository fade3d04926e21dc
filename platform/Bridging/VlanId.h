// A choice of VLAN: one VLAN id, none (0) or any (4095). Its text form is the number.
#pragma once

#include "Vask/Text.h"

namespace Bridging {

struct VlanIdOrAnyOrNone {
   static constexpr std::uint16_t none = 0;
   static constexpr std::uint16_t any = 4095;

   std::uint16_t value = none;

   static VlanIdOrAnyOrNone fromStrep(std::string_view text) {
      return {Vask::strepToNumber(text, none, any)};
   }

   bool isNone() const { return value == none; }
   bool isAny() const { return value == any; }

   bool operator==(const VlanIdOrAnyOrNone&) const = default;
   friend std::ostream& operator<<(std::ostream& out, VlanIdOrAnyOrNone id) {
      return out << id.value;
   }
};

} // namespace Bridging
