// Draws events without looking at the network: one that makes no sense is refused by the host.
#include "Events.h"

#include <functional>
#include <random>

namespace Churn {
namespace {

using Lines = std::vector<std::string>;
using std::string;
using std::to_string;

// With 150 events the check comes after events 60 and 120; with fewer than 60 it does not come at
// all, and only the checks in heal and dismantle remain.
constexpr int eventsBetweenChecks = 60;

string portName(int port) {
   return "Ethernet" + to_string(port);
}

string channelName(int channel) {
   return "Port-Channel" + to_string(channel);
}

// Each choice draws from the one engine, so a draw added, dropped or moved changes the lines that
// follow it for the same seed. The engine's raw output is reduced by hand because the standard
// fixes what std::mt19937 yields, but not what its distributions make of it.
class Author {
public:
   explicit Author(unsigned seed) : random_(seed) {}

   Lines write(int events) {
      for (const auto& name : switchNames) {
         say({"switch", name});
         say({"group fixed", fixedLimits_});
         say({"group varying"});
      }
      heal();
      for (int i = 1; i <= events; ++i) {
         if (oneIn(4)) {
            // The draw may return the switch already in use, so the switch really changes in about
            // one event in six. Until the first draw, events go to "c", where heal left current_.
            current_ = number(0, 2);
         }
         say({"switch", switchNames[current_]});
         oneIn(2) ? damage() : mend();
         if (oneIn(2)) {
            say({"run",
                 any({"0", "0.01", "0.01", "0.02", "0.03", "0.05", "0.3", "1", "2.1", "3.5"})});
         }
         if (i % eventsBetweenChecks == 0) {
            say({"check settled"});
         }
      }
      heal();
      dismantle();
      // A member is not moved from implicitly, so the move is spelled out to spare a copy. It
      // leaves lines_ spent: call write once for each Author.
      return std::move(lines_);
   }

private:
   // Both ends are included: number(1, 8) adds 1 to a remainder of 0 to 7. most must not be less
   // than least.
   int number(int least, int most) { return least + int(random_() % (most - least + 1)); }
   bool oneIn(int n) { return number(1, n) == 1; }
   // The list must not be empty, since its size is the divisor. Repeating an entry raises its
   // odds: "down" twice among four comes up half the time.
   string any(const Lines& choices) { return choices[random_() % choices.size()]; }
   string port() { return portName(number(1, portsPerSwitch)); }
   string channel() { return channelName(number(1, channelsPerSwitch)); }

   // A braced list is evaluated from left to right, so a seed means the same to every compiler.
   void say(const Lines& words) {
      string line;
      for (const auto& word : words) {
         // Brackets close up around a name, so "set lacpConfig.lacpPCConfig[", "Port-Channel2" and
         // "].stayInStandby true" become "set lacpConfig.lacpPCConfig[Port-Channel2].stayInStandby
         // true".
         line += (line.empty() || word.starts_with(']') || line.ends_with('[') ? "" : " ") + word;
      }
      lines_.push_back(line);
   }

   void damage() {
      const std::vector<std::function<void()>> kinds = {
         [&] {
            say({"link", port(), any({"down", "down", "up", "mute"})});
         },
         [&] {
            say({"link", port(), "down"});
         },
         [&] { recable(); },
         [&] {
            say({"member", port(), channel(), any({"on", "active", "passive"}), memberOption()});
         },
         [&] {
            say({"channel", channel(), any({"lacp", "lacp", "static"}), channelOption()});
         },
         [&] {
            say({"channel", channel(), "lacp", channelOption()});
         },
         [&] {
            say({"port", port(), any({"speed=1G", "duplex=half", "group=fixed", "group=varying"})});
         },
         [&] { regroup(); },
         [&] { remove(); },
         [&] { overrideIdentity(); },
         [&] { replace(); },
         [&] {
            say({"inject", port(), hostileFrame()});
         },
         [&] {
            say({"agent", any({"stop", "start"})});
         },
      };
      // The kinds are equally likely and chosen by position, so adding or reordering one changes
      // what existing seeds produce.
      kinds[random_() % kinds.size()]();
   }

   string memberOption() {
      return any({"rate=fast", "rate=slow", "priority=1", "priority=65535", "priority=32768"});
   }

   string channelOption() {
      return any({"min-links=1", "min-links=2", "min-links=3", "admin=down", "fallback=static",
                  "fallback=individual", "fallback=none", "fallback-timeout=1",
                  "fallback-timeout=5", "mtu=9000"});
   }

   void recable() {
      const string near = port();
      say({"no cable", near});
      // The far end is drawn freely, so it may lie on the same switch or even be the near port
      // itself.
      say({"cable", near, any(switchNames), port()});
   }

   // The limits of the group "fixed" never change, since a lowered limit evicts nobody.
   void regroup() {
      if (oneIn(3)) {
         say({"group varying",
              any({"channels=0", "channels=1", "channels=2", "ports=0", "ports=1", "ports=2"})});
         return;
      }
      const string group = any({"group=fixed", "group=fixed", "group=varying"});
      const int first = number(1, portsPerSwitch);
      // Moves up to five neighbouring ports, stopping at the last: from port 6 it moves 6, 7 and
      // 8.
      for (int i = first; i <= std::min(first + 4, portsPerSwitch); ++i) {
         say({"port", portName(i), group});
      }
   }

   void remove() {
      switch (number(1, 5)) {
      case 1: return say({"no port", port()});
      case 2: return say({"no channel", channel()});
      case 3: return say({"no group", any({"fixed", "varying"})});
      // Takes both 4 and 5, so a membership is removed twice as often as each of the others.
      default: return say({"no member", port()});
      }
   }

   void overrideIdentity() {
      switch (number(1, 5)) {
      case 1: return say({"set lacpCliConfig.priority", any({"1", "32768"})});
      case 2:
         return say({"set lacpOverrideDir.lacpRemoteLagId[", channel(), "]",
                     any({"(02:00:00:00:01:00,1,true)", "(02:00:00:00:02:00,2,false)"})});
      case 3: return say({"set lacpConfig.lacpPCConfig[", channel(), "].stayInStandby true"});
      default:
         return say({"set lacpOverrideDir.lagIdConfig[", channel(), "]",
                     any({"(02:aa:00:00:00:01,0,0,0)", "(02:aa:00:00:00:01,100,200,1)",
                          "(02:aa:00:00:00:02,10,11,0)", "(00:00:00:00:00:00,0,0,2)"})});
      }
   }

   void replace() {
      if (oneIn(2)) {
         say({"replace", any({"member-config", "port-status", "port-entries"}), port()});
      } else {
         say({"replace", any({"channel-config", "channel-status"}), channel()});
      }
   }

   // Mostly a LACPDU that could come from one of the three switches, so that it gets far.
   string hostileFrame() {
      const auto end = [&](const char* type) {
         return join({type, "148000",
                      any({"020000000100", "020000000200", "020000000300", "000000000000"}),
                      any({"0001", "0002", "0000"}), "8000", any({"0001", "0002", "0004", "0000"}),
                      any({"3d", "3f", "07", "0f", "05", "39", "c7", "00", "ff"}), "000000"});
      };
      string frame =
         join({"0180c2000002020000ee0001", any({"8809", "8809", "8809", "810000058809"}),
               any({"0101", "0101", "0101", "0201", "0a01"}), end("01"), end("02"), "0310"});
      // The text has two hex digits to a byte, so doubling keeps bytes whole. With the short form
      // of the type the pieces make 58 bytes: a smaller length cuts the frame off, a larger one
      // pads it with zeros. Seven frames in eight are filled to 128 bytes.
      frame.resize(oneIn(8) ? 2 * number(14, 123) : 2 * 128, '0');
      return frame;
   }

   static string join(const Lines& pieces) {
      string joined;
      for (const auto& piece : pieces) {
         joined += piece;
      }
      return joined;
   }

   void mend() {
      // One time in six the switch is mended, two in six a port-channel, and three in six a port
      // with its cable.
      switch (number(1, 6)) {
      case 1: return mendSwitch();
      case 2:
      case 3: return mendChannel(number(1, channelsPerSwitch));
      default: break;
      }
      const int port = number(1, portsPerSwitch);
      mendPort(port);
      mendCable(port);
   }

   void mendSwitch() {
      say({"agent start"});
      say({"group fixed", fixedLimits_});
      // Nine exceeds both the port-channels and the ports of a switch, so these limits hold
      // nothing back.
      say({"group varying channels=9 ports=9"});
   }

   void mendChannel(int channel) {
      const string name = channelName(channel);
      // At most 2 links are asked for, which the two or three ports that mendPort gives each
      // port-channel can meet.
      say({"channel", name, channel == 3 ? "static" : "lacp", "admin=up",
           any({"min-links=0", "min-links=2"})});
      say({"set lacpOverrideDir.lagIdConfig[", name, "] none"});
      say({"set lacpOverrideDir.lacpRemoteLagId[", name, "] none"});
      say({"set lacpConfig.lacpPCConfig[", name, "].stayInStandby false"});
   }

   // Ports 1 to 3 lead to the next switch and 4 to 6 to the one before; 7 and 8 are the loop.
   void mendPort(int port) {
      say({"port", portName(port), "speed=10G duplex=full group=default"});
      // Rounding down puts ports 1 to 3 in port-channel 1, 4 to 6 in 2, and 7 and 8 in 3. Ports 1
      // to 3 are always active because their far ends, 4 to 6, may be passive, and two passive
      // ends would never start LACP.
      say({"member", portName(port), channelName((port + 2) / 3),
           port <= 3 ? "active" : any({"active", "passive"}), any({"rate=fast", "rate=slow"})});
   }

   void mendCable(int port) {
      // Adding 2 steps back one switch without a negative remainder. From "b", port 2 leads to
      // port 5 of "c", and port 5 of "c" leads back to port 2 of "b"; 7 and 8 lead to each other.
      const int farSwitch = (current_ + (port <= 3 ? 1 : port <= 6 ? 2 : 0)) % 3;
      const int farPort = port <= 3 ? port + 3 : port <= 6 ? port - 3 : 15 - port;
      say({"recable", portName(port), switchNames[farSwitch], portName(farPort)});
      say({"link", portName(port), "up"});
   }

   void onEverySwitch(int count, const std::function<void(int)>& step) {
      for (int i = 0; i < int(switchNames.size()); ++i) {
         // mendCable works out the far switch from current_, so it must match the switch line just
         // written. The last switch stays current afterwards.
         current_ = i;
         say({"switch", switchNames[i]});
         for (int n = 1; n <= count; ++n) {
            step(n);
         }
      }
   }

   // Changes only what is wrong, so that whatever has got stuck stays stuck and is seen.
   void heal() {
      onEverySwitch(1, [&](int) { mendSwitch(); });
      onEverySwitch(channelsPerSwitch, [&](int channel) { mendChannel(channel); });
      onEverySwitch(portsPerSwitch, [&](int port) { mendPort(port); });
      // Cabling comes last, once the ports at both ends have been configured on their own
      // switches.
      onEverySwitch(portsPerSwitch, [&](int port) { mendCable(port); });
      say({"check healed"});
   }

   void dismantle() {
      // Shuts one port-channel of each switch, drawn at random, and lets time pass before the
      // removals, so that they meet both shut and open ones.
      onEverySwitch(1, [&](int) { say({"channel", channel(), "lacp admin=down"}); });
      say({"run 1"});
      onEverySwitch(channelsPerSwitch, [&](int n) { say({"no channel", channelName(n)}); });
      onEverySwitch(portsPerSwitch, [&](int n) { say({"no port", portName(n)}); });
      say({"check empty"});
   }

   // Must stay declared before fixedLimits_, whose initializer already draws from it; members are
   // initialized in order of declaration.
   std::mt19937 random_;
   const string fixedLimits_ =
      any({"channels=1 ports=3", "channels=1 ports=2", "channels=2 ports=2"});
   int current_ = 0;
   Lines lines_;
};

} // namespace

std::vector<std::string> history(unsigned seed, int events) {
   // The number of events does not influence the draws, so a shorter history of the same seed
   // matches a longer one up to its closing heal.
   return Author(seed).write(events);
}

} // namespace Churn
