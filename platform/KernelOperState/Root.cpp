// To the kernel an interface is up or it is not: the reason why not stays in its status.
#include "KernelOperState/Root.h"

#include "Kernel/Devices.h"
#include "Vask/Register.h"

namespace KernelOperState {

VASK_REGISTER(KernelOperStateManager);
VASK_REGISTER(IntfStatusDir);
VASK_REGISTER(IntfStatusLocalDir);
VASK_REGISTER(IntfStatusOperStatusSm);
VASK_REGISTER(Root);

void KernelOperStateManager::doSetOperState(const Vask::String8& deviceName,
                                            Interface::IntfOperStatus operStatus) {
   if (!deviceName.empty()) {
      Kernel::setOperUp(deviceName, operStatus == Interface::IntfOperStatus::intfOperUp);
   }
}

IntfStatusOperStatusSm::IntfStatusOperStatusSm(Inputs inputs) : inputs_(std::move(inputs)) {
   intfStatusFollow(intfStatusDir()->intfStatus());
}

void IntfStatusOperStatusSm::doSyncIntfStatus(Brix::IntfId intfId) {
   if (const auto status = intfStatusDir()->intfStatus(intfId)) {
      kosm()->doSetOperState(status->deviceName(), status->operStatus());
   }
}

} // namespace KernelOperState
