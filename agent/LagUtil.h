// Small questions that several components ask.
#pragma once

#include "Interface/IntfStatus.h"

namespace Lag::Agent {

// Whether the interface is a physical port whose status has been published.
bool physical(Brix::IntfId intfId, const Vask::Ptr<const Interface::AllEthPhyIntfStatusDir>& dir);

} // namespace Lag::Agent
