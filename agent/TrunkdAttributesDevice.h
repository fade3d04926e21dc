// The oper state of a port-channel's kernel devices. The platform keeps its own device in step with
// the final status that it is handed here. A second, local device is always up, whatever the
// port-channel's state.
#pragma once

#include "Interface/IntfStatusManager.h"
#include "KernelOperState/Root.h"

namespace Lag::Agent {

// Listens at three levels and routes each to the narrowest handler that covers it. A status that
// enters or leaves the directory goes through handleIntfStatus, which does everything for that
// port-channel. An entry in one of the two device directories leads to that device's step alone. A
// name that changes inside a status is heard by VaskLagStatus and concerns the local device. The
// handlers look the status up again by id, so a late notification acts on what is there now.
class LagKernelDeviceNameAndOperStateReactor : public Vask::PtrInterface {
   using Reactor = LagKernelDeviceNameAndOperStateReactor;
   using DeviceDirWatcher = Vask::Watcher<const Interface::DeviceIntfStatusDir, Reactor>;

   struct VaskStatusDir : Vask::Watcher<const Interface::EthLagIntfStatusDir, Reactor> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override {
         owner().handleIntfStatus(lag);
         // Following comes second, as in the constructor: the kernel's directory has the status
         // before its names are watched.
         owner().lagStatusFollow(lag, notifier().intfStatus(lag));
      }
      void onRetarget() override { owner().lagStatusFollow(notifier().intfStatus()); }
   };
   // The platform's device: an entry here asks for a sync and never touches the local device.
   struct VaskDeviceIntfStatusDir : DeviceDirWatcher {
      using Watcher::Watcher;
      void onIntfStatusAndDeviceName(Brix::IntfId intfId) override {
         owner().handleIntfStatusAndDeviceName(intfId);
      }
   };
   // Same watcher type as above but a separate directory, whose entries lead to the raising of the
   // local device.
   struct VaskLocalDeviceIntfStatusDir : DeviceDirWatcher {
      using Watcher::Watcher;
      void onIntfStatusAndDeviceName(Brix::IntfId intfId) override {
         owner().handleIntfStatusAndDeviceNameLocal(intfId);
      }
   };
   struct VaskLagStatus : Vask::Watcher<const Interface::EthLagIntfStatus, Reactor> {
      using Watcher::Watcher;
      void onDeviceName() override { handleDeviceNameOrLocalDeviceName(); }
      void onLocalDeviceName() override { handleDeviceNameOrLocalDeviceName(); }
      void onRetarget() override { handleDeviceNameOrLocalDeviceName(); }
      void handleDeviceNameOrLocalDeviceName();
   };

   VASK_COMPONENT(LagKernelDeviceNameAndOperStateReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(statusDir, VaskStatusDir)
      VASK_WATCHED_INPUT(deviceIntfStatusDir, VaskDeviceIntfStatusDir)
      VASK_WATCHED_INPUT(localDeviceIntfStatusDir, VaskLocalDeviceIntfStatusDir)
      VASK_INPUT(kernelOperStateRoot, Vask::Ptr<KernelOperState::Root>)
      VASK_WATCHERS(lagStatus, Brix::IntfId, VaskLagStatus)
      VASK_FUNCTION(void, handleIntfStatus, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleIntfStatusAndDeviceName, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleIntfStatusAndDeviceNameLocal, (Brix::IntfId lag)));

   explicit LagKernelDeviceNameAndOperStateReactor(Inputs inputs);

private:
   // Asked anew on each call and not remembered, since inputs can be set after construction.
   bool canReact() const;
   void handleIntfStatus();
};

} // namespace Lag::Agent
