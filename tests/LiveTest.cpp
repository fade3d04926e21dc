// lag-host --live, from outside: real processes, real time, and veth pairs for cables. The limits
// on time are generous, since the machine may be busy.
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "support/Frames.h"
#include "support/LiveHost.h"
#include "support/NetworkNamespace.h"

namespace {

using Kernel::findLink;
using Kernel::OperState;
using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;

const std::string members = "finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member";

class LiveTest : public NetworkNamespaceTest {
protected:
   // Cables left1-right1, left2-right2 and so on.
   static void addCables(int count) {
      for (int i = 1; i <= count; ++i) {
         addVethPair("left" + std::to_string(i), "right" + std::to_string(i));
      }
   }

   // A switch on one side of the first cables, with all of them in Port-Channel1 at the fast rate.
   static std::string configuration(const std::string& side, int ports) {
      std::ostringstream lines;
      lines << "switch " << side << " mac=02:00:00:00:00:0" << side.size() << '\n'
            << "channel Port-Channel1 lacp\n";
      for (int i = 1; i <= ports; ++i) {
         lines << "port Ethernet" << i << " device=" << side << i << '\n'
               << "member Ethernet" << i << " Port-Channel1 active rate=fast\n";
      }
      return lines.str();
   }

   static void expectMembers(std::initializer_list<LiveHost*> hosts, const std::string& ports) {
      for (LiveHost* host : hosts) {
         host->play("expect " + members + ' ' + ports + " within 10");
      }
   }

   static std::string counter(const std::string& port, const std::string& name) {
      return "lacp.agent.lacpSm.portCountersLocal[" + port + "]." + name;
   }

   static Vask::Ptr<Brix::Pam> senderOn(const std::string& device) {
      const auto pam = Brix::EthDevPam::EthDevPamIs(device);
      pam->enabledIs(true);
      return pam;
   }

   // Busy for less than a fifth of a second spent waiting.
   static void expectIdle(const LiveHost& host) {
      const double before = host.cpuSeconds();
      run(1);
      EXPECT_LT(host.cpuSeconds() - before, 0.2);
   }
};

TEST_F(LiveTest, TwoProcessesAggregateLoseAMemberAndRegainIt) {
   addCables(2);
   LiveHost left;
   LiveHost right;
   left.play(configuration("left", 2));
   right.play(configuration("right", 2));
   expectMembers({&left, &right}, "Ethernet1 Ethernet2");
   EXPECT_EQ(left.get("ethIntfStatusDir.intfStatus[Ethernet1].addr"),
             Vask::valueToStrep(findLink("left1").addr));
   EXPECT_EQ(left.get("lacpStatus.portStatus[Ethernet2].partnerPort.system"), "02:00:00:00:00:05");

   // Well before the partner could time out.
   ip("link set left2 down");
   for (LiveHost* host : {&left, &right}) {
      host->play("expect " + members + " Ethernet1 within 1.5");
   }
   ip("link set left2 up");
   expectMembers({&left, &right}, "Ethernet1 Ethernet2");

   EXPECT_EQ(left.finish(), 0);
   EXPECT_EQ(left.errors(), "");
   expectMembers({&right}, "none");
}

TEST_F(LiveTest, ADeletedDeviceTakesItsLinkDownAndItsSuccessorCanBeNamed) {
   addCables(1);
   LiveHost left;
   LiveHost right;
   left.play(configuration("left", 1));
   right.play(configuration("right", 1));
   expectMembers({&left, &right}, "Ethernet1");
   ip("link del left1");
   left.play("expect ethIntfStatusDir.intfStatus[Ethernet1].linkStatus linkDown within 5");
   expectIdle(left);

   addCables(1);
   left.play("port Ethernet1 device=left1");
   right.play("port Ethernet1 device=right1");
   left.play("run 4");
   EXPECT_EQ(left.get("lacpStatus.portStatus[Ethernet1].rxSmState"), "rxSmCurrent_");
   expectMembers({&left, &right}, "Ethernet1");
   EXPECT_EQ(left.finish(), 0);
}

TEST_F(LiveTest, ThePortChannelsDeviceFollowsItsOperStateAndMtu) {
   addCables(1);
   addVethPair("po1", "po1peer");
   const auto becomes = [](OperState state, std::uint32_t mtu) {
      return eventually([&] {
         const Kernel::Link link = findLink("po1");
         return link.operState == state && link.mtu == mtu;
      });
   };
   LiveHost host;
   host.play(R"(switch left
                port Ethernet1 device=left1
                channel Port-Channel2 static
                channel Port-Channel1 static device=po1 mtu=9000
                member Ethernet1 Port-Channel1 on)");
   EXPECT_TRUE(becomes(OperState::up, 9000));
   ip("link set right1 down");
   EXPECT_TRUE(becomes(OperState::dormant, 9000));
   ip("link set right1 up");
   host.play("channel Port-Channel1 static mtu=2000");
   EXPECT_TRUE(becomes(OperState::up, 2000));
   EXPECT_EQ(host.finish(), 0);
   EXPECT_EQ(host.errors(), "");
}

TEST_F(LiveTest, ATaggedLacpduIsIllegalAndWhatTheFilterRejectsIsNeverSeen) {
   using namespace Frames;
   addCables(1);
   LiveHost host;
   host.play(configuration("left", 1) + "run 0.1");
   const auto wire = senderOn("right1");
   for (const Bytes& frame : {with(lacpdu, 5, 0x0e), with(lacpdu, 13, 0xcc), tagged(tagged(lacpdu)),
                              tagged(lacpdu, "88a8 0064"), tagged(lacpdu), lacpdu}) {
      wire->txFrameIs(frame);
   }
   host.play("expect " + counter("Ethernet1", "statsLACPDUsRx") + " 1 within 5");
   EXPECT_EQ(host.get(counter("Ethernet1", "statsIllegalRx")), "1");
   EXPECT_THAT(host.errors(), HasSubstr("left LACP_RXDOT1QPKT"));

   host.play("inject Ethernet1 0180c2000002 020000000001 8809 01\nexpect " +
             counter("Ethernet1", "statsIllegalRx") + " 2 within 5");
}

TEST_F(LiveTest, AnActivePortAggregatesAgainstTheReflectorWhichFollowsItToANewDevice) {
   addCables(1);
   LiveHost left;
   LiveHost right;
   left.play(configuration("left", 1));
   right.play("switch right\nport Ethernet1 device=right1\nreflector Ethernet1");
   expectMembers({&left}, "Ethernet1");
   EXPECT_EQ(left.get("lacpStatus.portStatus[Ethernet1].partnerPort.system"), "00:12:34:56:78:90");

   ip("link del left1");
   expectMembers({&left}, "none");
   addCables(1);
   right.play("port Ethernet1 device=right1");
   left.play("port Ethernet1 device=left1");
   expectMembers({&left}, "Ethernet1");

   // Frames keep coming for a reflector that is gone.
   right.play("agent stop");
   expectMembers({&left}, "none");
   expectIdle(right);
   EXPECT_EQ(right.finish(), 0);
   EXPECT_EQ(right.errors(), "");
}

TEST_F(LiveTest, TheReflectorAnswersOnItsVlanAndNoOther) {
   using namespace Frames;
   addCables(1);
   LiveHost host;
   host.play("switch left\nport Ethernet1 device=left1\nreflector Ethernet1 vlan=100");
   const auto wire = Brix::openForSlowProtocols("right1");
   for (const Bytes& frame : {lacpdu, tagged(lacpdu, "8100 0065"), tagged(lacpdu, "8100 a064")}) {
      wire->txFrameIs(frame);
   }
   Brix::Pkt::Ptr answer;
   ASSERT_TRUE(eventually([&] { return bool(answer = wire->rxPkt()); }));
   EXPECT_EQ(resized({answer->data().begin(), answer->data().end()}, 18),
             fromHex("0180c2000002 001234560107 8100 a064 8809"));
   EXPECT_EQ(host.get("reflectorStatus.counters.portCounters[Ethernet1].statsLACPDUsRx"), "1");
}

TEST_F(LiveTest, AFloodOnOnePortNeitherExpiresTheOthersNorGrowsMemory) {
   addCables(2);
   LiveHost left;
   LiveHost right;
   left.play(configuration("left", 1) + R"(port Ethernet2 device=left2
                                           channel Port-Channel2 lacp
                                           member Ethernet2 Port-Channel2 active)");
   right.play(configuration("right", 1));
   expectMembers({&left, &right}, "Ethernet1");

   // Each LACPDU comes from another system than the last. A round is a tenth of a second.
   const auto flood = [&, wire = senderOn("right2")](Bytes frame, int rounds) {
      constexpr int mostInARound = 30'000;
      for (int round = 0; round < rounds; ++round) {
         const double end = Vask::now() + 0.1;
         for (int i = 0; i < mostInARound && Vask::now() < end; ++i) {
            frame[24] = std::uint8_t(round);
            frame[25] = std::uint8_t(i);
            wire->txFrameIs(frame);
         }
         run(std::max(0.0, end - Vask::now()));
         ASSERT_EQ(left.get(members) + right.get(members), "Ethernet1Ethernet1");
      }
   };
   const Bytes junk = Frames::with(Frames::lacpdu, 14, 0x7f);
   flood(junk, 5);
   flood(Frames::lacpdu, 10);
   const std::size_t before = left.residentBytes();
   flood(junk, 35); // Each for longer than the timeout.
   flood(Frames::lacpdu, 35);
   EXPECT_LT(left.residentBytes(), before + (2 << 20));
   EXPECT_GT(std::stoi(left.get(counter("Ethernet2", "statsIllegalRx"))), 1000);
   EXPECT_GT(std::stoi(left.get(counter("Ethernet2", "statsLACPDUsRx"))), 1000);
}

TEST_F(LiveTest, WhatCanNotBeDoneGivesStatus2AndSaysWhatToDo) {
   addCables(1);
   for (const auto& [line, advice] : std::map<std::string, std::string>{
           {"port Ethernet1", "add device=DEV"},
           {"port Ethernet1 device=nowhere", "there is no network device \"nowhere\"; create it"},
           {"port Ethernet1 device=lo", "not an Ethernet device"},
           {"channel Port-Channel1 static device=nowhere", "there is no network device"},
           {"link Ethernet1 up", "'ip link'"},
           {"cable Ethernet1 a Ethernet2", "'ip link'"},
           {"port Ethernet1 device=left1\nport Ethernet2 device=left1",
            "left1 is already the device of Ethernet1 on a; give each port and port-channel"},
           {"port Ethernet1 device=left1\nswitch b\nport Ethernet1 device=left1",
            "already the device of Ethernet1 on a"},
           {"channel Port-Channel1 static device=left1\nport Ethernet1 device=left1",
            "already the device of Port-Channel1 on a"},
        }) {
      LiveHost host;
      host.send("switch a\n" + line);
      EXPECT_EQ(host.finish(), 2) << line;
      const auto lineNumber = 2 + std::count(line.begin(), line.end(), '\n');
      EXPECT_THAT(host.errors(),
                  AllOf(StartsWith("-:" + std::to_string(lineNumber) + ": "), HasSubstr(advice)));
   }
}

// A port-channel on its own member's device would write its state over the port's.
TEST_F(LiveTest, APortChannelOnItsPortsDeviceIsRefusedAndChangesNothing) {
   addCables(1);
   LiveHost host;
   host.play(R"(switch a
                port Ethernet1 device=left1
                channel Port-Channel1 static
                member Ethernet1 Port-Channel1 on)");
   host.send("channel Port-Channel1 static device=left1 mtu=2000");
   EXPECT_EQ(host.finish(), 2);
   EXPECT_THAT(host.errors(), StartsWith("-:6: left1 is already the device of Ethernet1 on a"));
   EXPECT_EQ(findLink("left1").mtu, 1500U);
}

TEST_F(LiveTest, AMissingPrivilegeIsNamedAndTheLineChangesNothing) {
   addCables(1);
   std::ostringstream out;
   Host::Script script(out, {});
   script.execute("switch a");
   const WithoutPrivileges unprivileged;
   EXPECT_THAT([&] { script.execute("port Ethernet1 device=left1"); },
               testing::ThrowsMessage<std::runtime_error>(HasSubstr("CAP_NET_RAW")));
   EXPECT_THAT([&] { script.execute("channel Port-Channel1 lacp device=left1"); },
               testing::ThrowsMessage<std::runtime_error>(HasSubstr("CAP_NET_ADMIN")));
   script.execute("expect allIntfStatusDir.intfStatus none");
   EXPECT_THROW(script.current().port(et1), Vask::RangeException);
}

TEST_F(LiveTest, ASignalEndsAnyWaitCleanlyAndNoWaitSpins) {
   addCables(1);
   for (const auto& [signal, wait] : std::vector<std::pair<int, std::string>>{
           {SIGINT, ""},
           {SIGTERM, "run 1000"},
           {SIGINT, "expect sysname \"other\" within 1000"},
        }) {
      LiveHost host;
      host.play(configuration("left", 1));
      host.send(wait);
      run(0.1);
      host.send(wait.empty() ? "" : "a line that is never played");
      expectIdle(host);
      EXPECT_EQ(host.finish(signal), 0) << wait;
      EXPECT_EQ(host.errors(), "");
   }
}

TEST_F(LiveTest, AScriptMayBeAFileAndNeedMoreSocketsThanTheSoftLimit) {
   constexpr int cables = 20;
   std::ostringstream devices;
   std::string script =
      configuration("left", cables) + configuration("right", cables) + "expect " + members;
   for (int i = 1; i <= cables; ++i) {
      devices << "link add left" << i << " up type veth peer name right" << i << '\n'
              << "link set right" << i << " up\n";
      script += " Ethernet" + std::to_string(i);
   }
   ip(devices.str());
   const auto file = std::filesystem::temp_directory_path() / ("live" + std::to_string(getpid()));
   std::ofstream(file) << script << " within 15\n";

   rlimit limit{};
   getrlimit(RLIMIT_NOFILE, &limit);
   const rlimit low{rlim_t{2} * cables, limit.rlim_max};
   setrlimit(RLIMIT_NOFILE, &low);
   LiveHost host(file);
   setrlimit(RLIMIT_NOFILE, &limit);
   EXPECT_EQ(host.finish(), 0) << host.errors();
   std::filesystem::remove(file);
}

} // namespace
