// A port-channel's counters grow by what its members count while they are members. They are never
// summed afresh, so a member that joins, leaves or is cleared makes them neither jump nor fall.
//
// There is a reactor for the directory, one for each port-channel and one for each member. A
// member's change only brings the one shared timer forward; the pass that it starts does the work.
#pragma once

#include "Interface/IntfStatus.h"
#include "Ulvo/TimerWheel.h"

namespace Lag {

class ELISDCounterReactor;
class ELISMemberCounterReactor;

// One member.
class CounterReactor : public Vask::PtrInterface {
   struct VaskCounter : Vask::Watcher<const Interface::IntfCounter, CounterReactor> {
      using Watcher::Watcher;
      void onStatistics() override { owner().handleStatistics(); }
      void onRetarget() override { owner().handleStatistics(); }
   };

   VASK_COMPONENT(CounterReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(counter, VaskCounter)
      VASK_INPUT(intfId, Brix::IntfId)
      VASK_REQUIRED_INPUT(lag, ELISMemberCounterReactor*)
      // The member's statistics as they were last taken into account.
      VASK_CHILD(snapshot, Interface::IntfCounter)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleStatistics, ())
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit CounterReactor(Inputs inputs);

   void takeSnapshot() { snapshot()->statisticsIs(counter()->statistics()); }
   // Adds what the member has counted since the snapshot, unless it was cleared, and takes another.
   void addIncrementTo(Interface::IntfStatistics& sum);
};

// One port-channel.
class ELISMemberCounterReactor : public Vask::PtrInterface {
   struct VaskStatus : Vask::Watcher<Interface::EthLagIntfStatus, ELISMemberCounterReactor> {
      using Watcher::Watcher;
      void onMember(Brix::IntfId port) override { owner().handleMember(port); }
      void onRetarget() override { owner().handleMember(); }
   };

   VASK_COMPONENT(ELISMemberCounterReactor, Vask::PtrInterface,
      VASK_REQUIRED_WATCHED_INPUT(status, VaskStatus)
      VASK_REQUIRED_INPUT(all, ELISDCounterReactor*)
      VASK_DERIVED(intfId, Brix::IntfId, status()->intfId())
      VASK_CHILDREN(counterReactor, onCounterReactor, Brix::IntfId, CounterReactor)
      VASK_STATE(lastRateUpdateTime, double)
      // What has been added since the rates were last refreshed.
      VASK_STATE(statAccumulation, Interface::IntfStatistics)
      VASK_STATE(readyForRateCalc, bool)
      // For whoever debugs: whether a member's statistics have changed since it joined.
      VASK_MAP(statMemberIncremented, onStatMemberIncremented, Brix::IntfId, bool)
      // The members that have been summed since the rates were last refreshed.
      VASK_SET(statMemberAccumulated, onStatMemberAccumulated, Brix::IntfId)
      VASK_FUNCTION(void, handleMember, (Brix::IntfId port))
      VASK_FUNCTION(void, doIncrementCounters, ())
      VASK_FUNCTION(void, doUpdateRates,
                    (const Vask::Ptr<const Interface::GlobalIntfConfig>& globalIntfConfig)));

   explicit ELISMemberCounterReactor(Inputs inputs);

   // Others give the port-channel its counter and its configuration. Until then increments wait.
   bool canCount() const { return status()->counter() && status()->intfConfig(); }

private:
   void handleMember();
   void dropMember(Brix::IntfId port);
   void pickUpNewCounters();
};

// All port-channels, and the timer.
class ELISDCounterReactor : public Vask::PtrInterface {
   struct VaskStatusDir : Vask::Watcher<Interface::EthLagIntfStatusDir, ELISDCounterReactor> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override { owner().handleLagIntfStatus(lag); }
      void onRetarget() override { owner().handleLagIntfStatus(); }
   };

   VASK_COMPONENT(ELISDCounterReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(statusDir, VaskStatusDir)
      VASK_REQUIRED_INPUT(periodicCounterUpdate, Vask::Ptr<const Ulvo::TimerWheel>)
      VASK_INPUT(globalIntfConfig, Vask::Ptr<const Interface::GlobalIntfConfig>)
      ULVO_TIMER(updateTimer, periodicCounterUpdate(), handleUpdateCounter)
      VASK_CHILDREN(elisMemberCounterReactor, onElisMemberCounterReactor, Brix::IntfId,
                    ELISMemberCounterReactor)
      // Seconds between two passes while nothing changes, and at most from a change to its pass.
      VASK_DERIVED(periodicRateUpdateInterval, double, 2.0)
      VASK_DERIVED(counterBatchInterval, double, 0.2)
      // For whoever debugs: the port-channels of which a member's statistics have ever changed.
      VASK_SET(statLagIncremented, onStatLagIncremented, Brix::IntfId)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, doScheduleCounterUpdateTimer, ())
      VASK_FUNCTION(void, handleLagIntfStatus, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleUpdateCounter, ())
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit ELISDCounterReactor(Inputs inputs);

private:
   void handleLagIntfStatus();
};

} // namespace Lag
