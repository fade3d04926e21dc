// Traces for the developer, by facility and level (0 to 9). A source file that traces names its
// facility once, as `const Vask::TraceHandle traceHandle("Name")` in its unnamed namespace. A trace
// that is off costs one test.
#pragma once

#include <set>
#include <sstream>

#include "Vask/Log.h"

// VASK_TRACE(5, "port ", port, " joins")
#define VASK_TRACE(level, ...) VASK_TRACE_TO(traceHandle, level, __VA_ARGS__)

// Level 8: the function's signature and, if given, " for " and what it works on.
#define VASK_TRACE_ENTRY(...) VASK_TRACE(8, __PRETTY_FUNCTION__ __VA_OPT__(, " for ", __VA_ARGS__))

#define VASK_TRACE_TO(handle, level, ...) \
   ((handle).enabled(level) ? (handle).write(level, __VA_ARGS__) : void())

namespace Vask {

class TraceHandle {
public:
   explicit TraceHandle(const char* facility);
   TraceHandle(const TraceHandle&) = delete;
   TraceHandle& operator=(const TraceHandle&) = delete;
   ~TraceHandle();

   bool enabled(int level) const { return (levels_ >> level & 1U) != 0; }
   template <class... Pieces>
   [[gnu::cold]] void write(int level, Pieces... pieces) const {
      std::ostringstream line = startLine(level);
      (line << ... << pieces);
      diagnose(line.str());
   }

   static std::set<std::string> facilities();
   // Switches on the levels whose digits are given, and the others off.
   static void levelsIs(std::string_view facility, std::string_view digits);

private:
   std::ostringstream startLine(int level) const;

   const char* facility_;
   mutable unsigned levels_ = 0;
};

} // namespace Vask
