// The LACPDU sender's rules. The agent is stopped, and the tests write what the engine would.
#include "support/Frames.h"

namespace {

using testing::DoubleNear;
using testing::Pointwise;

// Checks when LACPDUs leave Ethernet1 and what they carry, with the test writing the configuration
// and status that the sender reads. The constructor stops the agent, starts the capture and only
// then enables LACP, so the first frame, due on the next tick, is caught as well. Tests ask for
// frames with needToTxInc, move time on with run, and compare the send times in sent_, in seconds
// from the start.
class SenderTest : public SwitchTest {
protected:
   SenderTest() {
      play("agent stop\nport Ethernet1\nlink Ethernet1 up");
      sent_ = &capture(et1);
      enableLacp(et1);
   }

   // Active, with a partner that is content with the slow rate.
   void enableLacp(Brix::IntfId port) const {
      const auto config = sw().lacpConfig()->lacpIntfConfigIs(port);
      config->modeIs(Lacp::LacpMode::active);
      config->keyIs(1);
      const auto status = sw().lacpStatus()->portStatusIs(port);
      status->portIdIs(1);
      status->partnerStateIs({});
      status->actorStateIs({Lacp::LacpState::activity});
   }

   // The port's status must exist: after it is deleted, enableLacp has to make it again before
   // this is called.
   Lacp::LacpIntfStatus& status() const { return *sw().lacpStatus()->portStatus(et1); }

   static std::vector<double> times(const std::vector<SentFrame>& frames) {
      std::vector<double> result;
      std::ranges::transform(frames, std::back_inserter(result), &SentFrame::time);
      return result;
   }
   // The tolerance is one tick of 10 ms and a little for rounding. Pointwise also compares the
   // lengths, so a lost or surplus frame fails.
   static auto are(const std::vector<double>& times) { return Pointwise(DoubleNear(0.011), times); }

   const std::vector<SentFrame>* sent_;
};

TEST_F(SenderTest, SeveralRequestsMakeOneFrameOfTheStatusAsItStandsOnTheNextTick) {
   run(5);
   status().needToTxInc();
   status().needToTxInc();
   // These values are set after the requests and still appear in the frame, which is filled in
   // when it is sent.
   play(R"(set lacpStatus.portStatus[Ethernet1].actorPort (32769,00:11:22:33:44:55,2571,255,263)
           set lacpStatus.portStatus[Ethernet1].actorState 0x3d
           set lacpStatus.portStatus[Ethernet1].partnerPort (32514,66:77:88:99:aa:bb,3085,4098,520)
           set lacpStatus.portStatus[Ethernet1].partnerState 0x47
           set lacpStatus.portStatus[Ethernet1].partnerCollectorMaxDelay 9
           run 0.5
           expect txCounters.portCounters[Ethernet1].statsLACPDUsTx 2)");
   ASSERT_THAT(times(*sent_), are({0.01, 5.01}));
   EXPECT_EQ(sent_->back().bytes, Frames::lacpdu);
}

TEST_F(SenderTest, ThePartnersTimeoutSetsThePeriodAndPortsShareItsTick) {
   run(0.4);
   play("port Ethernet2\nlink Ethernet2 up");
   const auto& other = capture(et2);
   enableLacp(et2);
   run(61.1);
   // At 61.5 s the short timeout brings a frame on the next tick and then one on each full second.
   // At 64.5 s the slow rate returns, and the next frame follows 30 s after the one at 64.
   status().partnerStateIs({Lacp::LacpState::timeout});
   run(3);
   status().partnerStateIs({});
   run(35);
   EXPECT_THAT(times(*sent_), are({0.01, 30, 60, 61.51, 62, 63, 64, 94}));
   EXPECT_THAT(times(other), are({0.41, 30, 60, 90}));
}

TEST_F(SenderTest, AFourthFrameInOneSecondIsDelayedNotLost) {
   for (int i = 0; i < 8; ++i) {
      status().needToTxInc();
      run(0.1);
   }
   // The request at 0.3 would make a fourth frame within a second of 0.01, so it waits until 1.01
   // and takes the later ones with it. The request at 1.05 waits likewise for 1.11, a second after
   // 0.11.
   run(0.25);
   status().needToTxInc();
   run(5);
   EXPECT_THAT(times(*sent_), are({0.01, 0.11, 0.21, 1.01, 1.11}));
}

TEST_F(SenderTest, RequestsInEveryTickDoNotPutAFrameOff) {
   struct Nag : Vask::Alarm {
      void ring() override { status->needToTxInc(); }
      Lacp::LacpIntfStatus* status = nullptr;
   };
   run(5);
   std::array<Nag, 20> nags;
   for (std::size_t i = 0; i < nags.size(); ++i) {
      nags[i].status = &status();
      // The clock stands at 1005, so the alarms ring at 1005.01, 1005.02 and so on, one in each
      // tick.
      nags[i].arm((100501 + double(i)) * 10 / 1000);
   }
   run(0.1);
   EXPECT_EQ(sent_->size(), 4);
}

TEST_F(SenderTest, APortThatMayNotSendDropsRequestsAndSendsOnceWhenItMayAgain) {
   const std::string config = "set lacpConfig.lacpIntfConfig[Ethernet1].";
   const std::string port = "set lacpStatus.portStatus[Ethernet1].";
   for (const auto& [stop, resume] : std::vector<std::pair<std::string, std::string>>{
           {"link Ethernet1 down", "link Ethernet1 up"},
           {config + "mode off", config + "mode passive"},
           {config + "key 0", config + "key 2"},
           {port + "portId 0", port + "portId 2"},
           {port + "actorState 0x00", port + "partnerState 0x01"},
        }) {
      // Moves past the last second's frames, so that the rate limit can't hold back the one
      // expected after resuming.
      run(2);
      const std::size_t before = sent_->size();
      status().needToTxInc();
      play(stop);
      status().needToTxInc();
      // Long enough for three slow periods, so periodic frames are seen to stop too.
      run(100);
      EXPECT_EQ(sent_->size(), before) << stop;
      play(resume + "\nrun 2");
      EXPECT_EQ(sent_->size(), before + 1) << resume;
   }
}

TEST_F(SenderTest, WhatGoesAwayTakesAnOwedFrameWithIt) {
   // The frame owed since the constructor has not gone out yet, as no time has run.
   sw().lacpStatus()->portStatusDel(et1);
   run(100);
   enableLacp(et1);
   sw().lacpConfig()->lacpIntfConfigDel(et1);
   run(100);
   enableLacp(et1);
   play("no port Ethernet1\nrun 100");
   EXPECT_THAT(*sent_, testing::IsEmpty());
}

} // namespace
