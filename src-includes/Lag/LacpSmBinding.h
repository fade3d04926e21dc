// Which aggregator serves a port-channel.
//
// A port-channel whose ports reach several partners has several aggregators, and uses the one that
// `agg` of its status names. Ports set `agg` when it is empty and clear it when that aggregator has
// become useless. The binding machine follows: it sends the old aggregator's ports to standby,
// looks for a replacement, and lets the new one's ports become SELECTED.
#pragma once

#include "Lag/LacpSmAggregator.h"

namespace Lacp {

// Whether the port-channel is restricted to another partner than this one.
bool incompatibleLacpRemoteLagId(const LagPortId& remote,
                                 const Vask::Ptr<const LacpPCConfig>& lacpPCConfig);

// The aggregators of one port-channel: the candidates for its binding. Never empty.
class IntfIdMap : public Vask::PtrInterface {
   VASK_COMPONENT(IntfIdMap, Vask::PtrInterface,
      VASK_INPUT(intfId, Brix::IntfId)
      VASK_MAP(lacpAggSm, onLacpAggSm, LagId, Vask::Ptr<LacpAggSm>));

   explicit IntfIdMap(Inputs inputs) : inputs_(inputs) {}
};

class LagStatusSm : public Vask::PtrInterface {
   struct VaskLagStatus : Vask::Watcher<LacpLagStatus, LagStatusSm> {
      using Watcher::Watcher;
      void onAgg() override { owner().handleAgg(); }
      void onRetarget() override { owner().handleAgg(); }
   };
   struct VaskLacpPCConfig : Vask::Watcher<const LacpPCConfig, LagStatusSm> {
      using Watcher::Watcher;
      void onLacpRemoteLagId() override { owner().handleLacpRemoteLagId(); }
      void onRetarget() override { owner().handleLacpRemoteLagId(); }
   };

   VASK_COMPONENT(LagStatusSm, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lagStatus, VaskLagStatus)
      VASK_WATCHED_INPUT(lacpPCConfig, VaskLacpPCConfig)
      VASK_INPUT(lacpSm, LacpSm*)
      VASK_DERIVED(intfId, Brix::IntfId, lagStatus()->intfId())
      // The aggregator to which the machine is bound: both, or neither.
      VASK_STATE(aggStatus, Vask::Ptr<LacpAggStatus>)
      VASK_STATE(aggSm, Vask::Ptr<LacpAggSm>)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleInitialized, ())
      VASK_FUNCTION(void, handleAgg, ())
      VASK_FUNCTION(void, handleLacpRemoteLagId, ())
      VASK_FUNCTION(void, doReRunSelectionLogic, ()));

   explicit LagStatusSm(Inputs inputs);

   Brix::IntfId fwkKey() const { return intfId(); }

private:
   void doRelease();
   void doFindReplacement();
   void doBind(const Vask::Ptr<LacpAggStatus>& agg);
   void doPromoteStandbyPorts(LacpAggSm& bound);
   Vask::Ptr<LacpAggSm> replacement() const;
};

} // namespace Lacp
