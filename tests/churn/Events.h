// The random history that one seed stands for, as script lines.
//
// Three switches stand in a ring. Each has a LACP port-channel to the next, one to the one before,
// and a static one that is cabled to itself. Half of the events damage that network and the other
// half mend one piece of it, so that there is always something up to be disturbed.
#pragma once

#include <string>
#include <vector>

namespace Churn {

inline const std::vector<std::string> switchNames = {"a", "b", "c"};
inline constexpr int portsPerSwitch = 8;
inline constexpr int channelsPerSwitch = 3;

// Besides the host's commands, the lines use those of World.
std::vector<std::string> history(unsigned seed, int events);

} // namespace Churn
