// What one producer contributes. Each publishes such an entity, under a name of its own, in one of
// the agent's input directories.
#pragma once

#include "Lag/Config.h"
#include "Lag/Status.h"

namespace Lag::Input {

class Config : public Vask::Entity {
   VASK_ATTRIBUTES(Config, Vask::Entity,
      VASK_MAP(phyIntf, onPhyIntf, Brix::IntfId, Vask::Ptr<EthPhyIntfLagConfig>));
};

class Status : public Vask::Entity {
   VASK_ATTRIBUTES(Status, Vask::Entity,
      VASK_CHILDREN(phyIntf, onPhyIntf, Brix::IntfId, EthPhyIntfLagStatus));
};

class EthLagIntfStatusDir : public Vask::Entity {
   VASK_ATTRIBUTES(EthLagIntfStatusDir, Vask::Entity,
      VASK_CHILDREN(intfStatus, onIntfStatus, Brix::IntfId, Interface::EthLagIntfStatus)
      // Higher wins.
      VASK_VALUE(priority, onPriority, std::uint16_t));
};

// A name for one incarnation of a port-channel.
struct IntfDeviceName {
   Brix::IntfId intfId{};
   std::uint32_t genId = 0;
   Vask::String8 deviceName{};

   Brix::IntfId fwkKey() const { return intfId; }
   VASK_FIELDS(IntfDeviceName, intfId, genId, deviceName);
};

class IntfDeviceNameDir : public Vask::Entity {
   VASK_ATTRIBUTES(IntfDeviceNameDir, Vask::Entity,
      VASK_MAP(intfDeviceName, onIntfDeviceName, Brix::IntfId, IntfDeviceName)
      // Higher wins.
      VASK_VALUE(priority, onPriority, std::uint16_t)
      VASK_VALUE(containsLocalDevices, onContainsLocalDevices, bool));
};

// Zero overrides nothing, and the port-number range counts only together with a system id.
struct LagIdConfig {
   Brix::EthAddr systemId{};
   Lacp::PortNumber portIdOffset = 0;
   Lacp::PortNumber portIdMax = 0;
   std::uint16_t lagKey = 0;

   VASK_FIELDS(LagIdConfig, systemId, portIdOffset, portIdMax, lagKey);
};

// Lets several switches present one LACP identity.
class LacpOverrideDir : public Vask::Entity {
   VASK_ATTRIBUTES(LacpOverrideDir, Vask::Entity,
      VASK_MAP(lagIdConfig, onLagIdConfig, Brix::IntfId, LagIdConfig)
      VASK_MAP(lacpRemoteLagId, onLacpRemoteLagId, Brix::IntfId, Lacp::LacpRemoteLagId));
};

} // namespace Lag::Input
