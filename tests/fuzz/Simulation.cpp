// The switches of one input, and the reading of an input as frames.
#include "Simulation.h"

#include <cmath>

#include "Vask/Log.h"

namespace Fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum How : std::uint8_t { portMask = 0x03, tagged = 0x04, muted = 0x08 };

// Long enough for every timer of a port to run out, and more than once for most.
constexpr double longestFeed = 200;

double elapsed() {
   return Vask::activityManager().clock().elapsed();
}

// Zero once the input has ended.
std::uint8_t take(Input& input) {
   if (input.empty()) {
      return 0;
   }
   return std::exchange(input, input.subspan(1)).front();
}

// Half of all pauses are under a second.
double takePause(Input& input) {
   return std::pow(take(input) / 128.0, 5);
}

Bytes takeVariation(Input& input, Bytes frame, bool withTag) {
   const auto growth = std::int8_t(take(input));
   for (int count = take(input) % 16; count > 0; --count) {
      const std::size_t offset = take(input) % frame.size();
      frame[offset] ^= take(input);
   }
   if (withTag) {
      frame.insert(frame.begin() + offsetof(Brix::EthHdr, typeOrLen), {0x81, 0x00, 0x00, 10});
   }
   frame.resize(std::max<std::ptrdiff_t>(std::ssize(frame) + growth, 0));
   return frame;
}

} // namespace

Simulation::Simulation(double lifetime) :
   script_(discarded_, {.audit = true, .interrupted = [=] { return elapsed() >= lifetime; }}) {
   Vask::activityManager().clock().startVirtual();
   Vask::diagnosticSinkIs([](const std::string& line) {
      if (line.find("exception in a handler") != std::string::npos) {
         VASK_FAIL(line);
      }
   });
}

void Simulation::play(const std::string& lines) {
   for (const auto line : Vask::split(lines, '\n')) {
      script_.execute(line);
   }
}

void Simulation::feedFrames(Input input, std::size_t ports) {
   std::vector<Host::Port*> peers;
   std::vector<Bytes> lastSent(ports);
   for (Bytes& frame : lastSent) {
      const Brix::IntfId intfId(Brix::IntfId::Kind::ethernet, peers.size() + 1);
      peers.push_back(script_.current().port(intfId).peer());
      peers.back()->tapIs([&frame](Brix::Frame sent) { frame.assign(sent.begin(), sent.end()); });
   }
   play("run 1");

   while (!input.empty() && elapsed() < longestFeed) {
      Vask::activityManager().run(takePause(input));
      const std::uint8_t how = take(input);
      const std::size_t port = (how & portMask) % ports;
      VASK_ASSERT(!lastSent[port].empty());
      peers[port]->mutedIs((how & muted) != 0);
      peers[port]->peer()->inject(takeVariation(input, lastSent[port], (how & tagged) != 0));
   }
   play("run 1");

   for (Host::Port* peer : peers) {
      peer->mutedIs(false);
      peer->tapIs(nullptr);
   }
}

} // namespace Fuzz
