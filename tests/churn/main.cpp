// lag-churn: plays seeded random histories on three switches, with the audit on, and checks what
// the agent promises whenever they have settled.
//
//    lag-churn [-j JOBS] [-o DIR] FIRST-SEED SEEDS EVENTS
//                        plays SEEDS histories of EVENTS events each, JOBS at a time (every core)
//    lag-churn FILE      plays a history that a failure has left
//
// Each history runs in a process of its own, so that a crash or a hang is reported like any other
// failure. One history alone prints its failure in full: the history on standard output, the broken
// promise and the network on standard error. Of several, each failure leaves DIR/SEED.history and
// DIR/SEED.log (DIR is churn-failures), a progress line counts them, and the end sums them up by
// kind.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <thread>

#include "Events.h"
#include "Promises.h"
#include "World.h"

namespace {

using Lines = std::vector<std::string>;

// A history that has not ended after this much of its own CPU time is caught in a loop. CPU time,
// not the clock, since a machine full of histories may keep one waiting for long.
constexpr rlim_t hangSeconds = 240;

// What a history's process shares with the one that waits for it.
struct Outcome {
   std::size_t played; // lines begun
   char kind[160];     // the broken promise, without the port that broke it
};

void noteKind(Outcome& outcome, const std::string& what) {
   // "b Ethernet2: a member without link" is of the kind "a member without link".
   const auto colon = what.find(": ");
   std::string kind = colon == std::string::npos ? what : what.substr(colon + 2);
   kind = kind.substr(0, kind.find('\n'));
   std::snprintf(outcome.kind, sizeof outcome.kind, "%s", kind.c_str());
}

int play(const Lines& lines, Outcome& outcome) {
   Churn::World world;
   try {
      for (outcome.played = 0; outcome.played < lines.size();) {
         world.play(lines[outcome.played++]);
      }
   } catch (const Churn::Violation& violation) {
      noteKind(outcome, violation.what());
      std::cerr << "violation: " << violation.what() << '\n' << world.show();
      return EXIT_FAILURE;
   }
   return EXIT_SUCCESS;
}

// A failed consistency check stops the process after one line that says which check failed.
std::string stoppedBy(const std::filesystem::path& log) {
   std::ifstream in(log);
   for (std::string line; std::getline(in, line);) {
      if (line.find("consistency check failed") != std::string::npos) {
         return line;
      }
   }
   return {};
}

std::string kindOf(int status, const Outcome& outcome, const std::filesystem::path& log) {
   if (outcome.kind[0] != '\0') {
      return outcome.kind;
   }
   if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU) {
      return "no end after " + std::to_string(hangSeconds) + " s of CPU";
   }
   if (std::string check = stoppedBy(log); !check.empty()) {
      return check;
   }
   return WIFSIGNALED(status) ? std::string("stopped by ") + strsignal(WTERMSIG(status))
                              : "exit status " + std::to_string(WEXITSTATUS(status));
}

void writeHistory(std::ostream& out, const Lines& lines, std::size_t played) {
   for (std::size_t i = 0; i < played && i < lines.size(); ++i) {
      out << lines[i] << '\n';
   }
}

class Runner {
public:
   Runner(unsigned jobs, std::filesystem::path dir, int events, bool alone) :
      jobs_(jobs), dir_(std::move(dir)), events_(events), alone_(alone) {
      void* shared = mmap(nullptr, sizeof(Outcome) * jobs_, PROT_READ | PROT_WRITE,
                          MAP_SHARED | MAP_ANONYMOUS, -1, 0);
      if (shared == MAP_FAILED) {
         throw std::runtime_error("no shared memory for the outcomes");
      }
      outcomes_ = static_cast<Outcome*>(shared);
   }

   // Tells whether every history kept every promise.
   bool run(unsigned first, unsigned seeds) {
      seeds_ = seeds;
      for (unsigned seed = first; seed < first + seeds; ++seed) {
         if (running_.size() == jobs_) {
            reap();
         }
         start(seed);
      }
      while (!running_.empty()) {
         reap();
      }
      summarise();
      return failures_.empty();
   }

private:
   struct Job {
      unsigned seed;
      unsigned slot;
   };

   void start(unsigned seed) {
      const unsigned slot = freeSlot();
      Outcome& outcome = outcomes_[slot];
      outcome = {};
      const pid_t child = fork();
      if (child == 0) {
         const rlimit cpu{.rlim_cur = hangSeconds, .rlim_max = RLIM_INFINITY};
         setrlimit(RLIMIT_CPU, &cpu);
         if (!alone_) {
            logInto(seed);
         }
         std::exit(play(Churn::history(seed, events_), outcome));
      }
      running_[child] = {seed, slot};
   }

   void logInto(unsigned seed) {
      std::filesystem::create_directories(dir_);
      const int log = open(logFile(seed).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (log >= 0) {
         dup2(log, STDERR_FILENO);
         close(log);
      }
   }

   void reap() {
      int status = -1;
      const pid_t child = wait(&status);
      const Job job = running_.at(child);
      running_.erase(child);
      ++done_;
      if (status != 0) {
         failed(job, status);
      } else if (!alone_) {
         std::filesystem::remove(logFile(job.seed));
      }
      progress();
   }

   void failed(const Job& job, int status) {
      const Outcome& outcome = outcomes_[job.slot];
      const std::string kind = kindOf(status, outcome, logFile(job.seed));
      failures_[kind].push_back(job.seed);
      const Lines lines = Churn::history(job.seed, events_);
      if (alone_) {
         std::cout << "# seed " << job.seed << " failed (" << kind << ") after these lines\n";
         writeHistory(std::cout, lines, outcome.played);
         return;
      }
      std::ofstream history(dir_ / (std::to_string(job.seed) + ".history"));
      writeHistory(history, lines, outcome.played);
   }

   void progress() const {
      if (alone_) {
         return;
      }
      std::size_t failed = 0;
      for (const auto& [kind, seeds] : failures_) {
         failed += seeds.size();
      }
      // At a terminal the line is redrawn; elsewhere a line every hundred histories will do.
      if (isatty(STDERR_FILENO)) {
         std::cerr << '\r' << done_ << '/' << seeds_ << " histories, " << failed << " failed"
                   << std::flush;
      } else if (done_ % 100 == 0 || done_ == seeds_) {
         std::cerr << done_ << '/' << seeds_ << " histories, " << failed << " failed\n";
      }
   }

   void summarise() const {
      if (alone_) {
         return;
      }
      if (isatty(STDERR_FILENO)) {
         std::cerr << '\n';
      }
      for (const auto& [kind, seeds] : failures_) {
         std::cout << seeds.size() << " x " << kind << ":";
         for (const unsigned seed : seeds) {
            std::cout << ' ' << seed;
         }
         std::cout << '\n';
      }
      if (failures_.empty()) {
         std::error_code ignored; // the folder stays if it holds anything else
         std::filesystem::remove(dir_, ignored);
         return;
      }
      std::cout << "each failure's history and log are in " << dir_.string() << '/' << '\n';
   }

   unsigned freeSlot() const {
      std::set<unsigned> taken;
      for (const auto& [child, job] : running_) {
         taken.insert(job.slot);
      }
      unsigned slot = 0;
      while (taken.contains(slot)) {
         ++slot;
      }
      return slot;
   }

   std::string logFile(unsigned seed) const {
      return (dir_ / (std::to_string(seed) + ".log")).string();
   }

   const unsigned jobs_;
   const std::filesystem::path dir_;
   const int events_;
   const bool alone_;
   Outcome* outcomes_ = nullptr;
   unsigned seeds_ = 0;
   unsigned done_ = 0;
   std::map<pid_t, Job> running_;
   std::map<std::string, std::vector<unsigned>> failures_;
};

int replay(const char* file) {
   std::ifstream in(file);
   Lines lines;
   for (std::string line; std::getline(in, line);) {
      lines.push_back(line);
   }
   if (lines.empty()) {
      std::cerr << file << ": no history to be read\n";
      return EXIT_FAILURE;
   }
   Outcome outcome{};
   return play(lines, outcome);
}

int usage() {
   std::cerr << "usage: lag-churn [-j JOBS] [-o DIR] FIRST-SEED SEEDS EVENTS | lag-churn FILE\n";
   return EXIT_FAILURE;
}

int run(int argc, char** argv) {
   unsigned jobs = std::max(1U, std::thread::hardware_concurrency());
   std::filesystem::path dir = "churn-failures";
   int option = 0;
   while ((option = getopt(argc, argv, "j:o:")) != -1) {
      switch (option) {
      case 'j': jobs = std::max(1, std::atoi(optarg)); break;
      case 'o': dir = optarg; break;
      default: return usage();
      }
   }
   const int left = argc - optind;
   if (left == 1) {
      return replay(argv[optind]);
   }
   if (left != 3) {
      return usage();
   }
   const unsigned first = std::stoul(argv[optind]);
   const unsigned seeds = std::stoul(argv[optind + 1]);
   const int events = std::stoi(argv[optind + 2]);
   const bool alone = seeds == 1;
   Runner runner(alone ? 1 : std::min(jobs, std::max(seeds, 1U)), dir, events, alone);
   return runner.run(first, seeds) ? EXIT_SUCCESS : EXIT_FAILURE;
}

} // namespace

int main(int argc, char** argv) {
   try {
      return run(argc, argv);
   } catch (const std::exception& error) {
      std::cerr << "lag-churn: " << error.what() << '\n';
      return usage();
   }
}
