// What the fuzzers share: simulated switches with the audit on. Time is virtual, so no kernel
// device can be reached. A handler that throws is a finding, like a crash.
//
// Building and negotiating a network takes as long as some thirty inputs, so the frame fuzzers keep
// one Network from input to input. After each input it checks that the network is whole, waits a
// little for it to settle as a fresh one does, and builds it anew when it doesn't, and after every
// thousand inputs in any case.
//
// How a finding is reproduced: libFuzzer saves the input that failed, and running the fuzzer on
// that file plays it on a fresh network. Should it pass there, it needed what the inputs before it
// had left. With LAG_FUZZ_HISTORY=PREFIX set, a network writes every input that it has been fed
// since it was built, the failing one included, to the file PREFIX followed by the process id, as
// it goes; the file is removed when the process ends without a finding. Then LAG_FUZZ_REPLAY=FILE
// plays the inputs of that file on a fresh network before the first input of the run, and so fails
// as the fuzzing run did (tools/fuzz keeps these files beside the fuzzer's log):
//
//    LAG_FUZZ_REPLAY=build/fuzz/PortFuzzer/history-4242 build/fuzz/tests/fuzz/PortFuzzer CRASH
#pragma once

#include <memory>
#include <span>

#include "Script.h"
#include "Vask/Path.h"

namespace Fuzz {

using Input = std::span<const std::uint8_t>;

class Simulation {
public:
   // Lets at most that much time pass in all: `run` and `expect` give up when it is spent.
   explicit Simulation(double lifetime = Vask::endOfTime);

   Host::Script& script() { return script_; }
   // Plays lines that must succeed.
   void play(const std::string& lines);

private:
   std::ostream discarded_{nullptr};
   Host::Script script_;
};

// Switches that a script builds, fed frames input after input.
class Network {
public:
   // A value that a path of one switch has once the network has negotiated.
   struct Expectation {
      Vask::Name switchName;
      std::string path;
      std::string value;
      double within = 0;
   };

   struct Plan {
      std::string setUp;
      // Holds within its time of the set-up, and of the end of each input: else it is a finding.
      Expectation whole;
      // The frames go into its ports Ethernet1 and up, which must be cabled.
      Vask::Name target;
      std::size_t ports = 0;
      // Those whose state must be as it was after the set-up for the network to count as settled.
      std::vector<Vask::Name> switches;
   };
   // What a fuzzer does with one input: feeds it, then checks what must hold.
   using Test = std::function<void(Network& network, Input input)>;

   Network(Plan plan, Test test);
   ~Network();

   // Runs the test on the input, building the network first where it needs to be.
   void run(Input input);

   Host::Switch& target() const;
   // Raises ExpectationFailed unless the plan's `whole` holds within its time.
   void expectWhole();

   // Reads the input as a series of steps, each of which makes one of the target's ports receive
   // a variation of the last frame that the other end of its cable has sent. Zeros vary nothing,
   // so a fuzzer begins with valid LACPDUs of a running negotiation. The bytes of a step:
   //
   //    pause    the time before the frame, from none to 4 s, mostly short
   //    how      which port (0x03), with a tag for VLAN 10 (0x04), and the other end muted (0x08)
   //    growth   signed, added to the frame's length
   //    count    of the pairs that follow, modulo 16
   //    pairs    an offset in the untagged frame, and the bits to flip there
   //
   // An input has eight steps at most, and no step begins once a second has passed. No port is
   // muted afterwards.
   void feedFrames(Input input);

private:
   class History;
   struct State;

   void drop();
   void build();
   State state() const;
   bool settles();

   Plan plan_;
   Test test_;
   std::unique_ptr<History> history_;
   std::unique_ptr<Simulation> simulation_;
   std::unique_ptr<Vask::Path> whole_;
   std::string wholeValue_;
   std::vector<Host::Port*> peers_;
   std::vector<std::vector<std::uint8_t>> lastSent_;
   std::unique_ptr<State> settled_;
   std::size_t inputs_ = 0;
};

} // namespace Fuzz
