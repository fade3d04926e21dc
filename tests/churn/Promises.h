// What the agent promises of a network that has been left alone for long enough. Each check reads
// only published state, and raises a Violation.
#pragma once

#include "Switch.h"

namespace Churn {

struct Violation : std::logic_error {
   using std::logic_error::logic_error;
};

// The port-channel that a port is configured into, and the hardware group that a port is in; none
// for a port without either.
Brix::IntfId channelOf(const Host::Switch& sw, Brix::IntfId port);
Vask::Ptr<const Hardware::Lag::EthLagGroup> groupOf(const Host::Switch& sw, Brix::IntfId port);

// Members are fit, limits hold, speeds add up, and whatever is left out has a reason.
void checkSettled(const Host::Switch& sw);
// Both ends of a cable over which LACP runs see the same.
void checkCables(const std::vector<Host::Switch*>& switches);
void checkFullyUp(const Host::Switch& sw);
void checkNothingLeft(const Host::Switch& sw);

} // namespace Churn
