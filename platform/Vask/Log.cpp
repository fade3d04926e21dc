// The logger and the diagnostic output.
#include "Vask/Log.h"

#include <iomanip>
#include <iostream>

#include "Vask/Activity.h"

namespace Vask {
namespace {

// Turns messages into lines and sends each to the sink or to standard error. log() fills in the
// format and asks isRepeat() whether to go on; diagnose() then adds the time and the current
// system. That system, the sink and the held-back messages are state of the whole process.
std::string_view currentSystem;
std::function<void(const std::string&)> diagnosticSink;

// Until when each system's rate-limited messages are held back.
std::map<std::pair<std::string, std::string>, double> heldBack;

bool isRepeat(const std::string& message, double interval) {
   const double time = now();
   // Expired entries go first, so that try_emplace succeeds again for their messages. With an
   // interval of 5, a message logged at 10 is dropped until 15; the dropped repeats don't move
   // that limit, because try_emplace leaves an existing entry alone.
   std::erase_if(heldBack, [&](const auto& entry) { return entry.second <= time; });
   return !heldBack.try_emplace({std::string(currentSystem), message}, time + interval).second;
}

} // namespace

void log(const LogHandle& handle, const std::string& argument) {
   std::string text = handle.format;
   // Replaces the first "%s" only; a format without one makes replace() throw std::out_of_range.
   text.replace(text.find("%s"), 2, argument);
   // The filled-in text is compared, so the same format with another argument is no repeat.
   if (handle.minRepeatInterval > 0 && isRepeat(text, handle.minRepeatInterval)) {
      return;
   }
   diagnose(std::string(handle.name) + " (severity " + std::to_string(handle.severity) +
            "): " + text);
}

void reportException(const PtrInterface& owner, const std::exception& exception) {
   diagnose("exception in a handler of " + owner.name() + ": " + exception.what());
}

void diagnose(std::string_view message) {
   std::ostringstream line;
   line << std::fixed << std::setprecision(3) << activityManager().clock().elapsed() << ' ';
   if (!currentSystem.empty()) {
      line << currentSystem << ' ';
   }
   line << message;
   if (diagnosticSink) {
      diagnosticSink(line.str());
   } else {
      std::cerr << line.str() + '\n';
   }
}

// A new listener has heard nothing yet, so nothing is a repeat to it.
void diagnosticSinkIs(std::function<void(const std::string& line)> sink) {
   diagnosticSink = std::move(sink);
   heldBack.clear();
}

// The displaced name is kept for the destructor, so scopes nest if they end in reverse order.
SystemScope::SystemScope(std::string_view system) : outer_(std::exchange(currentSystem, system)) {}

SystemScope::~SystemScope() {
   currentSystem = outer_;
}

std::string_view SystemScope::current() {
   return currentSystem;
}

} // namespace Vask
