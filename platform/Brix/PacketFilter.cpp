// The interpreter of filter programs, and their translation for the kernel.
#include "Brix/PacketFilter.h"

namespace Brix {
namespace {

constexpr std::uint32_t tagProtocolOffset = offsetof(EthHdr, typeOrLen);
constexpr std::uint32_t tagControlOffset = sizeof(EthHdr);
constexpr std::uint32_t tagSize = sizeof(Eth8021QHdr);

// 0 for an instruction that loads nothing.
std::size_t loadSize(const sock_filter& instruction) {
   return instruction.code == Bpf::loadWord ? 4 : instruction.code == Bpf::loadHalf ? 2 : 0;
}

// Loads something that the kernel knows about the frame.
sock_filter loadAncillary(int what) {
   return {Bpf::loadWord, 0, 0, std::uint32_t(SKF_AD_OFF + what)};
}

// The same instruction for a frame that has lost its tag.
sock_filter withoutTag(sock_filter instruction) {
   if (loadSize(instruction) == 0 || instruction.k + loadSize(instruction) <= tagProtocolOffset) {
      return instruction;
   }
   if (instruction.k >= tagProtocolOffset + tagSize) {
      instruction.k -= tagSize;
      return instruction;
   }
   VASK_ASSERT(instruction.code == Bpf::loadHalf &&
               (instruction.k == tagProtocolOffset || instruction.k == tagControlOffset));
   return loadAncillary(instruction.k == tagProtocolOffset ? SKF_AD_VLAN_TPID : SKF_AD_VLAN_TAG);
}

} // namespace

Frame applyFilter(PacketFilter filter, Frame frame) {
   std::uint32_t accumulator = 0;
   for (std::size_t next = 0; next < filter.size();) {
      const sock_filter& instruction = filter[next++];
      switch (instruction.code) {
      case Bpf::loadWord:
      case Bpf::loadHalf:
         if (instruction.k + loadSize(instruction) > frame.size()) {
            return {};
         }
         accumulator = 0;
         for (const auto octet : frame.subspan(instruction.k, loadSize(instruction))) {
            accumulator = accumulator << 8 | octet;
         }
         break;
      case Bpf::jumpIfEqual:
         next += accumulator == instruction.k ? instruction.jt : instruction.jf;
         break;
      case Bpf::keep: return frame.first(std::min<std::size_t>(instruction.k, frame.size()));
      default: VASK_FAIL("a filter has an unknown instruction");
      }
   }
   return filter.empty() ? frame : Frame();
}

// Two copies of the program: a translated one for frames that had a tag, then the original. Jumps
// are relative, and the translation is one for one, so they hold in both.
std::vector<sock_filter> forStrippedTags(PacketFilter filter) {
   VASK_ASSERT(filter.size() <= std::numeric_limits<std::uint8_t>::max());
   std::vector<sock_filter> program = {
      loadAncillary(SKF_AD_VLAN_TAG_PRESENT),
      {Bpf::jumpIfEqual, std::uint8_t(filter.size()), 0, 0},
   };
   std::transform(filter.begin(), filter.end(), std::back_inserter(program), withoutTag);
   program.insert(program.end(), filter.begin(), filter.end());
   return program;
}

} // namespace Brix
