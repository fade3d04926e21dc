// Hostile frames into the reflector: on a device, on any VLAN and on one VLAN. Its answers go on to
// a real partner. It keeps to its rate throughout, and the partner aggregates with it afterwards.
#include <cmath>

#include "Simulation.h"

namespace {

// The partner sends no tags, so its third port hears only answers to the fuzzer.
const std::string setUp = R"(
   switch far
   port Ethernet1
   port Ethernet2
   port Ethernet3
   channel Port-Channel1 lacp
   member Ethernet1 Port-Channel1 active rate=fast
   member Ethernet2 Port-Channel1 active rate=fast
   member Ethernet3 Port-Channel1 active rate=fast
   switch near
   port Ethernet1
   port Ethernet2
   port Ethernet3
   reflector Ethernet1
   reflector Ethernet2 vlan=4095
   reflector Ethernet3 vlan=10
   cable Ethernet1 far Ethernet1
   cable Ethernet2 far Ethernet2
   cable Ethernet3 far Ethernet3)";

const Fuzz::Network::Plan plan = {
   .setUp = setUp,
   .whole = {"far", "finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member",
             "Ethernet1 Ethernet2", 200},
   .target = "near",
   .ports = 3,
   .switches = {"far", "near"},
};

// The answers so far of the ports whose rate is limited.
std::vector<double> answers(Host::Switch& near) {
   std::vector<double> sent;
   for (const std::string port : {"Ethernet1", "Ethernet3"}) {
      const Vask::Path path(&near,
                            "reflectorStatus.counters.portCounters[" + port + "].statsLACPDUsTx");
      sent.push_back(Vask::strepToValue<double>(path.text()));
   }
   return sent;
}

double now() {
   return Vask::activityManager().clock().elapsed();
}

void test(Fuzz::Network& network, Fuzz::Input input) {
   const auto before = answers(network.target());
   const double start = now();
   network.feedFrames(input);
   const auto after = answers(network.target());
   // At most three answers in a window of a second, and one window may have opened just before.
   const double windows = std::ceil(now() - start) + 1;
   for (std::size_t i = 0; i < before.size(); ++i) {
      VASK_ASSERT(after[i] - before[i] <= 3 * windows);
   }
   network.expectWhole();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
   // Never destroyed: the agent's own statics may go first at exit.
   static auto& network = *new Fuzz::Network(plan, test);
   network.run({data, size});
   return 0;
}
