// A queue of interfaces on which some expensive work is due.
//
// Handlers call scheduleWork() as often as they like: an interface waits in the queue once. On the
// wheel's next tick the queue calls doWork() for one interface after another, in the order of their
// arrival, and gives the host back control once its time budget is spent.
#pragma once

#include "Brix/IntfId.h"
#include "Ulvo/TimerWheel.h"
#include "Vask/Hooked.h"

namespace Lag {

class DeferWork : public Vask::PtrInterface {
   VASK_COMPONENT(DeferWork, Vask::PtrInterface,
      VASK_COMPONENT_NAME()
      VASK_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      ULVO_TIMER(deferTimer, timerWheel(), doDeferredWork)
      // The interfaces that are in the queue. Each that comes joins the queue.
      VASK_HOOKED_SET(deferredCollection, enqDeferredQueue, Brix::IntfId)
      VASK_QUEUE(deferredQueue, Brix::IntfId)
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

   // The interface is no longer pending here, so the work may schedule it again. A queue of this
   // class alone has no work, and stops the process.
   virtual void doWork(Brix::IntfId intfId);

private:
   void yield(double elapsed);
   void complete();
};

// Writes the message and stops the process.
[[noreturn]] void dwAssert(const Vask::String8& message);

// A queue that is a child of the machine whose work it does, and a type of its own:
//
//    struct DeferHandleMember : Lag::DeferWorkOf<SetMembersSm> {
//       VASK_ATTRIBUTES(DeferHandleMember, Lag::DeferWorkOf<SetMembersSm>);
//       void doWork(Brix::IntfId lag) override {
//          if (const auto sm = owner()) { sm->deferredHandleMember(lag); }
//       }
//    };
//    dwHandleMemberIs<DeferHandleMember>({"DeferredHandleMember", timerWheel()});
//
// One built on its own, through the generic interface, has no owner.
template <class Owner>
class DeferWorkOf : public DeferWork {
public:
   using DeferWork::DeferWork;

protected:
   // Keeps the owner alive for the statement in which it is used. Null for a queue built alone.
   Vask::Ptr<Owner> owner() const { return static_cast<Owner*>(parent()); }
};

} // namespace Lag
