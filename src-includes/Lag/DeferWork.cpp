// The budgeted run of a deferred-work queue.
#include "Lag/DeferWork.h"

#include <iostream>

#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag {
namespace {

// Works off queued interfaces in runs limited by yieldTime, with the timer starting each run.
// scheduleWork() puts an interface in a set, whose hook enqDeferredQueue() queues it and sets the
// timer unless a run is already due. doDeferredWork() then empties the queue, ending in yield() if
// the budget ran out or else in complete().
const Vask::TraceHandle traceHandle("Lag::DeferWork");

} // namespace

VASK_REGISTER(DeferWork);

DeferWork::DeferWork(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInitialized();
}

void DeferWork::handleInitialized() {
   VASK_TRACE_ENTRY();
   initializedIs(true);
}

void DeferWork::scheduleWork(Brix::IntfId intfId) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(name(), " on ", intfId);
   deferredCollectionIs(intfId);
}

void DeferWork::enqDeferredQueue(Brix::IntfId intfId) {
   if (!initialized() || !deferredCollection(intfId)) {
      return;
   }
   deferredQueueEnq(intfId);
   if (!inProgress()) {
      inProgressIs(true);
      deferTimer_.timeMinIs(Vask::now());
   }
}

// The budget is tested after each item, so every run makes progress.
void DeferWork::doDeferredWork() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(name());
   const double start = Vask::now();
   double elapsed = 0;
   std::uint32_t done = 0;
   bool overBudget = false;
   while (!deferredQueue().empty() && !overBudget) {
      const Brix::IntfId intfId = deferredQueueDeq();
      VASK_ASSERT(intfId);
      VASK_ASSERT(deferredCollection(intfId));
      // Leaving the set before doWork() lets the same interface be queued again, at the back.
      // inProgress is still true then, so the timer is left alone.
      deferredCollectionDel(intfId);
      ++done;
      doWork(intfId);
      if (silenced()) {
         return; // The work removed the queue or its owner.
      }
      elapsed = Vask::now() - start;
      // With a yieldTime of 0.002 and items of 0.0015 each, the run stops after the second, at
      // 0.003. If the last item exceeds the budget, the run still yields, and the next one finds
      // the queue empty, completes and records 0 items.
      overBudget = elapsed > yieldTime();
   }
   overBudget ? yield(elapsed) : complete();

   runCountInc();
   workDoneLastIs(done);
   workDoneTotalInc(done);
   runTimeLastIs(elapsed);
   runTimeTotalInc(elapsed);
}

void DeferWork::doWork(Brix::IntfId) {
   dwAssert("Call to unimplemented function DeferWork::doWork");
}

void dwAssert(const Vask::String8& message) {
   std::cerr << message << std::endl;
   VASK_FAIL(message);
}

void DeferWork::yield(double elapsed) {
   VASK_TRACE(9, "   yield after ", elapsed);
   yieldCountInc();
   yieldedIs(true);
   deferTimer_.timeMinIs(0.0);
}

void DeferWork::complete() {
   VASK_ASSERT(deferredCollection().empty());
   yieldedIs(false);
   inProgressIs(false);
   completeCountInc();
   deferTimer_.disarm();
   VASK_TRACE(0, "Deferred Work complete");
}

} // namespace Lag
