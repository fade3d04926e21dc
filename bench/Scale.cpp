// Whether cost is flat: the same work on simulated switches of 256 ports and of 4,096. The two
// sizes take turns, and the median of each counts.
#include "Measure.h"
#include "Network.h"

namespace Bench {
namespace {

using Lacp::LacpTimeout;

constexpr unsigned small = 256;
constexpr unsigned large = 4096;
constexpr int repetitions = 7;

double bringUp(unsigned ports) {
   Network network(ports, LacpTimeout::shortTimeout);
   const double start = cpuSeconds();
   network.bringUp();
   return (cpuSeconds() - start) / (2 * ports);
}

// Everything that a quiet switch does in a minute is put down to its LACPDUs.
double steadyState(unsigned ports) {
   Network network(ports, LacpTimeout::shortTimeout);
   network.bringUp();
   Vask::activityManager().run(5);
   const double sent = network.lacpdusSent();
   const double start = cpuSeconds();
   Vask::activityManager().run(60);
   return (cpuSeconds() - start) / (network.lacpdusSent() - sent);
}

void flap(const Network& network, unsigned port) {
   for (const bool up : {false, true}) {
      network.left().port(Network::portId(port)).carrierIs(up);
      network.awaitMember(port, up);
   }
}

// Each time in another port-channel. The median leaves out the flaps that happen to coincide with
// the periodic work of all the other ports.
double linkFlap(unsigned ports) {
   Network network(ports, LacpTimeout::longTimeout);
   network.bringUp();
   Vask::activityManager().run(5);
   Figures costs;
   for (unsigned i = 0; i < 1000; ++i) {
      const double start = cpuSeconds();
      flap(network, i * (Network::portsPerChannel + 1) % ports + 1);
      costs.push_back(cpuSeconds() - start);
   }
   return median(costs);
}

// Every link flaps, and every port leaves its port-channel and joins it again.
void churn(const Network& network) {
   for (const bool up : {false, true}) {
      for (unsigned port = 1; port <= network.portsPerSwitch(); ++port) {
         network.left().port(Network::portId(port)).carrierIs(up);
      }
      Vask::activityManager().run(5);
   }
   for (unsigned port = 1; port <= network.portsPerSwitch(); ++port) {
      network.left().memberDel(Network::portId(port));
   }
   Vask::activityManager().run(5);
   for (unsigned port = 1; port <= network.portsPerSwitch(); ++port) {
      network.configureMember(network.left(), port);
   }
   Vask::activityManager().run(5);
   network.awaitMember(network.portsPerSwitch(), true);
}

// The whole process's bytes for each port: when all are up, after some churn, and after much more.
Figures memory() {
   Network network(large, LacpTimeout::shortTimeout);
   network.bringUp();
   Figures bytes;
   for (const int rounds : {0, 2, 10}) {
      for (int i = 0; i < rounds; ++i) {
         churn(network);
      }
      bytes.push_back(residentBytes() / (2 * large));
   }
   return bytes;
}

void compare(const std::string& what, double (*cost)(unsigned ports)) {
   std::map<unsigned, Figures> costs;
   for (int i = 0; i < repetitions; ++i) {
      for (const unsigned ports : {small, large}) {
         costs[ports].push_back(isolated([&] { return Figures{cost(ports)}; }).at(0));
      }
   }
   const double few = median(costs[small]);
   const double many = median(costs[large]);
   report(what,
          rounded(many * 1e6, 2) + " us at 4096 ports, " + rounded(few * 1e6, 2) + " us at 256",
          many / few, 1.5, "x");
}

} // namespace

void benchmarkScale() {
   compare("CPU a port to bring up", bringUp);
   compare("CPU a LACPDU in steady state", steadyState);
   compare("CPU to lose and regain a link", linkFlap);

   const Figures bytes = isolated(memory);
   report("resident memory a port", rounded(bytes[0] / 1024, 2) + " KiB before any churn",
          bytes[2] / 1024, 16, "KiB");
   report("memory under churn", "after 12 rounds, against 2", bytes[2] / bytes[1], 1.02, "x");
}

} // namespace Bench
