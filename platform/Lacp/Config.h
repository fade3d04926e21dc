// The LACP engine's configuration, which the LAG side derives from the operator's.
#pragma once

#include "Interface/IntfConfig.h"
#include "Lacp/Types.h"

namespace Lacp {

// The global settings as the operator gave them.
class CliConfig : public Vask::Entity {
   VASK_ATTRIBUTES(CliConfig, Vask::Entity,
      VASK_VALUE(priority, onPriority, std::uint16_t, defaultPriority)
      VASK_VALUE(enableAudit, onEnableAudit, bool));
};

// One port-channel's identity and thresholds.
class LacpPCConfig : public Brix::IntfEntity {
   VASK_ATTRIBUTES(LacpPCConfig, Brix::IntfEntity,
      // Written and read outside the agent.
      VASK_VALUE(maxBundle, onMaxBundle, std::uint32_t)
      VASK_VALUE(minLinks, onMinLinks, std::uint32_t)
      // Set from outside: the ports negotiate, but stay out of the aggregate.
      VASK_VALUE(stayInStandby, onStayInStandby, bool)
      VASK_VALUE(sysId, onSysId, Brix::EthAddr)
      VASK_VALUE(portIdInput, onPortIdInput, PortIdInput)
      VASK_VALUE(lacpRemoteLagId, onLacpRemoteLagId, LacpRemoteLagId)
      VASK_VALUE(defaultLagKey, onDefaultLagKey, std::uint16_t)
      VASK_VALUE(lagKey, onLagKey, std::uint16_t));
};

// Member activation's decision on one port. It starts out neutral: individual, no LAG, no key.
class LacpIntfLagConfig : public Brix::IntfEntity {
   VASK_ATTRIBUTES(LacpIntfLagConfig, Brix::IntfEntity,
      VASK_VALUE(individual, onIndividual, bool, true)
      VASK_VALUE(lag, onLag, Vask::Ptr<const Interface::EthLagIntfConfig>)
      VASK_VALUE(key, onKey, std::uint16_t));
};

// Everything that the engine needs to know of one port. Mode off or key 0 switches LACP off.
class LacpIntfConfig : public Brix::IntfEntity {
   VASK_ATTRIBUTES(LacpIntfConfig, Brix::IntfEntity,
      VASK_VALUE(priority, onPriority, std::uint16_t, defaultPriority)
      VASK_VALUE(mode, onMode, LacpMode, LacpMode::off)
      VASK_VALUE(timeout, onTimeout, LacpTimeout, LacpTimeout::longTimeout)
      VASK_VALUE(individual, onIndividual, bool, true)
      VASK_VALUE(lag, onLag, Vask::Ptr<const Interface::EthLagIntfConfig>)
      VASK_VALUE(key, onKey, std::uint16_t));
};

class Config : public Vask::Entity {
   VASK_ATTRIBUTES(Config, Vask::Entity,
      VASK_VALUE(priority, onPriority, std::uint16_t, defaultPriority)
      VASK_CHILDREN(lacpPCConfig, onLacpPCConfig, Brix::IntfId, LacpPCConfig)
      VASK_CHILDREN(lacpIntfLagConfig, onLacpIntfLagConfig, Brix::IntfId, LacpIntfLagConfig)
      VASK_CHILDREN(lacpIntfConfig, onLacpIntfConfig, Brix::IntfId, LacpIntfConfig)
      // Written from outside, to have the counters published at once.
      VASK_VALUE(counterUpdateRequestTime, onCounterUpdateRequestTime, double)
      VASK_VALUE(enableAudit, onEnableAudit, bool));
};

} // namespace Lacp
