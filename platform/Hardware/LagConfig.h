// Hardware LAG groups: which ports can be aggregated together, and within which limits.
#pragma once

#include "Vask/Entity.h"

namespace Hardware::Lag {

// Nobody watches a group: a changed one is a new object. A limit of 0 means zero.
class EthLagGroup : public Vask::Entity {
   static constexpr std::uint32_t noLimit = std::numeric_limits<std::uint32_t>::max();

   VASK_ATTRIBUTES(EthLagGroup, Vask::Entity,
      VASK_STATE(maxPortChannels, std::uint32_t, noLimit)
      VASK_STATE(maxPortsPerPortChannel, std::uint32_t, noLimit)
      // A port-channel with fewer configured ports runs in software and takes no place.
      VASK_STATE(minHardwarePorts, std::uint32_t));
};

// One port's group, named after the port. A changed one is a new object too.
class EthPhyIntfLagGroup : public Vask::Entity {
   VASK_ATTRIBUTES(EthPhyIntfLagGroup, Vask::Entity,
      VASK_STATE(lagGroup, Vask::Ptr<const EthLagGroup>));
};

// The groups of all producers, merged.
class Config : public Vask::Entity {
   VASK_ATTRIBUTES(Config, Vask::Entity,
      VASK_MAP(lagGroup, onLagGroup, Vask::Name, Vask::Ptr<const EthLagGroup>)
      VASK_MAP(phyIntf, onPhyIntf, Vask::Name, Vask::Ptr<const EthPhyIntfLagGroup>));
};

namespace Input {

// One producer's groups.
class Config : public Lag::Config {
   VASK_ATTRIBUTES(Config, Lag::Config);
};

} // namespace Input
} // namespace Hardware::Lag
