// The host's contract with whoever writes a script: text forms, messages and exit statuses.
#include <sys/wait.h>

#include "support/SwitchTest.h"

namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::StartsWith;

// Gives each script the same small switch: Ethernet2 is a member of Port-Channel1 and cabled to
// Ethernet10, which belongs to no port-channel. The numbers 2 and 10 also show the order of a
// listing, since sorting as plain text would put Ethernet10 first. The tests play further lines
// and compare what is printed or thrown.
class ScriptTest : public SwitchTest {
protected:
   ScriptTest() {
      play(R"(port Ethernet2
              port Ethernet10
              channel Port-Channel1 static
              member Ethernet2 Port-Channel1 on
              cable Ethernet2 left Ethernet10
              run 1)");
   }
};

TEST_F(ScriptTest, EveryKindOfValueReadsBackAsItIsPrinted) {
   const std::string lag = "ethLagIntfConfigDir.intfConfig[Port-Channel1].";
   const std::string ids = "lacpOverrideDir.lagIdConfig[Port-Channel9]";
   // Place, text given, text printed. The rows run in this order on one switch and build on each
   // other: the last three set one field of an entry that the fixture doesn't make, then the whole
   // entry, then take it away with "none".
   const std::vector<std::array<std::string, 3>> cases = {
      {lag + "fallbackTimeout", "0.10", "0.1"},
      {lag + "fallbackTimeout", "1e5", "100000"},
      {lag + "fallbackTimeout", "inf", "inf"},
      {lag + "mode", "2", "lagModeLacp"},
      {lag + "mode", "lagModeStatic", "lagModeStatic"},
      {"lacpCliConfig.enableAudit", "true", "true"},
      {"bridgingConfig.bridgeMacAddr", "02:AB:00:00:00:0f", "02:ab:00:00:00:0f"},
      {"status.phyIntf[Ethernet10].reason", R"("a  # \"b\\\n")", R"("a  # \"b\\\n")"},
      {"status.phyIntf[Ethernet10].reason", R"("")", R"("")"},
      {ids + ".lagKey", "7", "7"},
      {ids, "(02:00:00:00:00:01, 1, 2, 3)", "(02:00:00:00:00:01,1,2,3)"},
      {ids, "none", "none"},
   };
   for (const auto& [place, given, printed] : cases) {
      // The trailing comment must be cut off, while the # inside the quoted reason must stay. The
      // expect below is given the original spelling, so it has to compare values and not texts:
      // after "0.10" the place prints 0.1, and "expect 0.10" still holds.
      EXPECT_EQ(play("set " + place + ' ' + given + " # a comment\nget " + place), printed + '\n');
      play("expect " + place + ' ' + given);
   }
}

TEST_F(ScriptTest, CollectionsReferencesAndWhatIsMissingPrintByName) {
   // Reading below an entry that doesn't exist prints "none" at whatever depth, as for
   // Port-Channel3, which has no LACP status. Setting such a place is an error instead, as the
   // test of bad lines shows.
   for (const auto& [place, printed] : std::map<std::string, std::string>{
           {"ethPhyIntfStatusDir.intfStatus", "Ethernet2 Ethernet10"},
           {"lagDisabledIntfDir.intfStatus", "none"},
           {"config.phyIntf[Ethernet2].lag", "Port-Channel1"},
           {"hwConfig.phyIntf[Ethernet2].lagGroup", "default"},
           {"ethIntfStatusDir.intfStatus[Ethernet2].speed", "speed10Gbps"},
           {"ethIntfStatusDir.intfStatus[Ethernet10].addr", "02:00:01:01:00:0a"},
           {"ethIntfStatusDir.intfStatus[Ethernet3].speed", "none"},
           {"lacpStatus.portStatus[Ethernet3].partnerPort.system", "none"},
           {"lacpStatus.lagStatus[Port-Channel3].agg.selected", "none"},
        }) {
      EXPECT_EQ(get(place), printed) << place;
   }
}

TEST_F(ScriptTest, ABadLineSaysWhatWouldBeRightAndChangesNothing) {
   // A printed picture of what the bad lines try to alter: ports, speed, groups, port-channels and
   // the LACP priority. Comparing the text before and after also catches a line that was carried
   // out in part.
   const auto state = [&] {
      return play(R"(show
                     get ethPhyIntfStatusDir.intfStatus
                     get ethPhyIntfStatusDir.intfStatus[Ethernet2].speed
                     get hwConfig.lagGroup
                     get globalDir
                     get lacpCliConfig.priority)");
   };
   const std::string before = state();
   // The map sorts the lines, so they don't run in the order written here; that is harmless as
   // long as each leaves the state untouched. "channel Port-Channel1 lacp min-links=1 mtu=5" is
   // the telling one: its mode and min-links are good, and still neither may be applied once the
   // mtu is refused. The control bytes are printed as question marks, so a message can't disturb a
   // terminal.
   for (const auto& [line, help] : std::map<std::string, std::string>{
           {"frobnicate", "one of switch, port, group"},
           {"\x01\xff\x1b[2J", "'???[2J' is not"},
           {"switch right mac=02:00", "MAC address such as"},
           {"port Ethernet3 colour=red", "usage: port INTF [speed="},
           {"port Ethernet0", "Ethernet1 to Ethernet65535"},
           {"port Ethernet65536", "Ethernet1 to Ethernet65535"},
           {"port Port-Channel1", "Ethernet1 to Ethernet65535"},
           {"port Ethernet2 speed=1G group=missing", "add it with 'group'"},
           {"group big ports=-1", "from 0 to 4294967295"},
           {"channel Port-Channel1 lacp min-links=1 mtu=5", "from 68 to 65535"},
           {"channel Port-Channel2", "a new port-channel, which needs its mode: add static or"},
           {"channel Port-Channel1 fast", "one of static, lacp"},
           {"member Ethernet10 Port-Channel2 on", "add it with 'channel'"},
           {"member Ethernet10 Port-Channel1 on priority=65536", "from 0 to 65535"},
           {"no member Ethernet10", "a member of a port-channel"},
           {"no channel Port-Channel1 now", "usage: no port|"},
           {"cable Ethernet2 nowhere Ethernet1", "one of left"},
           {"cable Ethernet2 left Ethernet10", "a free port"},
           {"reflector Ethernet2",
            "configured into Port-Channel1; remove it first with 'no member"},
           {"channel Port-Channel2 static device=left/Ethernet10",
            "already the device of Ethernet10"},
           {"port Ethernet2 speed=1G device=eth0", "only with --live"},
           {"inject Ethernet2 0180c", "pairs of hexadecimal digits"},
           {"agent start", "running already"},
           {"run 86401", "from 0 to 86400"},
           {"run nan", "from 0 to 86400"},
           {"get lacpCliConfig.prio", "which has priority, enableAudit, name"},
           {"get lacpStatus.portStatus[Ethernet3].bogus", "which has portId"},
           {"get config.phyIntf.lag", "give a [key]"},
           {"get config.phyIntf[Ethernet2", "a path such as"},
           {"set lacpCliConfig.priority 1 2", "from 0 to 65535"},
           {"set config.phyIntf[Ethernet2].mode 3", "one of off = 0, passive = 1, active = 2"},
           {"set config.phyIntf[Ethernet3].mode off", "missing key"},
           {"set lag.agent.configInputSelector.inputDir none", "that a text can set"},
           {"expect lacpCliConfig.priority many within 1", "from 0 to 65535"},
        }) {
      // The matcher calls this lambda and catches what it throws, so the line must not be played
      // before it gets there.
      const auto attempt = [this, text = line] { play(text); };
      EXPECT_THAT(attempt, testing::ThrowsMessage<std::runtime_error>(HasSubstr(help)));
      EXPECT_EQ(state(), before) << line;
   }
}

TEST_F(ScriptTest, NamingAPortChannelThatExistsChangesOnlyTheOptionsGiven) {
   const std::string config = "ethLagIntfConfigDir.intfConfig[Port-Channel1].";
   // No mode is needed because the port-channel exists. The next line takes min-links from 2 to 1
   // and names nothing else, so the fallback and the mtu of 9000 have to survive it.
   play("channel Port-Channel1 fallback=static min-links=2 mtu=9000");
   play("channel Port-Channel1 min-links=1");
   for (const auto& [attribute, value] : std::map<std::string, std::string>{
           {"mode", "lagModeStatic"},
           {"fallback", "fallbackStatic"},
           {"minLinks", "1"},
           {"mtu", "9000"},
        }) {
      EXPECT_EQ(get(config + attribute), value) << attribute;
   }
   // A change of mode keeps the other options too, even the static fallback that was set while the
   // port-channel was static.
   play("channel Port-Channel1 lacp");
   EXPECT_EQ(get(config + "mode"), "lagModeLacp");
   EXPECT_EQ(get(config + "fallback"), "fallbackStatic");
}

// The reflector and the agent would each answer the partner for another system.
TEST_F(ScriptTest, APortRunsTheReflectorOrBelongsToAPortChannelNeverBoth) {
   play("reflector Ethernet10");
   EXPECT_THAT([this] { play("member Ethernet10 Port-Channel1 on"); },
               testing::ThrowsMessage<std::runtime_error>(
                  HasSubstr("remove it first with 'no reflector Ethernet10'")));
   // The refused line must not have entered the port as a member. Once the reflector is gone, the
   // same line is accepted; no check is needed for that, since a refusal would throw.
   EXPECT_EQ(get("config.phyIntf"), "Ethernet2");
   play("no reflector Ethernet10\nmember Ethernet10 Port-Channel1 on");
}

// A port in individual fallback forwards only while its link is up; the reflector's ports follow
// the port-channels.
TEST_F(ScriptTest, ShowTellsWhatAPortDoesInFallbackAndWhereTheReflectorRuns) {
   // Ethernet3 has no cable, so its link is down. Ethernet4 has one, but Ethernet5 at the other
   // end belongs to no port-channel and answers nothing, so after the timeout of 1 the
   // port-channel falls back well within the run of 5. Ethernet4 then forwards by itself, while
   // Ethernet3 shows no member state, although both carry the same reason.
   const std::string shown = play(R"(port Ethernet3
                                     port Ethernet4
                                     port Ethernet5
                                     port Ethernet6
                                     channel Port-Channel2 lacp fallback=individual fallback-timeout=1
                                     member Ethernet3 Port-Channel2 active
                                     member Ethernet4 Port-Channel2 active
                                     cable Ethernet4 left Ethernet5
                                     reflector Ethernet6 vlan=10
                                     run 5
                                     show)");
   // The expected text begins with a line break, which ties the first row to the start of a line.
   // The column widths are part of the match.
   EXPECT_THAT(shown, HasSubstr(R"(
Port-Channel2  LACP  down  in individual fallback
  Port       Link  Member      LACP state     Partner  Reason
  Ethernet3  down  -           port disabled  -        in lacp fallback individual mode
  Ethernet4  up    individual  defaulted      -        in lacp fallback individual mode
Reflector
  Port       Link  VLAN  State
  Ethernet6  down  10    answering
)"));
   // What a stopped reflector published stays, but it answers nobody.
   EXPECT_THAT(play("agent stop\nshow"), HasSubstr("  Ethernet6  down  10    stopped\n"));
}

// The exit status, a blank, and all that a shell command prints.
std::string shell(const std::string& command) {
   // LAG_HOST is a string literal supplied by the build and joined to the text around it. The
   // redirection at the end applies to the last command of a pipe, which is the host in the tests
   // that use one, so its messages are captured along with its output.
   FILE* pipe = popen(("HOST='" LAG_HOST "'; " + command + " 2>&1").c_str(), "r");
   std::string output;
   // The character is kept in an int because EOF lies outside the values of a byte; in a char, a
   // byte of 0xff could be taken for the end.
   for (int c = 0; (c = fgetc(pipe)) != EOF;) {
      output += char(c);
   }
   // pclose() returns a wait status, from which the exit status has to be extracted. For a pipe,
   // the shell reports that of its last command.
   const int status = pclose(pipe);
   return std::to_string(WEXITSTATUS(status)) + ' ' + output;
}

TEST(HostProgramTest, ExitStatusAndOneLineTellWhatWentWrong) {
   // A carriage return before the line break, an empty line and a last line without a line break
   // are all accepted.
   EXPECT_EQ(shell(R"(printf 'switch a\r\n\nget sysname' | "$HOST" -)"), "0 \"a\"\n");
   // A failed expectation exits with 1, and the other errors below with 2. The whole output is
   // compared, which proves that the "show" after the failure was not carried out.
   EXPECT_EQ(shell(R"(printf 'switch a\nexpect sysname not "a" within 5\nshow\n' | "$HOST" -)"),
             "1 -:2: sysname: expected not \"a\", found \"a\"\n");
   for (const auto& [command, start] : std::map<std::string, std::string>{
           {R"(echo show | "$HOST" -)", "2 -:1: there is no switch yet"},
           {R"("$HOST" no-such.lag)", "2 no-such.lag:0: the script can't be opened"},
           {R"("$HOST" .)", "2 .:1: the script can't be read"},
           {R"("$HOST" /dev/zero)", "2 /dev/zero:1: the line is longer"},
           {R"("$HOST" - < "$HOST")", "2 -:1: '?ELF"},
           {R"("$HOST" --fast -)", "2 lag-host: '--fast' is not expected here; usage:"},
           {R"("$HOST" --trace Nothing -)", "2 lag-host: 'Nothing' is not one of the trace"},
           {R"("$HOST")", "2 lag-host: no script; usage:"},
        }) {
      const std::string result = shell(command);
      EXPECT_THAT(result, StartsWith(start));
      // The first line break is also the last character, so the message is exactly one line, even
      // when it includes the usage.
      EXPECT_EQ(result.find('\n'), result.size() - 1) << result;
   }
}

TEST(HostProgramTest, TracesShowTheChosenLevelsWithTimeAndSwitch) {
   const auto result = shell(R"(printf 'switch a\nrun 2\nchannel Port-Channel1 lacp\n' |
                                "$HOST" --trace TrunkdInput/9 -)");
   // The port-channel is added after the run of 2, hence the stamp 2.000. Choosing level 9 doesn't
   // bring in level 8: the levels are picked one by one and are not a threshold.
   EXPECT_THAT(result, AllOf(HasSubstr("2.000 a TrunkdInput/9    lagKey of Port-Channel1 is 1\n"),
                             testing::Not(HasSubstr("TrunkdInput/8"))));
}

TEST(HostProgramTest, TheAgentIsLoadedNotLinked) {
   // readelf lists the libraries that the program names as needed at load time. The platform must
   // be among them and the agent must not, or it would be loaded before the host asks for it.
   EXPECT_THAT(shell(R"(readelf -d "$HOST")"),
               AllOf(HasSubstr("liblag-platform"), testing::Not(HasSubstr("liblag-agent"))));
}

} // namespace
