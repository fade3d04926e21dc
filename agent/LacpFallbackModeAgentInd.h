// Member activation for a LACP port-channel with individual fallback.
//
// Most of the time its child, an ordinary LACP activation machine, does all the work. While
// fallback is active the child stands back, the port-channel has no members, and every configured
// port is marked as a switchport in its own right. The child takes the marks off when that ends.
#pragma once

#include "LacpFallbackModeAgentBase.h"

namespace Lag::Agent {

class LacpFallbackIndActivateMemberSm : public ActivateMemberBaseSm {
   using Sm = LacpFallbackIndActivateMemberSm;

   struct VaskLagIntfStatus : Vask::Watcher<const Interface::EthLagIntfStatus, Sm> {
      using Watcher::Watcher;
      void onFallbackEnabled() override { owner().handleFallback(); }
      void onRetarget() override { owner().handleFallback(); }
   };
   struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, Sm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handlePhyIntf(port); }
   };

   VASK_COMPONENT(LacpFallbackIndActivateMemberSm, ActivateMemberBaseSm,
      VASK_INPUT(lagInternalStatus, Vask::Ptr<EthLagIntfInternalStatus>)
      VASK_INPUT(lagInternalConfig, Vask::Ptr<EthLagIntfInternalConfig>)
      VASK_INPUT(lagIntfConfig, Vask::Ptr<const Interface::EthLagIntfConfig>)
      VASK_WATCHED_INPUT(lagIntfStatus, VaskLagIntfStatus)
      VASK_INPUT(lagIntfInputStatus, Vask::Ptr<const Interface::EthLagIntfStatus>)
      VASK_WATCHED_INPUT(lagIntfPhyConfig, VaskLagIntfPhyConfig)
      VASK_INPUT(lacpPCConfig, Vask::Ptr<const Lacp::LacpPCConfig>)
      VASK_INPUT(lacpConfig, Vask::Ptr<Lacp::Config>)
      VASK_INPUT(lacpStatus, Vask::Ptr<Lacp::LacpStatus>)
      VASK_INPUT(lagInputStatus, Vask::Ptr<Input::Status>)
      VASK_INPUT(hwLagConfig, Vask::Ptr<const Hardware::Lag::Config>)
      VASK_INPUT(llsHolder, Vask::Ptr<const LacpLagStatusHolder>)
      VASK_INPUT(deferredHandleAggSm, DeferWork*)
      VASK_INPUT(deferredFinalizeMembersSm, DeferWork*)
      VASK_DERIVED(fallbackEnabled, Interface::LagFallbackType, activeFallback(lagIntfStatus()))
      VASK_CHILD(lacpActivateMemberSm, LacpActivateMemberSm)
      VASK_CHILD(finalizeMembersSm, LacpFallbackIndFinalizeMembersSm)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleFallback, ())
      VASK_FUNCTION(void, handlePhyIntf, (Brix::IntfId port))
      VASK_FUNCTION(void, doCleanup, ())
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LacpFallbackIndActivateMemberSm(Inputs inputs);
};

} // namespace Lag::Agent
