// A port-channel's two MAC addresses, written into the agent's own status of it. The bridged one is
// the least among its configured ports, active or not, so that it holds still while links come and
// go. The routed one is the bridge's.
#pragma once

#include "Bridging/Config.h"
#include "Lag/Input.h"
#include "Local.h"

namespace Lag::Agent {

// Each change of an input leads to a handler that works the addresses out again and writes them
// into the entries of statusDir. A new status gets both addresses. A change in a port map, or in
// the address of a port in it, leads through VaskLagIntfPhyConfig to the bridged one alone, and a
// new bridge address rewrites the routed one for every port-channel. A handler whose inputs are
// not all there returns at once, so the inputs may arrive in any order.
class LagAddrReactor : public Vask::PtrInterface {
   using Reactor = LagAddrReactor;
   // Declared ahead because the port watcher points to it, while it in turn holds port watchers by
   // value.
   struct VaskLagIntfPhyConfig;

   struct VaskStatusDir : Vask::Watcher<Input::EthLagIntfStatusDir, Reactor> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override {
         owner().handleAddr(lag);
         owner().handleRoutedAddr(lag);
      }
      void onRetarget() override {
         owner().handleAddr();
         owner().handleRoutedAddr();
      }
   };
   struct VaskLagIntfPhyConfigDir : Vask::Watcher<const Local, Reactor> {
      using Watcher::Watcher;
      void onLagIntfPhyConfig(Brix::IntfId lag) override {
         owner().lagIntfPhyConfigFollow(lag, notifier().lagIntfPhyConfig(lag));
      }
      void onRetarget() override { owner().lagIntfPhyConfigFollow(notifier().lagIntfPhyConfig()); }
   };
   struct VaskBrConfig : Vask::Watcher<const Bridging::Config, Reactor> {
      using Watcher::Watcher;
      void onBridgeMacAddr() override { owner().handleRoutedAddr(); }
      void onRetarget() override { owner().handleRoutedAddr(); }
   };
   struct VaskEthPhyIntfStatus : Vask::Watcher<const Interface::EthPhyIntfStatus, Reactor> {
      using Watcher::Watcher;
      // The notifier here knows just the port's id, so the port-channel is reached through holder,
      // which must be set by then.
      void onAddr() override { holder->handleAddr(notifier().intfId()); }

      // Not owned: it points back to the watcher whose ethPhyIntfStatus holds this one. watchPort
      // sets it after each follow.
      VaskLagIntfPhyConfig* holder = nullptr;
   };
   struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, Reactor> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override;
      void onRetarget() override;
      void watchPort(Brix::IntfId port);
      // The port is ignored, as the least address needs all ports: if ports end in 01, 02 and 03
      // and the first leaves, the result is 02.
      void handleAddr(Brix::IntfId port);
      void handleAddr();

      Vask::Watchers<Brix::IntfId, VaskEthPhyIntfStatus> ethPhyIntfStatus;
   };

   VASK_COMPONENT(LagAddrReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(statusDir, VaskStatusDir)
      VASK_WATCHED_INPUT(lagIntfPhyConfigDir, VaskLagIntfPhyConfigDir)
      VASK_WATCHED_INPUT(brConfig, VaskBrConfig)
      VASK_WATCHERS(lagIntfPhyConfig, Brix::IntfId, VaskLagIntfPhyConfig)
      VASK_FUNCTION(void, handleAddr, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleRoutedAddr, (Brix::IntfId lag)));

   explicit LagAddrReactor(Inputs inputs);

private:
   void handleAddr();
   void handleRoutedAddr();
};

} // namespace Lag::Agent
