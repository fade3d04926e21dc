// The text form of MAC addresses.
#include "Brix/EthAddr.h"

#include "Vask/Text.h"

namespace Brix {

std::ostream& printHexOctet(std::ostream& out, std::uint8_t octet) {
   constexpr std::string_view digits = "0123456789abcdef";
   return out << digits[octet >> 4] << digits[octet & 0xf];
}

int readHexOctet(std::string_view text) {
   std::uint8_t octet = 0;
   const auto result = std::from_chars(text.begin(), text.end(), octet, 16);
   return text.size() == 2 && result.ptr == text.end() ? octet : -1;
}

EthAddr EthAddr::fromStrep(std::string_view text) {
   const auto pieces = Vask::split(text, ':');
   EthAddr addr;
   for (std::size_t i = 0; i < addr.octets.size(); ++i) {
      const int octet = pieces.size() == addr.octets.size() ? readHexOctet(pieces[i]) : -1;
      if (octet < 0) {
         Vask::refuse(text, "a MAC address such as 02:00:00:00:01:00");
      }
      addr.octets[i] = std::uint8_t(octet);
   }
   return addr;
}

std::ostream& operator<<(std::ostream& out, const EthAddr& addr) {
   std::string_view gap;
   for (const auto octet : addr.octets) {
      printHexOctet(out << std::exchange(gap, ":"), octet);
   }
   return out;
}

} // namespace Brix
