// The text form of the state octet, and the order of LAG ids.
#include "Lacp/Types.h"

#include <algorithm>

namespace Lacp {

LacpState LacpState::fromStrep(std::string_view text) {
   const int bits = text.starts_with("0x") ? Brix::readHexOctet(text.substr(2)) : -1;
   if (bits < 0) {
      Vask::refuse(text, "a LACP state such as 0x3d");
   }
   return {std::uint8_t(bits)};
}

std::ostream& operator<<(std::ostream& out, LacpState state) {
   return Brix::printHexOctet(out << "0x", state.bits);
}

bool LagId::operator<(const LagId& other) const {
   return std::minmax(local, remote) < std::minmax(other.local, other.remote);
}

} // namespace Lacp
