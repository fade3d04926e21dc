// The LACP engine where a script can't see: its log messages, the frames that it sends, and changes
// that are undone at once.
#include "Lag/LacpSm.h"
#include "support/Frames.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// Every change of what the forwarding plane and the partner act on: membership, the aggregate, the
// mux state, and aggregators that come or go.
class Flaps {
public:
   explicit Flaps(Host::Switch& sw) : owner_(&sw) {
      const auto status = sw.lacpStatus();
      aggregators_.emplace_back(std::make_unique<Aggregators>(*owner_, status));
      aggregators_.back()->seen = &seen;
      for (const auto& agg : status->aggStatus().values()) {
         aggregates_.emplace_back(std::make_unique<Aggregate>(*owner_, agg));
         aggregates_.back()->seen = &seen;
      }
      for (const auto& port : status->portStatus().values()) {
         ports_.emplace_back(std::make_unique<Port>(*owner_, port));
         ports_.back()->seen = &seen;
      }
      for (const auto& lag : status->lagStatus().values()) {
         bindings_.emplace_back(std::make_unique<Binding>(*owner_, lag));
         bindings_.back()->seen = &seen;
      }
      directories_.emplace_back(
         std::make_unique<Directory>(*owner_, sw.finalEthLagIntfStatusDir()));
      directories_.back()->seen = &seen;
      for (const auto& lag : sw.finalEthLagIntfStatusDir()->intfStatus().values()) {
         members_.emplace_back(std::make_unique<Members>(*owner_, lag));
         members_.back()->seen = &seen;
      }
   }

   std::vector<std::string> seen;

private:
   template <class T>
   struct Recorder : Vask::Watcher<T, Vask::PtrInterface> {
      using Vask::Watcher<T, Vask::PtrInterface>::Watcher;
      void note(const std::string& what) { seen->push_back(this->notifier().name() + " " + what); }
      std::vector<std::string>* seen = nullptr;
   };
   struct Aggregators : Recorder<Lacp::LacpStatus> {
      using Recorder::Recorder;
      void onAggStatus(const Lacp::LagId&) override { note("aggStatus"); }
      void onPortStatus(Brix::IntfId port) override { note("portStatus " + port.stringValue()); }
   };
   struct Binding : Recorder<Lacp::LacpLagStatus> {
      using Recorder::Recorder;
      void onAgg() override { note("agg"); }
   };
   struct Directory : Recorder<Interface::EthLagIntfStatusDir> {
      using Recorder::Recorder;
      void onIntfStatus(Brix::IntfId lag) override { note("intfStatus " + lag.stringValue()); }
   };
   struct Aggregate : Recorder<Lacp::LacpAggStatus> {
      using Recorder::Recorder;
      void onAggregate(Brix::IntfId port) override { note("aggregate " + port.stringValue()); }
   };
   struct Port : Recorder<Lacp::LacpIntfStatus> {
      using Recorder::Recorder;
      void onMuxSmState() override { note("muxSmState"); }
      void onSelected() override { note("selected"); }
   };
   struct Members : Recorder<Interface::EthLagIntfStatus> {
      using Recorder::Recorder;
      void onMember(Brix::IntfId port) override { note("member " + port.stringValue()); }
   };

   Vask::Ptr<Vask::PtrInterface> owner_;
   std::vector<std::unique_ptr<Aggregators>> aggregators_;
   std::vector<std::unique_ptr<Aggregate>> aggregates_;
   std::vector<std::unique_ptr<Binding>> bindings_;
   std::vector<std::unique_ptr<Directory>> directories_;
   std::vector<std::unique_ptr<Port>> ports_;
   std::vector<std::unique_ptr<Members>> members_;
};

// "left" and "right" face each other on two links, both active at the fast rate.
class LacpEngineTest : public SwitchTest {
protected:
   void negotiate(const std::string& channelOptions = "") {
      for (const std::string name : {"right", "left"}) {
         play("switch " + name + R"(
              port Ethernet1
              port Ethernet2
              channel Port-Channel1 lacp )" +
              channelOptions + R"(
              member Ethernet1 Port-Channel1 active rate=fast
              member Ethernet2 Port-Channel1 active rate=fast)");
      }
      play(R"(cable Ethernet1 right Ethernet1
              cable Ethernet2 right Ethernet2
              expect finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member Ethernet1 Ethernet2 within 3)");
   }

   std::string members() const {
      return get("finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member");
   }
   std::string rxState(const std::string& port) const {
      return get("lacpStatus.portStatus[" + port + "].rxSmState");
   }
   // Published on request.
   std::string counter(Brix::IntfId port, const std::string& name) {
      play("set lacpConfig.counterUpdateRequestTime " + std::to_string(Vask::now()));
      return get("lacpCounter.portCounters[" + port.stringValue() + "]." + name);
   }
   double elapsed() const { return Vask::activityManager().clock().elapsed(); }
};

TEST_F(LacpEngineTest, ASilentPartnerExpiresIsDefaultedChurnsOnceAndIsTakenBackWhenItSpeaks) {
   negotiate();
   play("run 5\nswitch right\nlink Ethernet1 mute\nswitch left");
   const double lastHeard =
      std::stod(get("lacp.agent.lacpSm.lacpPortSm[Ethernet1].lastReception")) - 1000.0;
   const auto at = [&](double sinceLastHeard) {
      play("run " + std::to_string(lastHeard + sinceLastHeard - elapsed()));
   };

   at(2.95);
   EXPECT_EQ(rxState("Ethernet1"), "rxSmCurrent_");
   EXPECT_EQ(members(), "Ethernet1 Ethernet2");
   at(3.05);
   EXPECT_EQ(rxState("Ethernet1"), "rxSmExpired_");
   EXPECT_EQ(get("lacpStatus.portStatus[Ethernet1].actorState"), "0x8f") << "still attached";
   EXPECT_EQ(members(), "Ethernet2");
   at(5.95);
   EXPECT_EQ(rxState("Ethernet1"), "rxSmExpired_");
   at(6.05);
   EXPECT_EQ(rxState("Ethernet1"), "rxSmDefaulted_");
   EXPECT_EQ(get("lacpStatus.portStatus[Ethernet1].actorState"), "0x47");

   at(62.95);
   EXPECT_THAT(logged("Churn Detected"), IsEmpty());
   at(63.05);
   EXPECT_THAT(
      logged("Churn Detected"),
      ElementsAre(testing::HasSubstr(
         "left LACP_PARTNER_CHURN (severity 4): LACP Partner Churn Detected on Ethernet1")));
   at(65.95);
   EXPECT_THAT(logged("left LACP_ACTOR_CHURN"), IsEmpty());
   at(66.05);
   EXPECT_THAT(logged("left LACP_ACTOR_CHURN (severity 4): LACP Actor Churn Detected on Ethernet1"),
               SizeIs(1));
   play("run 600");
   EXPECT_THAT(logged("left LACP_"), SizeIs(2)) << "each churn is told once";
   EXPECT_EQ(get("lacpStatus.portStatus[Ethernet1].partnerChurnState"), "CHURN");

   play("switch right\nlink Ethernet1 up\nswitch left\nrun 1.1");
   EXPECT_EQ(rxState("Ethernet1"), "rxSmCurrent_");
   play("expect finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member Ethernet1 Ethernet2 "
        "within 3");
   EXPECT_EQ(get("lacpStatus.portStatus[Ethernet1].actorChurnState"), "NO_CHURN");
   EXPECT_EQ(get("lacpStatus.portStatus[Ethernet1].partnerChurnState"), "NO_CHURN");
}

// The partners and the forwarding plane go on from what the earlier engine left: not a single
// change, not even one that is undone at once.
TEST_F(LacpEngineTest, ARestartAtTheFastRateChangesNothingOnEitherSide) {
   for (const std::string minLinks : {"", "min-links=2"}) {
      SCOPED_TRACE(minLinks);
      if (minLinks.empty()) {
         negotiate();
      } else {
         for (const std::string name : {"right", "left"}) {
            play("switch " + name + "\nchannel Port-Channel1 lacp " + minLinks);
         }
      }
      play("run 5");
      Flaps left(sw("left"));
      Flaps right(sw("right"));
      play("switch left\nagent stop\nrun 5\nagent start\nrun 10");
      EXPECT_THAT(left.seen, IsEmpty());
      EXPECT_THAT(right.seen, IsEmpty());
      EXPECT_EQ(members(), "Ethernet1 Ethernet2");
      EXPECT_EQ(get("lacpStatus.portStatus[Ethernet1].muxSmState"), "muxSmCollectingDistributing_");
      EXPECT_THAT(logged("INVARIANT FAILED"), IsEmpty());
   }
}

// On a switch whose packet access is opened later than here, the restarted ports still have their
// links: the agreement with the partner stands, and nothing changes.
TEST_F(LacpEngineTest, ARestartBeforeThePacketAccessIsOpenChangesNothing) {
   negotiate();
   play("run 5\nagent stop");
   Flaps flaps(sw());
   const std::string name = sw().name();
   const Vask::SystemScope scope(name);
   const auto engine = Vask::make<Lacp::LacpSm>(Lacp::LacpSm::Inputs{
      .config = sw().lacpConfig(),
      .brConfig = sw().bridgingConfig(),
      .status = sw().lacpStatus(),
      .counters = sw().lacpCounter(),
      .txCounters = sw().txCounters(),
      .ethIntfStatusDir = sw().ethIntfStatusDir(),
      .ethDevPamCollection = Vask::make<Interface::EthDevPamCollection>("notYetOpen"),
      .pamDesiredIntfDir = Vask::make<Interface::PamDesiredIntfDir>("requested"),
   });
   ASSERT_TRUE(engine->fullyInitialized());
   EXPECT_FALSE(engine->lacpPortSm(et1)->pam());
   EXPECT_THAT(flaps.seen, IsEmpty());
   EXPECT_EQ(get("lacpStatus.aggStatus[((32768,02:00:00:00:01:00,1,0,0),"
                 "(32768,02:00:00:00:02:00,1,0,0))].aggregate"),
             "Ethernet1 Ethernet2");
   EXPECT_THAT(logged("INVARIANT FAILED"), IsEmpty());
}

// A port on standby has no place in the aggregate. An engine that stopped without taking it out
// leaves it there, and the next one does so before it counts as started.
TEST_F(LacpEngineTest, ARestartTakesAStandbyPortOutOfTheAggregate) {
   negotiate();
   play("run 5\nagent stop");
   const auto agg = *sw().lacpStatus()->aggStatus().values().begin();
   const auto port = sw().lacpStatus()->portStatus(et2);
   agg->selectedDel(et2);
   agg->standbyIs(port);
   port->selectedIs(Lacp::SelectedState::STANDBY);
   port->muxSmStateIs(Lacp::MuxSmState::muxSmDetached_);
   ASSERT_TRUE(agg->aggregate(et2));

   play("agent start");
   EXPECT_EQ(get("lacpStatus.aggStatus[((32768,02:00:00:00:01:00,1,0,0),"
                 "(32768,02:00:00:00:02:00,1,0,0))].aggregate"),
             "Ethernet1");
   play("expect finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member Ethernet1 Ethernet2 "
        "within 3");
   EXPECT_THAT(logged("INVARIANT FAILED"), IsEmpty());
}

// Without its Ethernet status a port has no address to answer from.
TEST_F(LacpEngineTest, AMarkerRequestWithoutAnAddressIsCountedAndNotAnswered) {
   play(R"(port Ethernet1
           link Ethernet1 up
           channel Port-Channel1 lacp
           member Ethernet1 Port-Channel1 active
           run 1)");
   auto& engine = dynamic_cast<Lacp::LacpSm&>(*path("lacp.agent.lacpSm").object());
   const auto ethStatus = sw().ethIntfStatusDir()->intfStatus(et1);
   sw().ethIntfStatusDir()->intfStatusDel(et1);
   engine.handleEthDevPam(et1);
   ASSERT_TRUE(engine.lacpPortSm(et1)->pam());
   ASSERT_FALSE(engine.lacpPortSm(et1)->ethIntfStatus());

   const auto& sent = capture(et1);
   sw().port(et1).inject(Frames::fromHex("0180c2000002 020001aa0007 8809"
                                         "02 01 01 10 0203 0a0b0c0d0e0f 11223344 0000 00 00",
                                         124));
   play("run 0.1");
   EXPECT_THAT(sent, IsEmpty());
   EXPECT_EQ(counter(et1, "statsMarkerPDUsRx"), "1");
   EXPECT_EQ(counter(et1, "statsMarkerResponsePDUsTx"), "0");
   sw().ethIntfStatusDir()->intfStatusIs(et1, ethStatus);
}

// A port can vanish with the hardware while it is still configured into its port-channel. Switching
// LACP off on the way out gives it another LAG id, which must not be left recorded for that
// port-channel.
TEST_F(LacpEngineTest, APortThatVanishesLeavesNoLagIdBehind) {
   negotiate();
   play("run 1");
   ASSERT_EQ(get("lacp.agent.lacpSm.lagIdLag"),
             "((32768,02:00:00:00:01:00,1,0,0),(32768,02:00:00:00:02:00,1,0,0))");
   for (const auto port : {et1, et2}) {
      sw().ethPhyIntfStatusDir()->intfStatusDel(port);
   }
   ASSERT_EQ(get("lacpStatus.portStatus"), "none");
   EXPECT_EQ(get("lacp.agent.lacpSm.lagIdLag"), "none");
}

// An aggregator whose LAG id the map does not hold still frees its port-channel when its last port
// leaves: the port-channel is then the one that the port is configured into.
TEST_F(LacpEngineTest, AnAbandonedAggregatorOutsideTheMapReleasesThePortChannelOfItsLastPort) {
   negotiate();
   play("run 1");
   auto& engine = dynamic_cast<Lacp::LacpSm&>(*path("lacp.agent.lacpSm").object());
   const auto agg = sw().lacpStatus()->lagStatus(po1)->agg();
   ASSERT_TRUE(agg);
   engine.lagIdLagDel(agg->lagId());

   play(R"(switch right
           set lacpConfig.priority 100
           switch left
           run 1)");
   EXPECT_FALSE(sw().lacpStatus()->aggStatus(agg->lagId()));
   EXPECT_NE(sw().lacpStatus()->lagStatus(po1)->agg(), agg);
   EXPECT_TRUE(Lacp::invariantsHold(engine, true));
   EXPECT_THAT(logged("INVARIANT FAILED"), IsEmpty());
}

// A finding in the middle of a chain of reactions is only traced; once the event is complete it is
// counted, and its object recorded.
// On a switch, work takes time: a queue that is never empty yields at the end of its budget, and
// time goes on. Here each change of the port's selection costs a millisecond.
struct SelectionCost : Vask::Watcher<const Lacp::LacpIntfStatus, Host::Switch> {
   using Watcher::Watcher;
   void onSelected() override {
      ++changes;
      Vask::activityManager().clock().advanceTo(Vask::now() + 0.001);
   }
   int changes = 0;
};

// Port-Channel1 of "a" is bound to its aggregator with "b", which stands by for min-links and so is
// not active. Ethernet5's aggregator with "c" is ruled out by the remote LAG id. When "c" comes in
// sync, Ethernet5 must leave the binding alone: the port-channel would take the same aggregator
// back at once, its ports without link would be promoted again, and the two would go on for ever.
TEST_F(LacpEngineTest, APortThatTheRemoteLagIdRulesOutLeavesTheBindingAlone) {
   play(R"(switch b
           port Ethernet1
           port Ethernet2
           port Ethernet3
           channel Port-Channel1 lacp min-links=2
           member Ethernet1 Port-Channel1 active
           member Ethernet2 Port-Channel1 active
           member Ethernet3 Port-Channel1 active
           switch c
           port Ethernet1
           channel Port-Channel1 lacp
           member Ethernet1 Port-Channel1 active
           switch a
           port Ethernet1
           port Ethernet2
           port Ethernet3
           port Ethernet5
           channel Port-Channel1 lacp
           member Ethernet1 Port-Channel1 active
           member Ethernet2 Port-Channel1 active
           member Ethernet3 Port-Channel1 active
           member Ethernet5 Port-Channel1 active
           set lacpOverrideDir.lacpRemoteLagId[Port-Channel1] (02:00:00:00:02:00,1,false)
           cable Ethernet1 b Ethernet1
           cable Ethernet2 b Ethernet2
           cable Ethernet3 b Ethernet3
           run 5
           link Ethernet2 down
           link Ethernet3 down
           run 5)");
   const auto bound = get("lacpStatus.lagStatus[Port-Channel1].agg");
   ASSERT_EQ(get("lacpStatus.aggStatus[" + bound + "].selected"), "Ethernet1 Ethernet2 Ethernet3");

   SelectionCost cost(sw(), sw().lacpStatus()->portStatus(et1));
   play("cable Ethernet5 c Ethernet1\nrun 5");
   EXPECT_EQ(get("lacpStatus.portStatus[Ethernet5].partnerState"), "0x0d");
   EXPECT_EQ(get("lacp.agent.lacpSm.dwHandleSelection.inProgress"), "false");
   EXPECT_LT(cost.changes, 10);
   EXPECT_EQ(get("lacpStatus.lagStatus[Port-Channel1].agg"), bound);
}

TEST_F(LacpEngineTest, TheAuditCountsAFindingOnlyOnceTheEventIsComplete) {
   negotiate();
   play("run 1");
   auto& engine = dynamic_cast<Lacp::LacpSm&>(*path("lacp.agent.lacpSm").object());
   const auto& record = *engine.auditData();
   EXPECT_TRUE(Lacp::invariantsHold(engine, true));

   const auto stray = sw().lacpStatus()->portStatusIs(et3);
   EXPECT_TRUE(Lacp::invariantsHold(engine, false));
   EXPECT_FALSE(record.lacpIntfStatusMissingSm(et3));
   EXPECT_FALSE(Lacp::invariantsHold(engine, true));
   EXPECT_EQ(record.lacpIntfStatusMissingSm(et3), stray);
   sw().lacpStatus()->portStatusDel(et3);

   // Whether the port's aggregator is changing can't be asked of a machine that isn't there.
   const auto portSm = engine.lacpPortSm(et1);
   const auto aggSm = portSm->aggSm();
   portSm->aggSmIs(nullptr);
   EXPECT_FALSE(Lacp::invariantsHold(engine, true));
   EXPECT_EQ(record.lacpPortSmMissingAggSm(et1), portSm);
   EXPECT_FALSE(record.lacpIntfStatusNotMemberOfAgg(et1));
   portSm->aggSmIs(aggSm);
   EXPECT_TRUE(Lacp::invariantsHold(engine, true));
   EXPECT_THAT(logged("INVARIANT FAILED"), IsEmpty());
}

} // namespace
