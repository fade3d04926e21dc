// Builds the network through the host's switches.
#include "Network.h"

namespace Bench {
namespace {

// Brings up two switches, puts their ports into LACP port-channels and turns the loop until both
// ends agree on membership. Ports count from 1, and eight make a channel: ports 1 to 8 give
// channel 1, and port 9 gives (9 - 1) / 8 + 1 = 2. Both switches use the same numbers, so a
// simulated port is connected to its namesake.
Brix::IntfId channelOf(unsigned port) {
   return {Brix::IntfId::Kind::portChannel, (port - 1) / Network::portsPerChannel + 1};
}

} // namespace

Network::Network(unsigned portsPerSwitch, Lacp::LacpTimeout timeout) :
   portsPerSwitch_(portsPerSwitch), timeout_(timeout) {
   script_.execute("switch a");
   script_.execute("switch b");
   switches_ = {&script_.named("a"), &script_.named("b")};
}

void Network::bringUp() {
   for (unsigned port = 1; port <= portsPerSwitch_; ++port) {
      for (Host::Switch* sw : switches_) {
         Host::PortOptions options;
         if (Host::isLive()) {
            options.device = sw->name() + std::to_string(port);
         }
         sw->portIs(portId(port), options);
         // Ports 1, 9, 17 and so on open a channel, so that it exists before its first member is
         // configured.
         if (port % portsPerChannel == 1) {
            sw->channelIs(channelOf(port), {.mode = Interface::LagMode::lagModeLacp});
         }
         configureMember(*sw, port);
      }
      if (!Host::isLive()) {
         switches_[0]->port(portId(port)).connect(switches_[1]->port(portId(port)));
      }
   }
   // Waiting starts only after both switches are fully configured, so the ports negotiate side by
   // side rather than one after another.
   for (unsigned port = 1; port <= portsPerSwitch_; ++port) {
      awaitMember(port, true);
   }
}

void Network::configureMember(Host::Switch& sw, unsigned port) const {
   sw.memberIs(portId(port),
               {.channel = channelOf(port), .mode = Lacp::LacpMode::active, .timeout = timeout_});
}

void Network::awaitMember(unsigned port, bool member) const {
   const auto isMember = [port](const Host::Switch* sw) {
      return sw->finalEthLagIntfStatusDir()
         ->intfStatus(channelOf(port))
         ->member()
         .contains(portId(port));
   };
   const auto done = [&] {
      // Both ends must match: while one has the port and the other does not, neither kind of wait
      // is over.
      return isMember(switches_[0]) == member && isMember(switches_[1]) == member;
   };
   if (!Vask::activityManager().run(30, done)) {
      throw std::runtime_error(portId(port).stringValue() + (member ? " does not join" : " stays"));
   }
}

double Network::lacpdusSent() const {
   std::uint64_t sent = 0;
   for (const Host::Switch* sw : switches_) {
      for (const auto& counters : sw->txCounters()->portCounters().values()) {
         sent += counters->statsLACPDUsTx();
      }
   }
   return double(sent);
}

} // namespace Bench
