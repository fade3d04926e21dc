// The state through which the LACP reflector is configured and observed.
//
// The host creates the two directories and hands them to the reflector (LacpReflectorSm.h). Then it
// adds a configuration entry for each port, and sets its `intfConfig` and `enabled`. The reflector
// writes the entry's `pam` and all of the status directory. None of this is shared with the engine.
#pragma once

#include "Bridging/VlanId.h"
#include "Brix/Pam.h"
#include "Lacp/Config.h"
#include "Lacp/Counters.h"
#include "Lacp/Status.h"
#include "Vask/NameInUse.h"
#include "Vask/NamedText.h"

namespace Lacp {

// Where a port answers. With no VLAN or any VLAN it takes all of the device's slow-protocol frames,
// tagged or not; any VLAN also lifts the limit on the rate of its answers.
struct LacpReflectorIntfConfig {
   Vask::String8 deviceName{};
   Bridging::VlanIdOrAnyOrNone vlanId{};

   bool operator!() const { return *this == LacpReflectorIntfConfig(); }
   VASK_NAMED_FIELDS(Lacp, LacpReflectorIntfConfig, deviceName, vlanId);
};

class LacpReflectorConfig : public Vask::Entity {
   VASK_COMPONENT(LacpReflectorConfig, Vask::Entity,
      VASK_INPUT(intfId, Brix::IntfId)
      // These four are only held, for the entry's creator.
      VASK_INPUT(portId, PortNumber)
      VASK_INPUT(portConfig, Vask::Ptr<const LacpIntfConfig>)
      VASK_INPUT(lacpPCConfig, Vask::Ptr<const LacpPCConfig>)
      VASK_INPUT(config, Vask::Ptr<const Config>)
      VASK_VALUE(intfConfig, onIntfConfig, LacpReflectorIntfConfig)
      // The packet access that the reflector has opened for intfConfig.
      VASK_VALUE(pam, onPam, Vask::Ptr<Brix::Pam>)
      VASK_VALUE(enabled, onEnabled, bool));

   explicit LacpReflectorConfig(Inputs inputs) :
      Entity(inputs.intfId.stringValue()), inputs_(std::move(inputs)) {}
};

class LacpReflectorStatus : public Vask::Entity {
   VASK_COMPONENT(LacpReflectorStatus, Vask::Entity,
      VASK_INPUT(intfId, Brix::IntfId)
      VASK_INPUT(portStatus, Vask::Ptr<LacpIntfStatus>)
      VASK_INPUT(portCounters, Vask::Ptr<LacpIntfCounters>)
      // The last LACPDU said that its sender is collecting and distributing.
      VASK_VALUE(synchronized, onSynchronized, bool)
      // The port is enabled and has packet access.
      VASK_VALUE(running, onRunning, bool));

   explicit LacpReflectorStatus(Inputs inputs) :
      Entity(inputs.intfId.stringValue()), inputs_(std::move(inputs)) {}
};

class LacpReflectorConfigDir : public Vask::Entity {
   VASK_ATTRIBUTES(LacpReflectorConfigDir, Vask::Entity,
      VASK_FIXED_CHILDREN(lacpReflectorConfig, onLacpReflectorConfig, intfId, Brix::IntfId,
                          LacpReflectorConfig)
      VASK_NOTIFYING_CHILD(config, onConfig, Config));

   explicit LacpReflectorConfigDir(Vask::Name name);
};

class LacpReflectorStatusDir : public Vask::Entity {
   VASK_ATTRIBUTES(LacpReflectorStatusDir, Vask::Entity,
      VASK_FIXED_CHILDREN(lacpReflectorStatus, onLacpReflectorStatus, intfId, Brix::IntfId,
                          LacpReflectorStatus)
      // These two own what the entries refer to.
      VASK_NOTIFYING_CHILD(status, onStatus, LacpStatus)
      VASK_NOTIFYING_CHILD(counters, onCounters, LacpCounters));

   explicit LacpReflectorStatusDir(Vask::Name name);
};

} // namespace Lacp
