// Hostile frames into the ports of a negotiated port-channel, with the audit on. Whatever they have
// done, the port-channel is whole again once they stop.
#include "Simulation.h"

namespace {

// The near ports ask for the short timeout, so the far ones send every second.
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
   channel Port-Channel1 lacp fallback=static fallback-timeout=10
   member Ethernet1 Port-Channel1 active rate=fast
   member Ethernet2 Port-Channel1 passive rate=fast
   member Ethernet3 Port-Channel1 active rate=fast
   cable Ethernet1 far Ethernet1
   cable Ethernet2 far Ethernet2
   cable Ethernet3 far Ethernet3)";

const std::string isWhole = "expect finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member "
                            "Ethernet1 Ethernet2 Ethernet3 within 100";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
   Fuzz::Simulation simulation;
   simulation.play(setUp);
   simulation.play(isWhole);
   simulation.feedFrames({data, size}, 3);
   simulation.play(isWhole);
   return 0;
}
