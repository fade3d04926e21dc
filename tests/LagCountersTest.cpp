// The counters' schedule, counter entities that come late, and the values of the rates.
#include "Interface/MovingAverages.h"
#include "Vask/Trace.h"
#include "support/SwitchTest.h"

namespace {

using Interface::IntfCounter;
using Interface::IntfRates;
using Interface::IntfStatistics;
using testing::ElementsAre;
using testing::StartsWith;

// Starts just after the pass at 2 s, with two members.
class CountersTest : public SwitchTest {
protected:
   CountersTest() {
      play(R"(
         port Ethernet1
         port Ethernet2
         channel Port-Channel1 static
         member Ethernet1 Port-Channel1 on
         member Ethernet2 Port-Channel1 on
         link Ethernet1 up
         link Ethernet2 up
         run 2)");
   }

   Interface::EthLagIntfStatus& lag() { return *sw().finalEthLagIntfStatusDir()->intfStatus(po1); }
   Interface::EthPhyIntfStatus& port(Brix::IntfId intfId) { return *sw().port(intfId).status(); }
   std::uint64_t total() { return lag().counter()->statistics().inOctets; }

   void receive(Brix::IntfId intfId, std::uint64_t octets) {
      IntfStatistics statistics = port(intfId).counter()->statistics();
      statistics.inOctets += octets;
      port(intfId).counter()->statisticsIs(statistics);
   }
};

TEST_F(CountersTest, ChangesBringAPassForwardAndNeverPutOneOff) {
   Vask::TraceHandle::levelsIs("LagCounters", "38");
   for (int i = 0; i < 10; ++i) {
      receive(i % 2 == 0 ? et1 : et2, 1);
      run(0.01);
   }
   run(2);
   receive(et1, 1); // 0.1 s before a pass is due.
   run(0.1);
   receive(et1, 1);
   run(0.2);
   receive(et1, 1);
   run(2.2);

   EXPECT_EQ(total(), 13);
   EXPECT_THAT(logged("handleUpdateCounter"),
               ElementsAre(StartsWith("2.200"), StartsWith("4.200"), StartsWith("4.400"),
                           StartsWith("4.600"), StartsWith("6.600")));
   // On every second pass, and on any that finds the rates 2 s old.
   EXPECT_THAT(logged("Calculating rates"),
               ElementsAre(StartsWith("4.200"), StartsWith("4.600"), StartsWith("6.600")));
}

TEST_F(CountersTest, AMembersCounterThatComesLateOrIsReplacedIsPickedUp) {
   play("link Ethernet1 down\nrun 1");
   port(et1).counterIs(nullptr);
   play("link Ethernet1 up\nrun 1");

   for (const std::uint64_t expected : {5, 10}) {
      port(et1).counterIs(Vask::make<IntfCounter>("new"));
      receive(et1, 1000);
      run(2);
      receive(et1, 5);
      run(0.2);
      EXPECT_EQ(total(), expected);
   }
}

TEST_F(CountersTest, IncrementsWaitForThePortChannelsCounterAndConfiguration) {
   const auto config = lag().intfConfig();
   lag().counterIs(nullptr);
   receive(et1, 30);
   run(5);
   lag().intfConfigIs(nullptr);
   lag().counterIs(Vask::make<IntfCounter>("new"));
   receive(et2, 12);
   run(5);
   EXPECT_EQ(total(), 0);

   lag().intfConfigIs(config);
   run(2);
   EXPECT_EQ(total(), 42);
}

TEST_F(CountersTest, AStatisticThatAMemberCannotSupplyHasNoSum) {
   port(et1).counter()->statisticsIs({.inOctets = 100, .inUnknownProtos = Ulvo::MaybeU63::none()});
   run(0.2);
   EXPECT_EQ(lag().counter()->statistics(), IntfStatistics()); // Losing a value is a clearing.

   receive(et1, 5);
   run(0.2);
   EXPECT_EQ(lag().counter()->statistics(),
             (IntfStatistics{.inOctets = 5, .inUnknownProtos = Ulvo::MaybeU63::none()}));
}

TEST_F(CountersTest, AnotherProducersStatusIsCountedIntoFromTheMomentItTakesOver) {
   receive(et1, 1000);
   const auto producer = Vask::make<Lag::Input::EthLagIntfStatusDir>("peer");
   producer->priorityIs(2);
   const auto theirs = producer->intfStatusIs(po1);
   theirs->intfConfigIs(lag().intfConfig());
   theirs->counterIs(Vask::make<IntfCounter>("theirs"));
   theirs->memberIs(sw().port(et1).status());
   sw().inputIntf()->entityPtrIs(producer);

   receive(et1, 7);
   receive(et2, 500);
   run(0.2);
   EXPECT_EQ(theirs->counter()->statistics().inOctets, 7);
}

TEST_F(CountersTest, TheRateOfASteadyFlowRisesOverThePortChannelsOwnLoadInterval) {
   play("set ethLagIntfConfigDir.intfConfig[Port-Channel1].loadInterval 30");
   for (int tenths = 0; tenths < 300; ++tenths) {
      receive(et1, 100);
      receive(et2, 25);
      run(0.1);
   }
   EXPECT_NEAR(lag().counter()->rates().inBitsRate, 10000 * (1 - std::exp(-1)), 1);
}

TEST(MovingAverages, WeighAnIncrementByTheTimeThatItTook) {
   const IntfStatistics counted{1000, 1, 2, 3, 50, 50, 50, 500, 4, 5, 50, 50};
   const double faded = 1 - std::exp(-1);
   const struct {
      double lastUpdate, intfInterval, globalInterval, oldShare, perCount;
   } cases[] = {
      {700, 0, 300, 1 - faded, faded / 300},
      {990, 10, 300, 1 - faded, faded / 10},
      {0, 0, 300, 1, 1.0 / 300}, // The first update.
      {1000, 0, 300, 1, 1.0 / 300},
      {998, 0, 0, 0, 0.5},
      {1000, -1, 0, 1, 0},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(&c - cases);
      const IntfRates rates = Interface::updateIntfMovingAverages(
         {10, 20, 30, 40, c.lastUpdate}, counted, 1000, c.intfInterval, c.globalInterval);
      EXPECT_NEAR(rates.inBitsRate, 10 * c.oldShare + 8000 * c.perCount, 1e-9);
      EXPECT_NEAR(rates.outBitsRate, 20 * c.oldShare + 4000 * c.perCount, 1e-9);
      EXPECT_NEAR(rates.inPktsRate, 30 * c.oldShare + 6 * c.perCount, 1e-9);
      EXPECT_NEAR(rates.outPktsRate, 40 * c.oldShare + 9 * c.perCount, 1e-9);
      EXPECT_EQ(rates.statsUpdateTime, 1000);
   }
}

} // namespace
