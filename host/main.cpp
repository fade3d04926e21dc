// lag-host: loads the agent's library and plays a script against it.
#include <dlfcn.h>

#include <filesystem>
#include <iostream>

#include "LineReader.h"
#include "Live.h"
#include "Script.h"
#include "Vask/Trace.h"

namespace {

enum ExitStatus { success = 0, expectationFailed = 1, badInput = 2 };

constexpr std::string_view usage =
   "usage: lag-host [--live] [--audit] [--trace FACILITY[/LEVELS]]... SCRIPT";

struct CommandLine {
   bool live = false;
   bool audit = false;
   std::string script;
};

void enableTrace(std::string_view argument) {
   // Without a slash, find() gives npos and substr() takes the whole argument; facility then
   // equals argument, and all ten levels are chosen. NAME/27 gives the levels 27.
   const auto facility = argument.substr(0, argument.find('/'));
   const auto known = Vask::TraceHandle::facilities();
   if (!known.contains(std::string(facility))) {
      Vask::refuse(facility, "one of the trace facilities " + Vask::join(known, ", "));
   }
   Vask::TraceHandle::levelsIs(
      facility, facility == argument ? "0123456789" : argument.substr(facility.size() + 1));
}

CommandLine parse(const std::vector<std::string_view>& arguments) {
   CommandLine commandLine;
   for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
      if (*argument == "--live") {
         commandLine.live = true;
      } else if (*argument == "--audit") {
         // Tracing, unlike the two flags, takes effect while the arguments are still being read.
         commandLine.audit = true;
      } else if (*argument == "--trace" && argument + 1 != arguments.end()) {
         enableTrace(*++argument);
      } else if (commandLine.script.empty() && (*argument == "-" || !argument->starts_with('-'))) {
         commandLine.script = *argument;
      } else {
         Vask::refuse(*argument, "expected here; " + std::string(usage));
      }
   }
   if (commandLine.script.empty()) {
      throw Vask::RangeException("no script; " + std::string(usage));
   }
   return commandLine;
}

// The library stands beside the program, and registers its types as it is loaded. It is never
// unloaded.
void loadAgent() {
   // The link names the running program itself, so the library is found whatever the working
   // directory is.
   const auto library =
      std::filesystem::read_symlink("/proc/self/exe").replace_filename(LAG_AGENT_LIBRARY);
   // RTLD_NOW resolves every function symbol here, so that a missing one fails at the start and
   // not in the middle of a script.
   if (!dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      throw std::runtime_error(dlerror());
   }
}

ExitStatus play(const CommandLine& commandLine) {
   int lineNumber = 0;
   const auto report = [&](const std::exception& error) {
      std::cerr << commandLine.script << ':' << lineNumber << ": " << error.what() << '\n';
      return dynamic_cast<const Host::ExpectationFailed*>(&error) ? expectationFailed : badInput;
   };
   try {
      Host::LineReader reader(commandLine.script);
      Host::Script::Options options{.audit = commandLine.audit};
      // Declared before script, and so destroyed after it: the interrupted callback refers to this
      // object.
      std::optional<Host::Live> live;
      if (commandLine.live) {
         live.emplace();
         options.interrupted = [&] { return live->interrupted(); };
         reader.turnLoopUntil(options.interrupted);
      }
      Host::Script script(std::cout, options);
      for (lineNumber = 1; const auto line = reader.next(); ++lineNumber) {
         try {
            script.execute(*line);
         } catch (const std::runtime_error& error) {
            // At a terminal the error is only printed and the next line is read, so such a session
            // still ends with success. Otherwise the first error ends the run with its status.
            if (const auto status = report(error); !reader.isTerminal()) {
               return status;
            }
         }
      }
   } catch (const std::runtime_error& error) {
      return report(error);
   }
   return success;
}

} // namespace

int main(int argc, char** argv) {
   try {
      // Must come before parse(), which checks each --trace facility against those registered by
      // then.
      loadAgent();
      return play(parse({argv + 1, argv + argc}));
   } catch (const std::exception& error) {
      std::cerr << "lag-host: " << error.what() << '\n';
      return badInput;
   }
}
