// Member selection: which of a port-channel's configured ports become its members.
//
//    member map -> compatible subset -> (activation) -> active subset
//               -> selected subset -> (activation) -> final list -> members
//
// The coordinator here keeps one MemberSubsetSm for each port-channel whose inputs are complete,
// and the three queues on which their passes run. It alone watches what is agent-wide and passes
// each change to the machine concerned, and it keeps the books of the hardware LAG groups
// (TrunkdMembersLagGroup.cpp), which are all that one port-channel's choice has to do with
// another's.
#pragma once

#include <deque>

#include "Lag/DeferWork.h"
#include "Lag/Input.h"
#include "TrunkdMembersSubset.h"

namespace Lag::Agent {

class SetMembersSm : public Vask::PtrInterface {
   using Sm = SetMembersSm;

   struct VaskConfigDir : Vask::Watcher<const Config, Sm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handlePhyIntfConfig(port); }
   };
   struct VaskStatusDir : Vask::Watcher<Lag::Status, Sm> {
      using Watcher::Watcher;
      void onLagConfig(Brix::IntfId lag) override { owner().handleLag(lag); }
      void onLagStatus(Brix::IntfId lag) override { owner().handleLag(lag); }
   };
   struct VaskHwLagConfig : Vask::Watcher<const Hardware::Lag::Config, Sm> {
      using Watcher::Watcher;
      void onLagGroup(const Vask::Name& name) override { owner().handleLagGroup(name); }
      void onPhyIntf(const Vask::Name& port) override { owner().handlePhyIntfLagGroup(port); }
   };
   struct VaskLagConfig : Vask::Watcher<const Interface::EthLagIntfConfigDir, Sm> {
      using Watcher::Watcher;
      void onIntfConfig(Brix::IntfId lag) override { owner().handleLag(lag); }
   };
   struct VaskLagStatus : Vask::Watcher<Input::EthLagIntfStatusDir, Sm> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override {
         owner().handleIntfStatus(lag);
         owner().handleLag(lag);
         owner().handleFullPortChannel(lag);
      }
      void onRetarget() override { owner().handleFullPortChannel(); }
   };
   struct VaskLagDebugDir : Vask::Watcher<Debug, Sm> {
      using Watcher::Watcher;
      void onLagIntf(Brix::IntfId lag) override { owner().handleLag(lag); }
   };
   struct VaskTrunkdConfig : Vask::Watcher<Local, Sm> {
      using Watcher::Watcher;
      void onLagIntfPhyConfig(Brix::IntfId lag) override { owner().handleLag(lag); }
   };
   struct VaskLacpConfig : Vask::Watcher<const Lacp::Config, Sm> {
      using Watcher::Watcher;
      void onLacpPCConfig(Brix::IntfId lag) override { owner().handleLag(lag); }
   };

   // Tells a group's waiters when a place becomes free.
   struct VaskFullLagGroup : Vask::Watcher<const LagGroupLagIntfStatus, Sm> {
      using Watcher::Watcher;
      void onHwLag(Brix::IntfId lag) override { doNotifyLagGroupWaiter(lag); }
      void onInactiveHwLag(Brix::IntfId lag) override { doNotifyLagGroupWaiter(lag); }
      void doNotifyLagGroupWaiter(Brix::IntfId lag) const;
   };

   // Keeps one port-channel in the right set of the right group.
   struct VaskFullPortChannel : Vask::Watcher<const Interface::EthLagIntfStatus, Sm> {
      struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, Sm> {
         using Watcher::Watcher;
         void onPhyIntf(Brix::IntfId) override { owner().handleMemberCount(notifier().intfId()); }
         void onRetarget() override { owner().handleMemberCount(notifier().intfId()); }
         void onAttach() override {}
      };
      struct VaskInternalStatus : Vask::Watcher<const EthLagIntfInternalStatus, Sm> {
         using Watcher::Watcher;
         void onSelectedSubset() override { owner().handleMemberCount(notifier().intfId()); }
      };

      using Watcher::Watcher;
      void onMember(Brix::IntfId port) override { handleMemberCount(port); }
      void onRetarget() override { handleMemberCount(); }
      void onAttach() override { handleInitialized(); }

      void handleInitialized();
      void handleMemberCount(Brix::IntfId port);
      void handleMemberCount();
      void handleCleanup();
      bool inheritsPlace() const;

      VaskLagIntfPhyConfig lagIntfPhyConfig{owner()};
      VaskInternalStatus internalStatus{owner()};
      // Empty until the watcher is initialized.
      Vask::Ptr<LagIntfLagGroupStatus> lagGroupStatus;

   private:
      LagGroupPtr selectedLagGroup() const;
      bool hasMembersIn(const LagGroupPtr& group) const;
      bool hasRoom(const LagGroupPtr& group) const;
      void validHwLagIs(bool valid);
      void doAddLagGroupStatus();
      void doClearLagGroupStatus(const LagGroupPtr& group, HwLagType type);
   };

   VASK_COMPONENT(SetMembersSm, Vask::PtrInterface,
      VASK_WATCHED_INPUT(configDir, VaskConfigDir)
      VASK_WATCHED_INPUT(statusDir, VaskStatusDir)
      VASK_INPUT(inputStatusDir, Vask::Ptr<Input::Status>)
      // Without the hardware configuration no group is ever noticed.
      VASK_OPTIONAL_WATCHED_INPUT(hwLagConfig, VaskHwLagConfig)
      VASK_WATCHED_INPUT(lagConfig, VaskLagConfig)
      VASK_WATCHED_INPUT(lagStatus, VaskLagStatus)
      VASK_WATCHED_INPUT(lagDebugDir, VaskLagDebugDir)
      VASK_WATCHED_INPUT(trunkdConfig, VaskTrunkdConfig)
      VASK_WATCHED_INPUT(lacpConfig, VaskLacpConfig)
      // The creator's own wheel, which it always gives.
      VASK_REQUIRED_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      // Neither kind of record is ever removed.
      VASK_CHILDREN(lagIntfLagGroupStatus, onLagIntfLagGroupStatus, Brix::IntfId,
                    LagIntfLagGroupStatus)
      VASK_CHILDREN(lagGroupLagIntfStatus, onLagGroupLagIntfStatus, Vask::Name,
                    LagGroupLagIntfStatus)
      VASK_CHILDREN(memberSubsetSm, onMemberSubsetSm, Brix::IntfId, MemberSubsetSm)
      // The port-channels that are in setMembersQueue.
      VASK_SET(setMembersLag, onSetMembersLag, Brix::IntfId)
      VASK_QUEUE(setMembersQueue, Brix::IntfId)
      // A run is due or under way.
      VASK_STATE(setMembersInProgress, bool)
      ULVO_TIMER(setMembersTimer, timerWheel(), deferredSetMembers)
      VASK_WATCHERS(fullLagGroup, Vask::Name, VaskFullLagGroup)
      VASK_WATCHERS(fullPortChannel, Brix::IntfId, VaskFullPortChannel)
      // Activation is shown only the best of a port-channel's compatible collections.
      VASK_STATE(pruneCompatibleSubset, bool, true)
      VASK_CHILD(dwHandleMember, DeferWork)
      VASK_CHILD(dwHandleActiveSubset, DeferWork)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleLagGroup, (const Vask::Name& name))
      VASK_FUNCTION(void, handleIntfStatus, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleLag, (Brix::IntfId lag))
      VASK_FUNCTION(void, setMembers, (Brix::IntfId lag))
      VASK_FUNCTION(void, deferredSetMembers, ())
      VASK_FUNCTION(bool, isHardwareLag, (const LagGroupPtr& group, Brix::IntfId lag) const)
      // Of a port or a port-channel.
      VASK_FUNCTION(LagGroupPtr, lagGroup, (Brix::IntfId intf) const)
      VASK_FUNCTION(LagGroupPtr, portCollectionLagGroup, (const PortCollection& collection) const)
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit SetMembersSm(Inputs inputs);

   // What the machines ask of their coordinator.
   void scheduleSetMembers(Brix::IntfId lag);
   // A hardware group by name; none without the hardware configuration.
   LagGroupPtr hwLagGroup(const Vask::Name& name) const;
   // Whether the port-channel needs a place in the group and can't have one.
   bool lagGroupIsFull(const LagGroupPtr& group, Brix::IntfId lag);
   void waitForLagGroup(const Hardware::Lag::EthLagGroup& group, Brix::IntfId lag);
   void leaveWaiters(Brix::IntfId lag);
   void handleMemberCount(Brix::IntfId lag);

private:
   void handleIntfStatus();
   void handleLag();
   void doDeleteMemberSubsetSm(Brix::IntfId lag);
   void handlePhyIntfConfig(Brix::IntfId port);

   void handleLagGroup();
   void handlePhyIntfLagGroup(const Vask::Name& port);
   void handleFullPortChannel();
   void handleFullPortChannel(Brix::IntfId lag);
   void initializeFullPortChannels();
   Vask::Ptr<LagGroupLagIntfStatus> recordOf(const Hardware::Lag::EthLagGroup& group);
   Vask::Ptr<const Hardware::Lag::EthPhyIntfLagGroup> hwEntryOf(Brix::IntfId port) const;
   LagGroupPtr namedLagGroup(Brix::IntfId port) const;
};

} // namespace Lag::Agent
