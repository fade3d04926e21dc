// Registers the member map's types.
#include "Local.h"

#include "Vask/Register.h"

namespace Lag::Agent {

VASK_REGISTER(EthLagIntfPhyConfig);
VASK_REGISTER(Local);

} // namespace Lag::Agent
