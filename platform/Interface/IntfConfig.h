// What the operator configured for interfaces.
#pragma once

#include "Brix/IntfId.h"
#include "Interface/IntfCounter.h"

namespace Interface {

VASK_ENUM(EnabledState, unspecified = 0, enabled = 1, shutdown = 2);
VASK_ENUM(LagMode, lagModeUnconfigured = 0, lagModeStatic = 1, lagModeLacp = 2);
VASK_ENUM(LagFallbackType, fallbackNone = 0, fallbackStatic = 1, fallbackIndividual = 2);

class IntfConfig : public Brix::IntfEntity {
   VASK_ATTRIBUTES(IntfConfig, Brix::IntfEntity,
      VASK_VALUE(enabledStateLocal, onEnabledStateLocal, EnabledState)
      VASK_VALUE(adminEnabledStateLocal, onAdminEnabledStateLocal, EnabledState)
      VASK_DERIVED(enabled, bool, enabledStateLocal() != EnabledState::shutdown)
      VASK_DERIVED(adminEnabled, bool, adminEnabledStateLocal() != EnabledState::shutdown)
      VASK_VALUE(mtu, onMtu, std::uint32_t, 1500)
      VASK_VALUE(loadInterval, onLoadInterval, LoadInterval));
};

class EthPhyIntfConfig : public IntfConfig {
   VASK_ATTRIBUTES(EthPhyIntfConfig, IntfConfig,
      // Stands in for what the port's own configuration leaves unspecified.
      VASK_VALUE(defaultConfig, onDefaultConfig, Vask::Ptr<const EthPhyIntfConfig>));
};

class EthLagIntfConfig : public IntfConfig {
   VASK_ATTRIBUTES(EthLagIntfConfig, IntfConfig,
      VASK_VALUE(mode, onMode, LagMode)
      VASK_VALUE(fallback, onFallback, LagFallbackType)
      VASK_VALUE(fallbackTimeout, onFallbackTimeout, double, 90.0)
      VASK_VALUE(minLinks, onMinLinks, std::uint32_t));
};

class GlobalIntfConfig : public Vask::Entity {
   VASK_ATTRIBUTES(GlobalIntfConfig, Vask::Entity,
      VASK_VALUE(loadInterval, onLoadInterval, LoadInterval, 300.0));
};

class AllEthPhyIntfConfigDir : public Vask::Entity {
   VASK_ATTRIBUTES(AllEthPhyIntfConfigDir, Vask::Entity,
      VASK_MAP(intfConfig, onIntfConfig, Brix::IntfId, Vask::Ptr<EthPhyIntfConfig>));
};

class EthLagIntfConfigDir : public Vask::Entity {
   VASK_ATTRIBUTES(EthLagIntfConfigDir, Vask::Entity,
      VASK_MAP(intfConfig, onIntfConfig, Brix::IntfId, Vask::Ptr<EthLagIntfConfig>));
};

// The agent is handed these three and reads none of them.
class AllIntfConfigDir : public Vask::Entity {
   VASK_ATTRIBUTES(AllIntfConfigDir, Vask::Entity);
};

class EthIntfConfigDir : public Vask::Entity {
   VASK_ATTRIBUTES(EthIntfConfigDir, Vask::Entity);
};

class AllIntfNamespaceConfigDir : public Vask::Entity {
   VASK_ATTRIBUTES(AllIntfNamespaceConfigDir, Vask::Entity);
};

} // namespace Interface
