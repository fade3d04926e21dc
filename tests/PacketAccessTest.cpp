// Packet access: its announcements, its filter on both kinds of device, and its manager.
#include <filesystem>
#include <fstream>

#include "Brix/PacketSocket.h"
#include "LacpPamMan.h"
#include "support/Frames.h"
#include "support/NetworkNamespace.h"

namespace {

using Brix::EthDevPam;
using namespace Frames;
using testing::ElementsAre;
using testing::IsEmpty;

// Frames, each with how much of it the slow-protocols filter keeps.
const std::vector<std::pair<Bytes, std::size_t>> filterCases = {
   {lacpdu, 124},
   {with(lacpdu, 14, 0x0a), 124}, // Any subtype.
   {resized(lacpdu, 20), 20},
   {tagged(lacpdu), 128},
   {tagged(lacpdu, "8100 0000"), 128},
   {resized(lacpdu, 1600), 1514},
   {resized(tagged(lacpdu), 1600), 1514},
   {with(lacpdu, 0, 0x03), 0},
   {with(lacpdu, 5, 0x03), 0},
   {with(lacpdu, 13, 0x08), 0},
   {tagged(with(lacpdu, 13, 0x08)), 0},
   {tagged(lacpdu, "88a8 0064"), 0},
   {tagged(tagged(lacpdu)), 0},
};

// Takes up to `appetite` frames each time that it is told of some.
class Reader : public Vask::PtrInterface {
   // Being nested, this watcher may call the private read() of the reader that owns it.
   struct VaskPam : Vask::Watcher<Brix::Pam, Reader> {
      using Watcher::Watcher;
      void onReadableCount() override { owner().read(); }
   };

public:
   // The device must exist already: the lookup gives null for an unknown one, and the next lines
   // use the result unchecked.
   explicit Reader(const std::string& device) : pam(EthDevPam::EthDevPamIs(device)) {
      pam->ethProtocolIs(Brix::ethProtocolAll);
      pam->filterIs(Brix::slowProtocolsFilter);
      pam->groupAddrIs(Brix::slowProtocolsAddr);
      // Enabling comes last, so that protocol, filter and group are set before access begins.
      pam->enabledIs(true);
   }

   Vask::Ptr<EthDevPam> pam;
   // With 0 the reader still records announcements but takes nothing, which leaves the frames
   // waiting.
   std::size_t appetite = 1;
   bool echoes = false;
   std::vector<Bytes> frames;
   std::vector<std::string> announcements; // The system in whose name each was made.

private:
   void read() {
      announcements.emplace_back(Vask::SystemScope::current());
      for (std::size_t i = 0; i < appetite; ++i) {
         const auto pkt = pam->rxPkt();
         if (!pkt) {
            return;
         }
         frames.emplace_back(pkt->data().begin(), pkt->data().end());
         if (echoes) {
            pam->txPktIs(pkt);
         }
      }
   }

   // Declared last, so that it is built after the `pam` that it watches and destroyed before the
   // members that read() uses.
   VaskPam watcher_{*this, pam};
};

class SimulatedAccessTest : public SwitchTest {
protected:
   SimulatedAccessTest() {
      // The script ends on switch "right", so the lines that later tests play act on the far end
      // of the cable.
      play("port Ethernet1\nswitch right\nport Ethernet1\ncable Ethernet1 left Ethernet1");
      near_ = Vask::make<Reader>("left/Ethernet1");
      far_ = Vask::make<Reader>("right/Ethernet1");
   }

   void send(std::size_t count) const {
      for (std::size_t i = 0; i < count; ++i) {
         // Byte 100 numbers the frames. It is 0 in the template, so the first frame equals
         // `lacpdu` itself. The number wraps after 255.
         near_->pam->txFrameIs(with(lacpdu, 100, std::uint8_t(i)));
      }
   }

   Vask::Ptr<Reader> near_;
   Vask::Ptr<Reader> far_;
};

TEST_F(SimulatedAccessTest, TheFilterPassesSlowProtocolsBehindOneTagAtMost) {
   auto cases = filterCases;
   // These two are cut in the middle of the protocol field, which ends at byte 14 without a tag
   // and at byte 18 behind one. The filter must refuse them and not read past their end.
   cases.insert(cases.end(), {{resized(lacpdu, 13), 0}, {resized(tagged(lacpdu), 17), 0}});
   for (const auto& [frame, kept] : cases) {
      near_->pam->txFrameIs(frame);
      run(0);
      // A kept length of 0 makes an empty list, any other a list of one frame cut to that length.
      // The exchange empties the reader for the next case.
      EXPECT_EQ(std::exchange(far_->frames, {}), std::vector(kept ? 1 : 0, resized(frame, kept)));
   }
   EXPECT_THAT(near_->frames, IsEmpty());
}

TEST_F(SimulatedAccessTest, TheLoopAnnouncesFramesInTheReceiversNameUntilAllAreRead) {
   send(3);
   EXPECT_THAT(far_->announcements, IsEmpty());
   run(0);
   EXPECT_THAT(far_->frames, ElementsAre(lacpdu, with(lacpdu, 100, 1), with(lacpdu, 100, 2)));
   run(100);
   // The reader takes one frame at a time, so three frames need three announcements. The hundred
   // seconds that follow must add none.
   EXPECT_THAT(far_->announcements, ElementsAre("right", "right", "right"));
}

TEST_F(SimulatedAccessTest, UnreadFramesAreBoundedAndOfferedAgainWithoutSpinning) {
   far_->appetite = 0;
   send(Brix::Pam::mostWaiting + 10);
   // Ten announcements in 9.5 seconds fit one at once and one after each full second, so unread
   // frames are offered again at a pause and not on every turn.
   run(9.5);
   EXPECT_EQ(far_->announcements.size(), 10);
   EXPECT_EQ(far_->pam->rxDropCount(), 10);

   // A reader that comes back need not wait for the pause to end.
   far_->appetite = 1;
   // This direct read takes one frame. The rest must then arrive in a run of no length, although
   // the pause still has half a second to go.
   EXPECT_TRUE(far_->pam->rxPkt());
   run(0);
   EXPECT_EQ(far_->frames.size(), Brix::Pam::mostWaiting - 1);
}

TEST_F(SimulatedAccessTest, TwoEndsThatAnswerEveryFrameDoNotHoldTheLoop) {
   near_->echoes = far_->echoes = true;
   send(1);
   // Each end answers every frame, so there is no natural end to the exchange. The run must still
   // get through a simulated day, and the count below shows that the frames did keep moving.
   run(86400);
   EXPECT_GT(near_->frames.size(), 100);
}

TEST_F(SimulatedAccessTest, ACableCarriesFramesOnlyWhileItIsUpAndNotMuted) {
   // Plays the lines, sends one frame from each end and returns how many arrived, near end first.
   // Both readers are emptied, so the cases do not add up.
   const auto arrivals = [&](const char* lines) {
      play(lines);
      near_->pam->txFrameIs(lacpdu);
      far_->pam->txFrameIs(lacpdu);
      run(0);
      return std::pair(int(std::exchange(near_->frames, {}).size()),
                       int(std::exchange(far_->frames, {}).size()));
   };
   EXPECT_EQ(arrivals("link Ethernet1 down"), std::pair(0, 0));
   // Muting the far port stops what it sends but not what it receives, hence 0 near and 1 far.
   EXPECT_EQ(arrivals("link Ethernet1 mute"), std::pair(0, 1));
   EXPECT_EQ(arrivals("link Ethernet1 up"), std::pair(1, 1));
   // Without a cable neither sent frame crosses; the one arrival is the injected frame.
   EXPECT_EQ(arrivals("no cable Ethernet1\ninject Ethernet1 0180C2000002 000000000001 8809"),
             std::pair(0, 1));
   // The far reader still holds its access after the port is gone, and sending through it must
   // have no effect.
   EXPECT_EQ(arrivals("cable Ethernet1 left Ethernet1\nno port Ethernet1"), std::pair(0, 0));
   EXPECT_FALSE(EthDevPam::EthDevPamIs("right/Ethernet1"));
   EXPECT_FALSE(EthDevPam::EthDevPamIs("lo"));
}

class PamManTest : public SwitchTest {
protected:
   Vask::Ptr<EthDevPam> pam(Brix::IntfId port) const {
      return Vask::downcast<EthDevPam>(pams_->intfPam(port));
   }

   Vask::Ptr<Lacp::LacpPamMan> pamMan_ = Vask::make<Lacp::LacpPamMan>(
      Lacp::LacpPamMan::Inputs{.name = "test", .allIntfStatusDir = sw().allIntfStatusDir()});
   // These references are the fixture's own, so both objects can still be looked at after the
   // manager has ended.
   Vask::Ptr<Interface::PamDesiredIntfDir> desired_ = pamMan_->pamDesiredIntfDir();
   Vask::Ptr<Interface::EthDevPamCollection> pams_ = pamMan_->ethDevPamCollection();
};

TEST_F(PamManTest, AnInterfaceHasAccessWhileItIsWantedAndHasADevice) {
   // The wish comes before the device here, and access must follow once the port appears.
   // Ethernet2 is the opposite case: it has a device, but nobody wants it.
   desired_->intfDesiredIs(et1, true);
   EXPECT_FALSE(pam(et1));
   play("port Ethernet1\nport Ethernet2");
   const auto first = pam(et1);
   ASSERT_TRUE(first);
   EXPECT_FALSE(pam(et2));
   EXPECT_EQ(first->sockPrio(), 7);
   EXPECT_EQ(first->groupAddr(), Brix::EthAddr::fromStrep("01:80:c2:00:00:02"));
   // The first frame goes to another group address and must be filtered out, so one packet can be
   // read and not two.
   sw().port(et1).inject(with(lacpdu, 5, 0x0e));
   sw().port(et1).inject(lacpdu);
   EXPECT_TRUE(first->rxPkt());
   EXPECT_FALSE(first->rxPkt());

   pamMan_->handleInitialized();
   // Initializing again must keep the existing access and not open a new one in its place.
   EXPECT_EQ(pam(et1), first);
   play("no port Ethernet1");
   // `first` is still held here, so its being disabled shows that the manager closed it and did
   // not just drop its reference.
   EXPECT_FALSE(pam(et1) || first->enabled());
   play("port Ethernet1");
   const auto second = pam(et1);
   ASSERT_TRUE(second);
   desired_->intfDesiredDel(et1);
   EXPECT_FALSE(pam(et1) || second->enabled());
   EXPECT_THROW(pamMan_->ethDevPamManager()->sockPrioIs(16), Vask::RangeException);
}

TEST_F(PamManTest, ItsEndClosesTheSocketsAndTellsNobody) {
   play("port Ethernet1");
   desired_->intfDesiredIs(et1, true);
   pamMan_ = nullptr;
   // The entry stays in the collection, so nobody who watches it hears of a removal, but its
   // access is disabled.
   ASSERT_TRUE(pam(et1));
   EXPECT_FALSE(pam(et1)->enabled());
}

class PacketSocketTest : public NetworkNamespaceTest {
protected:
   void SetUp() override {
      NetworkNamespaceTest::SetUp();
      // A skip or failure in the base's SetUp merely returns to this function, so it must be
      // checked here before any device is touched.
      if (IsSkipped() || HasFailure()) {
         return;
      }
      addVethPair("veth0", "veth1");
      // The larger MTU lets the 1600-byte frames of `filterCases` through.
      ip("link set veth0 mtu 2000\nlink set veth1 mtu 2000");
      near_ = Vask::make<Reader>("veth0");
      far_ = Vask::make<Reader>("veth1");
   }

   // How often the loop turns in a fifth of a second.
   static int turns() {
      int count = 0;
      // The condition is asked as the loop turns. It counts and answers false, so the run lasts
      // its full 0.2 seconds.
      Vask::activityManager().run(0.2, [&] { return ++count == 0; });
      return count;
   }

   Vask::Ptr<Reader> near_;
   Vask::Ptr<Reader> far_;
};

// A bare socket shows what the kernel hands over, before any check of this process.
TEST_F(PacketSocketTest, TheKernelFiltersAsTheInterpreterDoesAndTagsArePutBack) {
   // The socket is opened with this object as its receiver, so it is declared after `frames`,
   // which must be ready before a callback can count. onReadable has the socket collect what
   // waits, and each frame that passes comes back through onFrame.
   struct Counter final : Brix::EthDevSocket::Receiver {
      void onFrame(Brix::Frame) override { ++frames; }
      void onReadable() override { socket->collect(); }
      std::size_t frames = 0;
      std::unique_ptr<Brix::EthDevSocket> socket = Brix::openPacketSocket(
         "veth1", {.ethProtocol = Brix::ethProtocolAll, .filter = Brix::slowProtocolsFilter},
         *this);
   } fromKernel;
   // A second reader on the sending device, which must not hear the frames that its neighbour
   // sends.
   const auto neighbour = Vask::make<Reader>("veth0");

   std::vector<Bytes> passed;
   for (const auto& [frame, kept] : filterCases) {
      near_->pam->txFrameIs(frame);
      passed.insert(passed.end(), kept ? 1 : 0, resized(frame, kept));
   }
   // The table ends with refused frames, whose handling cannot be observed. One more frame that
   // passes marks the point at which all of them have been dealt with.
   near_->pam->txFrameIs(passed.emplace_back(lacpdu));
   eventually([&] { return std::min(far_->frames.size(), fromKernel.frames) >= passed.size(); });
   // The wait above ends as soon as enough frames are there; this short run gives surplus ones
   // time to show up.
   run(0.05);
   EXPECT_EQ(far_->frames, passed);
   EXPECT_EQ(fromKernel.frames, passed.size());
   EXPECT_THAT(near_->frames, IsEmpty());
   EXPECT_THAT(neighbour->frames, IsEmpty());
}

TEST_F(PacketSocketTest, ASocketJoinsItsGroupAndMayBeReadBeforeItIsAnnounced) {
   std::ostringstream groups;
   // The thread's own entry is read because a network namespace belongs to a thread. The file
   // lists the group address as plain hex digits after the device name.
   groups << std::ifstream("/proc/thread-self/net/dev_mcast").rdbuf();
   EXPECT_THAT(groups.str(), testing::ContainsRegex("veth1[ 0-9]* 0180c2000002"));

   near_->pam->txFrameIs(lacpdu);
   Brix::Pkt::Ptr pkt;
   // The loop does not turn here, so no announcement can come first. The deadline keeps a lost
   // frame from hanging the test.
   for (const double deadline = Vask::now() + 5; !pkt && Vask::now() < deadline;) {
      pkt = far_->pam->rxPkt();
   }
   EXPECT_TRUE(pkt);
}

TEST_F(PacketSocketTest, NeitherUnreadFramesNorADeletedDeviceMakeTheLoopSpin) {
   far_->appetite = 0;
   for (int i = 0; i < 40; ++i) {
      near_->pam->txFrameIs(lacpdu);
   }
   EXPECT_LT(turns(), 50);
   EXPECT_FALSE(far_->announcements.empty());

   // Deleting one end of a veth pair removes the other too, so both readers lose their device. The
   // send that follows must cope with that.
   ip("link del veth0");
   near_->pam->txFrameIs(lacpdu);
   EXPECT_LT(turns(), 50);
}

TEST_F(PacketSocketTest, ClosingSocketsDoesNotHoldTheLoop) {
   const auto openFiles = [] {
      // Listing the directory takes a descriptor of its own, but it does so in both counts and
      // cancels out.
      return std::distance(std::filesystem::directory_iterator("/proc/self/fd"), {});
   };
   const auto before = openFiles();
   std::vector<Vask::Ptr<Reader>> readers(300);
   std::generate(readers.begin(), readers.end(), [] { return Vask::make<Reader>("veth0"); });
   const double start = Vask::now();
   readers.clear();
   EXPECT_LT(Vask::now() - start, 2);
   // The descriptors may be closed some time after the readers are gone, so their number is
   // awaited and not compared at once.
   EXPECT_TRUE(eventually([&] { return openFiles() <= before; }));
}

} // namespace
