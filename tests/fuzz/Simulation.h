// What the fuzzers share: simulated switches with the audit on, built afresh for each input. Time
// is virtual, so no kernel device can be reached. A handler that throws is a finding, like a crash.
#pragma once

#include <span>

#include "Script.h"

namespace Fuzz {

using Input = std::span<const std::uint8_t>;

class Simulation {
public:
   // Lets at most that much time pass in all: `run` and `expect` give up when it is spent.
   explicit Simulation(double lifetime = Vask::endOfTime);

   Host::Script& script() { return script_; }
   // Plays lines that must succeed.
   void play(const std::string& lines);

   // Reads the input as a series of steps, each of which makes one of the current switch's ports
   // receive a variation of the last frame that the other end of its cable has sent. Zeros vary
   // nothing, so a fuzzer begins with valid LACPDUs of a running negotiation. The bytes of a step:
   //
   //    pause    the time before the frame, from none to half a minute
   //    how      which port (0x03), with a tag for VLAN 10 (0x04), and the other end muted (0x08)
   //    growth   signed, added to the frame's length
   //    count    of the pairs that follow, modulo 16
   //    pairs    an offset in the untagged frame, and the bits to flip there
   //
   // The ports are Ethernet1 and up, and must be cabled and have heard from the other end within a
   // second. No port is muted afterwards.
   void feedFrames(Input input, std::size_t ports);

private:
   std::ostream discarded_{nullptr};
   Host::Script script_;
};

} // namespace Fuzz
