// The two managers that fill device directories.
#include "Interface/IntfStatusManager.h"

#include "Vask/Register.h"

namespace Interface {
namespace {

// Turns interface statuses into device directory entries. The constructors walk the interfaces
// already listed; from then on the watchers call the same handlers. Each handler looks its
// interface up afresh, passes the status on to be followed and ends in this helper. An empty name
// deletes the entry, so a status that is gone and one without a device name are treated alike.
void publish(DeviceIntfStatusDir& dir, Brix::IntfId intfId, const IntfStatusAndDeviceName& entry) {
   if (entry.deviceName.empty()) {
      dir.intfStatusAndDeviceNameDel(intfId);
   } else {
      dir.intfStatusAndDeviceNameIs(intfId, entry);
   }
}

} // namespace

VASK_REGISTER(DeviceIntfStatusDir);
VASK_REGISTER(IntfStatusManager);
VASK_REGISTER(LagLocalDeviceIntfStatusManager);

// Without the statuses there is nothing to publish until they are given.
IntfStatusManager::IntfStatusManager(Inputs inputs) : inputs_(std::move(inputs)) {
   if (!allIntfStatusDir()) {
      return;
   }
   for (const auto intfId : allIntfStatusDir()->intfStatus().keys()) {
      handleIntfStatus(intfId);
   }
}

void IntfStatusManager::handleIntfStatus(Brix::IntfId intfId) {
   const auto status = allIntfStatusDir()->intfStatus(intfId);
   intfStatusFollow(intfId, status);
   // A null status gives an empty name, so publish() removes the entry and never stores a null
   // status.
   publish(*kernelIntfStatusDir(), intfId, {status, status ? status->deviceName() : ""});
}

LagLocalDeviceIntfStatusManager::LagLocalDeviceIntfStatusManager(Inputs inputs) :
   inputs_(std::move(inputs)) {
   if (!allIntfStatusDir()) {
      return;
   }
   for (const auto intfId : allIntfStatusDir()->intfStatus().keys()) {
      handleLagStatus(intfId);
   }
}

void LagLocalDeviceIntfStatusManager::handleLagStatus(Brix::IntfId lag) {
   const auto status = Vask::downcast<const EthLagIntfStatus>(allIntfStatusDir()->intfStatus(lag));
   lagStatusFollow(lag, status);
   // Only `localDeviceName` counts here: a port-channel that has just a `deviceName` gets no entry
   // from this manager.
   publish(*kernelIntfStatusDir(), lag, {status, status ? status->localDeviceName() : ""});
}

} // namespace Interface
