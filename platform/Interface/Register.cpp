// Registers the interface state types.
#include "Vask/Register.h"
#include "Interface/IntfConfig.h"
#include "Interface/IntfCounter.h"
#include "Interface/IntfStatus.h"

namespace Interface {

// Registers with Vask the entity types for interface counters, configuration and status, together
// with the directories that publish them, one line for each type. DeviceIntfStatusDir and the two
// managers that fill it are registered beside the managers' code instead.
VASK_REGISTER(IntfCounter);
VASK_REGISTER(IntfConfig);
VASK_REGISTER(EthPhyIntfConfig);
VASK_REGISTER(EthLagIntfConfig);
VASK_REGISTER(GlobalIntfConfig);
VASK_REGISTER(AllIntfConfigDir);
VASK_REGISTER(AllEthPhyIntfConfigDir);
VASK_REGISTER(EthLagIntfConfigDir);
VASK_REGISTER(EthIntfConfigDir);
VASK_REGISTER(AllIntfNamespaceConfigDir);
VASK_REGISTER(IntfStatus);
VASK_REGISTER(EthIntfStatus);
VASK_REGISTER(EthPhyIntfStatus);
VASK_REGISTER(EthLagIntfStatus);
VASK_REGISTER(IntfStatusLocal);
VASK_REGISTER(AllIntfStatusDir);
VASK_REGISTER(EthIntfStatusDir);
VASK_REGISTER(AllEthPhyIntfStatusDir);
VASK_REGISTER(EthLagIntfStatusDir);
VASK_REGISTER(ManagedIntfStatusDir);
VASK_REGISTER(AllIntfStatusLocalDir);
VASK_REGISTER(EthLagIntfStatusLocalDir);

} // namespace Interface
