// Hostile frames into the ports of a negotiated port-channel, with the audit on. Whatever they have
// done, the port-channel is whole again once they stop.
#include "Simulation.h"

namespace {

// The near ports ask for the short timeout, so the far ones send every second. A fallback begins
// when the short timeout runs out, which a single pause can outlast.
const std::string setUp = R"(
   switch far
   port Ethernet1
   port Ethernet2
   port Ethernet3
   channel Port-Channel1 lacp
   member Ethernet1 Port-Channel1 active rate=fast
   member Ethernet2 Port-Channel1 active
   member Ethernet3 Port-Channel1 active
   switch near
   port Ethernet1
   port Ethernet2
   port Ethernet3
   channel Port-Channel1 lacp fallback=static fallback-timeout=3
   member Ethernet1 Port-Channel1 active rate=fast
   member Ethernet2 Port-Channel1 passive rate=fast
   member Ethernet3 Port-Channel1 active rate=fast
   cable Ethernet1 far Ethernet1
   cable Ethernet2 far Ethernet2
   cable Ethernet3 far Ethernet3)";

const Fuzz::Network::Plan plan = {
   .setUp = setUp,
   .whole = {"near", "finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member",
             "Ethernet1 Ethernet2 Ethernet3", 100},
   .target = "near",
   .ports = 3,
   .switches = {"far", "near"},
};

void test(Fuzz::Network& network, Fuzz::Input input) {
   network.feedFrames(input);
   network.expectWhole();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
   // Never destroyed: the agent's own statics may go first at exit.
   static auto& network = *new Fuzz::Network(plan, test);
   network.run({data, size});
   return 0;
}
