// Hostile frames into the reflector: on a device, on any VLAN and on one VLAN. Its answers go on to
// a real partner. It keeps to its rate throughout, and the partner aggregates with it afterwards.
#include "Simulation.h"
#include "Vask/Path.h"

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

const std::string aggregates = R"(
   switch far
   expect finalEthLagIntfStatusDir.intfStatus[Port-Channel1].member Ethernet1 Ethernet2 within 200)";

void checkRate(Host::Switch& near, const std::string& port) {
   const Vask::Path sent(&near,
                         "reflectorStatus.counters.portCounters[" + port + "].statsLACPDUsTx");
   const double seconds = Vask::activityManager().clock().elapsed();
   VASK_ASSERT(Vask::strepToValue<double>(sent.text()) <= 3 * (seconds + 1));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
   Fuzz::Simulation simulation;
   simulation.play(setUp);
   simulation.feedFrames({data, size}, 3);
   checkRate(simulation.script().current(), "Ethernet1");
   checkRate(simulation.script().current(), "Ethernet3");
   simulation.play(aggregates);
   return 0;
}
