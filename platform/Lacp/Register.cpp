// Registers the LACP state types.
#include "Vask/Register.h"
#include "Lacp/Config.h"
#include "Lacp/Counters.h"
#include "Lacp/Status.h"

namespace Lacp {

VASK_REGISTER(CliConfig);
VASK_REGISTER(LacpPCConfig);
VASK_REGISTER(LacpIntfLagConfig);
VASK_REGISTER(LacpIntfConfig);
VASK_REGISTER(Config);
VASK_REGISTER(LacpIntfStatus);
VASK_REGISTER(LacpAggStatus);
VASK_REGISTER(LacpLagStatus);
VASK_REGISTER(LacpStatus);
VASK_REGISTER(LacpIntfCounters);
VASK_REGISTER(LacpCounters);
VASK_REGISTER(Input::LacpCounters);

} // namespace Lacp
