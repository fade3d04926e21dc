// The LACP engine's packet access. The engine enters the ports that it wants in "pdid", and finds
// in "edpc" a socket for each that passes slow-protocol frames alone. The platform's managers do
// the work; this entity builds and configures them, once.
#pragma once

#include "Interface/EthDevPamManager.h"

namespace Lacp {

class LacpPamMan : public Vask::Entity {
   VASK_COMPONENT(LacpPamMan, Vask::Entity,
      VASK_NAME_INPUT()
      VASK_INPUT(allIntfStatusDir, Vask::Ptr<const Interface::AllIntfStatusDir>)
      VASK_INPUT(allIntfStatusLocalDir, Vask::Ptr<const Interface::AllIntfStatusLocalDir>)
      VASK_NOTIFYING_CHILD(deviceIntfStatusDir, onDeviceIntfStatusDir,
                           Interface::DeviceIntfStatusDir)
      VASK_NOTIFYING_CHILD(pamDesiredIntfDir, onPamDesiredIntfDir, Interface::PamDesiredIntfDir)
      VASK_NOTIFYING_CHILD(ethDevPamCollection, onEthDevPamCollection,
                           Interface::EthDevPamCollection)
      VASK_NOTIFYING_CHILD(intfStatusManager, onIntfStatusManager, Interface::IntfStatusManager)
      VASK_NOTIFYING_CHILD(ethDevPamManager, onEthDevPamManager, Interface::EthDevPamManager)
      VASK_VALUE(initialized, onInitialized, bool)
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LacpPamMan(Inputs inputs);
};

} // namespace Lacp
