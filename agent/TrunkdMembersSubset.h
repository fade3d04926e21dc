// One port-channel's member selection.
//
// The watchers only ask for passes, which run later and read the state as it is then
// (TrunkdMembersPasses.cpp):
//    doSetMembers                groups the configured ports into compatible collections;
//    handleCompatibleSubset      publishes the best of them. This one alone runs at once;
//    deferredHandleActiveSubset  selects, within the hardware's limits, from what was activated;
//    deferredHandleMember        publishes the final list, if it reaches min-links.
// Each gives a reason to every port that it leaves out.
#pragma once

#include "Lacp/Config.h"
#include "Lag/Config.h"
#include "Lag/Debug.h"
#include "Lag/Status.h"
#include "Local.h"
#include "TrunkdMembersLagGroup.h"

namespace Lag::Agent {

class SetMembersSm;

// The ports of one compatibility key, as a grouping run gathers them.
class IntfCollection : public Vask::PtrInterface {
   VASK_ATTRIBUTES(IntfCollection, Vask::PtrInterface,
      VASK_DERIVED(key, PortCollectionKey, key_)
      // Every port is stored with true.
      VASK_MAP(intf, onIntf, Brix::IntfId, bool));

   explicit IntfCollection(PortCollectionKey key) : key_(std::move(key)) {}

private:
   const PortCollectionKey key_;
};

// Scratch for one grouping run: a collection of ports for each compatibility key. Nobody watches
// it, and it goes with the run.
class IntfCollectionDir : public Vask::Entity {
   VASK_ATTRIBUTES(IntfCollectionDir, Vask::Entity,
      VASK_CHILDREN(intfCollection, onIntfCollection, PortCollectionKey, IntfCollection));
};

// A new directory, empty and without a name.
Vask::Ptr<IntfCollectionDir> intfCollectionDirFactory();

// Gives `initialized`, and traces the function that is turned away if it is false.
bool isReady(bool initialized, const char* signature);

class MemberSubsetSm : public Vask::PtrInterface {
   using Sm = MemberSubsetSm;

   struct VaskLagConfig : Vask::Watcher<const Interface::EthLagIntfConfig, Sm> {
      using Watcher::Watcher;
      void onEnabledStateLocal() override { owner().doScheduleSetMembers(); }
      void onRetarget() override { owner().doScheduleSetMembers(); }
   };
   struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, Sm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handlePhyIntf(port); }
      void onRetarget() override { owner().phyIntfStatusFollow(notifier().phyIntf()); }
   };
   struct VaskLacpPCConfig : Vask::Watcher<const Lacp::LacpPCConfig, Sm> {
      using Watcher::Watcher;
      void onMinLinks() override { owner().handleMinLinks(); }
      void onRetarget() override { owner().handleMinLinks(); }
   };
   struct VaskInternalConfig : Vask::Watcher<EthLagIntfInternalConfig, Sm> {
      using Watcher::Watcher;
      void onActiveSubset() override { owner().activeSubsetIs(notifier().activeSubset()); }
      void onMember() override { owner().handleMember(); }
      void onMembersAreActive() override { owner().copyMembersAreActive(); }
      void onKeepsPlace() override { owner().handleActiveSubset(); }
      void onRetarget() override {
         onMember();
         onMembersAreActive();
         onActiveSubset();
      }
   };
   struct VaskLagStatus : Vask::Watcher<Interface::EthLagIntfStatus, Sm> {
      using Watcher::Watcher;
      void onFallbackEnabled() override { owner().handleActiveSubset(); }
      void onRetarget() override { owner().handleActiveSubset(); }
   };
   struct VaskLagGroupStatus : Vask::Watcher<LagIntfLagGroupStatus, Sm> {
      using Watcher::Watcher;
      void onLagGroupFull() override { owner().handleLagGroupFull(); }
      void onRetarget() override { owner().handleLagGroupFull(); }
   };
   struct VaskCompatibleSubset : Vask::Watcher<const Partition, Sm> {
      using Watcher::Watcher;
      void onGenId() override { owner().handleCompatibleSubset(); }
   };
   struct VaskActiveSubset : Vask::Watcher<const Partition, Sm> {
      using Watcher::Watcher;
      void onGenId() override { owner().handleActiveSubset(); }
      void onRetarget() override { owner().handleActiveSubset(); }
   };
   struct VaskPhyIntfStatus : Vask::Watcher<const Interface::EthPhyIntfStatus, Sm> {
      struct VaskPhyIntfConfig : Vask::Watcher<const EthPhyIntfLagConfig, Sm> {
         using Watcher::Watcher;
         void onPriority() override {
            owner().doMaybeHandleActiveSubset(notifier().intfId(), false);
         }
         void onRetarget() override { onPriority(); }
      };

      using Watcher::Watcher;
      void onOperStatus() override { doMaybeHandleActiveSubset(); }
      void onLinkStatus() override { doMaybeHandleActiveSubset(); }
      void onDuplex() override { owner().doScheduleSetMembers(); }
      void onSpeed() override {
         owner().doScheduleSetMembers();
         doMaybeHandleActiveSubset();
      }
      void onRetarget() override { onSpeed(); }
      void onAttach() override { handleInitialized(); }
      void handleInitialized();
      void doMaybeHandleActiveSubset();

      VaskPhyIntfConfig phyIntfConfig{owner()};
   };

   VASK_COMPONENT(MemberSubsetSm, Vask::PtrInterface,
      // The coordinator builds the machine only once it has all of these.
      VASK_INPUT(intfId, Brix::IntfId)
      VASK_REQUIRED_WATCHED_INPUT(lagConfig, VaskLagConfig)
      VASK_REQUIRED_WATCHED_INPUT(lagIntfPhyConfig, VaskLagIntfPhyConfig)
      VASK_REQUIRED_WATCHED_INPUT(lacpPCConfig, VaskLacpPCConfig)
      VASK_REQUIRED_WATCHED_INPUT(internalConfig, VaskInternalConfig)
      VASK_REQUIRED_INPUT(internalStatus, Vask::Ptr<EthLagIntfInternalStatus>)
      VASK_REQUIRED_WATCHED_INPUT(lagStatus, VaskLagStatus)
      VASK_REQUIRED_WATCHED_INPUT(lagGroupStatus, VaskLagGroupStatus)
      VASK_REQUIRED_INPUT(lagDebugStatus, Vask::Ptr<EthLagIntfDebugStatus>)
      VASK_REQUIRED_INPUT(setMembersSm, SetMembersSm*)
      // Every compatible collection, while the internal status is given only the best.
      VASK_CHILD(compatibleSubset, Partition)
      // Scratch: the collections that remain to choose from once a group was found full.
      VASK_CHILD(localFilteredCollection, Partition)
      VASK_WATCHED(activeSubset, VaskActiveSubset)
      VASK_WATCHERS(phyIntfStatus, Brix::IntfId, VaskPhyIntfStatus)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleMember, ())
      VASK_FUNCTION(void, deferredHandleMember, ())
      VASK_FUNCTION(void, doScheduleSetMembers, (Brix::IntfId port))
      VASK_FUNCTION(void, doSetMembers, ())
      // The null key if there is none. The constraint is min-links.
      VASK_FUNCTION(PortCollectionKey, bestSubset,
                    (const Vask::Ptr<const Partition>& partition, bool obeyConstraints) const)
      VASK_FUNCTION(void, handleCompatibleSubset, ())
      VASK_FUNCTION(void, handleActiveSubset, ())
      VASK_FUNCTION(void, deferredHandleActiveSubset, ())
      VASK_FUNCTION(void, handleLagGroupFull, ())
      VASK_FUNCTION(void, doMaybeHandleActiveSubset, (Brix::IntfId port, bool all))
      VASK_FUNCTION(void, handleCleanup, ())
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit MemberSubsetSm(Inputs inputs);

   // What the coordinator passes on.
   void handlePhyIntfConfig(Brix::IntfId port);
   void handleLagGroupLimits(const Vask::Name& group);
   void doScheduleAllPasses();

   // False for a port that is not in the member map, of whose link nothing is known.
   bool isLinkDown(Brix::IntfId port) const;

private:
   void doScheduleSetMembers();
   void doMaybeHandleMember();
   void handlePhyIntf(Brix::IntfId port);
   void handleMinLinks();
   void copyMembersAreActive();
   void takeOverCompatibleSubset();

   bool allPortsHaveLagStatus() const;
   PortCollectionKey compatibilityOf(const Vask::Ptr<const Interface::EthPhyIntfStatus>& status);
   void clearNoncompatibleReason(Brix::IntfId port, const PortCollectionKey& key);
   void trimNoncompatibleReasons();
   void deleteNoncompatibleReasonsOfDepartedPorts();

   PortCollection keptSelection(const PortCollection& best) const;
   void deleteUnselectedReasonsOfInactivePorts();
   void explainChoiceWithoutLagGroup(const PortCollection& best);
   void trimToPortLimit(PortCollection& best, std::uint32_t limit);

   void deleteUnlistedMembers(const std::set<Brix::IntfId>& listed);
   void deleteMembersBelowMinLinks(const std::set<Brix::IntfId>& listed);
   bool waitForPlace(const std::set<Brix::IntfId>& listed);
   void addMember(Brix::IntfId port);
   // Each kind of change writes its own ring-buffer record.
   void recordMemberChange(Brix::IntfId port, bool active,
                           void (*record)(Brix::IntfId port, double now));

   VaskCompatibleSubset compatibleSubsetWatcher_{*this};
};

// Appends a member's activity to the port-channel's debug history, which keeps the latest twenty.
void recordDebugMemberActiveCount(EthLagIntfDebugStatus& debug, Brix::IntfId member, double time,
                                  bool active);

} // namespace Lag::Agent
