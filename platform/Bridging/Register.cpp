// Registers the bridging state types.
#include "Vask/Register.h"
#include "Bridging/Config.h"

namespace Bridging {

VASK_REGISTER(Config);
VASK_REGISTER(HwCapabilities);

} // namespace Bridging
