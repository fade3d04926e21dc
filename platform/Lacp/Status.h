// What the LACP engine publishes. It outlives the engine, whose next start goes on from it.
#pragma once

#include <utility>

#include "Brix/IntfId.h"
#include "Lacp/Types.h"

namespace Lacp {

// The states of the machines of IEEE 802.1AX. The mux machine uses coupled control, and so has no
// separate collecting (4) and distributing (5) states.
VASK_ENUM(SelectedState, SELECTED = 0, UNSELECTED = 1, STANDBY = 2);
VASK_ENUM(RxSmState, rxSmCurrent_ = 1, rxSmExpired_ = 2, rxSmDefaulted_ = 3, rxSmInitialize_ = 4,
          rxSmLacpDisabled_ = 5, rxSmPortDisabled_ = 6);
VASK_ENUM(MuxSmState, muxSmDetached_ = 1, muxSmWaiting_ = 2, muxSmAttached_ = 3,
          muxSmCollectingDistributing_ = 6);
VASK_ENUM(ChurnState, CHURN_MONITOR = 0, NO_CHURN = 1, CHURN = 2);

class LacpIntfStatus : public Brix::IntfEntity {
   VASK_ATTRIBUTES(LacpIntfStatus, Brix::IntfEntity,
      // The LACP port number; 0 while none is allocated.
      VASK_VALUE(portId, onPortId, PortNumber)
      VASK_VALUE(actorSynchronized, onActorSynchronized, bool)
      VASK_VALUE(actorPort, onActorPort, LagPortId)
      VASK_VALUE(actorState, onActorState, LacpState)
      VASK_VALUE(partnerPort, onPartnerPort, LagPortId)
      VASK_VALUE(partnerState, onPartnerState, LacpState, LacpState::timeout)
      VASK_VALUE(partnerDefaulted, onPartnerDefaulted, bool, true)
      VASK_VALUE(partnerCollectorMaxDelay, onPartnerCollectorMaxDelay, std::uint16_t)
      // The partner's last LACPDU named this port, with its system, key and Aggregation bit, as
      // its partner. A port that the partner does not hear cannot join its aggregate.
      VASK_VALUE(heardByPartner, onHeardByPartner, bool)
      VASK_VALUE(selected, onSelected, SelectedState, SelectedState::UNSELECTED)
      VASK_VALUE(rxSmState, onRxSmState, RxSmState, RxSmState::rxSmPortDisabled_)
      VASK_VALUE(muxSmState, onMuxSmState, MuxSmState, MuxSmState::muxSmDetached_)
      VASK_VALUE(actorChurnState, onActorChurnState, ChurnState)
      VASK_VALUE(partnerChurnState, onPartnerChurnState, ChurnState)
      // Written by the LAG side: the port may count as a member before it is in the aggregate.
      VASK_VALUE(allowToWarmup, onAllowToWarmup, bool)
      // Rises whenever the engine wants a LACPDU sent.
      VASK_VALUE(needToTx, onNeedToTx, std::uint32_t));
};

// LACPDUs pass both ways on the port: it hears its partner, and the partner's last LACPDU named it.
// Only such a port counts towards min-links.
inline bool exchangesLacpdus(const LacpIntfStatus& port) {
   return port.rxSmState() == RxSmState::rxSmCurrent_ && port.heardByPartner();
}

// Where the hardware limits what may aggregate, the two systems of a link could each choose
// differently and undo each other's choice for ever. As in IEEE 802.1AX's selection logic for
// limited aggregation, the one with the lower System Identifier (priority, then address) decides,
// and the other follows. Neither decides where both ends speak with one identity.
inline bool actorDecides(const LacpIntfStatus& port) {
   const auto& actor = port.actorPort();
   const auto& partner = port.partnerPort();
   return std::pair(actor.systemPriority, actor.system) <
          std::pair(partner.systemPriority, partner.system);
}

// One aggregator. Its collections hold the very objects of LacpStatus::portStatus.
class LacpAggStatus : public Vask::Entity {
   VASK_ATTRIBUTES(LacpAggStatus, Vask::Entity,
      VASK_DERIVED(lagId, LagId, lagId_)
      VASK_MAP(selected, onSelected, Brix::IntfId, Vask::Ptr<LacpIntfStatus>)
      VASK_MAP(standby, onStandby, Brix::IntfId, Vask::Ptr<LacpIntfStatus>)
      VASK_MAP(aggregate, onAggregate, Brix::IntfId, Vask::Ptr<LacpIntfStatus>)
      VASK_VALUE(active, onActive, bool)
      // No selected port is still waiting.
      VASK_VALUE(ready, onReady, bool));

   explicit LacpAggStatus(const LagId& lagId) : Entity(Vask::valueToStrep(lagId)), lagId_(lagId) {}
   LagId fwkKey() const { return lagId_; }

private:
   LagId lagId_;
};

// One port-channel.
class LacpLagStatus : public Brix::IntfEntity {
   VASK_ATTRIBUTES(LacpLagStatus, Brix::IntfEntity,
      VASK_VALUE(agg, onAgg, Vask::Ptr<LacpAggStatus>)
      // Its ports whose LAG id leads to another aggregator.
      VASK_MAP(otherIntf, onOtherIntf, Brix::IntfId, Vask::Ptr<LacpIntfStatus>));
};

class LacpStatus : public Vask::Entity {
   VASK_ATTRIBUTES(LacpStatus, Vask::Entity,
      VASK_CHILDREN(portStatus, onPortStatus, Brix::IntfId, LacpIntfStatus)
      VASK_CHILDREN(lagStatus, onLagStatus, Brix::IntfId, LacpLagStatus)
      VASK_CHILDREN(aggStatus, onAggStatus, LagId, LacpAggStatus)
      // Set by the host: the directory in which the engine's root is published.
      VASK_VALUE(lacpAgentName, onLacpAgentName, Vask::String8)
      VASK_VALUE(counterUpdateTime, onCounterUpdateTime, double));
};

} // namespace Lacp
