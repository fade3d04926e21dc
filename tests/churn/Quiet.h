// When to read the promises: once what they read has stopped changing.
#pragma once

#include "Switch.h"

namespace Churn {

// Lets time pass until the network has gone quiet and no agent has work queued. One that goes on
// changing is let off only where the changes are those of the two kinds that take turns for ever: a
// fallback that flips in and out, and two port-channels of one switch cabled to each other that
// share a group's last place. Any other raises a Violation.
void settle(const std::vector<Host::Switch*>& switches);

} // namespace Churn
