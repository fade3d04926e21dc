// The way from a system's directory to its running LACP engine. The engine has a root of its own,
// which the host may create before or after the LAG side's, so it can only be found by name.
#pragma once

#include <array>

#include "LacpAgent.h"

namespace Lag::Agent {

// Each object leads to the next; all behind a missing one are missing too.
struct PathToLacpEngine {
   Vask::Ptr<const Vask::Dir> dir{};
   Vask::Ptr<const Lacp::Agent::Root> root{};
   Vask::Ptr<const Lacp::Agent::AgentCreator> agent{};
   Vask::Ptr<const Lacp::LacpSm> engine{};

   // Of four names, one for each object, that of the first which is missing.
   const char* firstMissing(const std::array<const char*, 4>& names) const {
      return names[(dir ? 1 : 0) + (root ? 1 : 0) + (agent ? 1 : 0)];
   }
};

inline PathToLacpEngine findLacpEngine(const Vask::Ptr<const Vask::Dir>& sysdir,
                                       const Vask::Name& agentName) {
   PathToLacpEngine found;
   found.dir = sysdir ? sysdir->entity<Vask::Dir>(agentName) : nullptr;
   found.root = found.dir ? found.dir->entity<Lacp::Agent::Root>("root") : nullptr;
   found.agent = found.root ? found.root->agent() : nullptr;
   found.engine = found.agent ? found.agent->lacpSm() : nullptr;
   return found;
}

} // namespace Lag::Agent
