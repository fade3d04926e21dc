// A port-channel's link status, oper status and speed, as they follow from its published members.
// They are written into the agent's own status of the port-channel.
#pragma once

#include "Lag/Input.h"

namespace Lag::Agent {

class IntfIdSet : public Vask::PtrInterface {
   VASK_COMPONENT(IntfIdSet, Vask::PtrInterface,
      VASK_SET(intf, onIntf, Brix::IntfId));

   explicit IntfIdSet(Inputs inputs) : inputs_(inputs) {}

   bool empty() const { return intf().empty(); }
   void holdsIs(Brix::IntfId intfId, bool holds) { holds ? intfIs(intfId) : intfDel(intfId); }
};

// One port-channel. Only physical members count. They are kept in sets and in a running sum, so
// that a change of one costs the same however many there are.
class LagOperStatusSm : public Vask::PtrInterface {
   using Sm = LagOperStatusSm;

   struct VaskLagIntfConfig : Vask::Watcher<const Interface::EthLagIntfConfig, Sm> {
      using Watcher::Watcher;
      void onEnabledStateLocal() override { owner().doSetStatusAndSpeed(); }
      void onRetarget() override { owner().doSetStatusAndSpeed(); }
   };
   struct VaskLagIntfStatus : Vask::Watcher<Interface::EthLagIntfStatus, Sm> {
      using Watcher::Watcher;
      void onMember(Brix::IntfId port) override {
         owner().handleMemberChange(port);
         owner().ethIntfFollow(port, notifier().member(port));
      }
      void onMembersAreActive() override { owner().doSetStatusAndSpeed(); }
      void onRetarget() override {
         owner().doSetStatusAndSpeed();
         owner().ethIntfFollow(notifier().member());
      }
   };
   struct VaskEthIntf : Vask::Watcher<const Interface::EthIntfStatus, Sm> {
      using Watcher::Watcher;
      void onLinkStatus() override { handleStatusChange(); }
      void onOperStatus() override { handleStatusChange(); }
      void onAttach() override {}
      void onRetarget() override { handleStatusChange(); }
      void handleStatusChange();
   };
   struct VaskPhyIntf : Vask::Watcher<const Interface::EthPhyIntfStatus, Sm> {
      using Watcher::Watcher;
      void onSpeed() override { handleSpeedChange(); }
      void onAttach() override {}
      void onRetarget() override { handleSpeedChange(); }
      void handleSpeedChange();
   };

   VASK_COMPONENT(LagOperStatusSm, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lagIntfConfig, VaskLagIntfConfig)
      VASK_WATCHED_INPUT(lagIntfStatus, VaskLagIntfStatus)
      // Without it no member is physical, and none counts.
      VASK_OPTIONAL_INPUT(ethPhyIntfStatusDir, Vask::Ptr<const Interface::AllEthPhyIntfStatusDir>)
      VASK_DERIVED(intfId, Brix::IntfId, lagIntfStatus() ? lagIntfStatus()->intfId() : Brix::IntfId())
      VASK_CHILD(lagIntfLinkUpSet, IntfIdSet)
      VASK_CHILD(lagIntfLinkDownSet, IntfIdSet)
      VASK_CHILD(lagIntfOperUpSet, IntfIdSet)
      // In Mb/s: the sum of speedByIntf, whether or not the members are active.
      VASK_STATE(speed, std::uint32_t)
      VASK_MAP(speedByIntf, onSpeedByIntf, Brix::IntfId, std::uint32_t)
      VASK_WATCHERS(phyIntf, Brix::IntfId, VaskPhyIntf)
      VASK_WATCHERS(ethIntf, Brix::IntfId, VaskEthIntf)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleInitialized, ())
      VASK_FUNCTION(void, handleMemberChange, (Brix::IntfId port))
      VASK_FUNCTION(void, doPopulateSets, (Brix::IntfId port, Interface::LinkStatus linkStatus,
                                           Interface::IntfOperStatus operStatus))
      VASK_FUNCTION(int, intfSpeed, (Brix::IntfId port))
      VASK_FUNCTION(void, doSetStatusAndSpeed, ()));

   explicit LagOperStatusSm(Inputs inputs);

private:
   bool ready() const;
   void countMember(Brix::IntfId port, const Interface::EthIntfStatus& status);
   void forgetMember(Brix::IntfId port);
   void watchSpeed(Brix::IntfId port);
   Interface::LinkStatus derivedLinkStatus() const;
   Interface::IntfOperStatus derivedOperStatus() const;
   void publishLinkStatus();
   void publishOperStatus();
   void publishSpeed();
};

// Keeps a machine for each port-channel that has both a configuration and a status.
class LagOperStatusDirSm : public Vask::PtrInterface {
   using Sm = LagOperStatusDirSm;

   struct VaskLagIntfConfigDir : Vask::Watcher<const Interface::EthLagIntfConfigDir, Sm> {
      using Watcher::Watcher;
      void onIntfConfig(Brix::IntfId lag) override { owner().handleOperStatusSm(lag); }
   };
   struct VaskLagIntfStatusDir : Vask::Watcher<Input::EthLagIntfStatusDir, Sm> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override { owner().handleOperStatusSm(lag); }
   };

   VASK_COMPONENT(LagOperStatusDirSm, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lagIntfConfigDir, VaskLagIntfConfigDir)
      VASK_WATCHED_INPUT(lagIntfStatusDir, VaskLagIntfStatusDir)
      // Passed on to each machine, which works without it.
      VASK_OPTIONAL_INPUT(ethPhyIntfStatusDir, Vask::Ptr<const Interface::AllEthPhyIntfStatusDir>)
      VASK_CHILDREN(lagOperStatusSm, onLagOperStatusSm, Brix::IntfId, LagOperStatusSm)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleOperStatusSm, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LagOperStatusDirSm(Inputs inputs);
};

} // namespace Lag::Agent
