// Classic BPF programs, by which a packet access chooses its frames. A program sees a frame as it
// was on the wire, VLAN tags included, and answers how many of its bytes to keep.
#pragma once

#include <linux/filter.h>

#include "Brix/Pkt.h"

namespace Brix {

// The instructions must outlive their users. An empty program passes everything.
using PacketFilter = std::span<const sock_filter>;

// The instructions that a program may have.
namespace Bpf {
inline constexpr std::uint16_t loadWord = BPF_LD | BPF_W | BPF_ABS;
inline constexpr std::uint16_t loadHalf = BPF_LD | BPF_H | BPF_ABS;
inline constexpr std::uint16_t jumpIfEqual = BPF_JMP | BPF_JEQ | BPF_K;
inline constexpr std::uint16_t keep = BPF_RET | BPF_K;
} // namespace Bpf

// Passes the Slow Protocols of IEEE 802.3, whatever their subtype: frames to their multicast
// address with their EtherType, untagged or behind exactly one 802.1Q tag.
inline constexpr std::array<sock_filter, 11> slowProtocolsFilter = {{
   {Bpf::loadWord, 0, 0, 2}, // The destination address.
   {Bpf::jumpIfEqual, 0, 8, 0xc2000002},
   {Bpf::loadHalf, 0, 0, 0},
   {Bpf::jumpIfEqual, 0, 6, 0x0180},
   {Bpf::loadHalf, 0, 0, 12}, // The EtherType, or the tag's protocol.
   {Bpf::jumpIfEqual, 3, 0, ethTypeSlowProtocols},
   {Bpf::jumpIfEqual, 0, 3, ethTypeDot1Q},
   {Bpf::loadHalf, 0, 0, 16}, // The EtherType behind the tag.
   {Bpf::jumpIfEqual, 0, 1, ethTypeSlowProtocols},
   {Bpf::keep, 0, 0, 1514},
   {Bpf::keep, 0, 0, 0},
}};

// What the program keeps of a frame. As in the kernel, a load past its end drops it.
Frame applyFilter(PacketFilter filter, Frame frame);

// Linux takes a frame's outer VLAN tag off before a socket's filter sees it. This gives a program
// that decides there as `filter` does on the wire.
std::vector<sock_filter> forStrippedTags(PacketFilter filter);

} // namespace Brix
