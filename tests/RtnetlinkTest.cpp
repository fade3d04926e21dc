// Real network devices: looking them up, changing them, and following their carrier.
#include "Kernel/Rtnetlink.h"

#include <array>
#include <fstream>
#include <optional>

#include "support/NetworkNamespace.h"

namespace {

using Kernel::findLink;
using Kernel::LinkWatcher;
using Kernel::OperState;
using testing::AllOf;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::ThrowsMessage;

// Checks the netlink device functions and LinkWatcher against devices that the kernel really
// holds. The constructor installs RtnetlinkDevices behind the free functions of Kernel, so
// findLink and the setters reach those devices. A test changes a device with ip and then polls,
// since the kernel's news arrives only while the event loop runs. Watchers made with record()
// write into the shared heard_, which is compared as a whole history.
class RtnetlinkTest : public NetworkNamespaceTest {
protected:
   RtnetlinkTest() { Kernel::devicesIs(std::make_unique<Kernel::RtnetlinkDevices>()); }

   static bool reaches(const std::string& name, OperState state) {
      return eventually([&] { return findLink(name).operState == state; });
   }

   auto record() {
      return [this](bool carrier) { heard_.push_back(carrier); };
   }
   // The history has to match at one moment. A surplus report that comes later goes unseen here,
   // so a test that rules one out runs on and compares again.
   bool hears(const std::vector<bool>& changes) {
      return eventually([&] { return heard_ == changes; });
   }

   std::vector<bool> heard_;
};

TEST_F(RtnetlinkTest, LooksADeviceUp) {
   ip("link add veth0 index 77 address 02:00:00:00:aa:01 mtu 2000 type veth peer name veth1");
   const Kernel::Link link = findLink("veth0");
   EXPECT_EQ(link.index, 77);
   EXPECT_EQ(link.addr, Brix::EthAddr::fromStrep("02:00:00:00:aa:01"));
   EXPECT_EQ(link.mtu, 2000);
   EXPECT_TRUE(link.ethernet);
   EXPECT_FALSE(link.carrier);
   EXPECT_FALSE(findLink("lo").ethernet);

   // An absent name, an empty one, one of 16 characters where the kernel takes at most 15, one too
   // long for the 16-bit length of a netlink attribute, and one that would match veth0 if it were
   // cut at its null character.
   for (const std::string& name : {std::string("veth2"), std::string(), std::string(16, 'a'),
                                   std::string(70000, 'a'), std::string("veth0\0b", 7)}) {
      EXPECT_THAT([&] { findLink(name); },
                  ThrowsMessage<Kernel::DeviceError>(HasSubstr("there is no network device")));
   }
}

TEST_F(RtnetlinkTest, TheOperStateThatWasSetOutlastsALossOfCarrier) {
   addVethPair("veth0", "veth1");
   for (const OperState state : {OperState::dormant, OperState::up}) {
      EXPECT_TRUE(Kernel::setOperUp("veth0", state == OperState::up));
      EXPECT_EQ(findLink("veth0").operState, state);
      ip("link set veth1 down");
      // Without this wait the check below could pass on the state from before the loss.
      ASSERT_TRUE(reaches("veth0", OperState::lowerLayerDown));
      ip("link set veth1 up");
      EXPECT_TRUE(reaches("veth0", state));
   }
}

TEST_F(RtnetlinkTest, WhatFailsIsLoggedOnceAndSaysWhatToDo) {
   addVethPair("veth0", "veth1");
   // Four changes fail in this test but three entries are logged: the first two calls share the
   // entry about veth2.
   EXPECT_FALSE(Kernel::setMtu("veth2", 9000));
   EXPECT_FALSE(Kernel::setOperUp("veth2", true));
   EXPECT_FALSE(Kernel::setMtu("veth0", 10));
   EXPECT_NO_THROW(Kernel::checkChangeable("veth0"));

   const WithoutPrivileges unprivileged;
   EXPECT_FALSE(Kernel::setMtu("veth0", 9000));
   EXPECT_THAT([] { Kernel::checkChangeable("veth0"); },
               ThrowsMessage<Kernel::DeviceError>(HasSubstr("CAP_NET_ADMIN")));
   EXPECT_EQ(findLink("veth0").mtu, 1500);
   EXPECT_THAT(logged("KERNEL_DEVICE_NOT_CHANGED"),
               ElementsAre(HasSubstr("there is no network device \"veth2\"; create it"),
                           HasSubstr("can't set an MTU of 10 on network device \"veth0\""),
                           AllOf(HasSubstr("9000"), HasSubstr("CAP_NET_ADMIN"))));
}

TEST_F(RtnetlinkTest, AWatcherHearsOfCarrierAndDeletionAndOfNothingElse) {
   addVethPair("veth0", "veth1");
   const LinkWatcher watcher("veth0", record());
   EXPECT_TRUE(watcher.link().carrier);

   // Each of these makes the kernel announce the link with its carrier unchanged. Leaving a bridge
   // even sends a deletion message of the bridge family, which must not pass for the end of the
   // device.
   ip("link add br0 type bridge\nlink set veth0 master br0\nlink set veth0 nomaster\nlink set "
      "veth0 mtu 2000");
   run(0.05);
   EXPECT_THAT(heard_, IsEmpty());

   ip("link set veth1 down");
   ASSERT_TRUE(hears({false}));
   ip("link set veth1 up");
   ASSERT_TRUE(hears({false, true}));
   ip("link del veth1");
   ASSERT_TRUE(eventually([&] { return watcher.deleted(); }));

   // The new device has the old name and the old index, yet the watcher stays with the deleted
   // one. The last false in the history comes from the deletion.
   ip("link add veth0 index " + std::to_string(watcher.link().index) +
      " type veth peer name veth1\n" + "link set veth0 up\nlink set veth1 up");
   ASSERT_TRUE(reaches("veth0", OperState::up));
   run(0.05);
   EXPECT_THAT(heard_, ElementsAre(false, true, false));
}

TEST_F(RtnetlinkTest, ACallbackMayDestroyEveryWatcher) {
   addVethPair("veth0", "veth1");
   std::vector<std::unique_ptr<LinkWatcher>> watchers;
   for (const char* name : {"veth0", "veth0", "veth1"}) {
      watchers.push_back(std::make_unique<LinkWatcher>(name, [&](bool carrier) {
         // This destroys the watcher whose callback is running. The next line still reads a
         // capture, so the callback has to outlive its watcher until it returns.
         watchers.clear();
         heard_.push_back(carrier);
      }));
   }
   ip("link del veth0");
   EXPECT_TRUE(hears({false}));
}

// Built from the last slot to the first, the watchers lie in memory against the order of their
// arrival, which is the order in which they hear.
TEST_F(RtnetlinkTest, TheWatchersOfADeviceHearInTheOrderOfTheirArrival) {
   addVethPair("veth0", "veth1");
   std::vector<int> order;
   std::array<std::optional<LinkWatcher>, 3> watchers;
   for (int slot = 2; slot >= 0; --slot) {
      watchers.at(slot).emplace("veth0", [&order, slot](bool) { order.push_back(slot); });
   }
   ip("link set veth1 down");
   ASSERT_TRUE(eventually([&] { return order.size() == 3; }));
   EXPECT_THAT(order, ElementsAre(2, 1, 0));
}

TEST_F(RtnetlinkTest, ChangesLostInAnOverrunAreMadeUpFor) {
   addVethPair("veth0", "veth1");
   addVethPair("veth2", "veth3");
   const LinkWatcher unplugged("veth0", record());
   const LinkWatcher deleted("veth2", record());

   // Each announcement takes more than a kilobyte of the socket's buffer.
   int bufferSize = 0;
   std::ifstream("/proc/sys/net/core/rmem_default") >> bufferSize;
   std::string flood;
   // A default of 212992 bytes gives 208, so the minimum of 1000 applies; 4194304 bytes give 4096.
   // If the file can't be read, bufferSize stays 0 and the minimum applies too.
   for (int i = 0; i < std::max(bufferSize / 1024, 1000); ++i) {
      // The MTU alternates between 2000 and 2001, so that each command is a real change and is
      // announced.
      flood += "link set veth0 mtu " + std::to_string(2000 + i % 2) + "\n";
   }
   ip(flood + "link set veth1 down\nlink del veth2");

   // Both watchers write here, so two entries don't tell whose they are; deleted() tells the two
   // devices apart.
   EXPECT_TRUE(hears({false, false}));
   EXPECT_FALSE(unplugged.deleted());
   EXPECT_TRUE(deleted.deleted());
}

} // namespace
