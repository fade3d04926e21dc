// The selectors that decide what the rest of the switch sees of a port-channel: whose status object
// is the final one, which device names it carries, and that this agent manages it.
#pragma once

#include "TrunkdInput.h"

namespace Lag::Agent {

// Gives each port-channel the status of the producer with the highest priority. Among equals the
// first one stays, and a change of priority alone chooses nothing anew.
class StatusInputSelector : public Vask::PtrInterface {
   using Producer = Input::EthLagIntfStatusDir;

   struct VaskInputStatus : Vask::Watcher<const Producer, StatusInputSelector> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override { handleIntfStatus(lag); }
      void onRetarget() override { handleIntfStatus(); }
      void handleIntfStatus(Brix::IntfId lag);
      void handleIntfStatus();
   };

   VASK_COMPONENT(StatusInputSelector, Vask::PtrInterface,
      VASK_WATCHED_INPUT(inputDir, InputDirWatcher<StatusInputSelector>)
      VASK_INPUT(status, Vask::Ptr<Interface::EthLagIntfStatusDir>)
      // A producer that leaves the directory stays watched, and its statuses stay final.
      VASK_WATCHERS(inputStatus, Vask::Name, VaskInputStatus)
      VASK_FUNCTION(void, handleInput, (const Vask::Name& name))
      VASK_FUNCTION(void, doAddStatus, (const Vask::Ptr<Interface::EthLagIntfStatus>& newStatus))
      VASK_FUNCTION(void, doDeleteStatus,
                    (const Vask::Ptr<const Producer>& from, Brix::IntfId lag)));

   explicit StatusInputSelector(Inputs inputs);
   void handleInput();

private:
   void attach(const Vask::Ptr<const Producer>& producer);
   void failOver(const Vask::Ptr<const Producer>& from, Brix::IntfId lag);
};

// Writes `deviceName` and `localDeviceName` of the final statuses, from the producers that name the
// port-channel's present incarnation.
class DeviceNameInputSelector : public Vask::PtrInterface {
   using Producer = Input::IntfDeviceNameDir;

   struct VaskStatus : Vask::Watcher<Interface::EthLagIntfStatusDir, DeviceNameInputSelector> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override { owner().handleIntfStatus(lag); }
      void onRetarget() override { owner().handleIntfStatus(); }
   };
   struct VaskInputDeviceNameDir : Vask::Watcher<const Producer, DeviceNameInputSelector> {
      using Watcher::Watcher;
      void onIntfDeviceName(Brix::IntfId lag) override { handleIntfDeviceName(lag); }
      void onPriority() override { handlePriority(); }
      void onContainsLocalDevices() override { handleContainsLocalDevices(); }
      void onAttach() override {
         handleIntfDeviceName();
         handlePriority();
      }
      void onRetarget() override {
         onAttach();
         handleContainsLocalDevices();
      }
      void handleIntfDeviceName(Brix::IntfId lag);
      void handleIntfDeviceName();
      void handlePriority();
      void handleContainsLocalDevices();
   };

   VASK_COMPONENT(DeviceNameInputSelector, Vask::PtrInterface,
      VASK_WATCHED_INPUT(inputDir, InputDirWatcher<DeviceNameInputSelector>)
      VASK_WATCHED_INPUT(status, VaskStatus)
      VASK_WATCHERS(inputDeviceNameDir, Vask::Name, VaskInputDeviceNameDir)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleInput, (const Vask::Name& name))
      VASK_FUNCTION(void, handleIntfStatus, (Brix::IntfId lag))
      VASK_FUNCTION(void, doUpdateDeviceName, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit DeviceNameInputSelector(Inputs inputs);
   void handleInput();
   void handleIntfStatus();
};

// Mirrors the final statuses of port-channels into the directory of managed interfaces.
class ManagedIntfStatusSelector : public Vask::PtrInterface {
   struct VaskLagIntfStatusDir :
      Vask::Watcher<const Interface::EthLagIntfStatusDir, ManagedIntfStatusSelector> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId intfId) override { owner().handleIntfStatus(intfId); }
      void onRetarget() override { owner().handleIntfStatus(); }
   };

   VASK_COMPONENT(ManagedIntfStatusSelector, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lagIntfStatusDir, VaskLagIntfStatusDir)
      VASK_INPUT(managedIntfStatusDir, Vask::Ptr<Interface::ManagedIntfStatusDir>)
      VASK_FUNCTION(void, handleIntfStatus, (Brix::IntfId intfId)));

   explicit ManagedIntfStatusSelector(Inputs inputs);
   void handleIntfStatus();
};

} // namespace Lag::Agent
