// The two ways in which something goes wrong. A caller's bad value raises an exception; a broken
// invariant stops the process. Nothing that a peer sends or a neighbour writes may do the latter.
#pragma once

#include <stdexcept>
#include <string_view>

namespace Vask {

// A value, a name or a text that the receiver can't accept.
struct RangeException : std::runtime_error {
   using std::runtime_error::runtime_error;
};

[[noreturn]] void assertionFailed(std::string_view what, const char* file, int line);

} // namespace Vask

// Consistency checks are made in every build.
#define VASK_FAIL(what) ::Vask::assertionFailed(what, __FILE__, __LINE__)
#define VASK_ASSERT(condition) ((condition) ? void() : VASK_FAIL(#condition))
