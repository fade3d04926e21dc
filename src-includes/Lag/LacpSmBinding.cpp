// Each step of a binding run moves ports, and a port may answer by writing `agg` again. The inner
// run then does the whole work, so the outer one checks after each step that it is still wanted.
#include "Lag/LacpSmBinding.h"

#include "Lag/LacpSm.h"
#include "Lag/LacpSmTrace.h"
#include "Vask/Register.h"

namespace Lacp {
namespace {

using enum SelectedState;

const Vask::TraceHandle traceHandle("Lacp");

} // namespace

VASK_REGISTER(IntfIdMap);
VASK_REGISTER(LagStatusSm);

// Only the partner's system and key count, so priorities and the port number may differ. With a
// restriction to key 5, a partner with the right system but key 6 is incompatible. A missing
// configuration or a default restriction admits every partner.
bool incompatibleLacpRemoteLagId(const LagPortId& remote,
                                 const Vask::Ptr<const LacpPCConfig>& lacpPCConfig) {
   const auto wanted = lacpPCConfig ? lacpPCConfig->lacpRemoteLagId() : LacpRemoteLagId();
   return wanted != LacpRemoteLagId() &&
          (remote.system != wanted.system || remote.key != wanted.key);
}

// A new status names no aggregator, and the engine's start-up binds the machines of old ones.
LagStatusSm::LagStatusSm(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInitialized();
}

void LagStatusSm::handleInitialized() {
   VASK_TRACE_ENTRY();
   initializedIs(true);
}

void LagStatusSm::handleAgg() {
   // Both flags are needed, because binding looks up aggregator machines that the engine must
   // already have.
   if (!initialized() || !lacpSm()->initialized()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " returning because LACP not init'd.");
      return;
   }
   LACP_TRACE_ENTRY_FOR(intfId());
   VASK_ASSERT(aggSm() ? aggSm()->agg() == aggStatus() : !aggStatus());
   // This copy is what the run works towards. Comparing it with the status again after the release
   // shows whether an inner run has already dealt with a newer value.
   const auto agg = lagStatus()->agg();
   if (aggStatus() && aggStatus() != agg) {
      doRelease();
   }
   if (lagStatus()->agg() == agg) {
      agg ? doBind(agg) : doFindReplacement();
   }
   audit(lacpSm(), false);
}

// The machine lets go first: the aggregator is deleted if its last port leaves on the way.
void LagStatusSm::doRelease() {
   // The local reference is needed because the member is cleared before the ports are moved.
   const auto old = aggSm();
   // An aggregator that is still active may be left only when the restriction rules out its
   // partner.
   VASK_ASSERT(!old->aggActive() ||
               incompatibleLacpRemoteLagId(old->lagId().remote, lacpPCConfig()));
   aggStatusIs(nullptr);
   aggSmIs(nullptr);
   old->lacpPCConfigIs(lacpSm()->config()->lacpPCConfig(intfId()));
   if (old->agg()->selected().empty()) {
      return;
   }
   old->whileHeld([&] {
      for (const auto& [port, status] : old->agg()->selected()) {
         VASK_TRACE(9, "Moving ", port, " from selected to standby [aggStatus not active]");
         old->movePort(status, STANDBY);
      }
   });
}

void LagStatusSm::doFindReplacement() {
   VASK_TRACE(9, "lagStatus->agg was cleared out.");
   if (const auto found = replacement()) {
      VASK_TRACE(9, "Found replacement agg (", found->lagId(), ") for", intfId());
      // This write comes back through onAgg to handleAgg, and that inner run does the binding.
      lagStatus()->aggIs(found->agg());
      return;
   }
   VASK_TRACE(9, "Failed to find a matching agg");
   // With no candidate, the waiting ports choose again, and one of them may then set `agg`.
   doReRunSelectionLogic();
}

Vask::Ptr<LacpAggSm> LagStatusSm::replacement() const {
   const auto candidates = lacpSm()->intfIdAggSmMap(intfId());
   if (!candidates) {
      VASK_TRACE(9, "no available aggSms for ", intfId());
      return nullptr;
   }
   VASK_TRACE(9, "number of possible aggSms for ", intfId(), " is ",
              candidates->lacpAggSm().size());
   // The first candidate that fits wins, in map order; nothing ranks them.
   for (const auto& candidate : candidates->lacpAggSm().values()) {
      const auto config = candidate->lacpPCConfig();
      VASK_ASSERT(config && config->intfId() == intfId());
      if (candidate->aggActive() &&
          !incompatibleLacpRemoteLagId(candidate->lagId().remote, config)) {
         return candidate;
      }
   }
   return nullptr;
}

void LagStatusSm::doBind(const Vask::Ptr<LacpAggStatus>& agg) {
   const auto bound = lacpSm()->lacpAggSm(agg->lagId());
   VASK_ASSERT(bound);
   // Both members are set before the configuration is written, since that write may already cause
   // another binding. The check below then ends this outdated run.
   aggStatusIs(agg);
   aggSmIs(bound);
   bound->lacpPCConfigIs(lacpSm()->config()->lacpPCConfig(intfId()));
   if (aggSm() != bound) {
      return;
   }
   // Ports that belong to this aggregator no longer wait for another one, so the selection run at
   // the end must not reach them.
   for (const auto* ports : {&agg->selected(), &agg->standby()}) {
      for (const auto port : ports->keys()) {
         lagStatus()->otherIntfDel(port);
      }
   }
   if (!agg->standby().empty()) {
      // While the aggregator has to stand by, its ports stay put and the other ports are not asked
      // to select again.
      if (bound->mustStandBy()) {
         return;
      }
      bound->whileHeld([&] { doPromoteStandbyPorts(*bound); });
   }
   doReRunSelectionLogic();
}

void LagStatusSm::doPromoteStandbyPorts(LacpAggSm& bound) {
   for (const auto& [port, status] : bound.agg()->standby()) {
      // Moving one port can change the binding. If the second of three moves does so, the third
      // port stays in standby.
      if (aggStatus() != bound.agg()) {
         return;
      }
      VASK_TRACE(9, "Moving ", port, " from standby to selected [aggStatus active again]");
      bound.movePort(status, SELECTED);
   }
}

void LagStatusSm::doReRunSelectionLogic() {
   lacpSm()->forEachPortSm(lagStatus()->otherIntf(), [](LacpPortSm& port) {
      if (port.portStatus()->selected() != SELECTED) {
         // Without the flag, a port in STANDBY would not be due for a new choice.
         port.recomputeSelectionIs(true);
         port.handleSelectionLogic();
      }
   });
}

// Unless it is strict, a restriction leaves the present binding alone and applies to the next.
void LagStatusSm::handleLacpRemoteLagId() {
   VASK_TRACE_ENTRY();
   if (!lacpPCConfig()) {
      return;
   }
   const auto agg = lagStatus()->agg();
   if (!agg) {
      // The changed restriction may admit a candidate that was refused before, so the search runs
      // again.
      handleAgg();
      return;
   }
   const LacpRemoteLagId wanted = lacpPCConfig()->lacpRemoteLagId();
   if (wanted == LacpRemoteLagId()) {
      lacpSm()->forEachPortSm(lagStatus()->otherIntf(),
                              [](LacpPortSm& port) { port.doReconsiderAgg(); });
   } else if (wanted.strict && incompatibleLacpRemoteLagId(agg->lagId().remote, lacpPCConfig())) {
      VASK_TRACE(8, "Differing remote lagId for ", intfId(), ", clearing agg");
      RAPILOG("Differing remote lagId for {}, clearing agg", intfId());
      // Clearing `agg` runs handleAgg, which releases the aggregator even if active. The search
      // for a replacement then passes over it, as its partner is still incompatible.
      lagStatus()->aggIs(nullptr);
   }
   audit(lacpSm(), false);
}

// ---- The engine's list of each port-channel's aggregators --------------------------------------

void LacpSm::updateIntfIdAggSmMap(Brix::IntfId oldLag, const LagId& lagId) {
   const auto aggSm = lacpAggSm(lagId);
   if (!aggSm) {
      VASK_TRACE(9, "aggSm: ", lagId, " does not exist!");
      return;
   }
   // The old entry goes first, so that an aggregator moving from one port-channel to another is
   // never a candidate for both. Without a configuration it ends up in no list.
   deleteIntfIdAggSmMap(oldLag, lagId);
   if (const auto lacpPCConfig = aggSm->lacpPCConfig()) {
      const Brix::IntfId lag = lacpPCConfig->intfId();
      intfIdAggSmMapIs(lag, {.intfId = lag})->lacpAggSmIs(aggSm);
      VASK_TRACE(9, "adding newAggSm ", lagId, " to IntfIdMap ...");
   }
}

void LacpSm::deleteIntfIdAggSmMap(Brix::IntfId lag, const LagId& lagId) {
   const auto aggSms = intfIdAggSmMap(lag);
   if (!aggSms) {
      return;
   }
   aggSms->lacpAggSmDel(lagId);
   VASK_TRACE(9, "removing aggSm ", lagId, " from ", lag, " IntfIdMap");
   // Dropping the list with its last aggregator keeps the rule that no list is empty;
   // replacement() reads a missing list as no candidates.
   if (aggSms->lacpAggSm().empty()) {
      VASK_TRACE(9, "No LacpAggSms remain with intfId ", lag);
      intfIdAggSmMapDel(lag);
   }
}

} // namespace Lacp
