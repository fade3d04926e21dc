// The member map: the agent's own view from each port-channel to the ports configured into it,
// which is the inverse of what the operator writes. The port-channel configuration reactor keeps
// the entries and the LAG-to-port mapping machine their ports; everybody else only reads.
#pragma once

#include "Interface/IntfStatus.h"

namespace Lag::Agent {

class EthLagIntfPhyConfig : public Brix::IntfEntity {
   VASK_ATTRIBUTES(EthLagIntfPhyConfig, Brix::IntfEntity,
      VASK_VALUE(config, onConfig, Vask::Ptr<Interface::EthLagIntfConfig>)
      VASK_MAP(phyIntf, onPhyIntf, Brix::IntfId, Vask::Ptr<const Interface::EthPhyIntfStatus>));
};

class Local : public Vask::Entity {
   VASK_ATTRIBUTES(Local, Vask::Entity,
      VASK_CHILDREN(lagIntfPhyConfig, onLagIntfPhyConfig, Brix::IntfId, EthLagIntfPhyConfig));
};

} // namespace Lag::Agent
