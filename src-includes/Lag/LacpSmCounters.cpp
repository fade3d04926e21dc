// The ports count into a private set of counters, so that a LACPDU wakes no other agent. The set is
// published once a minute and on request, with the sender's transmit counts merged in.
#include "Lag/LacpSm.h"
#include "Lag/LacpSmTrace.h"

namespace Lacp {
namespace {

const Vask::TraceHandle traceHandle("Lacp");

void doSyncCounters(const LacpIntfCounters& from, LacpIntfCounters& to) {
   to.statsLACPDUsRxIs(from.statsLACPDUsRx());
   to.statsMarkerPDUsRxIs(from.statsMarkerPDUsRx());
   to.statsMarkerResponsePDUsRxIs(from.statsMarkerResponsePDUsRx());
   to.statsUnknownRxIs(from.statsUnknownRx());
   to.statsIllegalRxIs(from.statsIllegalRx());
   to.statsUnexpectedLACPDUsRxIs(from.statsUnexpectedLACPDUsRx());
   to.statsLACPDUsTxIs(from.statsLACPDUsTx());
   to.statsMarkerPDUsTxIs(from.statsMarkerPDUsTx());
   to.statsMarkerResponsePDUsTxIs(from.statsMarkerResponsePDUsTx());
   to.debugLastRxTimeIs(from.debugLastRxTime());
   to.debugMuxReasonIs(from.debugMuxReason());
   to.debugActorChurnCountIs(from.debugActorChurnCount());
   to.debugPartnerChurnCountIs(from.debugPartnerChurnCount());
   to.debugActorSyncTransitionCountIs(from.debugActorSyncTransitionCount());
   to.debugPartnerSyncTransitionCountIs(from.debugPartnerSyncTransitionCount());
   to.debugActorChangeCountIs(from.debugActorChangeCount());
   to.debugPartnerChangeCountIs(from.debugPartnerChangeCount());
}

} // namespace

// The private entry goes on from the counts of an earlier run. It has them before it is announced,
// or a watcher would take them for LACPDUs that have just arrived.
Vask::Ptr<LacpIntfCounters> LacpSm::doCreateCounters(Brix::IntfId port) {
   VASK_TRACE(9,
              counters()->portCounters(port) ? "LacpPortCounters already exists for "
                                             : "Creating LacpPortCounters for ",
              port);
   const auto published = counters()->portCountersIs(port);
   if (auto kept = portCountersLocal(port)) {
      VASK_TRACE(9, "localPortCounters already exists for ", port);
      return kept;
   }
   VASK_TRACE(9, "Creating localPortCounters for ", port);
   const auto local = Vask::make<LacpIntfCounters>(port);
   doSyncCounters(*published, *local);
   return portCountersLocalAdopt(port, local);
}

void LacpSm::handleCounterUpdateRequest() {
   LACP_TRACE_ENTRY();
   if (fullyInitialized()) {
      doUpdateCounters(false);
   }
}

void LacpSm::handleLacpCounterSyncClock() {
   LACP_TRACE_ENTRY();
   doUpdateCounters(true);
}

void LacpSm::handleLacpCounterMergeClock() {
   LACP_TRACE_ENTRY();
   for (const auto& [port, sent] : txCounters()->portCounters()) {
      if (const auto local = portCountersLocal(port)) {
         local->statsLACPDUsTxIs(sent->statsLACPDUsTx());
      }
   }
   lacpCounterMergeClock_.timeMinIs(Vask::now() + mergeTimeInterval());
}

void LacpSm::doUpdateCounters(bool force) {
   LACP_TRACE_ENTRY();
   VASK_TRACE(9, "   update request time is ", config()->counterUpdateRequestTime());
   if (!force && status()->counterUpdateTime() >= config()->counterUpdateRequestTime()) {
      VASK_TRACE(9, "   status >= config");
      return;
   }
   handleLacpCounterMergeClock();
   for (const auto& [port, local] : portCountersLocal()) {
      doSyncCounters(*local, *counters()->portCountersIs(port));
   }
   const double now = Vask::now();
   VASK_TRACE(9, "   lacp counters update time is ", now);
   status()->counterUpdateTimeIs(now);
   lacpCounterSyncClock_.timeMinIs(now + syncTimeInterval());
}

} // namespace Lacp
