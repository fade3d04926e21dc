// The status shows the MTU that the hardware runs with, whatever becomes of the kernel device.
#include "Interface/Mtu.h"

#include "Kernel/Devices.h"

namespace Interface {

bool syncMtu(IntfStatus& status, const IntfConfig& config, bool deviceKnown) {
   if (status.maxMtu() == 0) {
      return false;
   }
   status.mtuIs(std::min(config.mtu(), status.maxMtu()));
   return deviceKnown && !status.deviceName().empty() &&
          Kernel::setMtu(status.deviceName(), status.mtu());
}

} // namespace Interface
