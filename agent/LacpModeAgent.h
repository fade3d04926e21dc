// LACP port-channels, whose activation is a dialogue with the LACP engine.
//
// Towards the engine, the machine decides which ports may negotiate for the port-channel: the
// compatible ones, as far as the hardware has room. Back from it, the machine follows the
// aggregator that serves the port-channel and makes its ports the active subset. A port whose
// partner has lost synchronization keeps the port-channel's hardware place on the system that
// decides, so that a partner that gave the place to another port-channel of its own can come back.
// While a fallback is in force it goes on deciding, but leaves the active subset and the members to
// the fallback machine that owns it.
#pragma once

#include "Hardware/LagConfig.h"
#include "LacpModeAgentFinalize.h"
#include "TrunkdOutputReasonsLacp.h"
#include "Vask/Trace.h"

namespace Lag::Agent {

extern const Vask::TraceHandle lacpModeTraceHandle;

// Leaves a port individual, without a key and in no port-channel.
void makeNeutral(Lacp::LacpIntfLagConfig& decision);

class LacpActivateMemberSm : public ActivateMemberBaseSm {
   using Sm = LacpActivateMemberSm;

   using VaskLagInternalStatus = InternalStatusWatcher<Sm>;
   using VaskCompatibleSubset = CompatibleSubsetWatcher<Sm>;
   struct VaskLacpPCConfig : Vask::Watcher<const Lacp::LacpPCConfig, Sm> {
      using Watcher::Watcher;
      void onLagKey() override { owner().handleCompatibleSubset(); }
      void onRetarget() override { owner().handleCompatibleSubset(); }
   };
   struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, Sm> {
      using Watcher::Watcher;
      void onConfig() override { owner().handleCompatibleSubset(); }
      void onPhyIntf(Brix::IntfId port) override {
         owner().phyStatusFollow(port, notifier().phyIntf(port));
         owner().doConfigureLacp(port);
      }
      void onRetarget() override {
         owner().handleCompatibleSubset();
         owner().phyStatusFollow(notifier().phyIntf());
      }
   };
   struct VaskPhyStatus : Vask::Watcher<const Interface::EthPhyIntfStatus, Sm> {
      using Watcher::Watcher;
      void onLinkStatus() override { handleLinkStatus(); }
      void onRetarget() override { handleLinkStatus(); }
      void onAttach() override {}
      void handleLinkStatus();
   };

   struct VaskLagIntfStatus : Vask::Watcher<const Interface::EthLagIntfStatus, Sm> {
      using Watcher::Watcher;
      void onFallbackEnabled() override { owner().followFallback(); }
      void onRetarget() override { owner().followFallback(); }
   };
   struct VaskLlsHolder : Vask::Watcher<const LacpLagStatusHolder, Sm> {
      using Watcher::Watcher;
      void onLls() override { owner().followLagStatus(); }
      void onRetarget() override { owner().followLagStatus(); }
   };
   struct VaskLacpLagStatus : Vask::Watcher<const Lacp::LacpLagStatus, Sm> {
      using Watcher::Watcher;
      void onAgg() override { owner().followAgg(); }
   };
   struct VaskSelectedAgg : Vask::Watcher<const Lacp::LacpAggStatus, Sm> {
      using Watcher::Watcher;
      void onSelected(Brix::IntfId port) override { owner().followSelected(port); }
      void onStandby(Brix::IntfId port) override { owner().handleAgg(port); }
      void onAggregate(Brix::IntfId port) override { owner().handleAgg(port); }
   };
   // What ends a selected port's claim to keep the place: a partner gone for good, and partner
   // churn.
   struct VaskSelectedPort : Vask::Watcher<const Lacp::LacpIntfStatus, Sm> {
      using Watcher::Watcher;
      void onRxSmState() override { owner().handleAgg(notifier().intfId()); }
      void onPartnerChurnState() override { owner().handleAgg(notifier().intfId()); }
   };

   VASK_COMPONENT(LacpActivateMemberSm, ActivateMemberBaseSm,
      VASK_WATCHED_INPUT(lagInternalStatus, VaskLagInternalStatus)
      VASK_INPUT(lagInternalConfig, Vask::Ptr<EthLagIntfInternalConfig>)
      VASK_INPUT(lagIntfConfig, Vask::Ptr<const Interface::EthLagIntfConfig>)
      // The port-channel's final status, and this agent's own contribution to it.
      VASK_WATCHED_INPUT(lagIntfStatus, VaskLagIntfStatus)
      VASK_INPUT(lagIntfInputStatus, Vask::Ptr<const Interface::EthLagIntfStatus>)
      VASK_WATCHED_INPUT(lagIntfPhyConfig, VaskLagIntfPhyConfig)
      VASK_WATCHED_INPUT(lacpPCConfig, VaskLacpPCConfig)
      VASK_INPUT(lacpConfig, Vask::Ptr<Lacp::Config>)
      VASK_INPUT(lacpStatus, Vask::Ptr<Lacp::LacpStatus>)
      VASK_INPUT(lagInputStatus, Vask::Ptr<Input::Status>)
      VASK_INPUT(hwLagConfig, Vask::Ptr<const Hardware::Lag::Config>)
      VASK_WATCHED_INPUT(llsHolder, VaskLlsHolder)
      // The mode selector's queues.
      VASK_INPUT(deferredHandleAggSm, DeferWork*)
      VASK_INPUT(deferredFinalizeMembersSm, DeferWork*)

      // Exists while the engine has a status for the port-channel and no fallback is in force.
      VASK_CHILD(finalizeMembersSm, LacpFinalizeMembersSm)
      VASK_CHILD(reasonsSm, LacpReasonsSm)
      VASK_WATCHED(lacpLagStatus, VaskLacpLagStatus)
      // The ports that hold one of the hardware's slots. One whose link is down needs none.
      VASK_SET(activatedLinkUpPort, onActivatedLinkUpPort, Brix::IntfId)
      VASK_WATCHED(compatibleSubset, VaskCompatibleSubset)
      VASK_WATCHERS(phyStatus, Brix::IntfId, VaskPhyStatus)
      VASK_WATCHED(selectedAgg, VaskSelectedAgg)
      VASK_WATCHERS(selectedPort, Brix::IntfId, VaskSelectedPort)
      VASK_STATE(initialized, bool)

      VASK_FUNCTION(void, handleInitialized, ())
      // Withdraws every port from the negotiation; for a port-channel that leaves LACP.
      VASK_FUNCTION(void, doCleanup, ())
      VASK_FUNCTION(void, handleCompatibleSubset, ())
      VASK_FUNCTION(void, doConfigureLacp, (Brix::IntfId port))
      VASK_FUNCTION(void, doMaybeActivatePort, (Brix::IntfId port))
      VASK_FUNCTION(void, doDeactivatePort, (Brix::IntfId port))
      VASK_FUNCTION(void, handleAgg, (Brix::IntfId port))
      VASK_FUNCTION(void, deferredHandleAgg, ())
      VASK_FUNCTION(void, handleFallbackEnabled, ())
      VASK_FUNCTION(void, doMaybeCreateFinalizeMembersSm, ())
      VASK_FUNCTION(void, doFinalizeMembers, ()));

   explicit LacpActivateMemberSm(Inputs inputs);

private:
   void restoreSlots();
   PortCollection compatibleCollection() const;
   void withdrawIfStale(Brix::IntfId port, bool compatible);
   void aggregate(Lacp::LacpIntfLagConfig& decision);
   void refuse(Lacp::LacpIntfLagConfig& decision);
   void refillSlot(std::uint32_t limit);
   std::uint32_t maxPortsForLag(Brix::IntfId port) const;
   Vask::Ptr<const Hardware::Lag::EthLagGroup>
   portCollectionKeyLagGroup(const PortCollectionKey& key) const;

   bool inFallback() const;
   void followFallback();
   void followLagStatus();
   void followAgg();
   void followSelected(Brix::IntfId port);
   void handleAgg();
   PortCollection activePortsOf(const Vask::Ptr<const Lacp::LacpAggStatus>& agg) const;
   bool keepsPlace(const Vask::Ptr<const Lacp::LacpAggStatus>& agg) const;
};

} // namespace Lag::Agent
