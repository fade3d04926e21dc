// The state of interfaces, and the directories in which it is published. One status object stands
// in every directory that concerns its interface.
#pragma once

#include "Brix/EthAddr.h"
#include "Interface/IntfConfig.h"

namespace Interface {

// ifOperStatus of RFC 2863.
VASK_ENUM(IntfOperStatus, intfOperUp = 1, intfOperDown = 2, intfOperTesting = 3,
          intfOperUnknown = 4, intfOperDormant = 5, intfOperNotPresent = 6,
          intfOperLowerLayerDown = 7);
VASK_ENUM(LinkStatus, linkUnknown = 0, linkDown = 1, linkUp = 2);
VASK_ENUM(Duplex, duplexUnknown = 0, duplexHalf = 1, duplexFull = 2);
VASK_ENUM(EthSpeed, speedUnknown = 0, speed100Mbps = 1, speed1Gbps = 2, speed10Gbps = 3,
          speed25Gbps = 4, speed40Gbps = 5, speed100Gbps = 6);
VASK_ENUM(ForwardingModel, bridged = 0, routed = 1);
VASK_ENUM(LagFallbackState, notConfigured = 0, notLacp = 1, idle = 2, evaluating = 3, timing = 4,
          active = 5);

struct OperStatusChange {
   double time = 0;
   std::uint32_t count = 0;

   VASK_FIELDS(OperStatusChange, time, count);
};

class IntfStatus : public Brix::IntfEntity {
   VASK_ATTRIBUTES(IntfStatus, Brix::IntfEntity,
      VASK_VALUE(deviceName, onDeviceName, Vask::String8)
      VASK_VALUE(forwardingModel, onForwardingModel, ForwardingModel)
      VASK_VALUE(mtu, onMtu, std::uint32_t)
      VASK_VALUE(maxMtu, onMaxMtu, std::uint32_t)
      VASK_VALUE(operStatus, onOperStatus, IntfOperStatus, IntfOperStatus::intfOperUnknown)
      VASK_VALUE(operStatusChange, onOperStatusChange, OperStatusChange)
      VASK_VALUE(intfConfig, onIntfConfig, Vask::Ptr<const IntfConfig>)
      VASK_VALUE(counter, onCounter, Vask::Ptr<IntfCounter>));
};

class EthIntfStatus : public IntfStatus {
   VASK_ATTRIBUTES(EthIntfStatus, IntfStatus,
      VASK_VALUE(addr, onAddr, Brix::EthAddr)
      VASK_VALUE(routedAddr, onRoutedAddr, Brix::EthAddr)
      VASK_VALUE(linkStatus, onLinkStatus, LinkStatus)
      // The port's number within the switch; 0 for what is not a port.
      VASK_VALUE(portId, onPortId, std::uint16_t));
};

class EthPhyIntfStatus : public EthIntfStatus {
   VASK_ATTRIBUTES(EthPhyIntfStatus, EthIntfStatus,
      VASK_VALUE(duplex, onDuplex, Duplex)
      VASK_VALUE(speed, onSpeed, EthSpeed));
};

class EthLagIntfStatus : public EthIntfStatus {
   VASK_ATTRIBUTES(EthLagIntfStatus, EthIntfStatus,
      VASK_MAP(member, onMember, Brix::IntfId, Vask::Ptr<const EthIntfStatus>)
      VASK_VALUE(membersAreActive, onMembersAreActive, bool)
      // The sum over the active members, in Mb/s.
      VASK_VALUE(speed, onSpeed, std::uint64_t)
      VASK_VALUE(localDeviceName, onLocalDeviceName, Vask::String8)
      // The kind of fallback that is in force now.
      VASK_VALUE(fallbackEnabled, onFallbackEnabled, LagFallbackType)
      VASK_VALUE(debugFallbackSmState, onDebugFallbackSmState, LagFallbackState)
      // Tells one incarnation of the port-channel from the next.
      VASK_STATE(genId, std::uint32_t));
};

// What only this switch's own agents need to know of an interface.
class IntfStatusLocal : public Brix::IntfEntity {
   VASK_ATTRIBUTES(IntfStatusLocal, Brix::IntfEntity);
};

class AllIntfStatusDir : public Vask::Entity {
   VASK_ATTRIBUTES(AllIntfStatusDir, Vask::Entity,
      VASK_MAP(intfStatus, onIntfStatus, Brix::IntfId, Vask::Ptr<const IntfStatus>));
};

class EthIntfStatusDir : public Vask::Entity {
   VASK_ATTRIBUTES(EthIntfStatusDir, Vask::Entity,
      VASK_MAP(intfStatus, onIntfStatus, Brix::IntfId, Vask::Ptr<const EthIntfStatus>));
};

class AllEthPhyIntfStatusDir : public Vask::Entity {
   VASK_ATTRIBUTES(AllEthPhyIntfStatusDir, Vask::Entity,
      VASK_MAP(intfStatus, onIntfStatus, Brix::IntfId, Vask::Ptr<const EthPhyIntfStatus>));
};

// The final status of each port-channel: the very object of the producer that was chosen.
class EthLagIntfStatusDir : public Vask::Entity {
   VASK_ATTRIBUTES(EthLagIntfStatusDir, Vask::Entity,
      VASK_MAP(intfStatus, onIntfStatus, Brix::IntfId, Vask::Ptr<EthLagIntfStatus>));
};

// The interfaces that one agent manages.
class ManagedIntfStatusDir : public EthIntfStatusDir {
   VASK_ATTRIBUTES(ManagedIntfStatusDir, EthIntfStatusDir);
};

class AllIntfStatusLocalDir : public Vask::Entity {
   VASK_ATTRIBUTES(AllIntfStatusLocalDir, Vask::Entity,
      VASK_MAP(intfStatusLocal, onIntfStatusLocal, Brix::IntfId, Vask::Ptr<const IntfStatusLocal>));
};

class EthLagIntfStatusLocalDir : public Vask::Entity {
   VASK_ATTRIBUTES(EthLagIntfStatusLocalDir, Vask::Entity,
      VASK_CHILDREN(intfStatusLocal, onIntfStatusLocal, Brix::IntfId, IntfStatusLocal));
};

} // namespace Interface
