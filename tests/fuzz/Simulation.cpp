// The switches of one input, the network that outlives inputs, and the reading of an input as
// frames.
#include "Simulation.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "Vask/Log.h"

namespace Fuzz {
namespace {

using Bytes = std::vector<std::uint8_t>;

enum How : std::uint8_t { portMask = 0x03, tagged = 0x04, muted = 0x08 };

// An input is a short episode, because what costs is the agent's work: a frame that upsets the
// aggregate, with its mending, costs more than a second of the network's own traffic. The longest
// pause lets a muted port's short timeout run out.
constexpr std::size_t mostFrames = 8;
constexpr double longestFeed = 1;
constexpr double longestPause = 4;
constexpr double pauseExponent = 8;
// For the last frame to be handled, and what it sets off at once.
constexpr double reactionTime = 0.1;
constexpr double wholeCheckStep = 0.5;

// Longer than the churn machines take to decide, so that the settled state is one that stays.
constexpr double settledAfter = 100;
// A fresh network is never further away than this.
constexpr std::size_t inputsPerNetwork = 1000;
// Most inputs leave nothing behind that the next periodic LACPDUs don't mend. Those that do are
// rare, and a new network is cheaper than a long wait.
constexpr double longestSettling = 10;
constexpr double settlingStep = 0.5;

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

// Half of all pauses are under 16 ms, nine in ten under two seconds.
double takePause(Input& input) {
   return longestPause * std::pow(take(input) / 255.0, pauseExponent);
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

std::string environment(const char* name) {
   const char* value = std::getenv(name);
   return value ? value : "";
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

// The inputs fed to one network, each as four octets of length, least significant first, and the
// input itself. Every record is written through at once, so that it outlives a crash. The network
// lives on to the end of the process, so the exit removes the file: a finding ends it otherwise.
class Network::History {
public:
   History() {
      const std::string prefix = environment("LAG_FUZZ_HISTORY");
      if (prefix.empty()) {
         return;
      }
      static std::string path;
      path = prefix + std::to_string(getpid());
      fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd_ < 0) {
         throw std::system_error(errno, std::generic_category(), "can't write " + path);
      }
      std::atexit([] { unlink(path.c_str()); });
   }

   void restart() {
      if (fd_ >= 0) {
         VASK_ASSERT(ftruncate(fd_, 0) == 0);
         end_ = 0;
      }
   }

   void record(Input input) {
      if (fd_ < 0) {
         return;
      }
      Bytes bytes;
      for (int shift = 0; shift < 32; shift += 8) {
         bytes.push_back(std::uint8_t(input.size() >> shift));
      }
      bytes.insert(bytes.end(), input.begin(), input.end());
      VASK_ASSERT(pwrite(fd_, bytes.data(), bytes.size(), off_t(end_)) == std::ssize(bytes));
      end_ += bytes.size();
   }

   static std::vector<Bytes> read(const std::string& path) {
      std::ifstream file(path, std::ios::binary);
      if (!file) {
         throw std::runtime_error("can't read " + path);
      }
      const Bytes all{std::istreambuf_iterator<char>(file), {}};
      std::vector<Bytes> inputs;
      for (std::size_t at = 0; at + 4 <= all.size();) {
         std::size_t size = 0;
         for (int i = 3; i >= 0; --i) {
            size = size << 8 | all[at + i];
         }
         at += 4;
         if (at + size > all.size()) {
            throw std::runtime_error(path + " ends within an input");
         }
         inputs.emplace_back(all.begin() + std::ptrdiff_t(at),
                             all.begin() + std::ptrdiff_t(at + size));
         at += size;
      }
      return inputs;
   }

private:
   int fd_ = -1;
   std::size_t end_ = 0;
};

namespace {

auto portState(Brix::IntfId port, const Lacp::LacpIntfStatus& status) {
   return std::tuple(port, status.portId(), status.actorSynchronized(), status.actorPort(),
                     status.actorState(), status.partnerPort(), status.partnerState(),
                     status.partnerDefaulted(), status.partnerCollectorMaxDelay(),
                     status.heardByPartner(), status.selected(), status.rxSmState(),
                     status.muxSmState(), status.actorChurnState(), status.partnerChurnState(),
                     status.allowToWarmup());
}

auto channelState(Brix::IntfId lag, const Interface::EthLagIntfStatus& status) {
   std::vector<Brix::IntfId> members;
   for (const auto& [member, memberStatus] : status.member()) {
      members.push_back(member);
   }
   return std::tuple(lag, members, status.membersAreActive(), status.fallbackEnabled());
}

} // namespace

// What an input must leave as it found it: every port's LACP machines and partner, and every
// port-channel's aggregator, members and reasons.
struct Network::State {
   std::vector<decltype(portState({}, std::declval<Lacp::LacpIntfStatus&>()))> ports;
   std::vector<std::pair<Brix::IntfId, Lacp::LagId>> aggregators;
   std::vector<decltype(channelState({}, std::declval<Interface::EthLagIntfStatus&>()))> channels;
   std::vector<std::tuple<Brix::IntfId, Vask::String8, bool>> outcomes;
   std::vector<Brix::IntfId> disabled;

   bool operator==(const State&) const = default;
};

Network::State Network::state() const {
   State state;
   for (const Vask::Name& name : plan_.switches) {
      const Host::Switch& node = simulation_->script().named(name);
      for (const auto& [port, status] : node.lacpStatus()->portStatus()) {
         state.ports.push_back(portState(port, *status));
      }
      for (const auto& [lag, status] : node.lacpStatus()->lagStatus()) {
         state.aggregators.emplace_back(lag,
                                        status->agg() ? status->agg()->lagId() : Lacp::LagId());
      }
      for (const auto& [lag, status] : node.finalEthLagIntfStatusDir()->intfStatus()) {
         state.channels.push_back(channelState(lag, *status));
      }
      for (const auto& [port, outcome] : node.status()->phyIntf()) {
         state.outcomes.emplace_back(port, outcome->reason(), outcome->fallbackIndividual());
      }
      for (const auto& [port, cause] : node.lagDisabledIntfDir()->intfStatus()) {
         state.disabled.push_back(port);
      }
   }
   return state;
}

Network::Network(Plan plan, Test test) :
   plan_(std::move(plan)), test_(std::move(test)), history_(std::make_unique<History>()) {
   const std::string replayed = environment("LAG_FUZZ_REPLAY");
   if (replayed.empty()) {
      return;
   }
   for (const Bytes& input : History::read(replayed)) {
      run(input);
   }
}

Network::~Network() = default;

void Network::run(Input input) {
   if (!simulation_ || inputs_ == inputsPerNetwork) {
      build();
   }
   ++inputs_;
   history_->record(input);
   test_(*this, input);
   if (!settles()) {
      // It may have fallen apart after the test: give it all the time that a fresh one has.
      expectWhole();
      drop();
   }
}

Host::Switch& Network::target() const {
   return simulation_->script().named(plan_.target);
}

// Looked at in steps: the path's text is dear, and no one needs the moment exactly.
void Network::expectWhole() {
   const Expectation& whole = plan_.whole;
   const double deadline = elapsed() + whole.within;
   while (whole_->text() != wholeValue_) {
      if (elapsed() >= deadline) {
         throw Host::ExpectationFailed(whole.path + ": expected " + wholeValue_ + ", found " +
                                       whole_->text());
      }
      Vask::activityManager().run(wholeCheckStep);
   }
}

// The clock restarts only without armed timers, so the old network goes first.
void Network::drop() {
   whole_.reset();
   peers_.clear();
   simulation_.reset();
}

void Network::build() {
   drop();
   simulation_ = std::make_unique<Simulation>();
   simulation_->play(plan_.setUp);
   const Expectation& whole = plan_.whole;
   whole_ =
      std::make_unique<Vask::Path>(&simulation_->script().named(whole.switchName), whole.path);
   wholeValue_ = whole_->normalForm(whole.value);
   expectWhole();

   lastSent_.assign(plan_.ports, {});
   for (Bytes& frame : lastSent_) {
      const Brix::IntfId intfId(Brix::IntfId::Kind::ethernet, peers_.size() + 1);
      peers_.push_back(target().port(intfId).peer());
      peers_.back()->tapIs([&frame](Brix::Frame sent) { frame.assign(sent.begin(), sent.end()); });
   }
   // Long enough for every one of them to have heard from the other end, and for every timer
   // that the negotiation has left running to run out: what stays then is the settled state.
   Vask::activityManager().run(settledAfter);
   for (const Bytes& frame : lastSent_) {
      VASK_ASSERT(!frame.empty());
   }
   expectWhole();

   settled_ = std::make_unique<State>(state());
   inputs_ = 0;
   history_->restart();
}

void Network::feedFrames(Input input) {
   const double start = elapsed();
   for (std::size_t frames = 0;
        frames < mostFrames && !input.empty() && elapsed() - start < longestFeed; ++frames) {
      Vask::activityManager().run(takePause(input));
      const std::uint8_t how = take(input);
      const std::size_t port = (how & portMask) % plan_.ports;
      peers_[port]->mutedIs((how & muted) != 0);
      peers_[port]->peer()->inject(takeVariation(input, lastSent_[port], (how & tagged) != 0));
   }
   Vask::activityManager().run(reactionTime);
   for (Host::Port* peer : peers_) {
      peer->mutedIs(false);
   }
}

bool Network::settles() {
   for (double waited = 0; state() != *settled_; waited += settlingStep) {
      if (waited >= longestSettling) {
         return false;
      }
      Vask::activityManager().run(settlingStep);
   }
   return true;
}

} // namespace Fuzz
