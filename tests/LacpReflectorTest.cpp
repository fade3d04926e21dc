// The reflector's frames, byte for byte, and what only its creator can do to it. The frames are
// spelled out here, so that they owe nothing to the agent's own PDU types.
#include "LacpReflectorSm.h"
#include "Vask/Trace.h"
#include "support/Frames.h"

namespace {

using Frames::fromHex;
using Frames::tagged;
using Frames::with;
using Lacp::LacpReflectorIntfConfig;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::SizeIs;
using testing::ThrowsMessage;

// Offsets in an untagged frame.
constexpr std::size_t subtype = 14;
constexpr std::size_t actorType = 16;
constexpr std::size_t actorState = 32;
constexpr std::size_t markerType = 16;

// Cut, or filled up with bytes that show whether they were left alone.
Bytes resized(Bytes bytes, std::size_t size) {
   bytes.resize(size, 0xee);
   return bytes;
}

// Whatever the reflector must not pass on is 0xee.
Bytes lacpdu(std::uint8_t state = 0x3d) {
   const Bytes bytes = fromHex("0180c2000002 020000000001 8809 01 ee"
                               "ee14 8000 001122334455 000a 00ff 0107 00 000000"
                               "ee14 eeee eeeeeeeeeeee eeee eeee eeee ee eeeeee"
                               "ee10 0032 eeeeeeee eeeeeeee eeeeeeee ee00");
   return with(resized(bytes, 124), actorState, state);
}

Bytes answer(std::uint8_t sent = 0x3d, std::uint8_t reflected = 0x3c) {
   constexpr std::size_t partnerState = 52;
   const Bytes bytes = fromHex("0180c2000002 001234560107 8809 01 01"
                               "0114 8000 001234567890 000a 00ff 0107 00 000000"
                               "0214 8000 001122334455 000a 00ff 0107 00 000000"
                               "0310 0000",
                               124);
   return with(with(bytes, actorState, reflected), partnerState, sent);
}

const std::string markerHead = "0180c2000002 020000000001 8809 02 07"
                               "0110 0107 001122334455 cafef00d 0102 0304";
const Bytes markerRequest = resized(fromHex(markerHead), 124);
const Bytes markerResponse = with(fromHex(markerHead, 124), markerType, 2);

const std::string vlan10 = "8100 000a";
const std::string vlan20 = "8100 0014";
const std::string vlan10WithPriority = "8100 e00a";

class LacpReflectorTest : public SwitchTest {
protected:
   LacpReflectorTest() {
      play(R"(port Ethernet1
              port Ethernet2
              reflector Ethernet1)");
      sw().port(et1).tapIs([this](auto sent) { sent_.emplace_back(sent.begin(), sent.end()); });
   }

   // What Ethernet1 sends in that time.
   std::vector<Bytes> sentWithin(double seconds) {
      run(seconds);
      return std::exchange(sent_, {});
   }

   std::vector<Bytes> answersTo(const Bytes& received, int times = 1) {
      for (int i = 0; i < times; ++i) {
         sw().port(et1).inject(received);
      }
      return sentWithin(0);
   }

   std::string status(const std::string& attribute) const {
      return get("reflectorStatus.lacpReflectorStatus[Ethernet1]." + attribute);
   }

   // Makes Ethernet2's entry answer on Ethernet1's device.
   void shareDevice(int vlanId) {
      play("reflector Ethernet2 vlan=" + std::to_string(vlanId));
      path("reflectorConfig.lacpReflectorConfig[Ethernet2].intfConfig.deviceName")
         .textIs(R"("left/Ethernet1")");
   }

private:
   std::vector<Bytes> sent_;
};

TEST_F(LacpReflectorTest, MirrorsTheSenderUnderItsOwnIdentityAndRecordsIt) {
   EXPECT_THAT(sentWithin(60), IsEmpty());
   EXPECT_THAT(answersTo(lacpdu()), ElementsAre(answer()));
   EXPECT_EQ(status("portStatus.partnerPort"), "(32768,00:11:22:33:44:55,10,255,263)");
   EXPECT_EQ(status("portStatus.partnerState"), "0x3d");
   EXPECT_EQ(status("portStatus.partnerDefaulted"), "false");
   EXPECT_EQ(status("portStatus.partnerCollectorMaxDelay"), "50");
   EXPECT_EQ(status("portCounters.statsLACPDUsRx"), "1");
   EXPECT_EQ(status("portCounters.statsLACPDUsTx"), "1");
   EXPECT_EQ(status("portCounters.debugLastRxTime"), "1060");
}

TEST_F(LacpReflectorTest, AnswersEachStateWithTheNextOne) {
   const struct {
      std::uint8_t sent;
      std::uint8_t reflected;
      const char* synchronized;
   } cases[] = {
      {0x01, 0x00, "false"}, {0x05, 0x0c, "false"}, {0x07, 0x0e, "false"}, {0x45, 0x0c, "false"},
      {0xc7, 0x0e, "false"}, {0x09, 0x38, "false"}, {0x0d, 0x3c, "false"}, {0x3d, 0x3c, "true"},
      {0x1d, 0x3c, "false"}, {0x30, 0x30, "true"},  {0x20, 0x20, "false"},
   };
   for (const auto& [sent, reflected, synchronized] : cases) {
      SCOPED_TRACE(Lacp::LacpState{sent});
      EXPECT_THAT(answersTo(lacpdu(sent)), ElementsAre(answer(sent, reflected)));
      EXPECT_EQ(status("synchronized"), synchronized);
      run(1);
   }
}

TEST_F(LacpReflectorTest, CountsIllegalFramesAndNeitherAnswersNorRecordsThem) {
   const Bytes illegal[] = {
      resized(lacpdu(), 123),
      with(lacpdu(), subtype, 3),
      with(lacpdu(), actorType + 1, 19),
      with(lacpdu(), 37, 21),
      with(lacpdu(), 57, 15),
      with(lacpdu(), 73, 2),
      with(markerRequest, markerType, 3),
   };
   int count = 0;
   for (const Bytes& received : illegal) {
      EXPECT_THAT(answersTo(received), IsEmpty());
      EXPECT_EQ(status("portCounters.statsIllegalRx"), std::to_string(++count));
   }
   EXPECT_EQ(status("portStatus.partnerDefaulted"), "true");
}

TEST_F(LacpReflectorTest, AnAnswerKeepsTheTagAndTheLengthOfItsFrame) {
   for (const std::size_t size : {124, 127, 128, 140}) {
      SCOPED_TRACE(size);
      const auto shaped = [&](const Bytes& bytes) {
         return resized(tagged(bytes, vlan10WithPriority), size);
      };
      EXPECT_THAT(answersTo(shaped(lacpdu())), ElementsAre(shaped(answer())));
      EXPECT_THAT(answersTo(shaped(markerRequest)), ElementsAre(shaped(markerResponse)));
      run(1);
   }
}

TEST_F(LacpReflectorTest, AnswersThreeASecondAndThenOnceForTheLastThatItRefused) {
   EXPECT_THAT(answersTo(lacpdu()), SizeIs(1));
   run(0.25);
   EXPECT_THAT(answersTo(lacpdu(), 3), SizeIs(2));
   run(0.25);
   EXPECT_THAT(answersTo(lacpdu(0x07)), IsEmpty());
   EXPECT_THAT(sentWithin(0.99), IsEmpty());
   EXPECT_THAT(sentWithin(0.01), ElementsAre(answer(0x07, 0x0e)));
   EXPECT_THAT(sentWithin(60), IsEmpty());
   EXPECT_EQ(status("portCounters.statsLACPDUsRx"), "5");
   EXPECT_EQ(status("portCounters.statsLACPDUsTx"), "4");
}

TEST_F(LacpReflectorTest, LaterAnswersDoNotExtendTheWindow) {
   answersTo(lacpdu());
   run(0.75);
   answersTo(lacpdu(), 2);
   run(0.25);
   EXPECT_THAT(answersTo(lacpdu(), 4), SizeIs(3));
}

TEST_F(LacpReflectorTest, AnyVlanLiftsTheLimit) {
   play("reflector Ethernet1 vlan=4095");
   EXPECT_THAT(answersTo(lacpdu(), 5), SizeIs(5));
   EXPECT_THAT(answersTo(tagged(lacpdu(), vlan10)), ElementsAre(tagged(answer(), vlan10)));
   EXPECT_THAT(sentWithin(60), IsEmpty());
}

TEST_F(LacpReflectorTest, ADeferredAnswerIsLostWithoutAPacketOrWhileDisabled) {
   Vask::TraceHandle::levelsIs("LacpReflector", "3");
   answersTo(lacpdu(), 4);
   Brix::globalPktManager().exhaustedIs(true);
   EXPECT_THAT(sentWithin(2), IsEmpty());
   Brix::globalPktManager().exhaustedIs(false);
   EXPECT_THAT(logged("No packet for the deferred answer on Ethernet1"), SizeIs(1));

   answersTo(lacpdu(), 4);
   play("set reflectorConfig.lacpReflectorConfig[Ethernet1].enabled false");
   EXPECT_EQ(status("running"), "false");
   EXPECT_THAT(answersTo(markerRequest), IsEmpty());
   EXPECT_THAT(sentWithin(2), IsEmpty());

   // What came meanwhile has waited.
   play("set reflectorConfig.lacpReflectorConfig[Ethernet1].enabled true");
   EXPECT_THAT(sentWithin(2), ElementsAre(markerResponse));
}

TEST_F(LacpReflectorTest, AnswersEveryMarkerRequestButNoResponse) {
   EXPECT_THAT(answersTo(markerRequest, 4),
               testing::AllOf(SizeIs(4), testing::Each(markerResponse)));
   EXPECT_THAT(answersTo(lacpdu(), 4), SizeIs(3));
   EXPECT_THAT(answersTo(markerRequest), ElementsAre(markerResponse));
   EXPECT_THAT(answersTo(markerResponse), IsEmpty());
   EXPECT_EQ(status("portCounters.statsMarkerPDUsRx"), "5");
   EXPECT_EQ(status("portCounters.statsMarkerResponsePDUsTx"), "5");
   EXPECT_EQ(status("portCounters.statsMarkerResponsePDUsRx"), "1");
}

TEST_F(LacpReflectorTest, APortOnAVlanHearsOnlyThatVlansSlowProtocols) {
   play("reflector Ethernet1 vlan=10");
   const Bytes untaggedThatReadsAsVlan10 = with(with(lacpdu(), subtype, 0), subtype + 1, 10);
   const Bytes otherEtherType = with(lacpdu(), 13, 0x00);
   for (const Bytes& other :
        {untaggedThatReadsAsVlan10, tagged(lacpdu(), vlan20), tagged(otherEtherType, vlan10)}) {
      EXPECT_THAT(answersTo(other), IsEmpty());
   }
   EXPECT_EQ(status("portCounters.statsIllegalRx"), "0");

   // The deferred answer is a new frame, without the priority of those received.
   const Bytes direct = tagged(answer(), vlan10WithPriority);
   EXPECT_THAT(answersTo(tagged(lacpdu(), vlan10WithPriority), 4),
               ElementsAre(direct, direct, direct));
   EXPECT_THAT(sentWithin(1), ElementsAre(tagged(answer(), vlan10)));

   play("reflector Ethernet1 vlan=20");
   EXPECT_THAT(answersTo(tagged(lacpdu(), vlan10)), IsEmpty());
   EXPECT_THAT(answersTo(tagged(lacpdu(), vlan20)), ElementsAre(tagged(answer(), vlan20)));
}

TEST_F(LacpReflectorTest, TheWindowOutlivesAChangeOfVlanAndTheDeferredAnswerTakesTheNewOne) {
   play("reflector Ethernet1 vlan=10");
   EXPECT_THAT(answersTo(tagged(lacpdu(), vlan10), 4), SizeIs(3));
   play("reflector Ethernet1 vlan=20");
   EXPECT_THAT(answersTo(tagged(lacpdu(), vlan20)), IsEmpty());
   EXPECT_THAT(sentWithin(1), ElementsAre(tagged(answer(), vlan20)));
}

TEST_F(LacpReflectorTest, VlansOfOneDeviceShareAMultiplexerThatGoesWithTheLast) {
   play("reflector Ethernet1 vlan=10");
   shareDevice(20);
   Vask::TraceHandle::levelsIs("LacpReflector", "7");
   EXPECT_THAT(answersTo(tagged(lacpdu(), vlan20)), ElementsAre(tagged(answer(), vlan20)));
   EXPECT_EQ(status("portCounters.statsLACPDUsRx"), "0");

   play("no reflector Ethernet2");
   EXPECT_THAT(answersTo(tagged(lacpdu(), vlan20)), IsEmpty());
   EXPECT_THAT(answersTo(tagged(lacpdu(), vlan10)), SizeIs(1));
   EXPECT_THAT(logged("Removing"), ElementsAre(HasSubstr("Removing manyPam 20")));
   play("no reflector Ethernet1");
   EXPECT_THAT(logged("Removing vlanMuxDemuxSm left/Ethernet1"), SizeIs(1));
}

TEST_F(LacpReflectorTest, OfTwoEntriesOnOneVlanEachRemovesOnlyItsOwnRegistration) {
   for (const auto& [leaves, stays] : {std::pair(et1, et2), std::pair(et2, et1)}) {
      play("reflector Ethernet1 vlan=10");
      shareDevice(10);
      play("no reflector " + leaves.stringValue());
      EXPECT_THAT(answersTo(tagged(markerRequest, vlan10)), SizeIs(1)) << stays;
      EXPECT_EQ(get("reflectorStatus.counters.portCounters[" + stays.stringValue() +
                    "].statsMarkerPDUsRx"),
                "1");
      play("no reflector " + stays.stringValue());
   }
}

TEST_F(LacpReflectorTest, ItsOwnAccessToTheDevicePassesOnlySlowProtocolFrames) {
   const auto own = Vask::downcast<Brix::EthDevPam>(
      path("reflectorConfig.lacpReflectorConfig[Ethernet1].pam").object());
   ASSERT_TRUE(own);
   EXPECT_EQ(own->ethProtocol(), Brix::ethProtocolAll);
   EXPECT_EQ(own->groupAddr(), Brix::slowProtocolsAddr);
   EXPECT_TRUE(own->enabled());
   const auto bytesOf = [](Brix::PacketFilter filter) { return std::as_bytes(filter); };
   EXPECT_TRUE(std::ranges::equal(bytesOf(own->filter()), bytesOf(Brix::slowProtocolsFilter)));

   const Bytes otherDestination = with(lacpdu(), 5, 0x03);
   const Bytes otherEtherType = with(lacpdu(), 13, 0x00);
   for (const Bytes& other : {otherDestination, otherEtherType, tagged(otherEtherType, vlan10),
                              tagged(lacpdu(), "88a8 000a"), tagged(tagged(lacpdu(), vlan10))}) {
      EXPECT_THAT(answersTo(other), IsEmpty());
   }
   EXPECT_EQ(status("portCounters.statsIllegalRx"), "0");
   EXPECT_EQ(status("portCounters.statsLACPDUsRx"), "0");

   // Let go of, closed.
   play("reflector Ethernet1 vlan=10");
   EXPECT_FALSE(own->enabled());
}

TEST_F(LacpReflectorTest, DoesNotRunOnADeviceThatIsNotThere) {
   play(R"(set reflectorConfig.lacpReflectorConfig[Ethernet1].intfConfig.deviceName "")");
   EXPECT_EQ(status("running"), "false");
   EXPECT_THAT(answersTo(lacpdu()), IsEmpty());
   EXPECT_THAT(sentWithin(2), IsEmpty());
}

// ---- Without a host ----------------------------------------------------------------------------

class LacpReflectorDirTest : public PlatformTest {
protected:
   using ConfigDir = Lacp::LacpReflectorConfigDir;

   Vask::Ptr<Lacp::LacpReflectorConfigDirSm> start() const {
      return Vask::make<Lacp::LacpReflectorConfigDirSm>(Lacp::LacpReflectorConfigDirSm::Inputs{
         .lacpReflectorConfigDir = configDir, .lacpReflectorStatusDir = statusDir});
   }

   // The keys of the three collections of the status directory.
   std::vector<std::string> statusKeys() const {
      return {Vask::Path(statusDir, "lacpReflectorStatus").text(),
              Vask::Path(statusDir, "status.portStatus").text(),
              Vask::Path(statusDir, "counters.portCounters").text()};
   }

   const Vask::Ptr<ConfigDir> configDir = Vask::make<ConfigDir>("config");
   const Vask::Ptr<Lacp::LacpReflectorStatusDir> statusDir =
      Vask::make<Lacp::LacpReflectorStatusDir>("status");
};

TEST_F(LacpReflectorDirTest, LeavesItsStateWhenItStopsAndWipesItWhenItStarts) {
   auto dirSm = start();
   configDir->lacpReflectorConfigIs(et1, {});
   dirSm = nullptr;
   EXPECT_THAT(statusKeys(), testing::Each("Ethernet1"));

   dirSm = start();
   EXPECT_THAT(statusKeys(), testing::Each("none"));
   EXPECT_TRUE(configDir->lacpReflectorConfig().empty());
   EXPECT_TRUE(dirSm->lacpReflectorSm().empty());
}

TEST_F(LacpReflectorDirTest, TheFullPassLeavesOneMachineForEachEntryThatIsThere) {
   const auto dirSm = start();
   configDir->lacpReflectorConfigIs(et1, {});
   configDir->lacpReflectorConfigIs(et2, {});
   const auto other = Vask::make<ConfigDir>("other");
   const auto entry = other->lacpReflectorConfigIs(et2, {});
   other->lacpReflectorConfigIs(et3, {});

   dirSm->lacpReflectorConfigDirIs(other);
   EXPECT_EQ(Vask::Path(dirSm, "lacpReflectorSm").text(), "Ethernet2 Ethernet3");
   EXPECT_THAT(statusKeys(), testing::Each("Ethernet2 Ethernet3"));
   EXPECT_EQ(dirSm->lacpReflectorSm(et2)->lacpReflectorConfig(), entry);
}

TEST_F(LacpReflectorDirTest, AnEntryKeepsTheValuesThatItWasCreatedWith) {
   const auto entry = configDir->lacpReflectorConfigIs(et1, {.portId = 1});
   EXPECT_EQ(configDir->lacpReflectorConfigIs(et1, {.portId = 1}), entry);

   const auto recreate = [&](Lacp::PortNumber portId) {
      return [this, portId] {
         Vask::Path(configDir, "lacpReflectorConfig[Ethernet1]")
            .instantiate({{"portId", portId}, {"config", configDir->config()}});
      };
   };
   EXPECT_THAT(recreate(2),
               ThrowsMessage<Vask::NameInUseException>(testing::StrEq(
                  "Reinstantiating the entity with name \"Ethernet1\" where constructor parameter "
                  "attribute _portId has a different value of 2 than the current value of 1 not "
                  "allowed")));
   EXPECT_THAT(recreate(1), ThrowsMessage<Vask::NameInUseException>(HasSubstr(" _config ")));
   EXPECT_EQ(configDir->lacpReflectorConfig(et1), entry);
}

// ---- The text form -----------------------------------------------------------------------------

std::string textWith(const std::string& attributes) {
   return "Value('Lacp::LacpReflectorIntfConfig', ** {" + attributes + "})";
}

TEST(LacpReflectorIntfConfig, ReadsWhatItWritesAndAnyOrderOfAttributes) {
   const LacpReflectorIntfConfig awkward{"a\"b', 'vlanId': 3})\\\n", {4095}};
   EXPECT_EQ(Vask::valueToStrep(LacpReflectorIntfConfig{"et1", {10}}),
             textWith(R"('deviceName': "et1", 'vlanId': 10)"));
   const std::pair<std::string, LacpReflectorIntfConfig> cases[] = {
      {Vask::valueToStrep(awkward), awkward},
      {Vask::valueToStrep(LacpReflectorIntfConfig()), {}},
      {textWith(""), {}},
      {textWith("'vlanId': 7, 'deviceName': 'et1'"), {"et1", {7}}},
      {textWith(" 'vlanId' : 7 , 'vlanId':8 ") + " ", {"", {8}}},
   };
   for (const auto& [text, value] : cases) {
      EXPECT_EQ(Vask::strepToValue<LacpReflectorIntfConfig>(text), value) << text;
      EXPECT_EQ(!value, value.deviceName.empty() && value.vlanId.isNone());
   }
}

TEST(LacpReflectorIntfConfig, RefusesBadText) {
   const std::pair<std::string, std::string> cases[] = {
      {"Value('Lacp::LacpReflectorIntfConfig', ** {",
       "premature end of value type LacpReflectorIntfConfig"},
      {"Value('Lacp::TlvTypeLen', ** {})", "'Lacp::LacpReflectorIntfConfig'"},
      {textWith("'vlan': 7"), "LacpReflectorIntfConfig has no such attribute: vlan"},
      {textWith("'vlanId': 4096"), "vlanId: '4096' is not a number from 0 to 4095"},
      {textWith("'deviceName': et1"), "deviceName: 'et1' is not"},
      {textWith("") + "x", "junk at column 45 deserializing Value("},
   };
   for (const auto& bad : cases) {
      EXPECT_THAT([&] { Vask::strepToValue<LacpReflectorIntfConfig>(bad.first); },
                  ThrowsMessage<Vask::RangeException>(HasSubstr(bad.second)));
   }
}

} // namespace
