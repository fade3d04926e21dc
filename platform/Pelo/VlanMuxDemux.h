// Shares the slow-protocol frames of one Ethernet device among its VLANs. The key is the VLAN id,
// and frames keep their 802.1Q tag in both directions. Untagged frames go to nobody, and a VLAN's
// other traffic never leaves the kernel.
#pragma once

#include "Brix/EthDevPam.h"
#include "Brix/PamMuxDemux.h"

namespace Pelo {

class VlanMuxDemux : public Brix::PamMuxDemux {
   VASK_COMPONENT(VlanMuxDemux, Brix::PamMuxDemux,
      VASK_INPUT(deviceName, Vask::String8));

   // Opens the device. Where there is none of that name, nothing passes.
   explicit VlanMuxDemux(Inputs inputs);

   // Closes the device.
   void doPrepareToDie() { onePamIs(nullptr); }

private:
   std::optional<std::uint32_t> keyOf(Brix::Pkt& pkt) const override;
};

} // namespace Pelo
