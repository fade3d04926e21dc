// The entry to the LACP side.
//
// The host creates a Root by type name and sets its `agent`. On that it sets the packet-access
// manager, and then the engine, with the manager's two directories among its inputs; nothing here
// connects the two. The LAG side's fallback watches `agent` and `lacpSm` to reach the live engine.
#pragma once

#include "LacpPamMan.h"
#include "Lag/LacpSm.h"

namespace Lacp::Agent {

class AgentCreator : public Vask::Entity {
   VASK_COMPONENT(AgentCreator, Vask::Entity,
      // Only held: they are what makes two creators the same.
      VASK_INPUT(config, Vask::Ptr<Config>)
      VASK_INPUT(status, Vask::Ptr<LacpStatus>)
      VASK_INPUT(counters, Vask::Ptr<LacpCounters>)
      VASK_NOTIFYING_CHILD(lacpPamMan, onLacpPamMan, LacpPamMan)
      VASK_NOTIFYING_CHILD(lacpSm, onLacpSm, LacpSm));

   explicit AgentCreator(Inputs inputs) : Entity("LacpAgent"), inputs_(std::move(inputs)) {}
};

class Root : public Vask::Entity {
   VASK_ATTRIBUTES(Root, Vask::Entity,
      VASK_NOTIFYING_CHILD(agent, onAgent, AgentCreator));
};

} // namespace Lacp::Agent
