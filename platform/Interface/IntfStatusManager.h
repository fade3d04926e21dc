// The device view of the interfaces: which of them have a kernel device, and by what name.
#pragma once

#include "Interface/IntfStatus.h"

namespace Interface {

// Pairs an interface's status with a device name, and keeps a directory of such pairs in step with
// the statuses. Each manager listens at two levels: to the directory, for an interface's status
// coming, going or being replaced, and to the single status, for a change of its name. Both kinds
// of watcher lead to one private handler that is given only the interface's id and reads the
// current state again, so it does not matter which of them called.
struct IntfStatusAndDeviceName {
   Vask::Ptr<const IntfStatus> intfStatus{};
   // Taken from `deviceName` or `localDeviceName` of the status, depending on the manager that
   // published the entry.
   Vask::String8 deviceName{};

   VASK_FIELDS(IntfStatusAndDeviceName, intfStatus, deviceName);
};

class DeviceIntfStatusDir : public Vask::Entity {
   VASK_ATTRIBUTES(DeviceIntfStatusDir, Vask::Entity,
      VASK_MAP(intfStatusAndDeviceName, onIntfStatusAndDeviceName, Brix::IntfId,
               IntfStatusAndDeviceName));
};

// Keeps an entry in `kernelIntfStatusDir` for every interface that has a `deviceName`.
class IntfStatusManager : public Vask::PtrInterface {
   struct VaskAllIntfStatusDir : Vask::Watcher<const AllIntfStatusDir, IntfStatusManager> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId intfId) override { owner().handleIntfStatus(intfId); }
   };
   struct VaskIntfStatus : Vask::Watcher<const IntfStatus, IntfStatusManager> {
      using Watcher::Watcher;
      // The entry is keyed by interface, not by name: a rename overwrites it, and a name that
      // becomes empty deletes it.
      void onDeviceName() override { owner().handleIntfStatus(notifier().intfId()); }
   };

   VASK_COMPONENT(IntfStatusManager, Vask::PtrInterface,
      VASK_WATCHED_INPUT(allIntfStatusDir, VaskAllIntfStatusDir)
      VASK_INPUT(allIntfStatusLocalDir, Vask::Ptr<const AllIntfStatusLocalDir>)
      VASK_REQUIRED_INPUT(kernelIntfStatusDir, Vask::Ptr<DeviceIntfStatusDir>)
      VASK_WATCHERS(intfStatus, Brix::IntfId, VaskIntfStatus));

   explicit IntfStatusManager(Inputs inputs);

private:
   // Brings one interface's entry up to date, whether its status is new, changed or gone. Calling
   // it again without a change publishes the same result.
   void handleIntfStatus(Brix::IntfId intfId);
};

// The same for every port-channel that has a `localDeviceName`.
class LagLocalDeviceIntfStatusManager : public Vask::PtrInterface {
   using Manager = LagLocalDeviceIntfStatusManager;

   struct VaskAllIntfStatusDir : Vask::Watcher<const AllIntfStatusDir, Manager> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override { owner().handleLagStatus(lag); }
   };
   struct VaskLagStatus : Vask::Watcher<const EthLagIntfStatus, Manager> {
      using Watcher::Watcher;
      void onLocalDeviceName() override { owner().handleLagStatus(notifier().intfId()); }
   };

   VASK_COMPONENT(LagLocalDeviceIntfStatusManager, Vask::PtrInterface,
      VASK_WATCHED_INPUT(allIntfStatusDir, VaskAllIntfStatusDir)
      VASK_INPUT(allIntfStatusLocalDir, Vask::Ptr<const AllIntfStatusLocalDir>)
      VASK_REQUIRED_INPUT(kernelIntfStatusDir, Vask::Ptr<DeviceIntfStatusDir>)
      VASK_WATCHERS(lagStatus, Brix::IntfId, VaskLagStatus));

   explicit LagLocalDeviceIntfStatusManager(Inputs inputs);

private:
   // Takes the status as an EthLagIntfStatus, since `localDeviceName` exists only there.
   void handleLagStatus(Brix::IntfId lag);
};

} // namespace Interface
