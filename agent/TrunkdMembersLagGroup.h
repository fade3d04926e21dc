// The books that member selection keeps of the hardware LAG groups: which port-channels hold one of
// a group's places, and which wait for one.
//
// A port-channel takes its place when ports are selected for it, before it has members, and keeps
// it until it has neither. Groups are told apart by name, since a changed one is a new object.
#pragma once

#include "Hardware/LagConfig.h"
#include "Interface/IntfStatus.h"
#include "Vask/Enumeration.h"

namespace Lag::Agent {

using LagGroupPtr = Vask::Ptr<const Hardware::Lag::EthLagGroup>;

// One port-channel's standing.
class LagIntfLagGroupStatus : public Brix::IntfEntity {
public:
   // Hardware and InactiveHardware, which has no members yet, take a place. Software has too few
   // configured ports to need one. Its texts name it even where a number is out of range.
   VASK_NAMED_MEMBER_ENUM(HwLagType, std::uint32_t, "LagIntfLagGroupStatus::HwLagType", None = 0,
                          Software = 1, Hardware = 2, InactiveHardware = 3);

   // The enumerator of a name, which must match exactly. Any other text raises a RangeException.
   static HwLagType HwLagTypeInstance(std::string_view text);

   VASK_ATTRIBUTES(LagIntfLagGroupStatus, Brix::IntfEntity,
      VASK_VALUE(lagGroup, onLagGroup, LagGroupPtr)
      VASK_VALUE(lagType, onLagType, HwLagType)
      // The group had room when the port-channel came.
      VASK_VALUE(validHwLag, onValidHwLag, bool)
      // Ports of waitingLagGroup are selected, and are expected to become members.
      VASK_VALUE(waiting, onWaiting, bool)
      VASK_VALUE(waitingLagGroup, onWaitingLagGroup, LagGroupPtr)
      // It found a group full, and has not been told of a free place since.
      VASK_VALUE(lagGroupFull, onLagGroupFull, bool));
};

using HwLagType = LagIntfLagGroupStatus::HwLagType;

// Reads the next word of [first, last), and moves first past it.
void sequenceToValue(std::string_view::const_iterator& first, std::string_view::const_iterator last,
                     HwLagType* result);

// One group's port-channels.
class LagGroupLagIntfStatus : public Vask::Entity {
   using LagStatusPtr = Vask::Ptr<const Interface::EthLagIntfStatus>;

   VASK_ATTRIBUTES(LagGroupLagIntfStatus, Vask::Entity,
      VASK_MAP(waiter, onWaiter, Brix::IntfId, Vask::Ptr<LagIntfLagGroupStatus>)
      VASK_MAP(hwLag, onHwLag, Brix::IntfId, LagStatusPtr)
      VASK_MAP(inactiveHwLag, onInactiveHwLag, Brix::IntfId, LagStatusPtr)
      VASK_MAP(swLag, onSwLag, Brix::IntfId, LagStatusPtr));

   // Each acts on the set of that type.
   void lagIs(HwLagType type, const LagStatusPtr& status);
   void lagDel(HwLagType type, Brix::IntfId lag);

   bool holdsPlace(Brix::IntfId lag) const { return hwLag(lag) || inactiveHwLag(lag); }
   std::size_t placesTaken() const { return hwLag().size() + inactiveHwLag().size(); }

   // Every waiter is told, because any one of them may have no use for the place by now.
   void tellWaiters() const;
};

} // namespace Lag::Agent
