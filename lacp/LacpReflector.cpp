// Registers the reflector's state types. Each directory is born with its children.
#include "LacpReflector.h"

#include "Vask/Register.h"

namespace Lacp {

VASK_REGISTER(LacpReflectorConfig);
VASK_REGISTER(LacpReflectorStatus);
VASK_REGISTER(LacpReflectorConfigDir);
VASK_REGISTER(LacpReflectorStatusDir);

LacpReflectorConfigDir::LacpReflectorConfigDir(Vask::Name name) : Entity(std::move(name)) {
   configIs("config");
}

LacpReflectorStatusDir::LacpReflectorStatusDir(Vask::Name name) : Entity(std::move(name)) {
   statusIs("status");
   countersIs("counters");
}

} // namespace Lacp
