// What `show` prints: a switch's port-channels as the agent published them, for a person.
#pragma once

#include <iosfwd>

#include "AgentInputs.h"

namespace Host {

void show(std::ostream& out, const AgentInputs& state);

} // namespace Host
