// Which port the operator configured into which port-channel.
#pragma once

#include "Interface/IntfConfig.h"
#include "Lacp/Types.h"

namespace Lag {

class EthPhyIntfLagConfig : public Brix::IntfEntity {
   VASK_ATTRIBUTES(EthPhyIntfLagConfig, Brix::IntfEntity,
      VASK_VALUE(lag, onLag, Vask::Ptr<const Interface::EthLagIntfConfig>)
      // Lower wins, in LACP and in member selection alike.
      VASK_VALUE(priority, onPriority, std::uint16_t, Lacp::defaultPriority)
      VASK_VALUE(mode, onMode, Lacp::LacpMode, Lacp::LacpMode::off)
      VASK_VALUE(timeout, onTimeout, Lacp::LacpTimeout, Lacp::LacpTimeout::longTimeout));
};

// The configurations of all producers, merged.
class Config : public Vask::Entity {
   VASK_ATTRIBUTES(Config, Vask::Entity,
      VASK_MAP(phyIntf, onPhyIntf, Brix::IntfId, Vask::Ptr<const EthPhyIntfLagConfig>));
};

} // namespace Lag
