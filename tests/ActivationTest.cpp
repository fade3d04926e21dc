// The mode selector and its machines, in situations that no script can bring about: objects that
// are replaced under them, and an engine whose status comes and goes.
#include "TrunkdModeSelector.h"
#include "support/SwitchTest.h"

namespace {

using namespace Lag::Agent;
using Lacp::SelectedState;
using testing::ElementsAre;
using testing::IsEmpty;

// Checks which ports a port-channel ends up with when the objects behind the decision change.
// ActivationTest scripts two cabled switches, left and right, and then replaces, stops or rewires
// parts of them. LacpActivationTest builds only the selector's inputs and writes the engine's
// status by hand, so a test fixes the exact order of events. Decisions are worked off in simulated
// time, so the expected members are read after a run. A check that follows a write without a run
// between them demands that the change took effect during the write itself.
const std::string members = "finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member";

// ---- On the host's switch ----------------------------------------------------------------------

class ActivationTest : public SwitchTest {
protected:
   // Port-Channel1 on both switches, with Ethernet1 and Ethernet2 as its members.
   void bringUp(const std::string& mode) {
      // The left switch comes last on purpose: it stays the current one, so the cables below and
      // the later commands of a test apply to it.
      for (const std::string name : {"right", "left"}) {
         play("switch " + name + "\nchannel Port-Channel1 " + mode);
         play(R"(port Ethernet1
                 port Ethernet2
                 member Ethernet1 Port-Channel1 active rate=fast
                 member Ethernet2 Port-Channel1 active rate=fast)");
      }
      // The cables go in only when both ends are configured; the run then gives LACP time to
      // negotiate.
      play("cable Ethernet1 right Ethernet1\ncable Ethernet2 right Ethernet2\nrun 3");
      // A failed ASSERT leaves only this helper, not the test that called it.
      ASSERT_EQ(get(members), "Ethernet1 Ethernet2");
   }

   // Puts a different object under the same name, with the old one's configuration and counter, so
   // that whoever still holds the old object is found out.
   void removeAndAddOwnStatus() {
      // The returned pointer keeps the removed status alive, as its configuration and counter are
      // still to be copied.
      const auto status = sw().ethLagIntfStatusDir()->intfStatusDel(po1);
      // The machines get to act on the loss before the new status appears; without this run they
      // would meet both changes at once.
      run(0.1);
      const auto fresh = Vask::make<Interface::EthLagIntfStatus>(po1);
      fresh->intfConfigIs(status->intfConfig());
      fresh->counterIs(status->counter());
      sw().ethLagIntfStatusDir()->intfStatusAdopt(po1, fresh);
   }
};

TEST_F(ActivationTest, StaticMembersReturnWithThePortChannelsOwnStatus) {
   bringUp("static");
   removeAndAddOwnStatus();
   run(0.1);
   EXPECT_EQ(get(members), "Ethernet1 Ethernet2");
}

TEST_F(ActivationTest, LacpMembersReturnWithThePortChannelsOwnStatus) {
   bringUp("lacp");
   removeAndAddOwnStatus();
   run(4);
   EXPECT_EQ(get(members), "Ethernet1 Ethernet2");
}

// With all slots taken, which is when a port that holds one needs no new decision otherwise.
TEST_F(ActivationTest, DecisionsNameAReplacedConfiguration) {
   play("group default ports=2");
   bringUp("lacp");
   const auto config = Vask::make<Interface::EthLagIntfConfig>(po1);
   config->modeIs(Interface::LagMode::lagModeLacp);
   // Same name and same mode as before: only the identity of the object differs.
   sw().ethLagIntfConfigDir()->intfConfigIs(config);
   // This compares pointers, and no run precedes it: the decision has to name the new object as
   // soon as that is written.
   EXPECT_EQ(sw().lacpConfig()->lacpIntfLagConfig(et2)->lag(), config);
   run(4);
   EXPECT_EQ(get(members), "Ethernet1 Ethernet2");
}

// Counts the states of a port's decision in which LACP runs with a port-channel's key but without
// the port-channel.
struct KeyWithoutLag : Vask::Watcher<const Lacp::LacpIntfLagConfig, Vask::PtrInterface> {
   using Watcher::Watcher;
   // Either write can bring about the forbidden state, by clearing the port-channel too early or
   // by setting the key too early, so both are checked.
   void onLag() override { check(); }
   void onKey() override { check(); }
   void check() {
      ++writes;
      seen += notifier().key() != 0 && !notifier().lag() ? 1 : 0;
   }
   // Counts the notifications, so that a zero in `seen` cannot come from a watcher that was never
   // called.
   int writes = 0;
   int seen = 0;
};

// The key switches LACP on and off. It comes after the port-channel when a port is given a slot,
// and before it when the port is refused one or leaves.
TEST_F(ActivationTest, NoDecisionHasTheKeyWithoutThePortChannel) {
   for (const std::string name : {"right", "left"}) {
      // One slot for two ports, so that one of them has to be refused.
      play("switch " + name + "\ngroup default ports=1\nchannel Port-Channel1 lacp");
      play(R"(port Ethernet1
              port Ethernet2
              member Ethernet1 Port-Channel1 active rate=fast)");
   }
   const auto owner = Vask::make<Vask::Entity>("owner");
   // Ethernet2 joins on the left switch only, and before any cable is in: its decision exists by
   // now, with a key, although the link is down.
   play("member Ethernet2 Port-Channel1 active rate=fast\nrun 0.1");
   KeyWithoutLag watcher(*owner, sw().lacpConfig()->lacpIntfLagConfig(et2));
   EXPECT_NE(get("lacpConfig.lacpIntfLagConfig[Ethernet2].key"), "0");

   // Ethernet1 takes the only slot, and Ethernet2 is refused.
   play("cable Ethernet1 right Ethernet1\ncable Ethernet2 right Ethernet2\nrun 3");
   EXPECT_EQ(get("status.phyIntf[Ethernet2].reason"), "\"Limit: too many ports in aggregate\"");
   // Pulling the cable of Ethernet1 frees the slot for Ethernet2, which then leaves the
   // port-channel while holding it.
   play("no cable Ethernet1\nrun 3\nno member Ethernet2\nrun 0.1");
   EXPECT_EQ(get("lacpConfig.lacpIntfLagConfig[Ethernet2].key"), "0");
   // Refusal, grant and departure each change both the key and the port-channel, which makes 3 x 2
   // = 6 writes at least.
   EXPECT_GE(watcher.writes, 6); // Link-down, refused, given the freed slot, and gone.
   EXPECT_EQ(watcher.seen, 0);
}

// The port is removed, its link changed and the port added again with no run in between, so the
// machine gets no time to work off the removal by itself. The test goes through this once with the
// link going down and once with it coming up.
TEST_F(ActivationTest, AStaticPortThatLeavesAndReturnsWithinATickBringsItsLinkState) {
   bringUp("static");
   play(R"(no member Ethernet2
           link Ethernet2 down
           member Ethernet2 Port-Channel1 on
           run 0.1
           expect status.phyIntf[Ethernet2].reason "not link up")");
   EXPECT_EQ(get(members), "Ethernet1");
   play(R"(no member Ethernet2
           link Ethernet2 up
           member Ethernet2 Port-Channel1 on
           run 0.1)");
   EXPECT_EQ(get(members), "Ethernet1 Ethernet2");
}

// The port has two faults in turn. Once the link is up, the reason must move on to the duplex, and
// it must become empty when that is mended too.
TEST_F(ActivationTest, NotLinkUpGoesWhenTheLinkOfAnIncompatiblePortComesUp) {
   bringUp("static");
   play(R"(link Ethernet2 down
           port Ethernet2 duplex=half
           run 0.1
           link Ethernet2 up
           run 0.1
           expect status.phyIntf[Ethernet2].reason "not full duplex"
           port Ethernet2 duplex=full
           run 0.1
           expect status.phyIntf[Ethernet2].reason "")");
   EXPECT_EQ(get(members), "Ethernet1 Ethernet2");
}

// That Ethernet2 drops out after its link is lost proves that a machine is still at work;
// unchanged members alone would not show it.
TEST_F(ActivationTest, AnUnconfiguredModeKeepsTheMachine) {
   bringUp("lacp");
   sw().ethLagIntfConfigDir()->intfConfig(po1)->modeIs(Interface::LagMode::lagModeUnconfigured);
   play("link Ethernet2 down\nrun 5");
   EXPECT_EQ(get(members), "Ethernet1");
}

// Everything of a port-channel that its partner or its hardware would feel change, as it changes.
struct Flaps : Vask::PtrInterface {
   // The three kinds of watcher write into the one list of their owner, so the changes stand there
   // in the order in which they happened, each with the name of the switch in front.
   struct VaskLag : Vask::Watcher<const Interface::EthLagIntfStatus, Flaps> {
      using Watcher::Watcher;
      void onMember(Brix::IntfId port) override { owner().seen("member " + port.stringValue()); }
      void onMembersAreActive() override { owner().seen("membersAreActive"); }
   };
   struct VaskAgg : Vask::Watcher<const Lacp::LacpAggStatus, Flaps> {
      using Watcher::Watcher;
      void onAggregate(Brix::IntfId port) override {
         owner().seen("aggregate " + port.stringValue());
      }
   };
   struct VaskPort : Vask::Watcher<const Lacp::LacpIntfStatus, Flaps> {
      using Watcher::Watcher;
      void onMuxSmState() override { owner().seen("mux " + notifier().intfId().stringValue()); }
      void onAllowToWarmup() override {
         owner().seen("warm-up " + notifier().intfId().stringValue());
      }
   };

   // The watchers attach to the objects that exist at this moment, so the port-channel must
   // already be bound to its aggregator when this is built.
   Flaps(const Host::Switch& sw, const std::string& name) :
      name(name), lag(*this, sw.finalEthLagIntfStatusDir()->intfStatus(po1)),
      agg(*this, sw.lacpStatus()->lagStatus(po1)->agg()),
      ports{VaskPort(*this, sw.lacpStatus()->portStatus(et1)),
            VaskPort(*this, sw.lacpStatus()->portStatus(et2))} {}

   void seen(const std::string& what) { changes.push_back(name + ' ' + what); }

   std::string name;
   VaskLag lag;
   VaskAgg agg;
   std::array<VaskPort, 2> ports;
   std::vector<std::string> changes;
};

// A partner must not notice that the agent stopped, not even for a moment: the LACPDUs go on, and
// the new agent takes over where the old one left off.
TEST_F(ActivationTest, ARestartFlapsNothingAtEitherEnd) {
   bringUp("lacp");
   const std::string standby = "set lacpConfig.lacpPCConfig[Port-Channel1].stayInStandby ";
   // With min-links 2 both members are needed, so even one that is missing for a moment would
   // count. Only the first entry spells out the pair; the braces after it take their type from it.
   for (const auto& [minLinks, warm] : {std::pair("0", false), {"2", false}, {"2", true}}) {
      SCOPED_TRACE(std::string("min-links ") + minLinks + (warm ? ", warm" : ""));
      const std::string channel = std::string("channel Port-Channel1 lacp min-links=") + minLinks;
      // Both ends get the same min-links, but `stayInStandby` is set on the left alone, which is
      // again the current switch afterwards.
      play(channel + "\nswitch right\n" + channel + "\nswitch left\n" + standby +
           (warm ? "true" : "false") + "\nrun 5");
      const auto agg = sw().lacpStatus()->lagStatus(po1)->agg();
      // Watching starts only after the run above, so that the effects of the new configuration are
      // not taken for flaps.
      const auto left = Vask::make<Flaps>(sw("left"), "left");
      const auto right = Vask::make<Flaps>(sw("right"), "right");
      play("agent stop\nrun 5\nagent start\nrun 10");
      EXPECT_THAT(left->changes, IsEmpty());
      EXPECT_THAT(right->changes, IsEmpty());
      // It must be the very same object: the new agent has to go on with the aggregator that it
      // finds, not build an equal one.
      EXPECT_EQ(sw().lacpStatus()->lagStatus(po1)->agg(), agg);
      EXPECT_EQ(get(members), "Ethernet1 Ethernet2");
      // In the warm case the permission must outlast the restart; the empty lists above show that
      // it was not withdrawn and granted again.
      EXPECT_EQ(get("lacpStatus.portStatus[Ethernet1].allowToWarmup"), warm ? "true" : "false");
   }
}

// ---- With the test in the place of the engine and of member selection --------------------------

class LacpActivationTest : public PlatformTest {
protected:
   // Prepares all that the selector reads except the engine's status of the port-channel, so that
   // each test chooses when that appears. The selector is started last, on complete inputs.
   LacpActivationTest() {
      const auto config = Vask::make<Interface::EthLagIntfConfig>(po1);
      config->modeIs(Interface::LagMode::lagModeLacp);
      in->ethLagIntfConfigDir()->intfConfigIs(config);
      in->finalEthLagIntfStatusDir()->intfStatusIs(in->ethLagIntfStatusDir()->intfStatusIs(po1));
      in->status()->lagStatusIs(po1);
      const auto ports = memberMap->lagIntfPhyConfigIs(po1);
      ports->configIs(config);
      for (const auto port : {et1, et2}) {
         ports->phyIntfIs(Vask::make<Interface::EthPhyIntfStatus>(port));
         engine->portStatusIs(port)->rxSmStateIs(Lacp::RxSmState::rxSmCurrent_);
      }
      start();
   }

   // Also serves as a restart in the middle of a test: the inputs stay as they are, and only the
   // selector is new.
   void start() {
      // The old selector is let go first. A plain assignment would build the new one while the old
      // one still existed, and both would work on the same status.
      selector = nullptr;
      selector = Vask::make<LagActivateMembersSm>(LagActivateMembersSm::Inputs{
         in->ethLagIntfConfigDir(), in->finalEthLagIntfStatusDir(), in->ethLagIntfStatusDir(),
         memberMap, in->config(), in->status(), in->inputStatusDir(), in->hwConfig(),
         in->lacpConfig(), engine, in->ethPhyIntfStatusDir(), wheel});
      run(0.1);
   }

   // The engine's status of the port-channel appears, with its aggregator bound already.
   void publishLagStatus() {
      const auto status = Vask::make<Lacp::LacpLagStatus>(po1);
      // Bound before the status is adopted, so that nobody sees the status without its aggregator.
      status->aggIs(agg);
      engine->lagStatusAdopt(po1, status);
   }

   // Sets the port's selection, and files it in the aggregator's lists as the engine does.
   void select(Brix::IntfId port, SelectedState state) {
      const auto status = engine->portStatus(port);
      status->selectedIs(state);
      // On the way from STANDBY to SELECTED the port enters the new list before it leaves the old
      // one; on the way back it is for a moment in neither. UNSELECTED takes it out of both.
      state == SelectedState::SELECTED ? agg->selectedIs(status) : agg->selectedDel(port);
      state == SelectedState::STANDBY ? agg->standbyIs(status) : agg->standbyDel(port);
   }

   // This and `decided()` let time run before they read, so a call also works off whatever the
   // test has queued until then.
   std::set<Brix::IntfId> active() const {
      run(0.1);
      return results->activeSubset()->portCollection({}).intf;
   }
   std::set<Brix::IntfId> decided() const {
      run(0.1);
      return results->member().intf;
   }

   // Must stay the first member: the engine, the aggregator and the results below are initialized
   // from it, in the order of declaration.
   const Vask::Ptr<Host::AgentInputs> in = Vask::make<Host::AgentInputs>("left");
   const Vask::Ptr<Lacp::LacpStatus> engine = in->lacpStatus();
   const Vask::Ptr<Lacp::LacpAggStatus> agg = engine->aggStatusIs({});
   const Vask::Ptr<Lacp::LacpPCConfig> pcConfig = in->lacpConfig()->lacpPCConfigIs(po1);
   const Vask::Ptr<Lag::EthLagIntfInternalConfig> results = in->status()->lagConfigIs(po1);
   const Vask::Ptr<Local> memberMap = Vask::make<Local>("inversePhyConfig");
   const Vask::Ptr<Ulvo::TimerWheel> wheel =
      Vask::make<Ulvo::TimerWheel>(Ulvo::TimerWheel::Inputs{.tickMsecs = 10});
   // Declared last, so that it is destroyed before the inputs and the timer wheel it was given.
   Vask::Ptr<LagActivateMembersSm> selector;
};

TEST_F(LacpActivationTest, FollowsAStatusThatComesWithItsAggregatorAndGoes) {
   // Ethernet1 is listed before the status appears and Ethernet2 after, which covers both what the
   // machine finds and what it is told later.
   agg->aggregateIs(engine->portStatus(et1));
   publishLagStatus();
   EXPECT_THAT(active(), ElementsAre(et1));
   agg->aggregateIs(engine->portStatus(et2));
   EXPECT_THAT(active(), ElementsAre(et1, et2));
   EXPECT_THAT(decided(), ElementsAre(et1, et2));

   agg->aggregateDel(et2); // Queues a decision for the machine that goes with the status.
   engine->lagStatusDel(po1);
   // The aggregator still lists Ethernet1; it is the loss of the port-channel's status that must
   // empty both sets.
   EXPECT_THAT(active(), IsEmpty());
   EXPECT_THAT(decided(), IsEmpty());
}

TEST_F(LacpActivationTest, AListedPortWithoutAStatusDoesNotWarmUp) {
   agg->aggregateIs(engine->portStatus(et1));
   select(et2, SelectedState::STANDBY);
   // The status goes only now because `select()` needs it; the standby list still has its entry.
   engine->portStatusDel(et2);
   pcConfig->stayInStandbyIs(true);
   publishLagStatus();
   // The selector has met the listed port when the status was published; the restart makes it meet
   // the port once more, during start-up.
   start();
   EXPECT_THAT(active(), ElementsAre(et1));
   EXPECT_THAT(decided(), ElementsAre(et1));
}

TEST_F(LacpActivationTest, AWarmPortMayOnlyGoForward) {
   using enum SelectedState;
   // Each case has the moves made after `stayInStandby` is lifted, and whether the port is still
   // warm then. The last case ends in SELECTED just as the second does, but the step back on the
   // way has cost it the permission.
   const std::pair<std::vector<SelectedState>, bool> cases[] = {
      {{}, true},
      {{SELECTED}, true},
      {{UNSELECTED}, false},
      {{SELECTED, STANDBY}, false},
      {{SELECTED, UNSELECTED}, false},
      {{UNSELECTED, SELECTED}, false},
   };
   publishLagStatus();
   for (const auto& [moves, warm] : cases) {
      SCOPED_TRACE(testing::PrintToString(moves));
      // Clears what the case before left behind, so that each port history begins with a fresh
      // entry into STANDBY.
      select(et1, UNSELECTED);
      pcConfig->stayInStandbyIs(true);
      select(et1, STANDBY);
      // The run inside `decided()` makes the port warm before the release; otherwise the moves
      // would test nothing.
      ASSERT_THAT(decided(), ElementsAre(et1));
      pcConfig->stayInStandbyIs(false);
      for (const auto state : moves) {
         select(et1, state);
      }
      // Read before any run: the permission must go with the move itself, while the decision may
      // follow in the run of the next check.
      EXPECT_EQ(engine->portStatus(et1)->allowToWarmup(), warm);
      EXPECT_EQ(decided().contains(et1), warm);
   }
}

TEST_F(LacpActivationTest, AReleasedPortThatLosesItsLinkBeforeItAggregatesLeaves) {
   publishLagStatus();
   pcConfig->stayInStandbyIs(true);
   select(et1, SelectedState::STANDBY);
   pcConfig->stayInStandbyIs(false);
   select(et1, SelectedState::SELECTED);
   // The port is selected but not yet in the aggregate, so it is a member here only because it was
   // allowed to warm up.
   ASSERT_THAT(decided(), ElementsAre(et1));
   engine->portStatus(et1)->rxSmStateIs(Lacp::RxSmState::rxSmPortDisabled_);
   EXPECT_THAT(decided(), IsEmpty());
}

TEST_F(LacpActivationTest, OnlyAMemberOnItsWayKeepsAPermissionThatOthersLeft) {
   publishLagStatus();
   for (const auto port : {et1, et2}) {
      engine->portStatus(port)->allowToWarmupIs(true);
      select(port, SelectedState::SELECTED);
      // Entering the list of selected ports withdraws a permission that this selector has not
      // given.
      EXPECT_FALSE(engine->portStatus(port)->allowToWarmup());
      // Granted again now that the port is listed already, so no further entry withdraws it before
      // the restart.
      engine->portStatus(port)->allowToWarmupIs(true);
   }
   // Stands for the decision of an earlier selector. Both ports hold a permission, but only
   // Ethernet1 is a member, so only it may keep its permission through the start.
   results->memberIs({.intf = {et1}});
   start();
   EXPECT_THAT(decided(), ElementsAre(et1));

   // Once in the aggregate the port needs no permission any more: it is withdrawn, and the port
   // stays a member all the same.
   agg->aggregateIs(engine->portStatus(et1));
   EXPECT_FALSE(engine->portStatus(et1)->allowToWarmup());
   EXPECT_THAT(decided(), ElementsAre(et1));
}

// A permission left by a machine that is gone, on a port that has moved here or come back after
// the start-up, goes when the port enters a list of the aggregator, or when the port-channel is
// bound to an aggregator that lists it already.
TEST_F(LacpActivationTest, APermissionThatOthersLeftGoesWhereverThePortIsListed) {
   publishLagStatus();
   engine->portStatus(et1)->allowToWarmupIs(true);
   select(et1, SelectedState::STANDBY);
   EXPECT_FALSE(engine->portStatus(et1)->allowToWarmup());

   const auto lagStatus = engine->lagStatus(po1);
   // While the port-channel is unbound, Ethernet2 enters the list unnoticed, so its permission has
   // to be withdrawn when the binding returns.
   lagStatus->aggIs(nullptr);
   engine->portStatus(et2)->allowToWarmupIs(true);
   select(et2, SelectedState::SELECTED);
   lagStatus->aggIs(agg);
   EXPECT_FALSE(engine->portStatus(et2)->allowToWarmup());
   EXPECT_THAT(decided(), IsEmpty());
}

TEST_F(LacpActivationTest, TheTestQueueDrivesAFinalizeMachineWithoutASelector) {
   selector = nullptr;
   agg->aggregateIs(engine->portStatus(et1));
   publishLagStatus();
   // The queue is created by its type name, and the cast gives access to the setter for its
   // machine.
   const auto queue = Vask::downcast<DeferFinalizeMembersTestSm>(
      Vask::create("Lag::Agent::DeferFinalizeMembersTestSm", {{"timerWheel", wheel}}));
   // Queue and machine refer to each other: the machine gets a plain pointer to the queue, so the
   // queue has to exist first and to outlast the machine's use of it.
   queue->finalizeMembersSmIs(Vask::make<LacpFinalizeMembersSm>(LacpFinalizeMembersSm::Inputs{
      engine->lagStatus(po1), nullptr, in->finalEthLagIntfStatusDir()->intfStatus(po1), results,
      in->status()->lagStatus(po1), engine, memberMap->lagIntfPhyConfig(po1), queue.get()}));
   EXPECT_THAT(decided(), ElementsAre(et1));
   EXPECT_TRUE(results->membersAreActive());
}

} // namespace
