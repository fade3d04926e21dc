// Registers the LAG state types.
#include "Vask/Register.h"
#include "Lag/Config.h"
#include "Lag/Debug.h"
#include "Lag/Input.h"
#include "Lag/Status.h"

namespace Lag {

VASK_REGISTER(EthPhyIntfLagConfig);
VASK_REGISTER(Config);
VASK_REGISTER(Partition);
VASK_REGISTER(EthLagIntfInternalStatus);
VASK_REGISTER(EthLagIntfInternalConfig);
VASK_REGISTER(EthPhyIntfLagStatus);
VASK_REGISTER(Status);
VASK_REGISTER(Agent::Status);
VASK_REGISTER(EthLagIntfDebugStatus);
VASK_REGISTER(EthPhyIntfLagDebugStatus);
VASK_REGISTER(Debug);
VASK_REGISTER(Input::Config);
VASK_REGISTER(Input::Status);
VASK_REGISTER(Input::EthLagIntfStatusDir);
VASK_REGISTER(Input::IntfDeviceNameDir);
VASK_REGISTER(Input::LacpOverrideDir);

} // namespace Lag
