// Messages for the operator, and the diagnostic output that they share with traces.
#pragma once

#include <functional>
#include <string_view>

#include "Vask/Text.h"

namespace Vask {

inline constexpr const char* NoActionRequired =
   "No action is required -- this message is for information only.";

// The severities of syslog that messages have.
enum Severity { severityWarning = 4, severityNotice = 5 };

struct LogHandle {
   const char* name;
   Severity severity;
   const char* format; // With one "%s".
   const char* explanation;
   const char* recommendedAction;
   double minRepeatInterval = 0.0; // Seconds for which the same message is not repeated.
};

void log(const LogHandle& handle, const std::string& argument);

template <class T>
void log(const LogHandle& handle, const T& argument) {
   log(handle, valueToStrep(argument));
}

// Says that a handler of `owner` threw.
void reportException(const PtrInterface& owner, const std::exception& exception);

// Writes one line, headed by the time since the start and the system's name.
void diagnose(std::string_view message);

// Sends those lines somewhere else than to standard error; null sends them there again.
void diagnosticSinkIs(std::function<void(const std::string& line)> sink);

// While it lives, names the system on whose behalf the process works: a process may play several.
// The name must outlive the scope.
class SystemScope {
public:
   explicit SystemScope(std::string_view system);
   SystemScope(const SystemScope&) = delete;
   SystemScope& operator=(const SystemScope&) = delete;
   ~SystemScope();

   static std::string_view current();

private:
   std::string_view outer_;
};

} // namespace Vask
