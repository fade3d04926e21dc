// From an interface's configured MTU to the one with which it runs.
#pragma once

#include "Interface/IntfStatus.h"

namespace Interface {

// Gives the status the configured MTU, or its `maxMtu` if that is smaller, and passes it on to the
// kernel device if one is known. Tells whether the device has it. Does nothing without a `maxMtu`.
bool syncMtu(IntfStatus& status, const IntfConfig& config, bool deviceKnown);

} // namespace Interface
