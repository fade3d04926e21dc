// The steps by which a port-channel's members are chosen, and each port's outcome.
//
// Member selection writes the internal status and member activation the internal configuration;
// each answers the other. In a map of reasons an empty text is an entry too, and hides the reasons
// of the later steps.
#pragma once

#include "Interface/IntfStatus.h"
#include "Lacp/Types.h"

namespace Lag {

// What ports must share to be aggregated.
struct PortCompatibility {
   Interface::EthSpeed speed{};
   Vask::String8 lagGroup{};

   auto operator<=>(const PortCompatibility&) const = default;
   VASK_FIELDS(PortCompatibility, speed, lagGroup);
};

// The default is the null key, which stands for no collection.
struct PortCollectionKey {
   // Built whole, not as compat{}: where a key is built from designated initializers that leave
   // compat out, GCC 12 at -O3 warns that its text may be used uninitialised.
   PortCompatibility compat = PortCompatibility();
   // Sets apart collections that are compatible by the other fields; the agent leaves it empty.
   Vask::String8 qualifier{};

   explicit operator bool() const { return *this != PortCollectionKey(); }
   auto operator<=>(const PortCollectionKey&) const = default;
   VASK_FIELDS(PortCollectionKey, compat, qualifier);
};

// Ports that are compatible with each other.
struct PortCollection {
   PortCollectionKey key{};
   std::set<Brix::IntfId> intf{};

   PortCollectionKey fwkKey() const { return key; }
   VASK_FIELDS(PortCollection, key, intf);
};

class Partition : public Vask::Entity {
   VASK_ATTRIBUTES(Partition, Vask::Entity,
      // Raised after every rewrite; this is what readers watch.
      VASK_VALUE(genId, onGenId, std::uint32_t)
      VASK_MAP(portCollection, onPortCollection, PortCollectionKey, PortCollection));
};

class EthLagIntfInternalStatus : public Brix::IntfEntity {
   VASK_ATTRIBUTES(EthLagIntfInternalStatus, Brix::IntfEntity,
      VASK_MAP(noncompatibleReasons, onNoncompatibleReasons, Brix::IntfId, Vask::String8)
      VASK_NOTIFYING_CHILD(compatibleSubset, onCompatibleSubset, Partition)
      VASK_MAP(unselectedReasons, onUnselectedReasons, Brix::IntfId, Vask::String8)
      VASK_VALUE(selectedSubset, onSelectedSubset, PortCollection)
      VASK_MAP(nonMemberReasons, onNonMemberReasons, Brix::IntfId, Vask::String8));
};

class EthLagIntfInternalConfig : public Brix::IntfEntity {
   VASK_ATTRIBUTES(EthLagIntfInternalConfig, Brix::IntfEntity,
      VASK_NOTIFYING_CHILD(activeSubset, onActiveSubset, Partition)
      VASK_MAP(inactiveReasons, onInactiveReasons, Brix::IntfId, Vask::String8)
      VASK_MAP(notFinalizedReasons, onNotFinalizedReasons, Brix::IntfId, Vask::String8)
      VASK_VALUE(member, onMember, PortCollection)
      VASK_VALUE(membersAreActive, onMembersAreActive, bool)
      // No port is active, but the activation asks member selection to keep the hardware place of
      // its last selection, for a partner that is on its way back.
      VASK_VALUE(keepsPlace, onKeepsPlace, bool));
};

class EthPhyIntfLagStatus : public Brix::IntfEntity {
   VASK_ATTRIBUTES(EthPhyIntfLagStatus, Brix::IntfEntity,
      // Why the port is not an active member.
      VASK_VALUE(reason, onReason, Vask::String8)
      VASK_VALUE(memberTime, onMemberTime, double)
      // The configured mode, or off while fallback is active.
      VASK_VALUE(mode, onMode, Lacp::LacpMode)
      VASK_VALUE(fallbackIndividual, onFallbackIndividual, bool));
};

class Status : public Vask::Entity {
   VASK_ATTRIBUTES(Status, Vask::Entity,
      // The port statuses of all producers, merged.
      VASK_MAP(phyIntf, onPhyIntf, Brix::IntfId, Vask::Ptr<const EthPhyIntfLagStatus>)
      VASK_CHILDREN(lagStatus, onLagStatus, Brix::IntfId, EthLagIntfInternalStatus)
      VASK_CHILDREN(lagConfig, onLagConfig, Brix::IntfId, EthLagIntfInternalConfig));
};

namespace Agent {

// The agent is handed this and does not read it.
class Status : public Vask::Entity {
   VASK_ATTRIBUTES(Status, Vask::Entity);
};

} // namespace Agent
} // namespace Lag
