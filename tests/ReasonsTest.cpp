// What is published about a port besides its membership: its reason, and its last link-up.
#include <fstream>

#include "Reasons.h"
#include "TrunkdOutputReasonsLacp.h"
#include "support/SwitchTest.h"

namespace {

using Interface::LinkStatus;

class ReasonsTest : public SwitchTest {
protected:
   // The link is left down, so the tests start from the reason "not link up".
   ReasonsTest() {
      play(R"(port Ethernet1
              channel Port-Channel1 static
              member Ethernet1 Port-Channel1 on
              run 0.1)");
   }

   std::string reason() const { return sw().status()->phyIntf(et1)->reason(); }
   double linkUpTime() const { return sw().lagDebugDir()->phyIntf(et1)->linkUpTime(); }
};

TEST_F(ReasonsTest, TheLatestStepThatObjectsGivesTheReason) {
   const std::vector<std::string> latestFirst{
      "lagStatus[Port-Channel1].nonMemberReasons", "lagConfig[Port-Channel1].notFinalizedReasons",
      "lagStatus[Port-Channel1].unselectedReasons", "lagConfig[Port-Channel1].inactiveReasons",
      "lagStatus[Port-Channel1].noncompatibleReasons"};
   const auto entry = [&](const std::string& map) { return "status." + map + "[Ethernet1]"; };
   for (const auto& map : latestFirst) {
      // Each map gets its own name as its text, so the reason that is read back tells which map it
      // came from.
      play("set " + entry(map) + " \"" + map + '"');
   }
   // All five entries exist at first. Each pass expects the topmost, blanks it, which must not
   // uncover the next, and then removes it, which must. So "nonMemberReasons" gives way to
   // "notFinalizedReasons", and so on down to no reason at all.
   for (const auto& map : latestFirst) {
      EXPECT_EQ(reason(), map);
      play("set " + entry(map) + " \"\"");
      EXPECT_EQ(reason(), "") << "an empty text hides what is below it";
      path(entry(map)).remove();
   }
   EXPECT_EQ(reason(), "");
}

TEST_F(ReasonsTest, AStatusEntryThatIsReplacedGetsTheReasonAndTheMode) {
   play("member Ethernet1 Port-Channel1 passive");
   // The new entry starts without the port's reason and mode. Adopting it under the same key must
   // bring both over, although neither changed.
   const auto entry = Vask::make<Lag::EthPhyIntfLagStatus>(et1);
   sw().inputStatusDir()->phyIntfAdopt(et1, entry);
   EXPECT_EQ(entry->reason(), "not link up");
   EXPECT_EQ(entry->mode(), Lacp::LacpMode::passive);
}

TEST_F(ReasonsTest, ReasonsStillFollowAfterARestart) {
   // The link comes up while no agent runs, so the reason must be worked out at the start and not
   // only on a change. The later link-down shows that changes are followed as well.
   play("agent stop\nlink Ethernet1 up\nagent start\nrun 0.1");
   EXPECT_EQ(reason(), "");
   play("link Ethernet1 down\nrun 0.1");
   EXPECT_EQ(reason(), "not link up");
}

TEST_F(ReasonsTest, APortKeepsItsLastReasonUntilItJoinsAnotherPortChannel) {
   play("no member Ethernet1\nrun 0.1");
   EXPECT_EQ(reason(), "not link up");
   // The link is up by now, so the new membership has nothing to object to, and the old text must
   // go.
   play("channel Port-Channel2 static\nlink Ethernet1 up\nmember Ethernet1 Port-Channel2 on");
   EXPECT_EQ(reason(), "");
}

TEST_F(ReasonsTest, OnlyALinkThatComesUpUnderWatchIsRecorded) {
   play("link Ethernet1 up");
   const double cameUp = Vask::now();
   EXPECT_EQ(linkUpTime(), cameUp);
   // The second that passes would betray a time recorded anew: at the restart the link is already
   // up, and that must not count as coming up.
   play("run 1\nagent stop\nagent start\nlink Ethernet1 down");
   EXPECT_EQ(linkUpTime(), cameUp);

   // The old status is down and its replacement is up, so the exchange itself counts as the link
   // coming up.
   const auto replacement = Vask::make<Interface::EthPhyIntfStatus>(et1);
   replacement->linkStatusIs(LinkStatus::linkUp);
   sw().ethPhyIntfStatusDir()->intfStatusIs(replacement);
   EXPECT_EQ(linkUpTime(), Vask::now());

   // The link goes down and up while the port has no debug entry. The entry made afterwards must
   // start at 0 and not be given a time for what it missed.
   sw().lagDebugDir()->phyIntfDel(et1);
   replacement->linkStatusIs(LinkStatus::linkDown);
   replacement->linkStatusIs(LinkStatus::linkUp);
   sw().lagDebugDir()->phyIntfIs(et1);
   EXPECT_EQ(linkUpTime(), 0);
}

// The machine on its own, with the test in the engine's place: some of these views a real engine
// passes through too quickly to be seen.
class LacpReasonsTest : public PlatformTest {
protected:
   // Puts the port in a state with its link up, its receive machine current and its aggregator in
   // place, so that each test has to change only what it is about.
   LacpReasonsTest() {
      members->configIs(Vask::make<Interface::EthLagIntfConfig>(po1));
      members->phyIntfIs(link);
      link->linkStatusIs(LinkStatus::linkUp);
      port->rxSmStateIs(Lacp::RxSmState::rxSmCurrent_);
      lag->aggIs(agg);
      holder->llsIs(lag);
   }

   // The machine is built here and not in the constructor, so that a test can first arrange the
   // state that it is to find. Its verdict lands in `internalConfig`, where reason() reads it.
   void start() {
      machine = Vask::make<Lag::Agent::LacpReasonsSm>(Lag::Agent::LacpReasonsSm::Inputs{
         .internalConfig = internalConfig,
         .internalStatus = Vask::make<Lag::EthLagIntfInternalStatus>(po1),
         .lagStatus = Vask::make<Lag::Input::Status>("ports"),
         .lagPhyConfig = members,
         .lagIntfStatus = Vask::make<Interface::EthLagIntfStatus>(po1),
         .lacpStatus = engine,
         .llsHolder = holder,
      });
   }
   std::string reason() const { return internalConfig->inactiveReasons(et1); }

   template <class T>
   using Ptr = Vask::Ptr<T>;
   Ptr<Lag::EthLagIntfInternalConfig> internalConfig =
      Vask::make<Lag::EthLagIntfInternalConfig>(po1);
   Ptr<Lag::Agent::EthLagIntfPhyConfig> members = Vask::make<Lag::Agent::EthLagIntfPhyConfig>(po1);
   Ptr<Interface::EthPhyIntfStatus> link = Vask::make<Interface::EthPhyIntfStatus>(et1);
   Ptr<Lacp::LacpStatus> engine = Vask::make<Lacp::LacpStatus>("engine");
   // The port, the aggregator's status and the aggregate are created by `engine`, which must
   // therefore be declared before them.
   Ptr<Lacp::LacpIntfStatus> port = engine->portStatusIs(et1);
   Ptr<Lacp::LacpLagStatus> lag = engine->lagStatusIs(po1);
   Ptr<Lacp::LacpAggStatus> agg = engine->aggStatusIs({});
   Ptr<Lag::Agent::LacpLagStatusHolder> holder = Vask::make<Lag::Agent::LacpLagStatusHolder>(po1);
   // Declared last, so the machine is destroyed before the objects that it was given.
   Ptr<Lag::Agent::LacpReasonsSm> machine;
};

TEST_F(LacpReasonsTest, EachListOutranksThoseBeforeIt) {
   port->partnerDefaultedIs(false);
   start();
   EXPECT_EQ(reason(), "Remote interface says not aggregable");
   // Nothing is taken back between the steps, so the port ends up in all the lists at once. Each
   // new text therefore shows that the latest list outranks the earlier ones, and a link that is
   // down outranks them all.
   agg->aggregateIs(port);
   EXPECT_EQ(reason(), "");
   lag->otherIntfIs(port);
   EXPECT_EQ(reason(), "LACP negotiated incompatible aggregate (check config)");
   agg->selectedIs(port);
   EXPECT_EQ(reason(), "Waiting in LACP Negotiation");
   agg->standbyIs(port);
   EXPECT_EQ(reason(), "LACP negotiated as standby");
   link->linkStatusIs(LinkStatus::linkDown);
   EXPECT_EQ(reason(), "Link down in LACP Negotiation");
}

// Ethernet2 counts towards min-links only while it hears its partner and its partner hears it.
// Each change of either reaches the reason of Ethernet1, which waits in standby beside it.
TEST_F(LacpReasonsTest, APortThatCannotAggregateDoesNotCountTowardsMinLinks) {
   using enum Lacp::RxSmState;
   const auto other = engine->portStatusIs(et2);
   // Ethernet1 is heard and current throughout, so that Ethernet2 alone decides the outcome.
   port->heardByPartnerIs(true);
   agg->selectedIs(other);
   agg->standbyIs(port);
   members->phyIntfIs(Vask::make<Interface::EthPhyIntfStatus>(et2));
   // There are two members, so a minimum of 2 needs both. While Ethernet2 does not count, 1 is
   // left and the min-links text hides the standby one.
   members->config()->minLinksIs(2);
   start();
   EXPECT_EQ(reason(), "Min-links: too few active links") << "disabled, and not heard";
   other->rxSmStateIs(rxSmCurrent_);
   EXPECT_EQ(reason(), "Min-links: too few active links") << "not heard";
   other->heardByPartnerIs(true);
   EXPECT_EQ(reason(), "LACP negotiated as standby");
   for (const auto state : {rxSmExpired_, rxSmPortDisabled_}) {
      other->rxSmStateIs(state);
      EXPECT_EQ(reason(), "Min-links: too few active links") << state;
      // Going back to current restores the count, so each bad state is tried from a good one and
      // the way back is checked too.
      other->rxSmStateIs(rxSmCurrent_);
      EXPECT_EQ(reason(), "LACP negotiated as standby") << state;
   }
   other->heardByPartnerIs(false);
   EXPECT_EQ(reason(), "Min-links: too few active links") << "no longer heard";
}

TEST_F(LacpReasonsTest, AStatusThatComesWithItsAggregatorIsFollowed) {
   // The machine starts without an aggregator status. It must watch the holder, since the port
   // itself does not change when the status arrives.
   holder->llsIs(nullptr);
   agg->selectedIs(port);
   start();
   EXPECT_EQ(reason(), "Waiting for LACP response");
   holder->llsIs(lag);
   EXPECT_EQ(reason(), "Waiting in LACP Negotiation");
}

TEST_F(LacpReasonsTest, ALinkChangeLeavesTheReasonsOfOthersAlone) {
   start();
   // This text stands for one that another part wrote. The machine shares the map with it and must
   // not replace or delete the text when the link changes.
   internalConfig->inactiveReasonsIs(et1, "Limit: too many ports in aggregate");
   link->linkStatusIs(LinkStatus::linkDown);
   EXPECT_EQ(reason(), "Limit: too many ports in aggregate");
}

// The reference's table of reasons: each row opens with a text in backquotes, written as `get`
// prints it, without the quotes.
std::set<std::string> documentedReasons() {
   // A page that cannot be opened gives an empty set, which then differs from the list of reasons
   // and fails the test.
   std::ifstream page(LAG_SOURCE_DIR "/docs/scripts.md");
   std::set<std::string> texts;
   bool inTable = false;
   for (std::string line; std::getline(page, line);) {
      if (line.starts_with("| reason ")) {
         inTable = true;
      } else if (inTable && line.starts_with("| `")) {
         // The text starts at position 3, after "| `". A closing backquote at position 12 gives a
         // length of 12 - 3 = 9.
         texts.insert(line.substr(3, line.find('`', 3) - 3));
      } else if (inTable && !line.starts_with("|")) {
         // The table ends at the first line that is not a row. Rows of other tables before or
         // after it are not taken for reasons.
         break;
      }
   }
   return texts;
}

// How many texts agent/Reasons.h spells, one definition each.
std::size_t spelledReasons() {
   std::ifstream header(LAG_SOURCE_DIR "/agent/Reasons.h");
   std::size_t texts = 0;
   for (std::string line; std::getline(header, line);) {
      // The comparison adds 1 or 0. A definition is counted only if it starts its line with
      // exactly these words.
      texts += line.starts_with("inline constexpr char ");
   }
   return texts;
}

TEST(ReasonsReferenceTest, ThePageExplainsEveryReasonThatAPortCanShowAndNoOther) {
   std::set<std::string> written;
   for (const std::string_view reason : Lag::Agent::Reason::all) {
      // The conversion yields the text in quotes, as the page's rows are written, and the next
      // line cuts off the first and last character.
      const std::string quoted = Vask::valueToStrep(Vask::String8(reason));
      written.insert(quoted.substr(1, quoted.size() - 2));
   }
   // The set swallows repeats, so a smaller size betrays one. This is asserted first because the
   // checks below rely on the set being complete.
   ASSERT_EQ(written.size(), Lag::Agent::Reason::all.size()) << "a text is listed twice";
   // A text that is defined but not listed in `all` would escape the comparison with the page, so
   // the definitions in the header are counted as well.
   EXPECT_EQ(spelledReasons(), written.size()) << "a text of agent/Reasons.h is missing from all";
   for (const std::string_view reason : Lag::Agent::Reason::lacp) {
      EXPECT_THAT(Lag::Agent::Reason::all, testing::Contains(reason));
   }
   EXPECT_EQ(documentedReasons(), written);
}

} // namespace
