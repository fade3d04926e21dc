// A pass takes the port-channels in turn: it adds up each member's increment over its snapshot, and
// then refreshes the rates if they are due.
#include "LagCounters.h"

#include "Interface/MovingAverages.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag {
namespace {

using Interface::IntfStatistics;

// Carries the members' statistics into their port-channel's totals and rates.
// CounterReactor::handleStatistics adds nothing up; it records that a member changed and asks for
// an earlier pass. ELISDCounterReactor::handleUpdateCounter is that pass, and it visits each
// port-channel, changed or not. For each one, doIncrementCounters has to run before doUpdateRates,
// because the rates are worked out from the statAccumulation that the first fills and the second
// empties.
const Vask::TraceHandle traceHandle("LagCounters");

// Calls `visit` once for each statistic, with that field of each of the values.
template <class... Values>
void forEachStatistic(const auto& visit, Values&... values) {
   // The index arrives as a type, which keeps it a constant expression that std::get accepts.
   const auto visitField = [&]<std::size_t index>(std::integral_constant<std::size_t, index>) {
      visit(std::get<index>(values.fields())...);
   };
   const auto visitAll = [&]<std::size_t... index>(std::index_sequence<index...>) {
      (visitField(std::integral_constant<std::size_t, index>()), ...);
   };
   // The count comes from fields() itself, so a statistic added there is compared and summed
   // without a change here.
   visitAll(std::make_index_sequence<std::tuple_size_v<decltype(IntfStatistics().fields())>>());
}

// False if any statistic went back, or gained or lost its value: the counters were cleared.
bool continues(const IntfStatistics& current, const IntfStatistics& snapshot) {
   bool all = true;
   // An unchanged statistic counts as continuing: 100 after 100 passes, 90 after 100 does not, and
   // one such field decides for the whole set.
   forEachStatistic([&](auto now, auto then) { all &= now >= then; }, current, snapshot);
   return all;
}

IntfStatistics plus(IntfStatistics sum, const IntfStatistics& increment) {
   forEachStatistic([](auto& total, auto more) { total = total + more; }, sum, increment);
   return sum;
}

} // namespace

VASK_REGISTER(CounterReactor);
VASK_REGISTER(ELISMemberCounterReactor);
VASK_REGISTER(ELISDCounterReactor);

// ---- One member --------------------------------------------------------------------------------

CounterReactor::CounterReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInitialized();
}

void CounterReactor::handleInitialized() {
   VASK_TRACE_ENTRY();
   VASK_ASSERT(!initialized());
   initializedIs(true);
   // The snapshot has to exist before takeSnapshot or addIncrementTo writes to it.
   snapshotIs(intfId().stringValue());
}

void CounterReactor::handleStatistics() {
   // Returning here loses no count: the snapshot is untouched, so a later pass still finds the
   // difference.
   if (!initialized() || !lag()->canCount()) {
      return;
   }
   VASK_TRACE(8, __PRETTY_FUNCTION__, " handling stats update for ", intfId(), " into ",
              lag()->status());
   lag()->statMemberIncrementedIs(intfId(), true);
   lag()->all()->statLagIncrementedIs(lag()->intfId());
   lag()->all()->doScheduleCounterUpdateTimer();
}

// With a snapshot of 100 and a current value of 130, a sum of 20 becomes 50. If the counter was
// cleared and now reads 5, nothing is added and 5 becomes the baseline, so a later 12 adds 7.
void CounterReactor::addIncrementTo(IntfStatistics& sum) {
   const IntfStatistics current = counter()->statistics();
   const IntfStatistics last = snapshot()->statistics();
   if (continues(current, last)) {
      forEachStatistic([](auto& total, auto now, auto then) { total = total + now - then; }, sum,
                       current, last);
   }
   // Also needed after a clear; otherwise the counter would be compared with the old, higher
   // baseline and rejected pass after pass until it caught up.
   snapshot()->statisticsIs(current);
}

// ---- One port-channel --------------------------------------------------------------------------

ELISMemberCounterReactor::ELISMemberCounterReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   handleMember();
}

void ELISMemberCounterReactor::handleMember() {
   VASK_TRACE_ENTRY(intfId(), " walk the list, did someone get deleted?");
   lastRateUpdateTimeIs(Vask::now());
   for (const auto port : status()->member().keys()) {
      handleMember(port);
   }
   // The first loop sees only ports that the status lists, so reactors left for other ports have
   // to be found from this side.
   for (const auto port : counterReactor().keys()) {
      if (!status()->member(port)) {
         VASK_TRACE(1, "handleMember() deleting ", port, " from ", intfId());
         dropMember(port);
      }
   }
}

// What the port has counted until now is its baseline, and never reaches the port-channel.
void ELISMemberCounterReactor::handleMember(Brix::IntfId port) {
   const auto member = status()->member(port);
   VASK_TRACE_ENTRY(status(), member ? " adding " : " deleting ", port);
   if (!member) {
      dropMember(port);
      return;
   }
   // Nothing is lost for good by leaving: pickUpNewCounters tries the port again at each pass.
   if (!member->counter()) {
      return;
   }
   if (const auto kept = counterReactor(port)) {
      kept->counterIs(member->counter());
   } else {
      counterReactorIs(port, {.counter = member->counter(), .intfId = port, .lag = this});
   }
   // Reset only after the counter is set, since a retargeted watcher runs handleStatistics, which
   // can mark the port as changed.
   statMemberIncrementedIs(port, false);
   counterReactor(port)->takeSnapshot();
}

void ELISMemberCounterReactor::dropMember(Brix::IntfId port) {
   counterReactorDel(port);
   statMemberIncrementedDel(port);
}

// A port may get its counter, or another one, after it has joined.
void ELISMemberCounterReactor::pickUpNewCounters() {
   for (const auto& [port, member] : status()->member()) {
      const auto reactor = counterReactor(port);
      if (member->counter() && (!reactor || reactor->counter() != member->counter())) {
         handleMember(port);
      }
   }
}

void ELISMemberCounterReactor::doIncrementCounters() {
   VASK_TRACE_ENTRY(intfId());
   // Done even while the port-channel cannot count, so that a new member has its baseline early
   // and what it counts from then on is added once counting is possible.
   pickUpNewCounters();
   if (!canCount()) {
      return;
   }
   IntfStatistics increment;
   for (const auto& [port, reactor] : counterReactor()) {
      VASK_TRACE(3, "Adding counters for ", port);
      reactor->addIncrementTo(increment);
      // Under traffic, the rates are refreshed on every second pass.
      statMemberAccumulated(port) ? readyForRateCalcIs(true) : statMemberAccumulatedIs(port);
   }
   // Kept apart from the counter's total, which is never reset here, because the rates need only
   // what came in since their last refresh.
   statAccumulationIs(plus(statAccumulation(), increment));
   const auto counter = status()->counter();
   counter->statisticsIs(plus(counter->statistics(), increment));
}

void ELISMemberCounterReactor::doUpdateRates(
   const Vask::Ptr<const Interface::GlobalIntfConfig>& globalIntfConfig) {
   if (!canCount() || !globalIntfConfig) {
      return;
   }
   const double now = Vask::now();
   VASK_TRACE_ENTRY(intfId());
   // Either condition is enough. After a refresh at 10.0, a pass at 10.2 marks the members and one
   // at 10.4 finds them marked, so the rates are refreshed then from both increments. With passes
   // 2 seconds apart, the elapsed time alone makes them due.
   if (!readyForRateCalc() && now < lastRateUpdateTime() + all()->periodicRateUpdateInterval()) {
      return;
   }
   VASK_TRACE(3, "Calculating rates for ", intfId());
   const auto counter = status()->counter();
   counter->ratesIs(Interface::updateIntfMovingAverages(counter->rates(), statAccumulation(), now,
                                                        status()->intfConfig()->loadInterval(),
                                                        globalIntfConfig->loadInterval()));
   // The accumulation, the time and the marks start afresh together. An accumulation left in place
   // would enter the next rates a second time, and marks left in place would make the very next
   // pass refresh again.
   statAccumulationIs({});
   lastRateUpdateTimeIs(now);
   readyForRateCalcIs(false);
   for (const auto port : counterReactor().keys()) {
      statMemberAccumulatedDel(port);
   }
}

// ---- All port-channels -------------------------------------------------------------------------

ELISDCounterReactor::ELISDCounterReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   handleLagIntfStatus();
   handleInitialized();
}

void ELISDCounterReactor::handleInitialized() {
   VASK_TRACE_ENTRY();
   VASK_ASSERT(!initialized());
   initializedIs(true);
   updateTimer_.timeMinIs(Vask::now() + periodicRateUpdateInterval());
}

// Without the port-channels' statuses there is nothing to count.
void ELISDCounterReactor::handleLagIntfStatus() {
   if (!statusDir()) {
      return;
   }
   VASK_TRACE(8, __PRETTY_FUNCTION__, " walk the list, did someone get deleted?");
   for (const auto lag : statusDir()->intfStatus().keys()) {
      handleLagIntfStatus(lag);
   }
   // Catches port-channels that the directory no longer lists; the call finds no status and
   // deletes their reactors.
   for (const auto lag : elisMemberCounterReactor().keys()) {
      if (!statusDir()->intfStatus(lag)) {
         handleLagIntfStatus(lag);
      }
   }
}

void ELISDCounterReactor::handleLagIntfStatus(Brix::IntfId lag) {
   if (!statusDir()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const auto status = statusDir()->intfStatus(lag);
   VASK_TRACE(1, "handleLagIntfStatus for ", lag, status ? " adding it" : " deleting it");
   if (!status) {
      elisMemberCounterReactorDel(lag);
   } else if (const auto kept = elisMemberCounterReactor(lag)) {
      // Keeping the reactor preserves its accumulation, while the retargeted watcher walks the
      // members of the new status.
      kept->statusIs(status);
   } else {
      elisMemberCounterReactorIs(lag, {.status = status, .all = this});
   }
}

void ELISDCounterReactor::doScheduleCounterUpdateTimer() {
   VASK_TRACE_ENTRY();
   // In whole microseconds, lest a rounding error in the sum put the pass off by a tick.
   const double latest = std::round((Vask::now() + counterBatchInterval()) * 1e6) / 1e6;
   // The timer is only ever moved forward here. With a pass due at 12.0, a change at 10.05 brings
   // it to 10.25; another at 10.15 would ask for 10.35 and is ignored, so a steady stream of
   // changes cannot keep postponing the pass.
   if (latest < updateTimer()) {
      updateTimer_.timeMinIs(latest);
   }
}

void ELISDCounterReactor::handleUpdateCounter() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto& reactor : elisMemberCounterReactor().values()) {
      reactor->doIncrementCounters();
      reactor->doUpdateRates(globalIntfConfig());
   }
   // Rearming keeps the passes coming when no statistic changes, which is how the rates of an idle
   // port-channel still get refreshed.
   updateTimer_.timeMinIs(Vask::now() + periodicRateUpdateInterval());
}

} // namespace Lag
