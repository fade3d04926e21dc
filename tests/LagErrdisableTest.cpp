// Error-disabling when the neighbours do things in an order of their own.
#include "Rapilog/Rapilog.h"
#include "support/SwitchTest.h"

namespace {

using Interface::EnabledState;
using testing::Contains;
using testing::EndsWith;

class ErrdisableTest : public SwitchTest {
protected:
   ErrdisableTest() {
      play(R"(
         port Ethernet1
         port Ethernet2
         channel Port-Channel1 static admin=down
         member Ethernet1 Port-Channel1 on
         run 1
         expect lagDisabledIntfDir.intfStatus Ethernet1)");
   }

   std::string errdisabled() const { return get("lagDisabledIntfDir.intfStatus"); }

   // What a producer may do: put a new object, with no members yet, in place of a port-channel's
   // status.
   void replaceStatus(Brix::IntfId lag) {
      const auto old = sw().ethLagIntfStatusDir()->intfStatus(lag);
      const auto status = Vask::make<Interface::EthLagIntfStatus>(lag);
      status->genIdIs(old->genId());
      status->intfConfigIs(old->intfConfig());
      status->counterIs(old->counter());
      sw().ethLagIntfStatusDir()->intfStatusDel(lag);
      sw().ethLagIntfStatusDir()->intfStatusAdopt(lag, status);
      sw().allIntfStatusDir()->intfStatusIs(status);
   }
};

TEST_F(ErrdisableTest, ADeletedPortChannelReleasesPortsThatStillNameIt) {
   const auto config = sw().ethLagIntfConfigDir()->intfConfig(po1);
   sw().ethLagIntfConfigDir()->intfConfigDel(po1);
   EXPECT_EQ(errdisabled(), "none");

   sw().ethLagIntfConfigDir()->intfConfigIs(config);
   ASSERT_EQ(errdisabled(), "Ethernet1");
   play("agent stop");
   sw().ethLagIntfConfigDir()->intfConfigDel(po1);
   play("agent start");
   EXPECT_EQ(errdisabled(), "none");
}

TEST_F(ErrdisableTest, AReplacedConfigurationCountsBeforeThePortsAreRepointed) {
   const auto config = Vask::make<Interface::EthLagIntfConfig>(po1);
   config->modeIs(Interface::LagMode::lagModeStatic);
   sw().ethLagIntfConfigDir()->intfConfigIs(config);
   EXPECT_EQ(errdisabled(), "none");
   config->enabledStateLocalIs(EnabledState::shutdown);
   EXPECT_EQ(errdisabled(), "Ethernet1");
}

TEST_F(ErrdisableTest, APortWithoutAnAdminStateOfItsOwnHasThatOfItsDefault) {
   const auto shut = Vask::make<Interface::EthPhyIntfConfig>(et3);
   shut->adminEnabledStateLocalIs(EnabledState::shutdown);
   const auto port = sw().ethPhyIntfConfigDir()->intfConfig(et2);
   port->adminEnabledStateLocalIs(EnabledState::unspecified);
   play("member Ethernet2 Port-Channel1 on");
   EXPECT_EQ(errdisabled(), "Ethernet1 Ethernet2");

   port->defaultConfigIs(shut);
   play("no member Ethernet2\nmember Ethernet2 Port-Channel1 on");
   EXPECT_EQ(errdisabled(), "Ethernet1");
   port->adminEnabledStateLocalIs(EnabledState::enabled);
   EXPECT_EQ(errdisabled(), "Ethernet1 Ethernet2");
}

// A port waits to leave the member list before it is error-disabled or released. When the status
// goes, or another object takes its place, its ports have left the list all the same.
TEST_F(ErrdisableTest, PortsLeaveTheMemberListWithTheStatusThatListsThem) {
   // A shut port-channel's member waits to be error-disabled.
   play(R"(
      port Ethernet3
      channel Port-Channel2 static
      member Ethernet3 Port-Channel2 on
      link Ethernet3 up
      run 1
      channel Port-Channel2 static admin=down)");
   ASSERT_EQ(get("finalEthLagIntfStatusDir.intfStatus[Port-Channel2].member"), "Ethernet3");
   ASSERT_EQ(errdisabled(), "Ethernet1");
   replaceStatus(po2);
   EXPECT_EQ(errdisabled(), "Ethernet1 Ethernet3");

   // Turning static while shut, a port in individual fallback is error-disabled at once and then
   // listed for a tick, from the selection of before. Enabled again, it waits to be released.
   play(R"(
      no member Ethernet3
      member Ethernet2 Port-Channel2 active
      channel Port-Channel2 lacp admin=up fallback=individual fallback-timeout=1
      link Ethernet2 up
      run 5
      channel Port-Channel2 static admin=down
      run 0.02
      channel Port-Channel2 lacp admin=up)");
   ASSERT_EQ(get("finalEthLagIntfStatusDir.intfStatus[Port-Channel2].member"), "Ethernet2");
   ASSERT_EQ(errdisabled(), "Ethernet1 Ethernet2");
   replaceStatus(po2);
   EXPECT_EQ(errdisabled(), "Ethernet1");
   run(1);
   EXPECT_EQ(errdisabled(), "Ethernet1");
}

TEST_F(ErrdisableTest, APortWithoutPhysicalConfigurationIsLeftAsItIsAndRecorded) {
   sw().ethPhyIntfConfigDir()->intfConfigDel(et1);
   Rapilog::open(64);
   play("channel Port-Channel1 static admin=up");
   EXPECT_THAT(Rapilog::read(),
               Contains(EndsWith("setErrdisable(Brix::IntfId) No epic for Ethernet1")));
   Rapilog::open(0);
   EXPECT_EQ(errdisabled(), "Ethernet1");
}

} // namespace
