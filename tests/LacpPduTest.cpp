// The PDU types against bytes written out by hand, their text forms, and the views on packets.
#include "Lag/LacpPduWrapper.h"
#include "support/Frames.h"

namespace {

using namespace Lacp;
using Brix::EthAddr;
using Frames::fromHex;
using testing::HasSubstr;
using testing::ThrowsMessage;

const LagPortId actor{0x8001, EthAddr::fromStrep("00:11:22:33:44:55"), 0x0a0b, 0x00ff, 0x0107};
const LagPortId partner{0x7f02, EthAddr::fromStrep("66:77:88:99:aa:bb"), 0x0c0d, 0x1002, 0x0208};

template <class T>
Bytes bytesOf(const T& value) {
   const auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof(T)>>(value);
   return {bytes.begin(), bytes.end()};
}

Brix::Pkt::Ptr packet(const Bytes& frame, std::size_t beginOffset) {
   auto pkt = Vask::make<Brix::Pkt>(frame);
   pkt->beginOffsetInc(beginOffset);
   return pkt;
}

TEST(LacpPduTest, DecodesALacpduInPlace) {
   const auto pkt = packet(Frames::with(Frames::lacpdu, 14 + 45, 5), 14);
   const LacpPdu& pdu = *pkt->front<LacpPdu>();
   EXPECT_EQ(pdu.actor.asPortId(), actor);
   EXPECT_EQ(pdu.partner.asPortId(), partner);
   EXPECT_EQ(pdu.actorState(), LacpState{0x3d});
   EXPECT_EQ(pdu.collectorMaxDelay(), 5);
   EXPECT_THAT((std::array{pdu.actorLen(), pdu.partnerLen(), pdu.collectorLen()}),
               testing::ElementsAre(20, 20, 16));
}

TEST(LacpPduTest, EncodesALacpduFieldByField) {
   LacpPdu pdu;
   Bytes blank = fromHex("01 01 00 14", 60);
   blank[23] = 20;
   blank[43] = 16;
   EXPECT_EQ(bytesOf(pdu), blank);

   pdu.actorTypeIs(LacpPdu::actorTlvType);
   pdu.actorStateIs({0x3d});
   pdu.actor.doPortIdIs(actor);
   LacpInformation information;
   information.typeIs(LacpPdu::partnerTlvType);
   information.doPortIdIs(partner);
   information.state = {0x8d};
   information.stateExpiredIs(false);
   information.stateSynchronizationIs(false);
   information.stateDefaultedIs(true);
   information.stateTimeoutIs(true);
   pdu.partnerIs(information);
   pdu.collectorTypeIs(LacpPdu::collectorTlvType);
   EXPECT_EQ(bytesOf(pdu), Bytes(&Frames::lacpdu[14], &Frames::lacpdu[14 + 60]));
}

TEST(LacpPduTest, EncodesAMarkerPdu) {
   MarkerPdu pdu;
   EXPECT_EQ(bytesOf(pdu), fromHex("02 01", 20));
   pdu.infoTypeIs(MarkerPdu::markerTypeResponse);
   pdu.infoLenIs(MarkerPdu::markerInfoLen);
   pdu.infoRequesterPortIs(0x0107);
   pdu.infoRequesterSystemIs(actor.system);
   pdu.infoRequesterTransactionIs(0xdeadbeef);
   EXPECT_EQ(bytesOf(pdu), fromHex("02 01 02 10 0107 001122334455 deadbeef 0000 00 00"));
}

TEST(LacpPduTest, TextNamesEveryFieldAndReadsBack) {
   auto information = packet(Frames::lacpdu, 14)->front<LacpPdu>()->actor;
   information.pad2 = 9;
   const std::string text =
      "Value('Lacp::LacpInformation', ** {'header': Value('Lacp::TlvTypeLen', ** {'type': 1, "
      "'len': 20}), 'systemPriority': 32769, 'system': 00:11:22:33:44:55, 'key': 2571, "
      "'portPriority': 255, 'port': 263, 'state': 0x3d, 'pad1': 0, 'pad2': 9, 'pad3': 0})";
   EXPECT_EQ(Vask::valueToStrep(information), text);
   EXPECT_EQ(LacpInformation::fromStrep(text), information);
}

TEST(LacpPduTest, ReadingTextAppliesEachTypesRule) {
   const std::string header =
      " Value ( 'Lacp::TlvTypeLen',**{ 'len' : 9, \"type\":3 , 'len':5 } ) ";
   const auto text = [&](const std::string& type, const std::string& more) {
      return "Value('Lacp::" + type + "', ** {'header': " + header + more + "})";
   };
   EXPECT_EQ(bytesOf(TlvTypeLen::fromStrep(header)), fromHex("03 05"));
   EXPECT_EQ(bytesOf(LacpTerminator::fromStrep(header)), fromHex("00 00"));
   EXPECT_EQ(bytesOf(LacpInformation::fromStrep(text("LacpInformation", ""))), fromHex("0314", 20));
   EXPECT_EQ(bytesOf(MarkerInformation::fromStrep(text("MarkerInformation", ""))),
             fromHex("0305", 16));
   EXPECT_EQ(bytesOf(LacpCollectorInformation::fromStrep(
                text("LacpCollectorInformation", ", 'pad1': 7, 'maxDelay': 258"))),
             fromHex("0310 0102", 16));
   EXPECT_TRUE(!LacpInformation::fromStrep("Value('Lacp::LacpInformation', ** {})"));
   EXPECT_FALSE(!LacpInformation{.pad2 = 1});
}

TEST(LacpPduTest, BadTextIsRefusedWithWhatIsWrong) {
   const std::string start = "Value('Lacp::TlvTypeLen', ** {";
   for (const auto& [text, message] : std::map<std::string, std::string>{
           {"", "which is Value"},
           {"Value('Lacp::Other', ** {})", "which is 'Lacp::TlvTypeLen'"},
           {start, "premature end of value type TlvTypeLen"},
           {start + "'type': 1", "premature end of value type TlvTypeLen"},
           {start + "'size': 1})", "TlvTypeLen has no such attribute: size"},
           {start + "'len': 256})", "in attribute len: '256' is not a number from 0 to 255"},
           {start + "'len\\", "a text in quotes"},
           {start + "'", "a text in quotes"},
           {start + "}", "which is )"},
           {start + "})x", "junk at column 32 deserializing Value("},
        }) {
      EXPECT_THAT([&bad = text] { TlvTypeLen::fromStrep(bad); },
                  ThrowsMessage<Vask::RangeException>(HasSubstr(message)));
   }
   EXPECT_THAT([] { LacpTerminator::fromStrep("x"); },
               ThrowsMessage<Vask::RangeException>(HasSubstr("in attribute header")));
}

// The first octet that differs decides, as the standard's comparisons of system ids need.
TEST(LacpPduTest, AddressesOrderOctetByOctet) {
   const std::vector<std::pair<const char*, const char*>> ascending = {
      {"00:00:00:00:00:00", "00:00:00:00:00:01"},
      {"02:00:00:00:00:ff", "02:00:00:00:01:00"},
      {"01:ff:ff:ff:ff:ff", "02:00:00:00:00:00"},
      {"7f:ff:ff:ff:ff:ff", "80:00:00:00:00:00"},
   };
   for (const auto& [low, high] : ascending) {
      EXPECT_LT(EthAddr::fromStrep(low), EthAddr::fromStrep(high)) << low << " " << high;
      EXPECT_NE(EthAddr::fromStrep(low), EthAddr::fromStrep(high));
      EXPECT_EQ(EthAddr::fromStrep(high), EthAddr::fromStrep(high));
   }
   EXPECT_FALSE(EthAddr());
   EXPECT_TRUE(EthAddr::fromStrep("00:00:00:00:00:01"));
}

TEST(LacpPduTest, EnumeratorsHaveNamesAndOtherNumbersAreRefused) {
   EXPECT_EQ(valueToStrep(SlowProtocolInstance(1)), "'lacpProtocol'");
   EXPECT_EQ(stringValue(MarkerInformationTypeInstance(2)), "markerTypeResponse");
   EXPECT_EQ(SlowProtocolInstance("'markerProtocol'"), SlowProtocol::markerProtocol);
   EXPECT_EQ(stringValue(SlowProtocol(3)), "SlowProtocol(3)");
   for (const std::uint32_t value : {0, 3, 257}) {
      EXPECT_THAT([&] { SlowProtocolInstance(value); },
                  ThrowsMessage<Vask::RangeException>("SlowProtocol"));
   }
   EXPECT_THAT([] { MarkerInformationTypeInstance("'lacpProtocol'"); },
               ThrowsMessage<Vask::RangeException>("MarkerInformationType"));
}

TEST(LacpPduTest, AViewReadsAndWritesThePacketThroughTheGenericInterface) {
   const auto pkt = packet(Frames::lacpdu, 4);
   const auto view = Vask::create("Lacp::LacpPduWrapper", {{"pkt", pkt}, {"offset", 10U}});
   const auto at = [&](const char* text) { return Vask::Path(view, text); };
   EXPECT_EQ(at("partnerKey").text(), "3085");
   EXPECT_EQ(at("actor.asPortId.port").text(), "263");
   EXPECT_EQ(at("collectorTlvType").text(), "3");
   at("actor.stateExpired").textIs("true");
   at("partnerPort").textIs("513");
   EXPECT_THAT(pkt->data(), testing::ElementsAreArray(
                               Frames::with(Frames::with(Frames::lacpdu, 32, 0xbd), 51, 0x01)));

   Vask::downcast<LacpPduWrapper>(view)->headerIs(nullptr);
   EXPECT_EQ(at("actorTlvType").text() + ' ' + at("actor.len").text(), "0 20");
   Vask::call(*view, "handleHeader");
   EXPECT_EQ(at("actorKey").text(), "2571");
}

// Each state bit by the name under which the generic interface shows it, in either TLV.
TEST(LacpPduTest, EachStateBitHasItsNameAndMovesNoOther) {
   const auto pkt = packet(Frames::lacpdu, 14);
   const auto view = Vask::create("Lacp::LacpPduWrapper", {{"pkt", pkt}, {"offset", 0U}});
   const auto at = [&](const std::string& text) { return Vask::Path(view, text); };
   for (const auto& [name, mask] : std::map<std::string, int>{
           {"stateActivity", 0x01},
           {"stateTimeout", 0x02},
           {"stateAggregation", 0x04},
           {"stateSynchronization", 0x08},
           {"stateCollecting", 0x10},
           {"stateDistributing", 0x20},
           {"stateDefaulted", 0x40},
           {"stateExpired", 0x80},
        }) {
      for (const std::string tlv : {"actor", "partner"}) {
         SCOPED_TRACE(tlv + '.' + name);
         const std::size_t offset = tlv == "actor" ? 14 + 18 : 14 + 38;
         pkt->data()[offset] = 0x00;
         EXPECT_EQ(at(tlv + '.' + name).text(), "false");
         at(tlv + '.' + name).textIs("true");
         EXPECT_EQ(pkt->data()[offset], mask);
         pkt->data()[offset] = 0xff;
         EXPECT_EQ(at(tlv + '.' + name).text(), "true");
         at(tlv + '.' + name).textIs("false");
         EXPECT_EQ(pkt->data()[offset], 0xff ^ mask);
      }
   }
}

// On the wire, with frames that a partner built.
class WireTest : public SwitchTest {};

TEST_F(WireTest, APartnersLacpduIsReadFieldByField) {
   play(R"(port Ethernet1
           link Ethernet1 up
           channel Port-Channel1 lacp
           member Ethernet1 Port-Channel1 active
           run 1)");
   sw().port(et1).inject(Frames::lacpdu);
   run(0.1);
   const std::string port = "lacpStatus.portStatus[Ethernet1].";
   EXPECT_EQ(get(port + "partnerPort"), "(32769,00:11:22:33:44:55,2571,255,263)");
   // In sync by its own word, 0x3d, but not with us: its partner information is not ours.
   EXPECT_EQ(get(port + "partnerState"), "0x35");
   EXPECT_EQ(get(port + "partnerDefaulted"), "false");
}

// A Marker Request is answered with LACP on and off.
TEST_F(WireTest, AMarkerRequestIsAnsweredWithItsOwnFieldsAndNothingElse) {
   const std::string request = "0180c2000002 02aa00000009 8809"
                               "02 01 01 10 0005 66778899aabb 0a0b0c0d 0000 00 00";
   // The reserved bytes of the request carry junk, which the answer does not repeat.
   Bytes received = fromHex(request, 124);
   std::fill(received.begin() + 34, received.end(), 0xee);
   const Bytes answer = fromHex("0180c2000002 020001010001 8809"
                                "02 01 02 10 0005 66778899aabb 0a0b0c0d 0000 00 00",
                                124);
   play(R"(port Ethernet1
           port Ethernet2
           link Ethernet1 up
           link Ethernet2 up
           channel Port-Channel1 lacp
           channel Port-Channel2 static
           member Ethernet1 Port-Channel1 active
           member Ethernet2 Port-Channel2 on
           run 1)");
   for (const auto port : {et1, et2}) {
      SCOPED_TRACE(port.stringValue());
      const auto& sent = capture(port);
      Bytes expected = answer;
      expected[11] = std::uint8_t(port == et1 ? 1 : 2);
      sw().port(port).inject(received);
      run(0.1);
      std::vector<Bytes> markers;
      for (const auto& frame : sent) {
         if (frame.bytes.at(14) == 2) {
            markers.push_back(frame.bytes);
         }
      }
      EXPECT_THAT(markers, testing::ElementsAre(expected));
      const std::string counters = "lacpCounter.portCounters[" + port.stringValue() + "].";
      sw().lacpConfig()->counterUpdateRequestTimeIs(Vask::now());
      EXPECT_EQ(get(counters + "statsMarkerPDUsRx") + ' ' +
                   get(counters + "statsMarkerResponsePDUsTx"),
                "1 1");
   }
}

TEST(LacpPduDeathTest, AViewNeedsItsWholePdu) {
   const auto view = [](const char* type, std::size_t size) {
      return Vask::create(type, {{"pkt", packet(Bytes(size), 0)}, {"offset", 1U}});
   };
   EXPECT_TRUE(view("Lacp::LacpPduWrapper", 61) && view("Lacp::MarkerPduWrapper", 21));
   EXPECT_DEATH(view("Lacp::LacpPduWrapper", 60), "sizeof\\( LacpPdu");
   EXPECT_DEATH(view("Lacp::MarkerPduWrapper", 20), "sizeof\\( MarkerPdu");
}

} // namespace
