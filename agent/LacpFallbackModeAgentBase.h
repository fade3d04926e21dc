// What the two fallback activation machines have in common: their children.
//
// Each owns an ordinary LACP activation machine, and a finalize machine that makes members of
// whatever was selected. The latter acts only while its own kind of fallback is active, and undoes
// nothing afterwards: the LACP machine then makes a decision of its own.
#pragma once

#include "LacpModeAgent.h"

namespace Lag::Agent {

// The kind of fallback that is active on a port-channel; none on one without a status.
inline Interface::LagFallbackType
activeFallback(const Vask::Ptr<const Interface::EthLagIntfStatus>& status) {
   return status ? status->fallbackEnabled() : Interface::LagFallbackType::fallbackNone;
}

// The LACP machine works on the very objects of its owner.
LacpActivateMemberSm::Inputs lacpInputsOf(const auto& owner) {
   return {
      .lagInternalStatus = owner.lagInternalStatus(),
      .lagInternalConfig = owner.lagInternalConfig(),
      .lagIntfConfig = owner.lagIntfConfig(),
      .lagIntfStatus = owner.lagIntfStatus(),
      .lagIntfInputStatus = owner.lagIntfInputStatus(),
      .lagIntfPhyConfig = owner.lagIntfPhyConfig(),
      .lacpPCConfig = owner.lacpPCConfig(),
      .lacpConfig = owner.lacpConfig(),
      .lacpStatus = owner.lacpStatus(),
      .lagInputStatus = owner.lagInputStatus(),
      .hwLagConfig = owner.hwLagConfig(),
      .llsHolder = owner.llsHolder(),
      .deferredHandleAggSm = owner.deferredHandleAggSm(),
      .deferredFinalizeMembersSm = owner.deferredFinalizeMembersSm(),
   };
}

class LacpFallbackFinalizeMembersSm : public Vask::PtrInterface {
   using Sm = LacpFallbackFinalizeMembersSm;

   struct VaskLagInternalStatus : Vask::Watcher<const EthLagIntfInternalStatus, Sm> {
      using Watcher::Watcher;
      void onSelectedSubset() override { owner().handleSelectedSubset(); }
      void onRetarget() override { owner().handleSelectedSubset(); }
   };
   struct VaskLagIntfStatus : Vask::Watcher<const Interface::EthLagIntfStatus, Sm> {
      using Watcher::Watcher;
      void onFallbackEnabled() override { owner().handleSelectedSubset(); }
      void onRetarget() override { owner().handleSelectedSubset(); }
   };

   VASK_COMPONENT(LacpFallbackFinalizeMembersSm, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lagInternalStatus, VaskLagInternalStatus)
      VASK_INPUT(lagInternalConfig, Vask::Ptr<EthLagIntfInternalConfig>)
      VASK_WATCHED_INPUT(lagIntfStatus, VaskLagIntfStatus)
      VASK_DERIVED(fallbackEnabled, Interface::LagFallbackType, activeFallback(lagIntfStatus()))
      VASK_CALLABLE(handleSelectedSubset));

   virtual void handleSelectedSubset() = 0;

protected:
   explicit LacpFallbackFinalizeMembersSm(Inputs inputs) : inputs_(std::move(inputs)) {}
   void finalizeDuring(Interface::LagFallbackType kind);
};

class LacpFallbackStaticFinalizeMembersSm final : public LacpFallbackFinalizeMembersSm {
   VASK_ATTRIBUTES(LacpFallbackStaticFinalizeMembersSm, LacpFallbackFinalizeMembersSm);

   explicit LacpFallbackStaticFinalizeMembersSm(Inputs inputs);
   void handleSelectedSubset() override;
};

// Nothing is ever selected in individual fallback, so this one's work is to take the members away.
class LacpFallbackIndFinalizeMembersSm final : public LacpFallbackFinalizeMembersSm {
   VASK_ATTRIBUTES(LacpFallbackIndFinalizeMembersSm, LacpFallbackFinalizeMembersSm);

   explicit LacpFallbackIndFinalizeMembersSm(Inputs inputs);
   void handleSelectedSubset() override;
};

} // namespace Lag::Agent
