// What `show` prints: a switch's port-channels as the agent published them, and the ports on which
// the reflector runs, for a person.
#pragma once

#include <iosfwd>

#include "Switch.h"

namespace Host {

void show(std::ostream& out, Switch& state);

} // namespace Host
