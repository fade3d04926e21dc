// Frames written out by hand from the layouts of IEEE 802.1AX and 802.1Q, so that no encoder is
// checked against itself.
#pragma once

#include "SwitchTest.h"

namespace Frames {

// From hexadecimal digits, with any blanks between the octets, and zeros up to `size`.
inline Bytes fromHex(std::string hex, std::size_t size = 0) {
   std::erase_if(hex, [](unsigned char c) { return std::isspace(c); });
   Bytes bytes(std::max(size, hex.size() / 2));
   for (std::size_t i = 0; i < hex.size() / 2; ++i) {
      bytes[i] = std::uint8_t(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
   }
   return bytes;
}

// No two fields are alike, and no two octets of one field.
inline const Bytes lacpdu = fromHex("0180c2000002 020001010001 8809"
                                    "01 01"
                                    "01 14 8001 001122334455 0a0b 00ff 0107 3d 000000"
                                    "02 14 7f02 66778899aabb 0c0d 1002 0208 47 000000"
                                    "03 10 0000 000000000000000000000000"
                                    "00 00",
                                    124);

// The frame behind one more VLAN tag.
inline Bytes tagged(Bytes frame, const std::string& tag = "8100 a064") {
   const Bytes bytes = fromHex(tag);
   frame.insert(frame.begin() + 12, bytes.begin(), bytes.end());
   return frame;
}

inline Bytes with(Bytes frame, std::size_t offset, std::uint8_t octet) {
   frame.at(offset) = octet;
   return frame;
}

inline Bytes resized(Bytes frame, std::size_t size) {
   frame.resize(size);
   return frame;
}

} // namespace Frames
