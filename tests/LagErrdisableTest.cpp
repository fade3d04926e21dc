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
