// Fallback, where a script can't see or reach: its log messages, an MLAG peer, entries that come in
// an odd order and objects that are replaced.
#include "LacpAgent.h"
#include "support/SwitchTest.h"

namespace {

using Interface::LagFallbackType;
using testing::ElementsAre;
using testing::IsEmpty;

// "left" waits five seconds for a server that is cabled to both its ports, and silent.
class LacpFallbackTest : public SwitchTest {
protected:
   // The server's port-channel has no members yet, which is what keeps it silent. The script ends
   // on "left", so later commands without a switch act there. Only Ethernet1 is a member at first;
   // tests add Ethernet2 themselves.
   LacpFallbackTest() {
      play(R"(switch server
              port Ethernet1
              port Ethernet2
              channel Port-Channel1 lacp
              switch left
              port Ethernet1
              port Ethernet2
              cable Ethernet1 server Ethernet1
              cable Ethernet2 server Ethernet2
              channel Port-Channel1 lacp fallback=static fallback-timeout=5
              member Ethernet1 Port-Channel1 active)");
   }

   // Makes the server's port a member of its port-channel, so that it begins to send LACPDUs, and
   // goes back to "left". The rate is the one that the server asks of "left", not the one at which
   // it sends.
   void serverSpeaksOn(const std::string& port, const std::string& rate = "slow") {
      play("switch server\nmember " + port + " Port-Channel1 active rate=" + rate +
           "\nswitch left");
   }

   // Runs `meanwhile` with the port known to the member map, but not to the engine.
   void withoutPhysicalStatus(Brix::IntfId port, std::string_view meanwhile) {
      // The deletion takes the port from the engine while its configuration stays. The same status
      // object is put back afterwards, so the engine meets the port as a new one.
      sw().ethPhyIntfStatusDir()->intfStatusDel(port);
      play(meanwhile);
      sw().ethPhyIntfStatusDir()->intfStatusIs(sw().port(port).status());
   }

   // Another producer, whose status of the port-channel is the final one from now on.
   Vask::Ptr<Interface::EthLagIntfStatus> addMlagStatus() {
      const auto producer = Vask::make<Lag::Input::EthLagIntfStatusDir>("mlag");
      producer->priorityIs(2);
      sw().inputIntf()->entityPtrIs(producer);
      return producer->intfStatusIs(po1);
   }

   // The status that this switch itself writes, not the final one, which belongs to the other
   // producer after addMlagStatus().
   Vask::Ptr<Interface::EthLagIntfStatus> own() const {
      return sw().ethLagIntfStatusDir()->intfStatus(po1);
   }
   bool inFallback() const { return own()->fallbackEnabled() != LagFallbackType::fallbackNone; }
   std::string members() const {
      return get("ethLagIntfStatusDir.intfStatus[Port-Channel1].member");
   }
   std::string reason(Brix::IntfId port) const { return sw().status()->phyIntf(port)->reason(); }
};

// The static fallback starts at 5 s, and the restart at 10 s adds no message. The change to
// individual at 20 s is logged at once, without another timeout. The server speaks at 30 s, which
// ends the fallback, so turning it off in the configuration 200 s later has nothing left to
// report.
TEST_F(LacpFallbackTest, EachChangeIsLoggedOnceAndARestartIsNone) {
   play(R"(run 10
           agent stop
           agent start
           run 10
           channel Port-Channel1 lacp fallback=individual
           run 10)");
   serverSpeaksOn("Ethernet1");
   run(200);
   play("channel Port-Channel1 lacp fallback=none");
   EXPECT_THAT(
      logged("LACP_FALLBACK"),
      ElementsAre("5.000 left LACP_FALLBACK_STATIC (severity 5): Activating one member of "
                  "interface Port-Channel1 without successful LACP negotiation.",
                  "20.000 left LACP_FALLBACK_INDIVIDUAL (severity 5): Activating members of "
                  "interface Port-Channel1 as individual switchports without sucessful LACP "
                  "negotation",
                  testing::ContainsRegex("^30.0.* left LACP_FALLBACK_INACTIVE .severity 5.: "
                                         "Reverting to normal LACP negotiation on interface "
                                         "Port-Channel1.$")));
}

// At the slow rate, the timeout passes five times between two LACPDUs.
TEST_F(LacpFallbackTest, APartnerThatSpeaksHoldsItOffAtEitherRateAndOnALaterPort) {
   serverSpeaksOn("Ethernet1");
   run(200);
   // The rate set here is what "left" asks of its partner, so the server's LACPDUs now come every
   // second instead of every 30 s.
   play("member Ethernet1 Port-Channel1 active rate=fast");
   run(200);
   serverSpeaksOn("Ethernet2");
   play(R"(member Ethernet2 Port-Channel1 active
           no member Ethernet1
           run 200)");
   EXPECT_EQ(members(), "Ethernet2");
   EXPECT_THAT(logged("LACP_FALLBACK"), IsEmpty());

   // What the departed port hears no longer counts, and the other's partner expires after 90 s.
   play(R"(channel Port-Channel2 lacp
           member Ethernet1 Port-Channel2 active rate=fast
           switch server
           link Ethernet2 mute
           switch left
           run 96)");
   // At most 90 s until the partner expires and 5 s of timeout make 95 s, just within the 96 s
   // run. Ethernet1 still hears the server, but for Port-Channel2.
   EXPECT_TRUE(inFallback());
}

// The port is configured into the port-channel before the engine has it, so listening can't be set
// up once and for all when the member appears.
TEST_F(LacpFallbackTest, APortThatTheEngineGetsLateIsHeard) {
   withoutPhysicalStatus(et2, "member Ethernet2 Port-Channel1 active");
   run(6);
   ASSERT_TRUE(inFallback());
   serverSpeaksOn("Ethernet2");
   // A tenth of a second is too short to negotiate: the first LACPDU alone ends the fallback.
   run(0.1);
   EXPECT_FALSE(inFallback());
}

TEST_F(LacpFallbackTest, APortThatTheEngineCreatesAnewHoldsItOff) {
   serverSpeaksOn("Ethernet1");
   // The engine drops its port and makes another; the LACPDUs that the new one receives must hold
   // off the fallback just as the old one's did.
   withoutPhysicalStatus(et1, "run 1");
   run(200);
   EXPECT_EQ(members(), "Ethernet1");
   EXPECT_THAT(logged("LACP_FALLBACK"), IsEmpty());
}

TEST_F(LacpFallbackTest, CountsThatTheEngineTakesOverFromAnEarlierRunAreNoLacpdus) {
   play("run 6\nagent stop");
   // The port is absent while the agent starts, so its count of 17 turns up when the engine is
   // already running. That must not pass for 17 LACPDUs just received, which would end the
   // fallback.
   sw().lacpCounter()->portCounters(et1)->statsLACPDUsRxIs(17);
   withoutPhysicalStatus(et1, "agent start");
   run(1);
   EXPECT_TRUE(inFallback());
   EXPECT_EQ(members(), "Ethernet1");
}

TEST_F(LacpFallbackTest, AnEngineThatStartsAnewOnItsOwnIsHeard) {
   const auto lacp = Vask::downcast<Lacp::Agent::AgentCreator>(path("lacp.agent").object());
   // The deletion hands back the old engine, whose inputs serve for the new one. Only the engine
   // is replaced; the rest of the agent runs on.
   const auto inputs = lacp->lacpSmDel()->inputs();
   lacp->lacpSmIs(inputs);
   run(6);
   ASSERT_TRUE(inFallback());
   serverSpeaksOn("Ethernet1");
   run(0.1);
   EXPECT_FALSE(inFallback());
}

TEST_F(LacpFallbackTest, ADeletedConfigurationLeavesNoFallbackInAStatusThatStays) {
   play("channel Port-Channel1 lacp fallback=individual\nrun 6");
   ASSERT_TRUE(sw().status()->phyIntf(et1)->fallbackIndividual());
   // The status object outlives its configuration, so both the fallback in it and the port's
   // individual flag have to be cleared, and at once: no time passes before the checks.
   sw().ethLagIntfConfigDir()->intfConfigDel(po1);
   EXPECT_FALSE(inFallback());
   EXPECT_FALSE(sw().status()->phyIntf(et1)->fallbackIndividual());

   // A plain LACP port-channel of the same name aggregates.
   play(R"(channel Port-Channel1 lacp
           member Ethernet1 Port-Channel1 active)");
   serverSpeaksOn("Ethernet1");
   run(4);
   // No fallback is configured now, so only a real negotiation can have made the port a member.
   EXPECT_EQ(members(), "Ethernet1");
}

TEST_F(LacpFallbackTest, AReplacedConfigurationTakesOverTheFallbackInForce) {
   run(6);
   // A new object with the same fallback in place of the old one: the fallback goes on, without a
   // second message.
   const auto config = Vask::make<Interface::EthLagIntfConfig>(po1);
   config->modeIs(Interface::LagMode::lagModeLacp);
   config->fallbackIs(LagFallbackType::fallbackStatic);
   sw().ethLagIntfConfigDir()->intfConfigIs(config);
   run(0.1);
   EXPECT_EQ(members(), "Ethernet1");
   EXPECT_THAT(logged("LACP_FALLBACK"), testing::SizeIs(1));

   // Written to the replacement after the swap and checked without running the clock, which shows
   // that the new object is the one being followed.
   config->fallbackIs(LagFallbackType::fallbackIndividual);
   EXPECT_EQ(own()->fallbackEnabled(), LagFallbackType::fallbackIndividual);
}

TEST_F(LacpFallbackTest, AReplacedOwnStatusIsTheOneThatEntersFallback) {
   run(3);
   sw().ethLagIntfStatusDir()->intfStatusAdopt(po1, Vask::make<Interface::EthLagIntfStatus>(po1));
   // Longer than the 5 s timeout even if that were counted from the replacement at 3 s.
   run(5.1);
   EXPECT_TRUE(inFallback());
   EXPECT_EQ(members(), "Ethernet1");
}

TEST_F(LacpFallbackTest, AReplacedPortConfigurationIsFollowed) {
   play("member Ethernet2 Port-Channel1 active\nrun 6");
   const auto replacement = Vask::make<Lag::EthPhyIntfLagConfig>(et2);
   replacement->lagIs(sw().ethLagIntfConfigDir()->intfConfig(po1));
   replacement->modeIs(Lacp::LacpMode::active);
   sw().memberProducer().phyIntfIs(replacement);
   run(0.1);
   ASSERT_EQ(members(), "Ethernet1");

   // Static fallback activates a single member. Ethernet1 was it until now; the lower priority
   // value makes Ethernet2 the better port.
   replacement->priorityIs(1);
   run(0.1);
   EXPECT_EQ(members(), "Ethernet2");

   play("channel Port-Channel1 lacp fallback=none");
   replacement->modeIs(Lacp::LacpMode::passive);
   EXPECT_EQ(sw().status()->phyIntf(et2)->mode(), Lacp::LacpMode::passive);
}

// The peer shows no fallback for the first 100 s, too short to be told, and agrees from 100 to 200
// s. The mismatch that begins at 200 s is logged at 320 s: the peer's change to individual at 260
// s is still a mismatch and doesn't start the two minutes again. Nothing more is logged in the
// remaining 540 s.
TEST_F(LacpFallbackTest, AMismatchWithThePeerIsLoggedOnceWhenItHasLastedTwoMinutes) {
   const auto peer = addMlagStatus();
   run(100);
   peer->fallbackEnabledIs(LagFallbackType::fallbackStatic);
   run(100);
   peer->fallbackEnabledIs(LagFallbackType::fallbackNone);
   run(60);
   peer->fallbackEnabledIs(LagFallbackType::fallbackIndividual);
   run(600);
   EXPECT_THAT(logged("MISMATCH"),
               ElementsAre("320.000 left LACP_FALLBACK_MISMATCH (severity 4): Unable to enter "
                           "fallback mode on interface Port-Channel1 due to mismatched fallback "
                           "configuration with MLAG peer."));
}

TEST_F(LacpFallbackTest, OfTwoMlagPeersTheOneWithTheBetterPortActivatesIt) {
   const Brix::IntfId peerPort("Ethernet101");
   const auto peerConfig = Vask::make<Lag::EthPhyIntfLagConfig>(peerPort);
   sw().memberProducer().phyIntfIs(peerConfig);
   const auto final = addMlagStatus();
   // Agrees with the fallback configured here, so no mismatch interferes. It also brings this side
   // in early: the first case finds Ethernet1 active after 0.1 s, not after 5 s.
   final->fallbackEnabledIs(LagFallbackType::fallbackStatic);

   // The peer port's priority, the offset added to this switch's port numbers, and whether this
   // switch gives way.
   struct Case {
      std::uint16_t peerPriority;
      Lacp::PortNumber ownOffset;
      bool defers;
   };
   // The lower priority value wins: Ethernet1 has 32768, so it loses to 32767 and beats 32769
   // whatever the offset. At 32768 on both sides the port number decides, and Ethernet1 wins with
   // offset 0 but loses with 100.
   for (const auto [peerPriority, ownOffset, defers] :
        {Case{32767, 0, true}, {32768, 0, false}, {32768, 100, true}, {32769, 100, false}}) {
      SCOPED_TRACE(testing::Message() << peerPriority << " against offset " << ownOffset);
      sw().lacpOverrideDir()->lagIdConfigIs(
         po1, {.systemId = {{2, 0, 0, 0, 0, 9}}, .portIdOffset = ownOffset, .portIdMax = 1000});
      peerConfig->priorityIs(peerPriority);
      run(0.1);
      ASSERT_EQ(members(), "Ethernet1");

      // Both peers' ports in the final status mean that each side has activated one, which is what
      // makes the worse one withdraw.
      final->memberIs(sw().port(et1).status());
      final->memberIs(Vask::make<Interface::EthIntfStatus>(peerPort));
      run(0.1);
      EXPECT_EQ(members(), defers ? "none" : "Ethernet1");
      EXPECT_EQ(reason(et1), defers ? "lacp fallback intf limit exceeded (due to peer)" : "");
      // Ends the conflict, so that Ethernet1 is active again when the next case begins.
      final->memberDelAll();
   }
}

} // namespace
