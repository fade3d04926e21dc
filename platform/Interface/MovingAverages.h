// An interface's rates: exponential averages over its load interval.
#pragma once

#include "Interface/IntfCounter.h"

namespace Interface {

// The rates at `now`, given what was counted since they were last updated. Where neither load
// interval is above 0, they are the plain rates since then.
IntfRates updateIntfMovingAverages(const IntfRates& rates, const IntfStatistics& increments,
                                   double now, LoadInterval intfInterval,
                                   LoadInterval globalInterval);

} // namespace Interface
