// Small questions that several components ask.
#pragma once

#include "Interface/IntfStatus.h"
#include "Lag/Config.h"

namespace Lag::Agent {

// Whether the interface is a physical port whose status has been published.
bool physical(Brix::IntfId intfId, const Vask::Ptr<const Interface::AllEthPhyIntfStatusDir>& dir);

// The port-channel into which the operator configured the port; the empty id for none.
Brix::IntfId configuredLag(Brix::IntfId port, const Config& config);

} // namespace Lag::Agent
