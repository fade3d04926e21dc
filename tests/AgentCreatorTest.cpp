// The agent's entry, as a host uses it: by type name and through the generic interface.
#include "Vask/Trace.h"
#include "support/SwitchTest.h"

namespace {

// Starts every test from one static port-channel, Port-Channel1, whose only member Ethernet1 has
// its link up and a second of running behind it. The tests then give the agent's entry other
// inputs, call its handlers by name or stop and start it, and read the outcome through paths. A
// path is looked up anew at each use, so after a replacement it leads to the new agent, while a
// pointer taken earlier still names the old one.
class AgentCreatorTest : public SwitchTest {
protected:
   AgentCreatorTest() {
      play(R"(port Ethernet1
              channel Port-Channel1 static
              member Ethernet1 Port-Channel1 on
              link Ethernet1 up
              run 1)");
   }

   // Initialized before the constructor's body plays its script, so the arguments are gathered
   // first and the port-channel is added afterwards. Tests change this map or a copy of it, then
   // hand it to instantiate(), which compares it with what the running agent was given.
   Vask::Arguments inputs = Vask::argumentsFrom(&sw(), Host::AgentInputs::staticType());
};

TEST_F(AgentCreatorTest, TheSameInputsKeepTheCreatorAndASecondStartUpKeepsItsComponents) {
   const auto creator = path("lag.agent").object();
   const auto component = path("lag.agent.ethLagIntfConfigDirReactor").object();
   // Adding or removing an input changes this count, and with it the number of rounds in
   // WithAnyOneInputLeftOutTheAgentRunsOn.
   EXPECT_EQ(inputs.size(), 35);
   EXPECT_EQ(creator->name(), "Trunkd");
   EXPECT_EQ(path("lag.agent").instantiate(inputs), creator);

   // Start-up is run a second time by hand. The component pointer taken above must still be the
   // current one, or whoever held on to it would be left with an abandoned object.
   Vask::call(*creator, "handleInitialized");
   EXPECT_EQ(path("lag.agent.ethLagIntfConfigDirReactor").object(), component);
   EXPECT_EQ(get("ethIntfVrfSmHelper.managedIntfStatusDir"), "Lag Managed Intfs");
}

TEST_F(AgentCreatorTest, ADifferentInputReplacesTheCreatorAndOnlyTheNewOneReacts) {
   // Kept because the old creator is still read after its replacement, both for its parent and for
   // its frozen list of port-channels.
   const auto old = path("lag.agent").object();
   inputs.erase("ethIntfVrfSmHelper"); // The agent can do without.
   EXPECT_NE(path("lag.agent").instantiate(inputs), old);
   EXPECT_EQ(old->parent(), nullptr);

   // The new port-channel shows who is listening: the new agent lists both, while the old one
   // stays at the Port-Channel1 it had when it was replaced.
   play("channel Port-Channel2 lacp");
   EXPECT_EQ(get("lag.agent.lagIntfPhyConfigDir.lagIntfPhyConfig"), "Port-Channel1 Port-Channel2");
   EXPECT_EQ(Vask::Path(old, "lagIntfPhyConfigDir.lagIntfPhyConfig").text(), "Port-Channel1");
}

// Without the hardware groups no port can be aggregated, and the agent says why; the groups that
// the hardware publishes meanwhile reach nobody.
TEST_F(AgentCreatorTest, WithoutTheHardwareGroupsNoPortIsAggregable) {
   inputs.erase("hwConfig");
   path("lag.agent").instantiate(inputs);
   play(R"(group small ports=1
           port Ethernet2 group=small
           member Ethernet2 Port-Channel1 on
           link Ethernet2 up
           run 2
           expect finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member none)");
   // Ethernet1 was a member before the agent was replaced and Ethernet2 joined afterwards, with a
   // group of its own; both must end with the same reason. The inner quotes belong to the expected
   // text, because get prints a string in quotes.
   for (const char* port : {"Ethernet1", "Ethernet2"}) {
      EXPECT_EQ(
         get(std::string("status.lagStatus[Port-Channel1].noncompatibleReasons[") + port + "]"),
         "\"not aggregable (no lagGroup)\"");
   }
}

// Whichever input the host leaves out, the agent runs on through a busy minute: what needs that
// input waits for it. Each round removes what it added.
TEST_F(AgentCreatorTest, WithAnyOneInputLeftOutTheAgentRunsOn) {
   // The partner is built once and outlives all the rounds. Script lines act on the switch named
   // last, so the closing "switch left" is needed for the rounds below to change the switch under
   // test.
   play(R"(switch right
           port Ethernet9
           channel Port-Channel9 lacp
           member Ethernet9 Port-Channel9 active rate=fast
           switch left)");
   for (const auto& [name, value] : Vask::Arguments(inputs)) {
      SCOPED_TRACE(name);
      // Copied from the full set each time, so exactly one input is missing in a round and the one
      // left out before is back.
      auto fewer = inputs;
      fewer.erase(name);
      path("lag.agent").instantiate(fewer);
      // The runs of 5 outlast the fallback timeout of 1, so the round gets past the point where
      // fallback can begin. The clean-up undoes the cable and the members before the channel and
      // the ports, and the group last, since the next round adds the same names again.
      play(R"(group small ports=1
              port Ethernet2 group=small
              port Ethernet3
              channel Port-Channel2 lacp fallback=individual fallback-timeout=1 mtu=9000 device=po2
              member Ethernet2 Port-Channel2 active
              member Ethernet3 Port-Channel2 active rate=fast
              cable Ethernet3 right Ethernet9
              link Ethernet2 up
              link Ethernet1 down
              run 5
              link Ethernet1 up
              channel Port-Channel1 static admin=down
              set lacpOverrideDir.lagIdConfig[Port-Channel2].systemId 02:00:00:00:99:00
              run 5
              channel Port-Channel1 static admin=up
              agent stop
              agent start
              run 5
              no cable Ethernet3
              no member Ethernet3
              no member Ethernet2
              no channel Port-Channel2
              no port Ethernet3
              no port Ethernet2
              no group small
              run 1)");
   }
   // With the full set back, Ethernet1 has to become a member again, which shows that the rounds
   // left nothing behind that holds it out.
   path("lag.agent").instantiate(inputs);
   play("expect finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member Ethernet1 within 3");
}

TEST_F(AgentCreatorTest, AnUnknownOrMistypedInputIsRefusedAndTheAgentRunsOn) {
   const auto creator = path("lag.agent").object();
   for (const char* name : {"noSuchInput", "config"}) {
      auto wrong = inputs;
      // One value is wrong in two ways: "noSuchInput" is no input at all, while "config" is one
      // but takes an object of another type.
      wrong[name] = sw().lacpConfig();
      EXPECT_THROW(path("lag.agent").instantiate(wrong), Vask::RangeException) << name;
   }
   EXPECT_THROW(Vask::create("Lag::Agent::NoSuchRoot", {}), Vask::RangeException);
   EXPECT_EQ(path("lag.agent").object(), creator);
}

TEST_F(AgentCreatorTest, AnInputReplacedThroughTheGenericInterfaceIsFollowedAtOnce) {
   const auto bridge = Vask::make<Bridging::Config>("another");
   bridge->bridgeMacAddrIs(Brix::EthAddr::fromStrep("02:00:00:00:99:00"));
   // No time passes between this write and the first expectation, so the system id has to follow
   // within the write itself. The switch's own address then changes to one ending in 77:00, and
   // the id must stay at 99:00, because the configuration it came from is no longer the one
   // followed.
   path("lag.agent.lacpOverrideDirReactor.brConfig").valueIs(bridge);
   play(R"(expect lacpConfig.lacpPCConfig[Port-Channel1].sysId 02:00:00:00:99:00
           switch left mac=02:00:00:00:77:00
           expect lacpConfig.lacpPCConfig[Port-Channel1].sysId 02:00:00:00:99:00)");
}

// Each port-channel of the new directory has its entries before its watcher copies min-links.
TEST_F(AgentCreatorTest, AnotherPortChannelDirectoryIsTakenUpWhole) {
   const auto dir = Vask::make<Interface::EthLagIntfConfigDir>("other");
   const auto config = Vask::make<Interface::EthLagIntfConfig>(Brix::IntfId("Port-Channel9"));
   config->minLinksIs(3);
   dir->intfConfigIs(config);
   // The directory is filled before it is handed over, so its port-channel is never announced as
   // an addition and must be found by going through what is already there.
   path("lag.agent.ethLagIntfConfigDirReactor.ethLagIntfConfigDir").valueIs(dir);
   play(R"(expect lacpConfig.lacpPCConfig Port-Channel9
           expect lacpConfig.lacpPCConfig[Port-Channel9].minLinks 3
           expect lacpConfig.lacpPCConfig[Port-Channel9].lagKey 9
           expect lag.agent.lagIntfPhyConfigDir.lagIntfPhyConfig Port-Channel9)");
}

TEST_F(AgentCreatorTest, TearDownRunsNoHandlerAndLeavesNobodyWatching) {
   for (const auto& facility : Vask::TraceHandle::facilities()) {
      Vask::TraceHandle::levelsIs(facility, "8");
   }
   // The link and the port-channel change while the agent is stopped. What it wrote before, the
   // member and the LACP entry, must still stand after 100 seconds, since nobody is left to
   // withdraw it.
   play(R"(agent stop
           link Ethernet1 down
           no channel Port-Channel1
           run 100
           expect config.phyIntf Ethernet1
           expect lacpConfig.lacpPCConfig Port-Channel1)");
   // The LACP side goes first, and the LAG side lets go of its engine.
   EXPECT_THAT(logged("/8 "),
               testing::ElementsAre(testing::HasSubstr("handleLacpAgentInstantiation")));

   // The stamp 101.000 is the fixture's run of 1 plus the run of 100 above. The single match means
   // that the input handler ran once for this start and not at all while the agent was stopped.
   play("agent start");
   EXPECT_THAT(logged("ConfigInputSelector::handleInput()"),
               testing::ElementsAre("101.000 left TrunkdInput/8 void "
                                    "Lag::Agent::ConfigInputSelector::handleInput()"));
}

TEST_F(AgentCreatorTest, EachDeferredWorkQueueHasItsOwnTypeAndName) {
   // Each row is a path, a type and a name. The name can't be derived from the type:
   // Lacp::DeferHandleSelection calls itself DeferredHandleSelectionLogic.
   const std::vector<std::array<std::string, 3>> queues = {
      {"lag.agent.setMembersSm.dwHandleMember", "Lag::Agent::DeferHandleMember",
       "DeferredHandleMember"},
      {"lag.agent.setMembersSm.dwHandleActiveSubset", "Lag::Agent::DeferHandleActiveSubset",
       "DeferredHandleActiveSubset"},
      {"lag.agent.lagActivateMembersSm.dwHandleAgg", "Lag::Agent::DeferHandleAgg",
       "DeferredHandleAgg"},
      {"lag.agent.lagActivateMembersSm.dwFinalizeMembers", "Lag::Agent::DeferFinalizeMembers",
       "DeferredFinalizeMembers"},
      {"lacp.agent.lacpSm.dwLacpPduRx", "Lacp::DeferLacpPduRx", "DeferredLacpPduRx"},
      {"lacp.agent.lacpSm.dwHandleSelection", "Lacp::DeferHandleSelection",
       "DeferredHandleSelectionLogic"},
   };
   for (const auto& [at, type, name] : queues) {
      EXPECT_EQ(path(at).object()->fwkType().name, type);
      EXPECT_EQ(get(at + ".name"), '"' + name + '"');
   }
   // Built on its own, a queue has no owner to work for.
   const auto alone =
      Vask::create("Lag::Agent::DeferHandleMember",
                   {{"name", std::string("alone")},
                    {"timerWheel", Vask::Value(path("lag.agent.timerWheel").object())}});
   // The item is still taken off the queue and counted as done, although there is no owner whose
   // handler could run for it.
   Vask::call(*alone, "scheduleWork", {Vask::Value(po1)});
   run(0.1);
   EXPECT_EQ(Vask::Path(alone, "workDoneTotal").text(), "1");
}

TEST_F(AgentCreatorTest, AHandlerIsReachedWithAndWithoutItsKey) {
   auto& engine = *path("lacp.agent.lacpSm").object();
   for (const auto& [handler, key] :
        {std::pair("handleIntfConfig", et1), {"handleLagStatus", po1}}) {
      // A handler takes no key or one key of its own kind, a port for handleIntfConfig and a
      // port-channel for handleLagStatus. Two keys are refused with an exception.
      EXPECT_NO_THROW(Vask::call(engine, handler));
      EXPECT_NO_THROW(Vask::call(engine, handler, {Vask::Value(key)}));
      EXPECT_THROW(Vask::call(engine, handler, {Vask::Value(et1), Vask::Value(et2)}),
                   Vask::RangeException);
   }
   run(1);
   EXPECT_EQ(get("finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member"), "Ethernet1");
}

} // namespace
