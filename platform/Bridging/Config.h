// What the switch's bridge tells other agents.
#pragma once

#include "Brix/EthAddr.h"
#include "Vask/Entity.h"

namespace Bridging {

class Config : public Vask::Entity {
   VASK_ATTRIBUTES(Config, Vask::Entity,
      VASK_VALUE(bridgeMacAddr, onBridgeMacAddr, Brix::EthAddr));
};

class HwCapabilities : public Vask::Entity {
   // An Ethernet header, a VLAN tag and the checksum.
   static constexpr std::uint32_t l2Encapsulation = 22;

   VASK_ATTRIBUTES(HwCapabilities, Vask::Entity,
      VASK_VALUE(maxFrameSize, onMaxFrameSize, std::uint32_t)
      VASK_DERIVED(maxFrameSizeWithoutL2Encapsulation, std::uint32_t,
                   std::max(maxFrameSize(), l2Encapsulation) - l2Encapsulation));
};

} // namespace Bridging
