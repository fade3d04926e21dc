// Registers the hardware state types.
#include "Vask/Register.h"
#include "Hardware/LagConfig.h"

namespace Hardware::Lag {

VASK_REGISTER(EthLagGroup);
VASK_REGISTER(EthPhyIntfLagGroup);
VASK_REGISTER(Config);
VASK_REGISTER(Input::Config);

} // namespace Hardware::Lag
