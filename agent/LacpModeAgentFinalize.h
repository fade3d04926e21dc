// The members of a LACP port-channel, and the warm-up of its ports.
//
// The members are the aggregator's aggregate and the ports that are warming up. A port starts to
// warm up when the aggregator holds it in standby for a port-channel that is told to stay there: it
// is then programmed into the hardware, ready for the moment at which the port-channel may forward.
// It stops once it is in the aggregate, or when it is no longer on its way there.
#pragma once

#include "Lacp/Config.h"
#include "Lag/DeferWork.h"
#include "LagModeAgentBase.h"

namespace Lag::Agent {

class LacpFinalizeMembersSm : public Vask::PtrInterface {
   using Sm = LacpFinalizeMembersSm;

   struct VaskLacpLagStatus : Vask::Watcher<const Lacp::LacpLagStatus, Sm> {
      using Watcher::Watcher;
      void onAgg() override { owner().followAgg(); }
      void onRetarget() override { owner().followAgg(); }
   };
   struct VaskLacpPCConfig : Vask::Watcher<const Lacp::LacpPCConfig, Sm> {
      using Watcher::Watcher;
      void onStayInStandby() override { owner().handleStandby(); }
      void onRetarget() override { owner().handleStandby(); }
   };
   struct VaskEthLagIntfStatus : Vask::Watcher<const Interface::EthLagIntfStatus, Sm> {
      using Watcher::Watcher;
      void onFallbackEnabled() override { owner().finalizeMembers(); }
      void onRetarget() override { owner().finalizeMembers(); }
   };
   struct VaskEthLagIntfInternalStatus : Vask::Watcher<const EthLagIntfInternalStatus, Sm> {
      using Watcher::Watcher;
      void onSelectedSubset() override { owner().handleStandby(); }
      void onRetarget() override { owner().handleStandby(); }
   };
   struct VaskLacpAggStatus : Vask::Watcher<const Lacp::LacpAggStatus, Sm> {
      using Watcher::Watcher;
      void onSelected(Brix::IntfId port) override { owner().handleAllowToWarmupForSelected(port); }
      void onStandby(Brix::IntfId port) override { owner().handleStandby(port); }
      void onAggregate(Brix::IntfId port) override { owner().finalizeMembers(port); }
   };
   struct VaskMemberPhyStatus : Vask::Watcher<Lacp::LacpIntfStatus, Sm> {
      using Watcher::Watcher;
      void onSelected() override { handleSelected(); }
      void onRxSmState() override { owner().handleStandby(notifier().intfId()); }
      void onAllowToWarmup() override { handleAllowToWarmup(); }
      void handleSelected();
      void handleAllowToWarmup();

      // The selection in which the port's warm-up was last accepted.
      Lacp::SelectedState lastSelectedState = Lacp::SelectedState::UNSELECTED;
   };

   VASK_COMPONENT(LacpFinalizeMembersSm, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lacpLagStatus, VaskLacpLagStatus)
      // May be absent.
      VASK_WATCHED_INPUT(lacpPCConfig, VaskLacpPCConfig)
      VASK_WATCHED_INPUT(ethLagIntfStatus, VaskEthLagIntfStatus)
      // The decision is made from these three, and written into the first.
      VASK_REQUIRED_INPUT(ethLagIntfInternalConfig, Vask::Ptr<EthLagIntfInternalConfig>)
      VASK_WATCHED_INPUT(ethLagIntfInternalStatus, VaskEthLagIntfInternalStatus)
      VASK_REQUIRED_INPUT(lacpStatus, Vask::Ptr<Lacp::LacpStatus>)
      VASK_REQUIRED_INPUT(lagIntfPhyConfig, Vask::Ptr<const EthLagIntfPhyConfig>)
      VASK_INPUT(deferredFinalizeMembersSm, DeferWork*)
      // The activation machine's queue, which rebuilds the active subset.
      VASK_INPUT(deferredHandleAggSm, DeferWork*)
      VASK_DERIVED(intfId, Brix::IntfId,
                   ethLagIntfInternalStatus() ? ethLagIntfInternalStatus()->intfId()
                                              : Brix::IntfId())
      // Keeps the watchers quiet while the permissions of an earlier run are reconciled.
      VASK_STATE(initializeInProgress, bool, true)
      VASK_WATCHED(lacpAggStatus, VaskLacpAggStatus)
      // All ports are being visited, and one decision follows for them all.
      VASK_STATE(memberCalculationInProgress, bool)
      // The ports whose warm-up this machine enabled.
      VASK_WATCHERS(memberPhyStatus, Brix::IntfId, VaskMemberPhyStatus)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, doProgramHardware, (Brix::IntfId port, bool enable))
      VASK_FUNCTION(void, handleStandby, (Brix::IntfId port))
      VASK_FUNCTION(void, handleAllowToWarmupForSelected, (Brix::IntfId port))
      VASK_FUNCTION(void, doResetAllowToWarmup, ())
      VASK_FUNCTION(void, finalizeMembers, (Brix::IntfId port))
      VASK_FUNCTION(void, deferredFinalizeMembers, ())
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LacpFinalizeMembersSm(Inputs inputs);

private:
   bool stayInStandby() const { return lacpPCConfig() && lacpPCConfig()->stayInStandby(); }
   void followAgg();
   void handleStandby();
   void followSelection(const Lacp::LacpIntfStatus& status);
   void dropForeignPermission(Lacp::LacpIntfStatus& status);
   void finalizeMembers();
   PortCollection membersOf(const Lacp::LacpAggStatus& agg) const;
};

// False for a port without a status, which an aggregator left by an earlier run may still list.
bool allowedToWarmup(const Lacp::LacpStatus& lacpStatus, Brix::IntfId port);

} // namespace Lag::Agent
