// Helpers of the Ethernet interface library.
#pragma once

#include "Interface/IntfStatus.h"

namespace EthIntf {

// 0 for an unknown speed.
double ethSpeedToBitsPerSecond(Interface::EthSpeed speed);

// Would move the devices of an agent's interfaces between VRFs. There are none here, so it only
// keeps the directory on which it was started.
class EthIntfVrfSmHelper : public Vask::Entity {
   VASK_ATTRIBUTES(EthIntfVrfSmHelper, Vask::Entity,
      VASK_STATE(managedIntfStatusDir, Vask::Ptr<Interface::ManagedIntfStatusDir>));

   void doStartSm(const Vask::Ptr<Interface::ManagedIntfStatusDir>& dir) {
      managedIntfStatusDirIs(dir);
   }
};

} // namespace EthIntf
