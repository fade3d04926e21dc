// Any text as a script. As at a terminal, a bad line or a failed `expect` does not end it.
#include <algorithm>

#include "Simulation.h"
#include "Words.h"

namespace {

// A script may ask for a day of time on every line. This much lets the agent's longest timer run
// out; the lines after that are played with the clock standing still.
constexpr double lifetime = 150;

// Where the agent's neighbours write: whole inputs, and two attributes among the agent's own.
constexpr std::string_view neighboursInputs[] = {
   "bridgingConfig.",      "bridgingHwCapabilities.", "ethLagIntfConfigDir.",
   "ethPhyIntfConfigDir.", "ethPhyIntfStatusDir.",    "globalIntfConfig.",
   "lacpCliConfig.",       "lacpOverrideDir.",        "reflectorConfig.",
   "txCounters.",
};
constexpr std::string_view neighboursAttributes[] = {".stayInStandby", ".counterUpdateRequestTime"};

// A `set` on what only the agent writes is the one way in which a script may break it.
bool setsTheAgentsState(std::string_view line) {
   Host::Words words(line);
   if (!words.skip("set")) {
      return false;
   }
   const std::string path = words.next();
   return std::ranges::none_of(neighboursInputs, [&](auto in) { return path.starts_with(in); }) &&
          std::ranges::none_of(neighboursAttributes, [&](auto at) { return path.ends_with(at); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
   Fuzz::Simulation simulation(lifetime);
   std::istringstream script(std::string(data, data + size));
   for (std::string line; std::getline(script, line);) {
      try {
         if (!setsTheAgentsState(line)) {
            simulation.script().execute(line);
         }
      } catch (const std::runtime_error&) { // NOLINT(*-empty-catch): a refusal is a sound answer
      }
   }
   return 0;
}
