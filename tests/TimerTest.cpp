// The contracts of timers, and the deferred-work queue that runs on them.
#include "Lag/DeferWork.h"
#include "Vask/Register.h"
#include "support/SwitchTest.h"

namespace Testing {

// Tests timers on a wheel of 10 ms ticks, the deferred-work queue that such a timer drives, and
// the indexed queue container with its wrapping indices. This type notes each interface in done
// before it passes it to work, which a test may replace, so work already finds the interface in
// hand at the end of done. Time moves only when a test calls run or advances the clock, so what
// was scheduled waits until then.
struct Queue : Lag::DeferWork {
   using DeferWork::DeferWork;
   void doWork(Brix::IntfId intfId) override {
      done.push_back(intfId);
      work(intfId);
   }
   std::vector<Brix::IntfId> done;
   std::function<void(Brix::IntfId)> work = [](Brix::IntfId) {};
};

// A queue is its machine's child, and goes with it.
class Machine : public Vask::PtrInterface {
   VASK_COMPONENT(Machine, Vask::PtrInterface,
      VASK_CHILD(queue, Queue));

public:
   explicit Machine(Inputs inputs) : inputs_(inputs) {}
};

VASK_REGISTER(Machine);

} // namespace Testing

namespace {

using Testing::Queue;

using testing::ElementsAre;
using testing::IsEmpty;

Vask::Ptr<Ulvo::TimerWheel> makeWheel() {
   return Vask::make<Ulvo::TimerWheel>(Ulvo::TimerWheel::Inputs{.tickMsecs = 10});
}

struct Sleeper : Vask::PtrInterface {
   // The callback is handed its owner as the base type; the cast holds because the timer is built
   // with this very Sleeper. The timer is built before onTime, which does no harm as it is not
   // armed yet.
   Sleeper(const Vask::Ptr<Ulvo::TimerWheel>& wheel, std::function<void()> onTime) :
      timer(*this, wheel, [](Vask::PtrInterface& self) { static_cast<Sleeper&>(self).onTime(); }),
      onTime(std::move(onTime)) {}
   Ulvo::Timer timer;
   std::function<void()> onTime;
};

class TimerTest : public PlatformTest {
protected:
   // A timer that records "id@milliseconds" when it fires, and then does `then`.
   Ulvo::Timer& timer(
      char id, const std::function<void()>& then = [] {}) {
      // Using an id again replaces its sleeper. The action is copied into the callback, since the
      // argument may be a temporary.
      sleepers[id] = Vask::make<Sleeper>(wheel, [this, id, then] {
         // The inner parentheses make a string first; id + '@' alone would add two characters as
         // integers.
         fired.push_back(id + ('@' + std::to_string(std::lround((Vask::now() - start) * 1000))));
         then();
      });
      return sleepers[id]->timer;
   }

   const double start = Vask::now();
   Vask::Ptr<Ulvo::TimerWheel> wheel = makeWheel();
   std::map<char, Vask::Ptr<Sleeper>> sleepers;
   std::vector<std::string> fired;
};

TEST_F(TimerTest, FiresOnTheFirstTickThatIsNotEarlyInArmingOrder) {
   // 11 ms lies between two ticks and is rounded up to 20, while exactly 10 ms stays at 10. A time
   // that is now or already past waits for the next tick instead of firing at once, and a timer
   // that was never armed stays silent.
   timer('a').timeMinIs(start + 0.011);
   timer('b').timeMinIs(start);
   timer('c').timeMinIs(0.0);
   timer('d').timeMinIs(start + 0.01);
   timer('e').timeMinIs(start + 3600);
   timer('f');
   EXPECT_THAT(fired, IsEmpty());
   run(86400);
   EXPECT_THAT(fired, ElementsAre("b@10", "c@10", "d@10", "a@20", "e@3600000"));
}

TEST_F(TimerTest, ReadsAsDisarmedInItsCallbackAndMayBeArmedAgainThere) {
   const auto again = [&] {
      Ulvo::Timer& self = sleepers['a']->timer;
      EXPECT_EQ(self.timeMin(), Vask::endOfTime);
      // The firing is recorded before this runs, so the sizes seen are 1, 2 and 3, and the third
      // disarms. Arming for the present moment gives the next tick, not this one again.
      self.timeMinIs(fired.size() < 3 ? Vask::now() : Vask::endOfTime);
   };
   timer('a', again).timeMinIs(start);
   run(1);
   EXPECT_THAT(fired, ElementsAre("a@10", "a@20", "a@30"));
}

TEST_F(TimerTest, ACallbackMayDestroyOrPostponeTimersOfTheSameTick) {
   const auto meddle = [&] {
      // All four timers are due in this tick. The callback removes its own sleeper and b, and
      // moves c to 500 ms, so neither b nor c may still fire at 10 ms; d is left alone and does.
      sleepers.erase('a');
      sleepers.erase('b');
      sleepers['c']->timer.timeMinIs(start + 0.5);
   };
   timer('a', meddle).timeMinIs(start);
   for (const char id : {'b', 'c', 'd'}) {
      timer(id).timeMinIs(start);
   }
   run(1);
   EXPECT_THAT(fired, ElementsAre("a@10", "d@10", "c@500"));
}

TEST_F(TimerTest, RoundingNeverMakesATimerEarlyOrSkipsATick) {
   for (int tick = 0; tick < 5000; ++tick) {
      const double now = Vask::now();
      // Repeated over 50 seconds of ticks, so that rounding errors in the clock can add up. The
      // upper bound below allows one tick and 1 ms more.
      ASSERT_NEAR(wheel->tickFor(now), now + 0.01, 1e-9);
      ASSERT_GE(wheel->tickFor(now + 3), now + 3);
      ASSERT_LT(wheel->tickFor(now + 3), now + 3.011);
      run(0.01);
   }
}

class DeferWorkTest : public PlatformTest {
protected:
   Vask::Ptr<Queue> queue = Vask::make<Queue>(Queue::Inputs{"queue", makeWheel()});
};

TEST_F(DeferWorkTest, QueuesAnInterfaceOnceAndKeepsTheOrderOfArrival) {
   queue->work = [&](Brix::IntfId) {
      // Holds for the first item alone, since done already contains the one in hand.
      if (queue->done.size() == 1) {
         queue->scheduleWork(et3); // In hand, and so queued anew.
         queue->scheduleWork(et1); // Still waiting.
      }
   };
   for (const auto port : {et3, et1, et3, et2}) {
      queue->scheduleWork(port);
   }
   EXPECT_THAT(queue->done, IsEmpty());
   run(0.01);
   EXPECT_THAT(queue->done, ElementsAre(et3, et1, et2, et3));
   EXPECT_EQ(queue->runCount(), 1);
   EXPECT_EQ(queue->deferTimer(), Vask::endOfTime);
}

TEST_F(DeferWorkTest, YieldsOnceItsBudgetIsSpentAndGoesOnAtTheNextTick) {
   queue->work = [](Brix::IntfId) {
      // Each item uses 1.5 ms of the clock. One item leaves some of the budget and two spend it,
      // so a run handles two.
      Vask::activityManager().clock().advanceTo(Vask::now() + 0.0015);
   };
   for (const auto intfId : {et1, et2, et3, po1}) {
      queue->scheduleWork(intfId);
   }
   // Reaches the tick at 10 ms but not the one at 20 ms, where the queue goes on.
   run(0.015);
   EXPECT_THAT(queue->done, ElementsAre(et1, et2));
   EXPECT_TRUE(queue->yielded());

   // The second run yields after the last item, so it takes a third to find the queue empty.
   run(1);
   EXPECT_THAT(queue->done, ElementsAre(et1, et2, et3, po1));
   // The three runs handle two, two and no items. The first two yield and the last completes, and
   // four items of 1.5 ms make 6 ms.
   EXPECT_EQ(queue->runCount(), 3);
   EXPECT_EQ(queue->yieldCount(), 2);
   EXPECT_EQ(queue->completeCount(), 1);
   EXPECT_EQ(queue->workDoneLast(), 0);
   EXPECT_EQ(queue->workDoneTotal(), 4);
   EXPECT_NEAR(queue->runTimeTotal(), 0.006, 1e-9);
   EXPECT_FALSE(queue->inProgress());
}

TEST_F(DeferWorkTest, AQueueThatGoesDropsWhatIsStillQueued) {
   std::vector<Brix::IntfId> done;
   for (const bool inItsOwnWork : {false, true}) {
      auto machine = Vask::make<Testing::Machine>(Testing::Machine::Inputs{});
      machine->queueIs({"queue", makeWheel()})->work = [&, inItsOwnWork](Brix::IntfId intfId) {
         done.push_back(intfId);
         if (inItsOwnWork) {
            // Lets go of the machine, and so of the queue whose work this is, while et2 still
            // waits. Nothing may follow here, as the captures can go with the queue.
            machine = nullptr;
         }
      };
      machine->queue()->scheduleWork(et1);
      machine->queue()->scheduleWork(et2);
      if (!inItsOwnWork) {
         machine->queueDel();
      }
      run(1);
   }
   // The first round deletes the queue before its tick and handles nothing; the second handles et1
   // and drops et2.
   EXPECT_THAT(done, ElementsAre(et1));
}

TEST(QueueTest, ElementsKeepTheOrderOfTheirIndicesAlsoAcrossTheWrap) {
   Vask::Queue<int> queue;
   for (const int value : {10, 11, 12}) {
      queue.enq(value);
   }
   EXPECT_EQ(queue.deq(), 10);
   // The pair holds the index of the next element to leave and the index that enq will use next.
   EXPECT_EQ(queue.metadata(), (Vask::QueueMetadata{1, 3}));
   queue.store(7, 17); // Ahead of the tail: the next index moves past it.
   queue.store(0, 9);  // Behind the head: it becomes the head.
   queue.store(2, 22); // In place.
   EXPECT_THAT(queue.keys(), ElementsAre(0, 1, 2, 7));
   EXPECT_EQ(queue.value(2), 22);
   EXPECT_EQ(queue.metadata(), (Vask::QueueMetadata{0, 8}));
   queue.erase(1);
   queue.enq(18);
   EXPECT_THAT(queue.keys(), ElementsAre(0, 2, 7, 8));

   Vask::Queue<int> wrapping;
   // Both indices start at 0, so 0xfffffffe counts as two behind the head. The head moves there
   // and the tail stays, so enq uses index 0 and the store after it fills the gap between them.
   wrapping.store(0xfffffffe, 1);
   wrapping.enq(2);
   wrapping.store(0xffffffff, 3);
   EXPECT_THAT(wrapping.keys(), ElementsAre(0xfffffffe, 0xffffffff, 0));
   EXPECT_EQ(wrapping.deq(), 1);
   EXPECT_EQ(wrapping.deq(), 3);
   EXPECT_EQ(wrapping.deq(), 2);
   EXPECT_EQ(wrapping.deq(), 0); // Empty.
   EXPECT_EQ(wrapping.metadata(), (Vask::QueueMetadata{1, 1}));
}

TEST_F(DeferWorkTest, TheGenericInterfaceReachesTheQueueAndItsPendingSet) {
   const auto generic = Vask::create("Lag::DeferWork", {{"name", std::string("DeferredTest")},
                                                        {"timerWheel", Vask::Value(makeWheel())}});
   const auto at = [&](std::string_view text) { return Vask::Path(generic, text).text(); };
   Vask::call(*generic, "scheduleWork", {Vask::Value(et2)});
   Vask::call(*generic, "scheduleWork", {Vask::Value(et1)});
   // Already pending, so it adds no third entry. No time is run in this test, so the work itself
   // is never called.
   Vask::call(*generic, "scheduleWork", {Vask::Value(et2)});
   EXPECT_EQ(at("name"), "\"DeferredTest\"");
   EXPECT_EQ(at("deferredQueue[0]"), "Ethernet2");
   EXPECT_EQ(at("deferredQueue[1]"), "Ethernet1");
   EXPECT_EQ(at("deferredQueue[2]"), "none");
   EXPECT_EQ(at("deferredQueueMetadata"), "(0,2)");
   EXPECT_EQ(at("deferredCollection[Ethernet1]"), "true");
   EXPECT_TRUE(generic->fwkType().create);
}

TEST(DeferWorkDeathTest, AQueueWithoutWorkOfItsOwnStops) {
   // The queue is built inside the lambda, so that it exists and runs in the child process of the
   // death test.
   const auto run = [] {
      const auto queue = Vask::make<Lag::DeferWork>(Lag::DeferWork::Inputs{"bare", makeWheel()});
      queue->scheduleWork(et1);
      Vask::activityManager().run(0.1);
   };
   EXPECT_DEATH(run(), "Call to unimplemented function DeferWork::doWork");
}

} // namespace
