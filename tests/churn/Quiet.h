// When to read the promises: once what they read has stopped changing.
#pragma once

#include "Switch.h"

namespace Churn {

// Lets time pass until the network has gone quiet and no agent has work queued. One that goes on
// changing is let off only where the changes are the known flip in and out of fallback; any other
// raises a Violation.
void settle(const std::vector<Host::Switch*>& switches);

} // namespace Churn
