// lag-churn: plays seeded random histories on three switches, with the audit on, and checks what
// the agent promises whenever they have settled.
//
//    lag-churn FIRST-SEED SEEDS EVENTS    plays SEEDS histories of EVENTS events each
//    lag-churn FILE                       plays a history that a failure has printed
//
// Each history runs in a process of its own, so that a crash is reported like any other failure.
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iostream>

#include "Events.h"
#include "Promises.h"
#include "World.h"

namespace {

using Lines = std::vector<std::string>;

// `played` counts the lines that have been begun.
int play(const Lines& lines, std::size_t& played) {
   Churn::World world;
   try {
      for (played = 0; played < lines.size();) {
         world.play(lines[played++]);
      }
   } catch (const Churn::Violation& violation) {
      std::cerr << "violation: " << violation.what() << '\n' << world.show();
      return EXIT_FAILURE;
   }
   return EXIT_SUCCESS;
}

bool survives(unsigned seed, int events, std::size_t& played) {
   const Lines lines = Churn::history(seed, events);
   const pid_t child = fork();
   if (child == 0) {
      constexpr unsigned hangSeconds = 240;
      alarm(hangSeconds);
      std::exit(play(lines, played));
   }
   int status = -1;
   waitpid(child, &status, 0);
   if (status != 0) {
      std::cout << "# seed " << seed << " failed after these lines\n";
      for (std::size_t i = 0; i < played; ++i) {
         std::cout << lines[i] << '\n';
      }
   }
   return status == 0;
}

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
   std::size_t played = 0;
   return play(lines, played);
}

} // namespace

int main(int argc, char** argv) {
   if (argc == 2) {
      return replay(argv[1]);
   }
   if (argc != 4) {
      std::cerr << "usage: lag-churn FIRST-SEED SEEDS EVENTS | lag-churn FILE\n";
      return EXIT_FAILURE;
   }
   auto* played = static_cast<std::size_t*>(mmap(
      nullptr, sizeof(std::size_t), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
   const unsigned first = std::stoul(argv[1]);
   for (unsigned seed = first; seed < first + std::stoul(argv[2]); ++seed) {
      if (!survives(seed, std::stoi(argv[3]), *played)) {
         return EXIT_FAILURE;
      }
   }
   return EXIT_SUCCESS;
}
