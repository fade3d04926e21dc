// Static port-channels. Nothing is negotiated: every compatible port whose link is up is active,
// and whatever member selection selects of those is a member.
#pragma once

#include "LagModeAgentBase.h"

namespace Lag::Agent {

// Makes the selected subset the members.
class StaticFinalizeMembersSm : public Vask::PtrInterface {
   using Sm = StaticFinalizeMembersSm;

   struct VaskLagInternalStatus : Vask::Watcher<const EthLagIntfInternalStatus, Sm> {
      using Watcher::Watcher;
      void onSelectedSubset() override { owner().handleSelectedSubset(); }
      void onRetarget() override { owner().handleSelectedSubset(); }
   };

   // The activation machine gives both.
   VASK_COMPONENT(StaticFinalizeMembersSm, Vask::PtrInterface,
      VASK_REQUIRED_WATCHED_INPUT(lagInternalStatus, VaskLagInternalStatus)
      VASK_REQUIRED_INPUT(lagInternalConfig, Vask::Ptr<EthLagIntfInternalConfig>)
      VASK_FUNCTION(void, handleSelectedSubset, ()));

   explicit StaticFinalizeMembersSm(Inputs inputs);
};

// Keeps one active collection, even an empty one, for each compatible collection.
class StaticLagActivateMemberSm : public ActivateMemberBaseSm {
   using Sm = StaticLagActivateMemberSm;

   using VaskLagInternalStatus = InternalStatusWatcher<Sm>;
   using VaskCompatibleSubset = CompatibleSubsetWatcher<Sm>;
   struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, Sm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override {
         owner().phyStatusFollow(port, notifier().phyIntf(port));
      }
      void onRetarget() override { owner().phyStatusFollow(notifier().phyIntf()); }
   };
   struct VaskPhyStatus : Vask::Watcher<const Interface::EthPhyIntfStatus, Sm> {
      using Watcher::Watcher;
      void onLinkStatus() override { handleLinkStatus(); }
      void onRetarget() override { handleLinkStatus(); }
      // A port that leaves and returns within one tick changes no compatible subset, and its link
      // may have changed while nobody watched.
      void onAttach() override {
         if (owner().initialized()) {
            handleLinkStatus();
         }
      }
      void handleLinkStatus();
   };

   VASK_COMPONENT(StaticLagActivateMemberSm, ActivateMemberBaseSm,
      VASK_WATCHED_INPUT(lagInternalStatus, VaskLagInternalStatus)
      VASK_INPUT(lagInternalConfig, Vask::Ptr<EthLagIntfInternalConfig>)
      VASK_WATCHED_INPUT(lagIntfPhyConfig, VaskLagIntfPhyConfig)
      VASK_INPUT(phyIntfStatusDir, Vask::Ptr<const Interface::AllEthPhyIntfStatusDir>)
      VASK_INPUT(lagInputStatus, Vask::Ptr<Input::Status>)
      VASK_CHILD(finalizeMembersSm, StaticFinalizeMembersSm)
      VASK_WATCHED(compatibleSubset, VaskCompatibleSubset)
      VASK_WATCHERS(phyStatus, Brix::IntfId, VaskPhyStatus)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleCompatibleSubset, ())
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit StaticLagActivateMemberSm(Inputs inputs);

private:
   bool isActive(Brix::IntfId port) const;
   PortCollection activePortsOf(const PortCollection& compatible);
   void updateActivePort(Brix::IntfId port, const PortCollectionKey& key, bool up);
};

} // namespace Lag::Agent
