// lag-bench [scale|live]: measures the real library, and prints each figure beside its goal. Speeds
// are ratios within this one run, so that they say something of the agent and not of the machine.
#include <dlfcn.h>

#include <iostream>

#include "Measure.h"

int main(int argc, char** argv) {
   const std::string only = argc > 1 ? argv[1] : "";
   try {
      if (!dlopen(LAG_AGENT_LIBRARY, RTLD_NOW | RTLD_LOCAL)) {
         throw std::runtime_error(dlerror());
      }
      if (only != "live") {
         Bench::benchmarkScale();
      }
      if (only != "scale") {
         Bench::benchmarkLive();
      }
   } catch (const std::exception& error) {
      std::cerr << "lag-bench: " << error.what() << '\n';
      return EXIT_FAILURE;
   }
   return EXIT_SUCCESS;
}
