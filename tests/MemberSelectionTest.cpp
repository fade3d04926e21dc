// Member selection under what a script can't do: entries that come in any order, objects that are
// replaced or re-created, and final lists that differ from the selected subset.
#include <functional>
#include <random>

#include "Rapilog/Rapilog.h"
#include "TrunkdMembersChoice.h"
#include "support/SwitchTest.h"

namespace {

using Hardware::Lag::EthLagGroup;
using Hardware::Lag::EthPhyIntfLagGroup;
using Interface::EthLagIntfConfig;
using Interface::EthLagIntfStatus;
using Interface::EthPhyIntfStatus;
using Interface::EthSpeed;
using Interface::LagMode;
using Interface::LinkStatus;
using testing::HasSubstr;
using testing::ThrowsMessage;

constexpr double settle = 0.1;
const std::string groupFull = "Limit: too many port-channels in LAG Group";
const std::string tooFewLinks = "Min-links: too few active links";

Vask::Ptr<EthPhyIntfStatus> portStatus(Brix::IntfId port, EthSpeed speed = EthSpeed::speed10Gbps,
                                       LinkStatus link = LinkStatus::linkUp) {
   auto status = Vask::make<EthPhyIntfStatus>(port);
   status->speedIs(speed);
   status->duplexIs(Interface::Duplex::duplexFull);
   status->linkStatusIs(link);
   return status;
}

Vask::Ptr<EthLagIntfConfig> staticChannel(Brix::IntfId lag) {
   auto config = Vask::make<EthLagIntfConfig>(lag);
   config->modeIs(LagMode::lagModeStatic);
   return config;
}

Vask::Ptr<Lag::EthPhyIntfLagConfig> memberConfig(Brix::IntfId port,
                                                 const Vask::Ptr<EthLagIntfConfig>& lag) {
   auto config = Vask::make<Lag::EthPhyIntfLagConfig>(port);
   config->lagIs(lag);
   return config;
}

Vask::Ptr<EthPhyIntfLagGroup> groupEntry(const Vask::Name& port,
                                         const Vask::Ptr<const EthLagGroup>& group) {
   auto entry = Vask::make<EthPhyIntfLagGroup>(port);
   entry->lagGroupIs(group);
   return entry;
}

class MemberSelectionTest : public SwitchTest {
protected:
   std::string members(Brix::IntfId lag = po1) const {
      return get("finalEthLagIntfStatusDir.intfStatus[" + lag.stringValue() + "].member");
   }
   std::string reason(Brix::IntfId port) const { return sw().status()->phyIntf(port)->reason(); }
   std::size_t historyLength() const {
      return sw().lagDebugDir()->lagIntf(po1)->debugMemberActiveCount().size();
   }
};

// Port-Channel1 has the group's one place with Ethernet1 and 2; Port-Channel2 waits with Ethernet3.
class RunningMembersTest : public MemberSelectionTest {
protected:
   RunningMembersTest() {
      play(R"(group default channels=1
              port Ethernet1
              port Ethernet2
              port Ethernet3
              channel Port-Channel1 static
              channel Port-Channel2 static
              member Ethernet1 Port-Channel1 on
              member Ethernet2 Port-Channel1 on
              member Ethernet3 Port-Channel2 on
              link Ethernet1 up
              link Ethernet2 up
              link Ethernet3 up
              run 1
              expect ethLagIntfStatusDir.intfStatus[Port-Channel1].member Ethernet1 Ethernet2)");
   }

   // Stands in for an activation mode whose list does not come from the selected subset.
   void finalListIs(Brix::IntfId lag, std::set<Brix::IntfId> ports) {
      sw().status()->lagConfig(lag)->memberIs({.intf = std::move(ports)});
      run(settle);
   }

   // The port-channel's entry that the agent waits for last, without which it has no machine.
   void rebuildMachine() {
      sw().lagDebugDir()->lagIntfDel(po1);
      EXPECT_EQ(members(), "none");
      sw().lagDebugDir()->lagIntfIs(po1);
   }
};

TEST_F(MemberSelectionTest, MembersAndReasonsDoNotDependOnTheOrderOfEntries) {
   struct Port {
      EthSpeed speed;
      LinkStatus link;
      bool inGroup;
      std::string reason;
   };
   const std::vector<Port> ports = {
      {EthSpeed::speed10Gbps, LinkStatus::linkUp, true, ""},
      {EthSpeed::speed10Gbps, LinkStatus::linkDown, true, "not link up"},
      {EthSpeed::speed10Gbps, LinkStatus::linkUp, true, ""},
      {EthSpeed::speed10Gbps, LinkStatus::linkUp, true, "Limit: too many ports in aggregate"},
      {EthSpeed::speed1Gbps, LinkStatus::linkUp, true, "wrong speed for aggregate"},
      {EthSpeed::speed1Gbps, LinkStatus::linkUp, true, "wrong speed for aggregate"},
      {EthSpeed::speed100Mbps, LinkStatus::linkUp, true, tooFewLinks},
      {EthSpeed::speed25Gbps, LinkStatus::linkDown, true, "not link-up"},
      {EthSpeed::speed100Gbps, LinkStatus::linkUp, false, "not aggregable (no lagGroup)"},
   };
   const auto idOf = [](std::uint32_t i) {
      return Brix::IntfId(Brix::IntfId::Kind::ethernet, i + 1);
   };

   for (unsigned seed = 1; seed <= 60; ++seed) {
      SCOPED_TRACE("seed " + std::to_string(seed));
      play("switch s" + std::to_string(seed));
      const auto channel = staticChannel(po1);
      channel->minLinksIs(2);
      const auto group = Vask::make<EthLagGroup>("g");
      group->maxPortChannelsIs(1);
      group->maxPortsPerPortChannelIs(2);

      Host::Switch& s = sw();
      std::vector<std::function<void()>> entries = {
         [&] { s.ethLagIntfConfigDir()->intfConfigIs(channel); },
         [&] { s.ethLagIntfStatusDir()->intfStatusIs(po1); },
         [&] { s.lagDebugDir()->lagIntfIs(po1); },
         [&] { s.hardwareProducer().lagGroupIs(group); },
      };
      for (std::uint32_t i = 0; i < ports.size(); ++i) {
         const auto port = idOf(i);
         const auto status = portStatus(port, ports[i].speed, ports[i].link);
         const auto entry = groupEntry(port.stringValue(), ports[i].inGroup ? group : nullptr);
         const auto config = memberConfig(port, channel);
         entries.emplace_back([&s, status] { s.ethPhyIntfStatusDir()->intfStatusIs(status); });
         entries.emplace_back([&s, status] { s.ethIntfStatusDir()->intfStatusIs(status); });
         entries.emplace_back([&s, entry] { s.hardwareProducer().phyIntfIs(entry); });
         entries.emplace_back([&s, config] { s.memberProducer().phyIntfIs(config); });
         entries.emplace_back([&s, port] { s.inputStatusDir()->phyIntfIs(port); });
         entries.emplace_back([&s, port] { s.lagDebugDir()->phyIntfIs(port); });
      }

      // Every other round the port-channel is there first, and so sees all that its ports do.
      std::mt19937 random(seed);
      std::shuffle(entries.begin() + (seed % 2 == 0 ? 3 : 0), entries.end(), random);
      for (const auto& publish : entries) {
         publish();
         run(0.01 * double(random() % 5));
      }
      run(settle);

      ASSERT_EQ(members(), "Ethernet1 Ethernet3");
      for (std::uint32_t i = 0; i < ports.size(); ++i) {
         ASSERT_EQ(reason(idOf(i)), ports[i].reason) << idOf(i);
         ASSERT_NE(s.lagDebugDir()->phyIntf(idOf(i))->configTime(), 0) << idOf(i);
      }
   }
}

// ---- Replaced and re-created objects -----------------------------------------------------------

TEST_F(RunningMembersTest, ARebuiltMachinePublishesTheUnchangedList) {
   play("no channel Port-Channel2");
   rebuildMachine();
   run(settle);
   EXPECT_EQ(members(), "Ethernet1 Ethernet2");
}

TEST_F(RunningMembersTest, AReplacedStatusGetsTheMembersAndKeepsThePlace) {
   const auto status = Vask::make<EthLagIntfStatus>(po1);
   sw().ethLagIntfStatusDir()->intfStatusAdopt(po1, status);
   run(settle);
   EXPECT_EQ(status->member().size(), 2U);
   EXPECT_TRUE(status->membersAreActive());
   EXPECT_EQ(members(po2), "none");
}

TEST_F(RunningMembersTest, AStatusThatIsRemovedAndAddedAgainStartsAfresh) {
   sw().ethLagIntfStatusDir()->intfStatusDel(po1);
   run(settle);
   EXPECT_EQ(members(po2), "Ethernet3");

   sw().ethLagIntfStatusDir()->intfStatusIs(po1);
   run(settle);
   EXPECT_EQ(reason(et1), groupFull);
   play("link Ethernet3 down\nrun 0.1");
   EXPECT_EQ(members(), "Ethernet1 Ethernet2");
}

TEST_F(RunningMembersTest, ARemovedConfigurationFreesThePlaceAndItsPortsWaitForANewOne) {
   // A selected pass that changes no member leaves the port-channel waiting for its members.
   play(R"(member Ethernet1 Port-Channel1 on priority=1
           run 0.1
           expect lag.agent.setMembersSm.lagIntfLagGroupStatus[Port-Channel1].waiting true)");
   sw().ethLagIntfConfigDir()->intfConfigDel(po1);
   EXPECT_EQ(sw().status()->phyIntf(et1)->memberTime(), Vask::now());
   run(settle);
   EXPECT_EQ(members(), "none");
   EXPECT_EQ(members(po2), "Ethernet3");

   sw().ethLagIntfConfigDir()->intfConfigIs(staticChannel(po1));
   run(settle);
   EXPECT_EQ(members(), "none");
   play("link Ethernet3 down\nrun 0.1");
   EXPECT_EQ(members(), "Ethernet1 Ethernet2");
}

TEST_F(RunningMembersTest, AReplacedConfigurationIsFollowedWithoutLosingMembers) {
   const auto config = staticChannel(po1);
   sw().ethLagIntfConfigDir()->intfConfigIs(config);
   run(settle);
   EXPECT_EQ(members(), "Ethernet1 Ethernet2");
   EXPECT_EQ(historyLength(), 2U);

   config->enabledStateLocalIs(Interface::EnabledState::shutdown);
   run(settle);
   EXPECT_EQ(members(), "none");
}

TEST_F(RunningMembersTest, AReplacedPortConfigurationIsWatchedForPriorityAndLag) {
   play("group other\nport Ethernet2 group=other\nrun 0.1");
   EXPECT_EQ(members(), "Ethernet1");
   const auto config = memberConfig(et2, sw().ethLagIntfConfigDir()->intfConfig(po1));
   sw().memberProducer().phyIntfIs(config);

   config->priorityIs(1);
   run(settle);
   EXPECT_EQ(members(), "Ethernet2");

   config->lagIs(nullptr);
   run(settle);
   EXPECT_EQ(members(), "none");
   EXPECT_EQ(reason(et1), groupFull);
}

TEST_F(RunningMembersTest, AMembersNewStatusObjectIsSwappedInPlace) {
   const double memberTime = sw().status()->phyIntf(et1)->memberTime();
   for (const bool removeFirst : {false, true}) {
      if (removeFirst) {
         sw().ethIntfStatusDir()->intfStatusDel(et1);
      }
      const auto status = portStatus(et1);
      sw().ethPhyIntfStatusDir()->intfStatusIs(status);
      sw().ethIntfStatusDir()->intfStatusIs(status);
      run(settle);
      EXPECT_EQ(sw().ethLagIntfStatusDir()->intfStatus(po1)->member(et1), status);
      EXPECT_EQ(sw().status()->phyIntf(et1)->memberTime(), memberTime);
      EXPECT_EQ(historyLength(), 2U);
   }
}

TEST_F(RunningMembersTest, APortThatLosesEitherStatusLeavesUntilItHasItAgain) {
   sw().inputStatusDir()->phyIntfDel(et1);
   sw().ethIntfStatusDir()->intfStatusDel(et2);
   play("no channel Port-Channel2\nrun 0.1");
   EXPECT_EQ(members(), "none");

   sw().inputStatusDir()->phyIntfIs(et1);
   sw().ethIntfStatusDir()->intfStatusIs(Vask::make<Interface::EthIntfStatus>(et2));
   run(settle);
   EXPECT_EQ(members(), "Ethernet1") << "only a physical port can be a member";
}

TEST_F(RunningMembersTest, ARestartWithoutTheInternalEntitiesDropsNoMember) {
   play("agent stop");
   sw().status()->lagStatusDelAll();
   sw().status()->lagConfigDelAll();
   play("agent start\nrun 1");
   EXPECT_EQ(members(), "Ethernet1 Ethernet2");
   EXPECT_EQ(members(po2), "none");
   EXPECT_EQ(historyLength(), 2U);
}

TEST_F(MemberSelectionTest, AnLacpRestartWithoutTheInternalEntitiesDropsNoMember) {
   // LACP lists its members again only after the engine has caught up, ticks after the start.
   for (const char* name : {"right", "left"}) {
      play("switch " + std::string(name) + R"(
            port Ethernet1
            port Ethernet2
            channel Port-Channel1 lacp
            member Ethernet1 Port-Channel1 active rate=fast
            member Ethernet2 Port-Channel1 active rate=fast)");
   }
   play(R"(cable Ethernet1 right Ethernet1
           cable Ethernet2 right Ethernet2
           run 10
           expect finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member Ethernet1 Ethernet2
           agent stop)");
   sw().status()->lagStatusDelAll();
   sw().status()->lagConfigDelAll();
   play("agent start\nrun 10");
   EXPECT_EQ(members(), "Ethernet1 Ethernet2");
   EXPECT_EQ(historyLength(), 2U);
}

// ---- The final list ----------------------------------------------------------------------------

TEST_F(RunningMembersTest, TheListIsPublishedOnlyWhileItReachesMinLinks) {
   play("no channel Port-Channel2");
   Rapilog::open(100);
   finalListIs(po1, {et1});
   play("channel Port-Channel1 static min-links=2\nrun 0.1");
   EXPECT_EQ(members(), "none");
   EXPECT_EQ(reason(et1), tooFewLinks);
   EXPECT_THAT(Rapilog::read(), testing::Contains(HasSubstr("REMOVAL MINLINK")));
   Rapilog::open(0);

   // It was never published, and must still lose that reason when it leaves the list.
   finalListIs(po1, {et2, et3});
   EXPECT_EQ(reason(et1), "");
   EXPECT_EQ(members(), "Ethernet2");
   EXPECT_EQ(sw().status()->lagStatus(po1)->nonMemberReasons(et3), "waiting for EthPhyIntfStatus");
}

TEST_F(RunningMembersTest, AListThatBypassesSelectionGetsNoMembersInAFullGroup) {
   finalListIs(po2, {et3});
   EXPECT_EQ(members(po2), "none");
   EXPECT_EQ(reason(et3), groupFull);
}

TEST_F(RunningMembersTest, TheHistoryKeepsTheLastTwentyChanges) {
   for (int i = 0; i < 12; ++i) {
      play("link Ethernet2 down\nrun 0.1\nlink Ethernet2 up\nrun 0.1");
   }
   const auto& history = sw().lagDebugDir()->lagIntf(po1)->debugMemberActiveCount();
   EXPECT_EQ(history.size(), 20U);
   EXPECT_EQ(*history.keys().begin(), 6U);
}

// ---- Hardware groups ---------------------------------------------------------------------------

// The first port-channel to be selected holds the place from then on, and the others are shown
// nothing that they might take up meanwhile: not at any tick, nor while it gets its members.
TEST_F(MemberSelectionTest, TheFirstSelectionReservesAGroupsOnePlace) {
   play(R"(group default channels=1
           port Ethernet1
           port Ethernet2
           port Ethernet3
           channel Port-Channel1 static
           channel Port-Channel2 static
           channel Port-Channel3 static
           member Ethernet1 Port-Channel1 on
           member Ethernet2 Port-Channel2 on
           member Ethernet3 Port-Channel3 on
           link Ethernet1 up
           link Ethernet2 up
           link Ethernet3 up)");
   const std::vector<Brix::IntfId> lags = {po1, po2, Brix::IntfId("Port-Channel3")};
   const auto count = [&](auto&& holds) { return std::count_if(lags.begin(), lags.end(), holds); };
   bool chosen = false;
   for (int tick = 0; tick < 20; ++tick) {
      run(0.01);
      SCOPED_TRACE("tick " + std::to_string(tick));
      const auto selected = count([&](Brix::IntfId lag) {
         return !sw().status()->lagStatus(lag)->selectedSubset().intf.empty();
      });
      const auto offered = count([&](Brix::IntfId lag) {
         return !sw().status()->lagStatus(lag)->compatibleSubset()->portCollection().empty();
      });
      EXPECT_LE(selected, 1);
      EXPECT_LE(count([&](Brix::IntfId lag) { return members(lag) != "none"; }), 1);
      chosen = chosen || selected == 1;
      if (chosen) {
         EXPECT_EQ(offered, 1);
      }
   }
   EXPECT_EQ(members(), "Ethernet1");
}

TEST_F(RunningMembersTest, BelowTheHardwareMinimumAPortChannelNeedsNoPlace) {
   const auto group = Vask::make<EthLagGroup>("default");
   group->maxPortChannelsIs(1);
   group->minHardwarePortsIs(2);
   sw().hardwareProducer().lagGroupIs(group);
   play(R"(group default
           run 0.1
           expect lag.agent.setMembersSm.lagGroupLagIntfStatus[default].swLag Port-Channel2)");
   EXPECT_EQ(members(po2), "Ethernet3");

   play("port Ethernet4\nmember Ethernet4 Port-Channel2 on\nrun 0.1");
   EXPECT_EQ(members(po2), "none");
   EXPECT_EQ(members(), "Ethernet1 Ethernet2");

   play("no member Ethernet2\nrun 0.1");
   EXPECT_EQ(members(po2), "Ethernet3");
   EXPECT_EQ(members(), "Ethernet1");
}

TEST_F(RunningMembersTest, AGroupThatItsPortsStillNameHasNoLimitsWhileItIsWithdrawn) {
   play("group default ports=1\nrun 0.1");
   const auto group = sw().hardwareProducer().lagGroup("default");
   sw().hardwareProducer().lagGroupDel("default");
   sw().hardwareProducer().phyIntfIs(groupEntry("Management1", group));
   run(settle);
   EXPECT_EQ(members(), "Ethernet1 Ethernet2");
   EXPECT_EQ(reason(et2), "");
   EXPECT_EQ(members(po2), "Ethernet3");

   sw().hardwareProducer().lagGroupIs(group);
   run(settle);
   EXPECT_EQ(members(), "Ethernet1");
   EXPECT_EQ(members(po2), "none");
}

TEST_F(RunningMembersTest, WithoutPruningTheSelectedPassChoosesAndWaits) {
   play(R"(set lag.agent.setMembersSm.pruneCompatibleSubset false
           port Ethernet2 speed=1G
           port Ethernet3 speed=25G
           run 0.1
           expect status.lagStatus[Port-Channel1].noncompatibleReasons[Ethernet2] ""
           expect status.lagStatus[Port-Channel2].noncompatibleReasons[Ethernet3] "")");
   EXPECT_EQ(members(), "Ethernet1");
   EXPECT_EQ(reason(et2), "wrong speed for aggregate");
   EXPECT_EQ(reason(et3), groupFull);

   play("no channel Port-Channel1\nrun 0.1");
   EXPECT_EQ(members(po2), "Ethernet3");
}

// ---- The types that member selection works with
// --------------------------------------------------

TEST_F(MemberSelectionTest, PortsAreGatheredByKeyAndAFurtherTextMakesAKeyOfItsOwn) {
   using Lag::Agent::IntfCollectionDir;
   const Lag::PortCollectionKey tenGig{.compat = {EthSpeed::speed10Gbps, "default"}};
   const Lag::PortCollectionKey oneGig{.compat = {EthSpeed::speed1Gbps, "default"}};
   Lag::PortCollectionKey qualified = tenGig;
   qualified.qualifier = "x";
   EXPECT_TRUE(bool(Lag::PortCollectionKey{.qualifier = "x"}));
   EXPECT_NE(qualified, tenGig);

   const auto made = Vask::downcast<IntfCollectionDir>(
      Vask::create("Lag::Agent::IntfCollectionDir", {{"name", Vask::Name()}}));
   ASSERT_TRUE(made);
   EXPECT_EQ(made->name(), "");
   EXPECT_NE(Lag::Agent::intfCollectionDirFactory(), Lag::Agent::intfCollectionDirFactory());

   const auto gathered = made->intfCollectionIs(tenGig);
   gathered->intfIs(et1, true);
   EXPECT_EQ(made->intfCollectionIs(tenGig), gathered);
   made->intfCollectionIs(qualified)->intfIs(et2, true);
   made->intfCollectionIs(oneGig);
   EXPECT_EQ(gathered->key(), tenGig);
   EXPECT_TRUE(gathered->intf(et1));
   EXPECT_FALSE(gathered->intf(et2));
   EXPECT_EQ(Vask::Path(made, "intfCollection").text(),
             R"(((speed1Gbps,"default"),"") ((speed10Gbps,"default"),"") )"
             R"(((speed10Gbps,"default"),"x"))");

   auto partition = Vask::make<Lag::Partition>("p");
   partition->portCollectionIs({.key = tenGig, .intf = {et1}});
   partition->portCollectionIs({.key = qualified, .intf = {et2}});
   EXPECT_EQ(partition->portCollection().size(), 2);
   EXPECT_EQ(partition->portCollection(qualified).intf, std::set{et2});

   // The keys that the agent builds leave the further text empty.
   play(R"(port Ethernet1
           port Ethernet2 speed=1G
           port Ethernet3
           channel Port-Channel1 static
           member Ethernet1 Port-Channel1 on
           member Ethernet2 Port-Channel1 on
           member Ethernet3 Port-Channel1 on
           run 0.1)");
   const std::string collections = "lag.agent.setMembersSm.memberSubsetSm[Port-Channel1]"
                                   ".compatibleSubset.portCollection";
   EXPECT_EQ(get(collections), R"(((speed1Gbps,"default"),"") ((speed10Gbps,"default"),""))");
   EXPECT_EQ(get(collections + R"([((speed10Gbps,"default"),"")].intf)"), "Ethernet1 Ethernet3");
}

TEST_F(MemberSelectionTest, TheTypeOfAPortChannelHasTextFormsOfItsOwn) {
   using Lag::Agent::HwLagType;
   using Lag::Agent::LagIntfLagGroupStatus;
   for (const auto& [value, text] : std::vector<std::pair<std::uint32_t, std::string>>{
           {0, "None"},
           {1, "Software"},
           {2, "Hardware"},
           {3, "InactiveHardware"},
           {7, "LagIntfLagGroupStatus::HwLagType(7)"},
           {70000, "LagIntfLagGroupStatus::HwLagType(70000)"},
        }) {
      EXPECT_EQ(stringValue(HwLagType(value)), text);
      std::ostringstream out;
      out << HwLagType(value);
      EXPECT_EQ(out.str(), text);
   }
   EXPECT_EQ(LagIntfLagGroupStatus::HwLagTypeInstance("InactiveHardware"),
             HwLagType::InactiveHardware);
   EXPECT_EQ(LagIntfLagGroupStatus::HwLagTypeInstance(1), HwLagType::Software);
   for (const std::string_view text : {"hardware", "'Hardware'", "2", ""}) {
      EXPECT_THAT([&] { LagIntfLagGroupStatus::HwLagTypeInstance(text); },
                  ThrowsMessage<Vask::RangeException>("HwLagType"));
   }
   EXPECT_THAT([] { LagIntfLagGroupStatus::HwLagTypeInstance(4); },
               ThrowsMessage<Vask::RangeException>("LagIntfLagGroupStatus::HwLagType"));

   const std::string_view sequence = "  Hardware None";
   auto next = sequence.begin();
   HwLagType read{};
   sequenceToValue(next, sequence.end(), &read);
   EXPECT_EQ(read, HwLagType::Hardware);
   sequenceToValue(next, sequence.end(), &read);
   EXPECT_EQ(read, HwLagType::None);
   EXPECT_EQ(next, sequence.end());

   // The generic interface reads and prints it as any other enumeration, whatever the number.
   EXPECT_EQ(Vask::valueToStrep(HwLagType::InactiveHardware), "InactiveHardware");
   EXPECT_EQ(Vask::valueToStrep(HwLagType(4000000000)), "4000000000");
   EXPECT_EQ(Vask::strepToValue<HwLagType>("Hardware"), HwLagType::Hardware);
   EXPECT_EQ(Vask::strepToValue<HwLagType>("1"), HwLagType::Software);
   EXPECT_THROW(Vask::strepToValue<HwLagType>("4"), Vask::RangeException);
   play(R"(port Ethernet1
           channel Port-Channel1 static
           member Ethernet1 Port-Channel1 on
           link Ethernet1 up
           run 0.1)");
   EXPECT_EQ(get("lag.agent.setMembersSm.lagIntfLagGroupStatus[Port-Channel1].lagType"),
             "Hardware");
}

TEST_F(MemberSelectionTest, AnEncapsulatorReturnsFromAFilteredPartitionToTheWholeOne) {
   play(R"(port Ethernet1
           channel Port-Channel1 static
           member Ethernet1 Port-Channel1 on
           run 0.1)");
   const auto machine = Vask::downcast<Lag::Agent::MemberSubsetSm>(
      path("lag.agent.setMembersSm.memberSubsetSm[Port-Channel1]").object());
   ASSERT_TRUE(machine);
   Lag::Agent::CompatibleSubsetEncapsulator subset(*machine);
   const Vask::Ptr<const Lag::Partition> whole = machine->compatibleSubset();
   ASSERT_TRUE(whole);
   EXPECT_EQ(subset.source(), whole);

   const auto filtered = Vask::make<Lag::Partition>("filtered");
   subset.filteredPartitionIs(filtered);
   EXPECT_EQ(subset.source(), filtered);
   subset.filteredPartitionDel();
   EXPECT_FALSE(subset.filtered());
   EXPECT_EQ(subset.source(), whole);
}

TEST_F(MemberSelectionTest, MaxBundleIsKeptForOthersAndLimitsNothing) {
   play(R"(port Ethernet1
           port Ethernet2
           channel Port-Channel1 static
           member Ethernet1 Port-Channel1 on
           member Ethernet2 Port-Channel1 on
           link Ethernet1 up
           link Ethernet2 up
           run 0.1
           expect lacpConfig.lacpPCConfig[Port-Channel1].maxBundle 0
           set lacpConfig.lacpPCConfig[Port-Channel1].maxBundle 1
           run 0.1
           expect lacpConfig.lacpPCConfig[Port-Channel1].maxBundle 1)");
   EXPECT_EQ(members(), "Ethernet1 Ethernet2");
}

} // namespace
