// Six groups of invariants: one for each kind of status entry, and one for each kind of machine.
// Each check names when it counts: always, or only once the event is complete. In the middle of an
// event the second kind would only be traced, so it is made only while the trace is on.
#include "Lag/LacpSmAudit.h"

#include <iostream>

#include "Lag/LacpSm.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lacp {
namespace {

using enum SelectedState;

const Vask::TraceHandle traceHandle("Lacp");

// These two name the `counts` argument of found(): with `always` a finding fails the audit even in
// the middle of an event, with `never` it is only traced, even when the event is complete.
constexpr bool always = true;
constexpr bool never = false;

// One pass over the engine and its status. A failed check does not stop the pass, so a single run
// reports and records the findings of all six groups.
class AuditRun {
public:
   // The caller's `complete` is honoured only once the engine is fully initialized. During
   // start-up even a call with `complete` true runs as an incomplete one, so relations that are
   // still being built up do not fail it.
   AuditRun(LacpSm& engine, bool complete) :
      engine_(engine), status_(*engine.status()), record_(*engine.auditData()),
      complete_(complete && engine.fullyInitialized()), tracing_(traceHandle.enabled(1)) {}

   bool passes() {
      group("lacpAggStatus invariant", status_.aggStatus());
      group("lacpLagStatus->agg invariant", status_.lagStatus());
      group("lacpPortStatus <-> aggStatus invariants", status_.portStatus());
      group("lacpAggSm->aggStatus invariant", engine_.lacpAggSm());
      group("lacpPortSm invariants", engine_.lacpPortSm());
      group("lagStatusSm invariant", engine_.lagStatusSm());
      return !failed_;
   }

private:
   // The value type of the collection picks the check() overload, so a new kind of object needs an
   // overload of its own before it can be passed here.
   void group(const char* header, const auto& objects) {
      VASK_TRACE(9, "  checking ", header);
      for (const auto& object : objects.values()) {
         check(object);
      }
   }

   // Whether a check that counts only so is worth making.
   bool heeded(bool counts) const { return counts || tracing_; }

   // Reports a finding, and tells whether it counts.
   bool found(bool counts, const auto&... text) {
      // A finding that counts goes to stderr whatever the trace level. One that does not count
      // goes to level 1, the level at which the constructor read `tracing_`.
      if (counts) {
         (std::cerr << ... << text) << std::endl;
         failed_ = true;
      } else {
         VASK_TRACE(1, text...);
         VASK_TRACE(1, "     (ignoring, changes incomplete)");
      }
      // Callers chain this as condition && found(...), so the body that records an object runs
      // only for findings that count.
      return counts;
   }

   // Compares pointers, not LAG ids: a holder of the old entry is orphaned even if a new entry
   // exists under the same id. Null is not orphaned, so callers may dereference the pointer after
   // this returns true.
   bool orphaned(const Vask::Ptr<LacpAggStatus>& agg) const {
      return agg && status_.aggStatus(agg->lagId()) != agg;
   }
   bool orphaned(const Vask::Ptr<LacpAggSm>& aggSm) const {
      return aggSm && engine_.lacpAggSm(aggSm->lagId()) != aggSm;
   }

   void check(const Vask::Ptr<LacpAggStatus>& agg);
   void check(const Vask::Ptr<LacpLagStatus>& lag);
   void check(const Vask::Ptr<LacpIntfStatus>& port);
   void checkFiling(const Vask::Ptr<LacpIntfStatus>& port, const LacpPortSm& portSm);
   void check(const Vask::Ptr<LacpAggSm>& aggSm);
   void checkSet(const LacpAggSm& aggSm, const char* setName, const auto& ports,
                 SelectedState expected);
   void check(const Vask::Ptr<LacpPortSm>& portSm);
   void checkAggregatorOf(const Vask::Ptr<LacpPortSm>& portSm);
   void check(const Vask::Ptr<LagStatusSm>& lagSm);

   LacpSm& engine_;
   const LacpStatus& status_;
   LacpSmAudit& record_;
   const bool complete_;
   const bool tracing_;
   bool failed_ = false;
};

// Aggregators left by an earlier run get their machines before the ports get theirs.
void AuditRun::check(const Vask::Ptr<LacpAggStatus>& agg) {
   // With port entries but no port machine yet, an aggregator without a machine is only traced.
   // From the first port machine on it counts, even in the middle of an event.
   const bool hasPorts = !status_.portStatus().empty() && !engine_.lacpPortSm().empty();
   if (!engine_.lacpAggSm(agg->lagId()) &&
       found(complete_ || hasPorts, "   aggStatus ", agg->lagId(), " has no corresponding aggSm")) {
      record_.lacpAggStatusFailedIs(agg);
   }
}

void AuditRun::check(const Vask::Ptr<LacpLagStatus>& lag) {
   const Brix::IntfId id = lag->intfId();
   if (orphaned(lag->agg()) &&
       found(always, "   Lls ", id, " has orphaned agg: ", lag->agg()->lagId())) {
      record_.lacpLagStatusFailedIs(lag);
   }
   if (!heeded(complete_)) {
      return;
   }
   // A port without a machine meets both conditions below: the first finding is only traced, the
   // second counts when the event is complete. The port-channel is what gets recorded, so only the
   // message names the port.
   for (const auto port : lag->otherIntf().keys()) {
      const auto portSm = engine_.lacpPortSm(port);
      if (!portSm || portSm->lagStatus() != lag) {
         found(never, "   Port (", port, ") in otherIntf not member of ", id);
      }
      if ((!portSm || !portSm->lacpEnabled()) &&
          found(complete_, "   Disabled port (", port, ") in otherIntf of ", id)) {
         record_.lacpLagStatusDisabledOtherIs(lag);
      }
   }
}

void AuditRun::check(const Vask::Ptr<LacpIntfStatus>& port) {
   const Brix::IntfId id = port->intfId();
   const auto portSm = engine_.lacpPortSm(id);
   if (!portSm) {
      if (heeded(complete_) && found(complete_, "   PortStatus ", id, " missing portSm")) {
         record_.lacpIntfStatusMissingSmIs(port);
      }
      return;
   }
   const auto agg = portSm->aggStatus();
   // Having no aggregator is right for an UNSELECTED port. A SELECTED or STANDBY one may lack it
   // only while its selection is waiting to be recomputed.
   if (!agg) {
      if (port->selected() != UNSELECTED &&
          found(complete_ && !portSm->recomputeSelection(), "   PortStatus ", id,
                " attached but has no agg")) {
         record_.lacpIntfStatusSelectedOutOfAggIs(port);
      }
      return;
   }
   if (heeded(complete_)) {
      checkFiling(port, *portSm);
   }
   // This counts at any moment, so a port whose LAG id changes must have let go of its old
   // aggregator before any handler audits.
   if (const LagId lagId = lagIdOf(*port);
       lagId != agg->lagId() &&
       found(always, "   PortStatus ", id, " with lagId ", lagId, " has agg ", agg->lagId())) {
      record_.lacpIntfStatusMismatchedAggIs(port);
   }
}

// Needs a port whose machine has an aggregator, which the caller has tested. It looks from the
// port to the sets; checkSet() looks the other way.
void AuditRun::checkFiling(const Vask::Ptr<LacpIntfStatus>& port, const LacpPortSm& portSm) {
   const Brix::IntfId id = port->intfId();
   const auto agg = portSm.aggStatus();
   if (port->selected() == UNSELECTED) {
      if (found(complete_, "   PortStatus ", id, " unselected but has agg ", agg->lagId())) {
         record_.lacpIntfStatusUnselectedInAggIs(port);
      }
      return;
   }
   const bool selected = port->selected() == SELECTED;
   // A port on the move may be in neither set. For example, doMoveToStandby() takes it out of the
   // selected set, then writes STANDBY, and the port is filed again only by the reaction to that;
   // the aggregator is transitioning all the while, so the gap is just traced.
   const bool moving =
      portSm.recomputeSelection() || (portSm.aggSm() && portSm.aggSm()->transitioning());
   if (!(selected ? agg->selected(id) : agg->standby(id)) &&
       found(complete_ && !moving, "   PortStatus ", id, " not in ",
             selected ? "selected" : "standby", " collection")) {
      record_.lacpIntfStatusNotMemberOfAggIs(port);
   }
}

void AuditRun::check(const Vask::Ptr<LacpAggSm>& aggSm) {
   const auto agg = aggSm->agg();
   // A hold must end within the event that began it. `complete_` stands in the condition, not in
   // the `counts` argument, because a hold in mid-event is normal and not worth even a trace.
   if (complete_ && aggSm->transitioning() &&
       found(always, "   AggSm ", aggSm->lagId(), " is transitioning linkState, ",
             "but should be complete.")) {
      record_.lacpAggSmFailedIs(aggSm);
   }
   if (orphaned(agg) && found(always, "   AggSm ", aggSm->lagId(),
                              " pointing to orphaned aggStatus: ", agg->lagId())) {
      record_.lacpAggSmOrphanedAggStatusIs(aggSm);
   }
   if (heeded(complete_)) {
      // Ports in the aggregate must be SELECTED too, so a port that moves to standby has to leave
      // the aggregate as well as the selected set.
      checkSet(*aggSm, "aggregate", agg->aggregate(), SELECTED);
      checkSet(*aggSm, "selected collection", agg->selected(), SELECTED);
      checkSet(*aggSm, "standby collection", agg->standby(), STANDBY);
   }
}

void AuditRun::checkSet(const LacpAggSm& aggSm, const char* setName, const auto& ports,
                        SelectedState expected) {
   const auto agg = aggSm.agg();
   for (const auto& [id, port] : ports) {
      const auto portSm = engine_.lacpPortSm(id);
      // A port without a machine is passed over here; the check of the port entries reports it.
      // For the rest both halves must hold: a port in the selected set whose state is STANDBY is a
      // finding even if it points to this aggregator.
      if (portSm && (portSm->aggStatus() != agg || port->selected() != expected) &&
          found(complete_ && !aggSm.transitioning(), "port ", id, " is in ", setName, " of ", agg,
                " but does not point to aggStatus, or is not ",
                expected == SELECTED ? "selected" : "standby")) {
         record_.lacpAggHasUnselectedPortsIs(agg);
      }
   }
}

void AuditRun::check(const Vask::Ptr<LacpPortSm>& portSm) {
   const Brix::IntfId id = portSm->intfId();
   const auto port = portSm->portStatus();
   if (heeded(complete_) && portSm->lagId() != lagIdOf(*port) &&
       found(complete_, "   LacpPortSm ", id, " with lagId ", portSm->lagId(),
             " has portStatus with different lagId: ", lagIdOf(*port))) {
      record_.lacpPortSmMismatchedPortIs(portSm);
   }
   // The machine must hold the very entry that is published. If the entry was replaced under the
   // same interface, the ids still match but the pointers differ.
   if (heeded(complete_) && status_.portStatus(id) != port &&
       found(complete_, "   LacpPortSm ", id, " has orphaned portStatus ", port)) {
      record_.lacpPortSmOrphanedPortIs(portSm);
   }
   checkAggregatorOf(portSm);
}

void AuditRun::checkAggregatorOf(const Vask::Ptr<LacpPortSm>& portSm) {
   const Brix::IntfId id = portSm->intfId();
   const auto agg = portSm->aggStatus();
   const auto aggSm = portSm->aggSm();
   if (orphaned(agg) &&
       found(always, "   LacpPortSm ", id, " has orphaned aggStatus ", agg->lagId())) {
      record_.lacpPortSmOrphanedAggStatusIs(portSm);
   }
   // A missing machine counts only after a complete event, while the orphan checks around it count
   // at once: a reference may be unset for a moment, but must not outlive what it points to.
   if (agg && !aggSm &&
       found(complete_, "   LacpPortSm ", id, " has missing aggSm ", agg->lagId())) {
      record_.lacpPortSmMissingAggSmIs(portSm);
   }
   if (orphaned(aggSm) &&
       found(always, "   LacpPortSm ", id, " has orphaned aggSm ", aggSm->lagId(),
             "    psm->agg = ", agg, ", aggSm->agg = ", aggSm->agg())) {
      record_.lacpPortSmOrphanedAggSmIs(portSm);
   }
   // Catches what the orphan checks let through: the status entry of one LAG id paired with the
   // machine of another, both still registered.
   if (agg && aggSm && aggSm->agg() != agg &&
       found(always, "   LacpPortSm ", id, " has mismatched aggSm ", aggSm->lagId(),
             " & aggStatus ", agg->lagId())) {
      record_.lacpPortSmMismatchedAggSmIs(portSm);
   }
}

void AuditRun::check(const Vask::Ptr<LagStatusSm>& lagSm) {
   const Brix::IntfId id = lagSm->intfId();
   const auto agg = lagSm->aggStatus();
   const auto aggSm = lagSm->aggSm();
   if (orphaned(agg) &&
       found(always, "   LagStatusSm ", id, " orphaned aggStatus.", agg->lagId())) {
      record_.lacpLagStatusSmOrphanedAggStatusIs(lagSm);
   }
   // Either half of the pair may be missing in mid-event, so this check and its mirror below count
   // only when the event is complete.
   if (!agg && aggSm && found(complete_, "   LagStatusSm ", id, " missing aggStatus.")) {
      record_.lacpLagStatusSmMissingAggIs(lagSm);
   }
   if (orphaned(aggSm) &&
       found(always, "    LagStatusSm ", id, " orphaned aggSm ", aggSm->lagId())) {
      record_.lacpLagStatusSmOrphanedAggSmIs(lagSm);
   }
   if (agg && !aggSm && found(complete_, "   LagStatusSm ", id, " missing aggSm.")) {
      record_.lacpLagStatusSmMissingAggSmIs(lagSm);
   }
   if (agg && aggSm && aggSm->agg() != agg &&
       found(always, "   LagStatusSm ", id, " mismatched aggSm & aggStatus ", aggSm->lagId())) {
      record_.lacpLagStatusSmMismatchedAggSmIs(lagSm);
   }
}

} // namespace

VASK_REGISTER(LacpSmAudit);

// Does not look at `enableAudit` and does not stop the process, so a caller can run the checks and
// judge the result itself.
bool invariantsHold(LacpSm& engine, bool complete) {
   return AuditRun(engine, complete).passes();
}

void audit(LacpSm* engine, bool complete) {
   VASK_TRACE(8, __PRETTY_FUNCTION__, " complete: ", complete);
   // Tested first because a run walks every status entry and machine. Between initialized() and
   // fullyInitialized() the audit does run, but as an incomplete one.
   if (!engine->config()->enableAudit() || !engine->initialized()) {
      return;
   }
   const bool failed = !invariantsHold(*engine, complete);
   if (failed) {
      std::cerr << "   INVARIANT FAILED" << std::endl;
   }
   // Comes last, so that the findings are already recorded and, through std::endl, flushed to
   // stderr when the process stops.
   VASK_ASSERT(!failed);
}

} // namespace Lacp
