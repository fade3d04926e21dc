// A port-channel's derived attributes in states that member selection never leaves standing, under
// replaced objects and other producers, and on its kernel devices.
#include "TrunkdAttributes.h"

#include "Kernel/Rtnetlink.h"
#include "Vask/Trace.h"
#include "support/NetworkNamespace.h"

namespace {

using Interface::EnabledState;
using Interface::EthLagIntfConfig;
using Interface::EthLagIntfStatus;
using Interface::EthSpeed;
using Interface::IntfOperStatus;
using Interface::LinkStatus;
using Kernel::MemoryDevice;
using Kernel::OperState;
using testing::ElementsAre;
using testing::EndsWith;
using testing::HasSubstr;
using testing::IsEmpty;
using enum IntfOperStatus;
using enum LinkStatus;

// The machines alone, with the test in the place of member selection.
class OperStatusTest : public PlatformTest {
protected:
   // What a member port reports, and whether it is also entered in the directory of physical
   // ports.
   struct Member {
      LinkStatus link;
      IntfOperStatus oper;
      bool physical = true;
   };

   // Enters a port that is already in its final state. A second call for the same interface puts a
   // new port object in the place of the old one.
   auto addMember(EthLagIntfStatus& status, Brix::IntfId intfId, const Member& member) {
      auto port = Vask::make<Interface::EthPhyIntfStatus>(intfId);
      port->speedIs(EthSpeed::speed1Gbps);
      port->linkStatusIs(member.link);
      port->operStatusIs(member.oper);
      // The directory is kept from case to case, so a port that is not physical must also remove
      // the one that an earlier case left under its id.
      member.physical ? ports_->intfStatusIs(port) : ports_->intfStatusDel(intfId);
      status.memberIs(port);
      return port;
   }

   // Makes a new configuration object on each call, so a change of the admin state also replaces
   // the object that the machine follows.
   void configure(bool enabled) {
      const auto config = Vask::make<EthLagIntfConfig>(po1);
      config->enabledStateLocalIs(enabled ? EnabledState::enabled : EnabledState::shutdown);
      configs_->intfConfigIs(config);
   }

   // The three directories are declared ahead of the machine because its initializer reads them.
   const Vask::Ptr<Interface::EthLagIntfConfigDir> configs_ =
      Vask::make<Interface::EthLagIntfConfigDir>("configs");
   const Vask::Ptr<Lag::Input::EthLagIntfStatusDir> statuses_ =
      Vask::make<Lag::Input::EthLagIntfStatusDir>("statuses");
   const Vask::Ptr<Interface::AllEthPhyIntfStatusDir> ports_ =
      Vask::make<Interface::AllEthPhyIntfStatusDir>("ports");
   const Vask::Ptr<Lag::Agent::LagOperStatusDirSm> sm_ = Vask::make<Lag::Agent::LagOperStatusDirSm>(
      Lag::Agent::LagOperStatusDirSm::Inputs{configs_, statuses_, ports_});
};

TEST_F(OperStatusTest, FollowsFromTheMembersWhetherTheyCameBeforeTheMachineOrAfter) {
   const Member up{linkUp, intfOperUp};
   const Member down{linkDown, intfOperDown};
   const Member unknown{linkUnknown, intfOperUnknown};
   // The speed is in Mbps, 1000 for each physical member whatever its state, so a member that is
   // down and one that is up give 2000. Link and oper status are derived separately: a shut
   // port-channel keeps its link up, and a member that is operUp with its link down gives just
   // that pair. Without active membership the members don't count at all.
   const struct {
      const char* name;
      bool enabled;
      bool active;
      std::vector<Member> members;
      std::tuple<LinkStatus, IntfOperStatus, std::uint64_t> expected;
   } cases[] = {
      {"no members", true, true, {}, {linkDown, intfOperLowerLayerDown, 0}},
      {"no members, shut", false, false, {}, {linkDown, intfOperDown, 0}},
      {"not active", true, false, {up}, {linkDown, intfOperLowerLayerDown, 0}},
      {"shut", false, true, {up, up}, {linkUp, intfOperDown, 2000}},
      {"one is enough", true, true, {down, up}, {linkUp, intfOperUp, 2000}},
      {"link only", true, true, {{linkUp, intfOperDormant}}, {linkUp, intfOperDown, 1000}},
      {"oper only", true, true, {{linkDown, intfOperUp}}, {linkDown, intfOperUp, 1000}},
      {"down beats unknown", true, true, {unknown, down}, {linkDown, intfOperDown, 2000}},
      {"unknown", true, true, {unknown}, {linkUnknown, intfOperDown, 1000}},
      {"not physical", true, true, {{linkUp, intfOperUp, false}}, {linkUnknown, intfOperDown, 0}},
   };
   for (const auto& c : cases) {
      for (const bool machineFirst : {true, false}) {
         // Removing the configuration and adopting a new status gives each round a machine of its
         // own. With the configuration first it sees the members arrive; otherwise it finds them
         // in place.
         configs_->intfConfigDelAll();
         const auto status = statuses_->intfStatusAdopt(po1, Vask::make<EthLagIntfStatus>(po1));
         if (machineFirst) {
            configure(c.enabled);
         }
         for (std::uint32_t i = 0; i < c.members.size(); ++i) {
            addMember(*status, {Brix::IntfId::Kind::ethernet, i + 1}, c.members[i]);
         }
         status->membersAreActiveIs(c.active);
         if (!machineFirst) {
            configure(c.enabled);
         }
         // No time is run before this, so the attributes have to follow within the calls that
         // change their inputs.
         EXPECT_EQ(std::tuple(status->linkStatus(), status->operStatus(), status->speed()),
                   c.expected)
            << c.name << (machineFirst ? ", after" : ", before");
      }
   }
}

TEST_F(OperStatusTest, FollowsReplacedObjectsAndLetsGoOfTheOldOnes) {
   configure(true);
   const auto status = statuses_->intfStatusIs(po1);
   status->membersAreActiveIs(true);
   addMember(*status, et1, {linkDown, intfOperDown});
   // Replaces the port in the directory and among the members. A speed of 1000 and not 2000 shows
   // that the old object no longer counts.
   const auto port = addMember(*status, et1, {linkUp, intfOperUp});
   EXPECT_EQ(status->speed(), 1000);
   // An unknown speed adds nothing to the sum.
   port->speedIs(EthSpeed::speedUnknown);
   EXPECT_EQ(status->speed(), 0);
   port->speedIs(EthSpeed::speed100Mbps);
   EXPECT_EQ(status->speed(), 100);

   // Turned on only here, so that the changes made so far stay out of the log that is compared
   // below.
   Vask::TraceHandle::levelsIs("TrunkdAttributes", "1");
   run(5);
   configure(false);
   // The clock starts at 1000 and has run for 5 seconds.
   EXPECT_EQ(status->operStatusChange().time, 1005);
   // The port-channel is shut and already down, so this changes its link status alone and is
   // logged once.
   port->linkStatusIs(linkDown);
   EXPECT_THAT(
      logged("TrunkdAttributes/1"),
      ElementsAre(EndsWith("Oper status changed from intfOperUp to intfOperDown for Port-Channel1"),
                  EndsWith("Link status changed from linkUp to linkDown for Port-Channel1")));

   const auto replacement = statuses_->intfStatusAdopt(po1, Vask::make<EthLagIntfStatus>(po1));
   EXPECT_EQ(replacement->operStatus(), intfOperDown);
   // The old status is still held by the test but no longer followed, so it keeps linkDown when
   // the port's link returns.
   port->linkStatusIs(linkUp);
   EXPECT_EQ(status->linkStatus(), linkDown);

   // The machine goes with the configuration, although the status is still there.
   configs_->intfConfigDel(po1);
   EXPECT_TRUE(sm_->lagOperStatusSm().empty());
}

// One static port-channel with one member, shared by the tests on memory devices and on real ones.
// Its last line waits for the port-channel to come up, so what follows starts from that state.
constexpr std::string_view oneMember = R"(
   channel Port-Channel1 static mtu=9000 device=po1
   member Ethernet1 Port-Channel1 on
   expect finalEthLagIntfStatusDir.intfStatus[Port-Channel1].operStatus intfOperUp within 10)";

class KernelDeviceTest : public SwitchTest {
protected:
   KernelDeviceTest() {
      play("port Ethernet1\nlink Ethernet1 up");
      play(oneMember);
   }

   // For a device that must be there, as the result is read unchecked; find gives null for one
   // that is gone.
   static auto stateOf(const std::string& name) {
      const auto device = MemoryDevice::named(name);
      return std::pair<OperState, int>(device->operState, device->mtu);
   }
};

TEST_F(KernelDeviceTest, FollowsThePortChannelAndGoesWithIt) {
   EXPECT_EQ(stateOf("po1"), std::pair(OperState::up, 9000));
   // A port-channel that loses its link leaves its device dormant rather than down, and 20000 is
   // cut to the largest MTU, 9214.
   play("link Ethernet1 down\nchannel Port-Channel1 static mtu=20000");
   EXPECT_EQ(stateOf("po1"), std::pair(OperState::dormant, 9214));

   // The device that it leaves is not touched again.
   const auto old = MemoryDevice::named("po1");
   play("channel Port-Channel1 static device=other");
   EXPECT_EQ(stateOf("other"), std::pair(OperState::dormant, 9214));
   // Both the link and the MTU change, and neither reaches po1, which keeps the values it had when
   // it was left.
   play("link Ethernet1 up\nchannel Port-Channel1 static mtu=1400\nrun 1");
   EXPECT_EQ(stateOf("other"), std::pair(OperState::up, 1400));
   EXPECT_EQ(stateOf("po1"), std::pair(OperState::dormant, 9214));

   // A restart neither takes the device down nor trusts it.
   play("agent stop");
   EXPECT_EQ(stateOf("other"), std::pair(OperState::up, 1400));
   // Changed behind the back of the stopped agent. The status has not changed, so the right values
   // return only if the agent writes them anew when it starts.
   MemoryDevice::find("other")->operState = OperState::unknown;
   MemoryDevice::find("other")->mtu = 68;
   play("agent start");
   EXPECT_EQ(stateOf("other"), std::pair(OperState::up, 1400));

   // The device and the machine that drives it both go, and no attempt to change the vanished
   // device shows up in the log.
   play("no channel Port-Channel1");
   EXPECT_EQ(MemoryDevice::find("other"), nullptr);
   EXPECT_EQ(get("lag.agent.kernelOperStateRoot.intfStatusOperStatusSm.intfStatus"), "none");
   EXPECT_THAT(logged("KERNEL_DEVICE"), IsEmpty());
}

TEST_F(KernelDeviceTest, OneThatIsMissingIsReportedAndThePortChannelRunsOn) {
   const auto status = sw().finalEthLagIntfStatusDir()->intfStatus(po1);
   // No device of this name exists, so writing to it fails. The MTU and oper status of the
   // port-channel must come through regardless, with a single entry in the log.
   sw().deviceNameProducer().intfDeviceNameIs({po1, status->genId(), "missing"});
   sw().channelIs(po1, {.mode = Interface::LagMode::lagModeStatic, .mtu = 2000});
   EXPECT_EQ(status->mtu(), 2000);
   EXPECT_EQ(status->operStatus(), intfOperUp);
   EXPECT_THAT(logged("KERNEL_DEVICE_NOT_CHANGED"), ElementsAre(HasSubstr("\"missing\"")));
}

TEST_F(KernelDeviceTest, ALocalDeviceIsUpWhateverThePortChannelIs) {
   const auto local = MemoryDevice::named("local");
   const auto status = sw().finalEthLagIntfStatusDir()->intfStatus(po1);
   play("link Ethernet1 down\nrun 1");
   // Naming the port-channel's own device as the local one does not force it up; it goes on
   // following the port-channel.
   status->localDeviceNameIs("po1");
   EXPECT_EQ(stateOf("po1").first, OperState::dormant);
   status->localDeviceNameIs("local");
   EXPECT_EQ(local->operState, OperState::up);
   // Shutting the port-channel does not reach the local device either.
   play("channel Port-Channel1 static admin=down");
   EXPECT_EQ(local->operState, OperState::up);
}

TEST_F(KernelDeviceTest, FollowsTheStatusOfAProducerThatTakesOver) {
   const auto producer = Vask::make<Lag::Input::EthLagIntfStatusDir>("peer");
   // With this priority the producer's status takes the place of the agent's own as the final one.
   producer->priorityIs(2);
   const auto theirs = producer->intfStatusIs(po1);
   theirs->genIdIs(sw().ethLagIntfStatusDir()->intfStatus(po1)->genId());
   // The members are still up, so a dormant device shows that the kernel side follows the final
   // status and not the one that the agent derives.
   theirs->operStatusIs(intfOperDown);
   sw().inputIntf()->entityPtrIs(producer);

   // The MTU goes into the final status, the addresses only into the agent's own.
   EXPECT_EQ(theirs->maxMtu(), 9214);
   EXPECT_EQ(theirs->mtu(), 9000);
   EXPECT_FALSE(theirs->addr());
   EXPECT_EQ(stateOf("po1").first, OperState::dormant);

   // The agent's own status becomes the final one again, and it has stayed up.
   producer->intfStatusDel(po1);
   EXPECT_EQ(stateOf("po1").first, OperState::up);
}

using RealDeviceTest = NetworkNamespaceTest;

TEST_F(RealDeviceTest, FollowsThePortChannel) {
   // A plain veth device serves as the port-channel's kernel device, and another as its member.
   // Their peers are there to give them carrier.
   addVethPair("po1", "po1-peer");
   addVethPair("et1", "et1-peer");
   Kernel::devicesIs(std::make_unique<Kernel::RtnetlinkDevices>());
   std::ostringstream out;
   Host::Script script(out, {.audit = true});
   script.execute("switch left");
   script.execute("port Ethernet1 device=et1");
   // The text starts with a line break, so the first line handed to the script is empty.
   for (const auto line : Vask::split(oneMember, '\n')) {
      script.execute(line);
   }
   EXPECT_EQ(Kernel::findLink("po1").operState, OperState::up);
   EXPECT_EQ(Kernel::findLink("po1").mtu, 9000);

   script.execute("channel Port-Channel1 static mtu=1400 admin=down");
   // As with the memory devices, a port-channel that is shut shows as dormant, while the device
   // itself keeps its carrier.
   EXPECT_EQ(Kernel::findLink("po1").operState, OperState::dormant);
   EXPECT_EQ(Kernel::findLink("po1").mtu, 1400);
   EXPECT_THAT(logged("KERNEL_DEVICE"), IsEmpty());
}

} // namespace
