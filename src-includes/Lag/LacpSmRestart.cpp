// Going on from the status that an earlier engine left.
//
// The partners and the forwarding plane still act on it, so what is still true must not change even
// for a moment. First the LAG ids get their port-channels back; then, once the machines exist, each
// port returns to its aggregator; last, whatever no port has claimed is removed.
#include "Lag/LacpSm.h"
#include "Lag/LacpSmTrace.h"

namespace Lacp {
namespace {

using enum SelectedState;

const Vask::TraceHandle traceHandle("Lacp");

void cleanAggregator(const LacpSm& engine, LacpAggSm& aggSm) {
   const auto agg = aggSm.agg();
   const auto clean = [&](const auto& ports, auto remove, const char* from, bool selectedOnly) {
      for (const auto& [port, status] : ports) {
         const auto portSm = engine.lacpPortSm(port);
         const bool fits =
            selectedOnly ? status->selected() == SELECTED : status->selected() != UNSELECTED;
         if (!portSm || portSm->aggStatus() != agg || !fits) {
            VASK_TRACE(7, "Removing port ", port, from, aggSm.lagId());
            ((*agg).*remove)(port);
         }
      }
   };
   aggSm.minLinkStateIs(LinkCountState::linkCountStateTransitioning);
   clean(agg->aggregate(), &LacpAggStatus::aggregateDel, " from aggregate of ", true);
   clean(agg->selected(), &LacpAggStatus::selectedDel, " from selected collect of ", false);
   clean(agg->standby(), &LacpAggStatus::standbyDel, " from standby collect of ", false);
   aggSm.minLinkStateIs(LinkCountState::linkCountStateBelowThreshold);
}

void cleanOtherIntf(const LacpSm& engine, const Vask::Ptr<LacpLagStatus>& lagStatus) {
   for (const auto port : lagStatus->otherIntf().keys()) {
      const auto portSm = engine.lacpPortSm(port);
      if (!portSm || !portSm->lacpEnabled() || portSm->lagStatus() != lagStatus) {
         VASK_TRACE(7, "Removing port ", port, " from otherIntf collect of ", lagStatus->intfId());
         lagStatus->otherIntfDel(port);
      }
   }
}

} // namespace

// The bindings come first: a port that has moved meanwhile still shows its old LAG id, and must not
// take it along to its new port-channel.
void LacpSm::doReconstructLagIds() {
   LACP_TRACE_ENTRY();
   for (const auto& [lag, lagStatus] : status()->lagStatus()) {
      if (const auto agg = lagStatus->agg(); agg && !lagIdLag(agg->lagId())) {
         lagIdLagIs(agg->lagId(), {.lagId = agg->lagId(), .lagName = lag});
      }
   }
   for (const auto& [port, portStatus] : status()->portStatus()) {
      if (const auto portConfig = config()->lacpIntfConfig(port)) {
         doRecordPort(lagIdOf(*portStatus), portConfig);
      }
   }
   for (const auto& lagId : status()->aggStatus().keys()) {
      if (lagId.local.key != 0 && !lagIdLag(lagId)) {
         status()->aggStatusDel(lagId);
      }
   }
}

void doMatchPortsAndAggs(const Vask::Ptr<LacpSm>& engine) {
   LACP_TRACE_ENTRY();
   for (const auto& portSm : engine->lacpPortSm().values()) {
      portSm->doMatchAggregator();
   }
}

void doCleanUnselectedPorts(const Vask::Ptr<LacpSm>& engine) {
   LACP_TRACE_ENTRY();
   for (const auto& aggSm : engine->lacpAggSm().values()) {
      cleanAggregator(*engine, *aggSm);
   }
   for (const auto& binding : engine->lagStatusSm().values()) {
      cleanOtherIntf(*engine, binding->lagStatus());
   }
}

} // namespace Lacp
