// lag-host: loads the agent's library and plays a script against it.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <system_error>

#include "Script.h"
#include "Vask/Trace.h"

namespace {

enum ExitStatus { success = 0, expectationFailed = 1, badInput = 2 };

constexpr std::string_view usage =
   "usage: lag-host [--audit] [--trace FACILITY[/LEVELS]]... SCRIPT";

struct CommandLine {
   Host::Script::Options options;
   std::string script;
};

void enableTrace(std::string_view argument) {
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
      if (*argument == "--audit") {
         commandLine.options.audit = true;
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
   const auto library =
      std::filesystem::read_symlink("/proc/self/exe").replace_filename(LAG_AGENT_LIBRARY);
   if (!dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      throw std::runtime_error(dlerror());
   }
}

class LineReader {
public:
   explicit LineReader(const std::string& file) :
      fd_(file == "-" ? dup(STDIN_FILENO) : open(file.c_str(), O_RDONLY | O_CLOEXEC)) {
      if (fd_ < 0) {
         throw std::system_error(errno, std::generic_category(), "the script can't be opened");
      }
   }
   LineReader(const LineReader&) = delete;
   LineReader& operator=(const LineReader&) = delete;
   ~LineReader() { close(fd_); }

   bool isTerminal() const { return isatty(fd_) != 0; }

   // Nothing at the end of the input.
   std::optional<std::string> next() {
      while (pending_.find('\n') == std::string::npos && fill()) {
      }
      if (pending_.empty()) {
         return std::nullopt;
      }
      std::string line = pending_.substr(0, pending_.find('\n'));
      pending_.erase(0, line.size() + 1);
      return line;
   }

private:
   bool fill() {
      constexpr std::size_t longestLine = 1 << 20;
      if (pending_.size() > longestLine) {
         throw std::runtime_error("the line is longer than a megabyte; is this a script?");
      }
      std::array<char, 4096> buffer{};
      const ssize_t size = read(fd_, buffer.data(), buffer.size());
      if (size < 0) {
         throw std::system_error(errno, std::generic_category(), "the script can't be read");
      }
      pending_.append(buffer.data(), size);
      return size > 0;
   }

   int fd_;
   std::string pending_;
};

ExitStatus play(const CommandLine& commandLine) {
   int lineNumber = 0;
   const auto report = [&](const std::exception& error) {
      std::cerr << commandLine.script << ':' << lineNumber << ": " << error.what() << '\n';
      return dynamic_cast<const Host::ExpectationFailed*>(&error) ? expectationFailed : badInput;
   };
   try {
      LineReader reader(commandLine.script);
      Host::Script script(std::cout, commandLine.options);
      for (lineNumber = 1; const auto line = reader.next(); ++lineNumber) {
         try {
            script.execute(*line);
         } catch (const std::runtime_error& error) {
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
      loadAgent();
      return play(parse({argv + 1, argv + argc}));
   } catch (const std::exception& error) {
      std::cerr << "lag-host: " << error.what() << '\n';
      return badInput;
   }
}
