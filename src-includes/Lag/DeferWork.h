// A queue of interfaces on which some expensive work is due.
//
// Handlers call scheduleWork() as often as they like: an interface waits in the queue once. On the
// wheel's next tick the queue calls doWork() for one interface after another, in the order of their
// arrival, and gives the host back control once its time budget is spent.
#pragma once

#include <deque>

#include "Brix/IntfId.h"
#include "Ulvo/TimerWheel.h"

namespace Lag {

class DeferWork : public Vask::PtrInterface {
   VASK_COMPONENT(DeferWork, Vask::PtrInterface,
      VASK_INPUT(queueName, Vask::String8)
      VASK_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      ULVO_TIMER(deferTimer, timerWheel(), doDeferredWork)
      // The interfaces that are in the queue.
      VASK_SET(deferredCollection, onDeferredCollection, Brix::IntfId)
      // A run is due or under way.
      VASK_STATE(inProgress, bool)
      VASK_STATE(yieldTime, double, 0.002)
      VASK_STATE(runCount, std::uint32_t)
      VASK_STATE(yieldCount, std::uint32_t)
      VASK_STATE(completeCount, std::uint32_t)
      VASK_STATE(workDoneLast, std::uint32_t)
      VASK_STATE(workDoneTotal, std::uint32_t)
      VASK_STATE(runTimeLast, double)
      VASK_STATE(runTimeTotal, double)
      VASK_STATE(yielded, bool)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, scheduleWork, (Brix::IntfId intfId))
      VASK_FUNCTION(void, enqDeferredQueue, (Brix::IntfId intfId))
      VASK_FUNCTION(void, doDeferredWork, ())
      VASK_FUNCTION(void, handleInitialized, ())
      VASK_CALLABLE(doWork));

   explicit DeferWork(Inputs inputs);

   Vask::Name name() const override { return queueName(); }

   // The interface is no longer pending here, so the work may schedule it again.
   virtual void doWork(Brix::IntfId intfId) = 0;

private:
   void yield(double elapsed);
   void complete();

   std::deque<Brix::IntfId> deferredQueue_;
};

// A queue that is a child of the machine whose work it does:
//
//    struct DeferHandleMember : Lag::DeferWorkOf<SetMembersSm> {
//       using DeferWorkOf::DeferWorkOf;
//       void doWork(Brix::IntfId lag) override { owner()->deferredHandleMember(lag); }
//    };
//    deferHandleMemberIs({"DeferredHandleMember", timerWheel()});
template <class Owner>
class DeferWorkOf : public DeferWork {
public:
   using DeferWork::DeferWork;

protected:
   // Keeps the owner alive for the statement in which it is used.
   Vask::Ptr<Owner> owner() const { return static_cast<Owner*>(parent()); }
};

} // namespace Lag
