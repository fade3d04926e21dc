// A port-channel's maximum MTU, and when the platform is asked to apply its configured one. Both go
// into the final status, whichever producer's that is.
//
// The maximum is that of the first active member, else of the first configured one, else the
// hardware's. It is not the least among the members, and a port's own change of it is not watched.
#pragma once

#include "Bridging/Config.h"
#include "Interface/IntfStatusManager.h"
#include "Local.h"

namespace Lag::Agent {

class LagMtuReactor : public Vask::PtrInterface {
   using Reactor = LagMtuReactor;

   struct VaskConfigDir : Vask::Watcher<const Interface::EthLagIntfConfigDir, Reactor> {
      using Watcher::Watcher;
      void onIntfConfig(Brix::IntfId lag) override {
         owner().lagConfigFollow(lag, notifier().intfConfig(lag));
      }
      void onRetarget() override { owner().lagConfigFollow(notifier().intfConfig()); }
   };
   struct VaskStatusDir : Vask::Watcher<Interface::EthLagIntfStatusDir, Reactor> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override {
         owner().lagStatusFollow(lag, notifier().intfStatus(lag));
      }
      void onRetarget() override { owner().lagStatusFollow(notifier().intfStatus()); }
   };
   struct VaskLagIntfPhyConfigDir : Vask::Watcher<const Local, Reactor> {
      using Watcher::Watcher;
      void onLagIntfPhyConfig(Brix::IntfId lag) override {
         owner().lagIntfPhyConfigFollow(lag, notifier().lagIntfPhyConfig(lag));
      }
      void onRetarget() override { owner().lagIntfPhyConfigFollow(notifier().lagIntfPhyConfig()); }
   };
   struct VaskBridgingHwCapabilities : Vask::Watcher<const Bridging::HwCapabilities, Reactor> {
      using Watcher::Watcher;
      void onMaxFrameSize() override { owner().handleMaxFrameSize(); }
      void onRetarget() override { owner().handleMaxFrameSize(); }
   };
   struct VaskDeviceIntfStatusDir : Vask::Watcher<const Interface::DeviceIntfStatusDir, Reactor> {
      using Watcher::Watcher;
      void onIntfStatusAndDeviceName(Brix::IntfId intfId) override { owner().doSyncMtu(intfId); }
   };
   struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, Reactor> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { handleMtu(port); }
      void onAttach() override { handleMtu(); }
      void handleMtu(Brix::IntfId port);
      void handleMtu();
   };
   struct VaskLagConfig : Vask::Watcher<const Interface::EthLagIntfConfig, Reactor> {
      using Watcher::Watcher;
      void onMtu() override { doSyncMtu(); }
      void onRetarget() override { doSyncMtu(); }
      void doSyncMtu();
   };
   struct VaskLagStatus : Vask::Watcher<const Interface::EthLagIntfStatus, Reactor> {
      using Watcher::Watcher;
      void onMember(Brix::IntfId port) override { handleMtu(port); }
      void onMaxMtu() override {
         if (!starting_) {
            doSyncMtu();
         }
      }
      void onForwardingModel() override { doSyncMtu(); }
      void onAttach() override;
      void onRetarget() override;
      void handleMtu(Brix::IntfId port);
      void handleMtu();
      void doSyncMtu();
      // A new watcher does not hear its own first write of the maximum: it applies the MTU once,
      // after that write.
      bool starting_ = false;
   };

   VASK_COMPONENT(LagMtuReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(configDir, VaskConfigDir)
      VASK_WATCHED_INPUT(statusDir, VaskStatusDir)
      VASK_INPUT(statusLocalDir, Vask::Ptr<const Interface::EthLagIntfStatusLocalDir>)
      VASK_WATCHED_INPUT(lagIntfPhyConfigDir, VaskLagIntfPhyConfigDir)
      VASK_WATCHED_INPUT(bridgingHwCapabilities, VaskBridgingHwCapabilities)
      VASK_WATCHED_INPUT(deviceIntfStatusDir, VaskDeviceIntfStatusDir)
      VASK_WATCHERS(lagIntfPhyConfig, Brix::IntfId, VaskLagIntfPhyConfig)
      VASK_WATCHERS(lagConfig, Brix::IntfId, VaskLagConfig)
      VASK_WATCHERS(lagStatus, Brix::IntfId, VaskLagStatus)
      VASK_FUNCTION(void, handleMtu, (Brix::IntfId lag))
      VASK_FUNCTION(void, doSyncMtu, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleMaxFrameSize, ()));

   explicit LagMtuReactor(Inputs inputs);

private:
   bool canSetMaxMtu() const;
   bool canSyncMtu() const;
   void doSyncMtu();
   std::uint32_t maxMtuOf(const Interface::EthLagIntfStatus& status) const;
};

} // namespace Lag::Agent
