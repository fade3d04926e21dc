// The engine's self-check, which its handlers run as their last step while `enableAudit` is set. It
// compares the published status with the machines, and stops the process on a broken invariant.
#pragma once

#include "Lag/LacpSmBinding.h"
#include "Lag/LacpSmPort.h"

namespace Lacp {

// What the audit found at fault, for whoever looks at the stopped process.
class LacpSmAudit : public Vask::PtrInterface {
   using Agg = Vask::Ptr<const LacpAggStatus>;
   using Lag = Vask::Ptr<const LacpLagStatus>;
   using Port = Vask::Ptr<const LacpIntfStatus>;
   using AggSm = Vask::Ptr<const LacpAggSm>;
   using LagSm = Vask::Ptr<const LagStatusSm>;
   using PortSm = Vask::Ptr<const LacpPortSm>;

#define LACP_FINDINGS(name, Key, Type) VASK_MAP(name, on_##name, Key, Type)
   VASK_COMPONENT(LacpSmAudit, Vask::PtrInterface,
      LACP_FINDINGS(lacpAggStatusFailed, LagId, Agg)
      LACP_FINDINGS(lacpLagStatusFailed, Brix::IntfId, Lag)
      LACP_FINDINGS(lacpLagStatusMismatchedOther, Brix::IntfId, Lag)
      LACP_FINDINGS(lacpLagStatusDisabledOther, Brix::IntfId, Lag)
      LACP_FINDINGS(lacpIntfStatusMismatchedAgg, Brix::IntfId, Port)
      LACP_FINDINGS(lacpIntfStatusUnselectedInAgg, Brix::IntfId, Port)
      LACP_FINDINGS(lacpIntfStatusSelectedOutOfAgg, Brix::IntfId, Port)
      LACP_FINDINGS(lacpIntfStatusNotMemberOfAgg, Brix::IntfId, Port)
      LACP_FINDINGS(lacpIntfStatusMissingSm, Brix::IntfId, Port)
      LACP_FINDINGS(lacpAggSmFailed, LagId, AggSm)
      LACP_FINDINGS(lacpAggSmOrphanedAggStatus, LagId, AggSm)
      LACP_FINDINGS(lacpAggHasUnselectedPorts, LagId, Agg)
      LACP_FINDINGS(lacpPortSmOrphanedAggStatus, Brix::IntfId, PortSm)
      LACP_FINDINGS(lacpPortSmOrphanedAggSm, Brix::IntfId, PortSm)
      LACP_FINDINGS(lacpPortSmMissingAggSm, Brix::IntfId, PortSm)
      LACP_FINDINGS(lacpPortSmMismatchedAggSm, Brix::IntfId, PortSm)
      LACP_FINDINGS(lacpPortSmMismatchedPort, Brix::IntfId, PortSm)
      LACP_FINDINGS(lacpPortSmOrphanedPort, Brix::IntfId, PortSm)
      LACP_FINDINGS(lacpLagStatusSmOrphanedAggStatus, Brix::IntfId, LagSm)
      LACP_FINDINGS(lacpLagStatusSmOrphanedAggSm, Brix::IntfId, LagSm)
      LACP_FINDINGS(lacpLagStatusSmMissingAggSm, Brix::IntfId, LagSm)
      LACP_FINDINGS(lacpLagStatusSmMissingAgg, Brix::IntfId, LagSm)
      LACP_FINDINGS(lacpLagStatusSmMismatchedAggSm, Brix::IntfId, LagSm)
      VASK_STATE(lacpAuditMsgs, Vask::String8));
#undef LACP_FINDINGS

   explicit LacpSmAudit(Inputs inputs) : inputs_(inputs) {}
};

// `complete` says that a whole event has been handled. In the middle of a chain of reactions many
// relations are broken for a moment; such findings are only traced.
void audit(LacpSm* engine, bool complete);

// One run, which reports and records what it finds, and tells whether all was well.
bool invariantsHold(LacpSm& engine, bool complete);

} // namespace Lacp
