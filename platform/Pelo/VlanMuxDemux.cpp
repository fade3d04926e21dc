// Finds a frame's VLAN id.
#include "Pelo/VlanMuxDemux.h"

#include "Vask/Register.h"

namespace Pelo {

VASK_REGISTER(VlanMuxDemux);

VlanMuxDemux::VlanMuxDemux(Inputs inputs) : inputs_(std::move(inputs)) {
   onePamIs(Brix::openForSlowProtocols(deviceName()));
}

std::optional<std::uint32_t> VlanMuxDemux::keyOf(Brix::Pkt& pkt) const {
   const auto* tag = pkt.front<Brix::Eth8021QHdr>(sizeof(Brix::EthHdr));
   if (!tag || pkt.ethHdr()->typeOrLen != Brix::ethTypeDot1Q) {
      return std::nullopt;
   }
   return tag->vlanId();
}

} // namespace Pelo
