// The cost on real devices: 128 veth pairs in a network namespace of the benchmark's own, between
// two live switches in one process.
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "Live.h"
#include "Measure.h"
#include "Namespace.h"
#include "Network.h"

namespace Bench {
namespace {

constexpr unsigned pairs = 128;
constexpr int seconds = 20;

void check(bool succeeded, const char* what) {
   if (!succeeded) {
      throw std::system_error(errno, std::generic_category(), what);
   }
}

void addVethPairs() {
   std::ostringstream commands;
   for (unsigned i = 1; i <= pairs; ++i) {
      commands << "link add a" << i << " type veth peer name b" << i << '\n';
      for (const char side : {'a', 'b'}) {
         // Without IPv6, whose neighbour discovery would be the busiest thing on the wire.
         commands << "link set " << side << i << " addrgenmode none\n";
         commands << "link set " << side << i << " up\n";
      }
   }
   runIp(commands.str());
}

int openBareSocket(const std::string& device, int epoll) {
   const int fd = socket(AF_PACKET, SOCK_RAW | SOCK_NONBLOCK, 0);
   sockaddr_ll address{};
   address.sll_family = AF_PACKET;
   address.sll_protocol = htons(ETH_P_SLOW);
   address.sll_ifindex = int(if_nametoindex(device.c_str()));
   epoll_event event{.events = EPOLLIN, .data = {.fd = fd}};
   check(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            epoll_ctl(epoll, EPOLL_CTL_ADD, fd, &event) == 0,
         "packet socket");
   return fd;
}

// The least that any program could do: each second, send a frame on every port and read them all.
double bareLoop() {
   using Clock = std::chrono::steady_clock;
   const int epoll = epoll_create1(0);
   std::vector<int> sockets;
   for (unsigned i = 1; i <= pairs; ++i) {
      sockets.push_back(openBareSocket('a' + std::to_string(i), epoll));
      sockets.push_back(openBareSocket('b' + std::to_string(i), epoll));
   }
   const std::array<std::uint8_t, 124> frame{1, 0x80, 0xc2, 0, 0,    2, 2, 0,
                                             0, 0,    0,    1, 0x88, 9, 1, 1};
   std::array<std::uint8_t, 2048> buffer{};
   std::array<epoll_event, 2 * std::size_t(pairs)> events{};
   std::size_t received = 0;

   const double start = cpuSeconds();
   for (int second = 0; second < seconds; ++second) {
      const auto end = Clock::now() + std::chrono::seconds(1);
      for (const int fd : sockets) {
         send(fd, frame.data(), frame.size(), 0);
      }
      for (auto now = Clock::now(); now < end; now = Clock::now()) {
         const auto wait = std::chrono::ceil<std::chrono::milliseconds>(end - now).count();
         const int count = epoll_wait(epoll, events.data(), events.size(), int(wait));
         for (int i = 0; i < count; ++i) {
            received += recv(events[i].data.fd, buffer.data(), buffer.size(), 0) > 0 ? 1 : 0;
         }
      }
   }
   const double cost = cpuSeconds() - start;
   check(received == seconds * sockets.size(), "the bare loop lost frames");
   return cost / (2 * pairs * seconds);
}

void setDown(int control, const std::string& device) {
   ifreq request{};
   device.copy(request.ifr_name, IFNAMSIZ - 1);
   check(ioctl(control, SIOCSIFFLAGS, &request) == 0, "taking a device down");
}

// The CPU a port-second, then the seconds from each of some lost carriers until the port has left
// its port-channel at both ends. The kernel holds back carrier changes that follow each other
// within a second.
Figures liveSwitches() {
   const Host::Live live;
   Network network(pairs, Lacp::LacpTimeout::shortTimeout);
   network.bringUp();
   Vask::activityManager().run(3);
   const double start = cpuSeconds();
   Vask::activityManager().run(seconds);
   Figures figures = {(cpuSeconds() - start) / (2 * pairs * seconds)};

   const int control = socket(AF_INET, SOCK_DGRAM, 0);
   for (unsigned port = 1; port <= pairs; port += Network::portsPerChannel + 1) {
      Vask::activityManager().run(1.203);
      setDown(control, 'a' + std::to_string(port));
      const double lost = Vask::now();
      network.awaitMember(port, false);
      figures.push_back(Vask::now() - lost);
   }
   return figures;
}

} // namespace

void benchmarkLive() {
   check(enterNetworkNamespace(), "no network namespace can be made");
   addVethPairs();
   const double bare = isolated([] { return Figures{bareLoop()}; }).at(0);
   const Figures figures = isolated(liveSwitches);
   report("live CPU a port-second",
          rounded(figures[0] * 1e6, 2) + " us, a bare epoll loop " + rounded(bare * 1e6, 2) + " us",
          figures[0] / bare, 3, "x");

   const Figures delays(figures.begin() + 1, figures.end());
   report("lost carrier to leaving, live",
          "the worst of " + std::to_string(delays.size()) + "; the median is " +
             rounded(median(delays) * 1000, 1) + " ms",
          *std::max_element(delays.begin(), delays.end()) * 1000, 50, "ms");
}

} // namespace Bench
