// Registers the LACP side's root and creator.
#include "LacpAgent.h"

#include "Vask/Register.h"

namespace Lacp::Agent {

VASK_REGISTER(AgentCreator);
VASK_REGISTER(Root);

} // namespace Lacp::Agent
