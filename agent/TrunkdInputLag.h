// What follows from a port-channel's being configured: its entry in the member map, and its LACP
// configuration with the identity that it presents to a partner.
#pragma once

#include "Bridging/Config.h"
#include "Lacp/Config.h"
#include "Lag/Debug.h"
#include "Lag/Input.h"
#include "Local.h"

namespace Lag::Agent {

// Creates and deletes both entries with the port-channel's configuration.
class EthLagIntfConfigDirReactor : public Vask::PtrInterface {
   using Reactor = EthLagIntfConfigDirReactor;

   struct VaskEthLagIntfConfigDir : Vask::Watcher<Interface::EthLagIntfConfigDir, Reactor> {
      using Watcher::Watcher;
      void onIntfConfig(Brix::IntfId lag) override {
         // Swapping this call with the next would fail the assertion in handleMinLinks, which runs
         // on attachment and needs the LACP entry that is created here.
         owner().handleLagIntfConfig(lag);
         owner().lagIntfConfigFollow(lag, notifier().intfConfig(lag));
      }
      void onRetarget() override { owner().followAll(); }
   };
   struct VaskLagDebugDir : Vask::Watcher<Debug, Reactor> {
      using Watcher::Watcher;
      // A debug entry that comes after its port-channel was configured gets the time kept in
      // configTime; if none was kept, nothing is written.
      void onLagIntf(Brix::IntfId lag) override { owner().doRecordConfigTime(lag); }
   };
   struct VaskLagIntfConfig : Vask::Watcher<const Interface::EthLagIntfConfig, Reactor> {
      using Watcher::Watcher;
      void onMinLinks() override { handleMinLinks(); }
      void onRetarget() override { handleMinLinks(); }
      void handleMinLinks();
   };

   VASK_COMPONENT(EthLagIntfConfigDirReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(ethLagIntfConfigDir, VaskEthLagIntfConfigDir)
      VASK_INPUT(lagIntfPhyConfigDir, Vask::Ptr<Local>)
      // Without it no time is recorded.
      VASK_OPTIONAL_WATCHED_INPUT(lagDebugDir, VaskLagDebugDir)
      VASK_INPUT(lacpConfig, Vask::Ptr<Lacp::Config>)
      VASK_WATCHERS(lagIntfConfig, Brix::IntfId, VaskLagIntfConfig)
      // Kept here because the debug entry, which others create, may come later.
      VASK_MAP(configTime, onConfigTime, Brix::IntfId, double)
      VASK_FUNCTION(void, handleLagIntfConfig, (Brix::IntfId lag))
      VASK_FUNCTION(void, doRecordConfigTime, (Brix::IntfId lag)));

   explicit EthLagIntfConfigDirReactor(Inputs inputs);

private:
   void followAll();
   // Sweeps the outputs as well as the configurations. With 1 and 2 configured and 3 left in the
   // LACP configuration, 3 goes through the same per-port-channel handler, has no configuration
   // there and is deleted from both outputs.
   void handleLagIntfConfig();
   void doRecordConfigTime();
};

// Fills in the identity: the bridge's address and the port-channel's number, unless an override
// says otherwise.
class LacpOverrideDirReactor : public Vask::PtrInterface {
   using Reactor = LacpOverrideDirReactor;

   struct VaskLacpOverrideDir : Vask::Watcher<const Input::LacpOverrideDir, Reactor> {
      using Watcher::Watcher;
      // The two halves of an override stand alone: without a system id the bridge's address is
      // used with a default port-id range, and a key of 0 brings back defaultLagKey.
      void onLagIdConfig(Brix::IntfId lag) override { owner().handleCopyLagIdParams(lag); }
      void onLacpRemoteLagId(Brix::IntfId lag) override {
         owner().handleCopyLacpRemoteLagIdParams(lag);
      }
      void onRetarget() override { owner().copyAll(); }
   };
   struct VaskBrConfig : Vask::Watcher<const Bridging::Config, Reactor> {
      using Watcher::Watcher;
      // A port-channel whose override gives a system id keeps it when the bridge's address
      // changes; the others take the new address.
      void onBridgeMacAddr() override { owner().handleBridgeMacAddr(); }
      void onRetarget() override { owner().handleBridgeMacAddr(); }
   };
   struct VaskLacpConfig : Vask::Watcher<Lacp::Config, Reactor> {
      using Watcher::Watcher;
      // The handler attaches the entry's watcher first, which sets defaultLagKey, and only then
      // copies the identity, which reads it. A new port-channel numbered 70000 would get the key
      // 4464, that is 70000 - 65536, unless overridden.
      void onLacpPCConfig(Brix::IntfId lag) override { owner().handleLacpPCConfig(lag); }
      void onRetarget() override {
         // Attaching comes first here too, or copyAll could write a defaultLagKey that is not set
         // yet into lagKey.
         owner().pcConfigFollow(notifier().lacpPCConfig());
         owner().copyAll();
      }
   };
   struct VaskPcConfig : Vask::Watcher<Lacp::LacpPCConfig, Reactor> {
      using Watcher::Watcher;
      void onRetarget() override { doSetDefaultLagKey(); }
      void doSetDefaultLagKey();
   };

   VASK_COMPONENT(LacpOverrideDirReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lacpOverrideDir, VaskLacpOverrideDir)
      VASK_WATCHED_INPUT(brConfig, VaskBrConfig)
      VASK_WATCHED_INPUT(lacpConfig, VaskLacpConfig)
      // Without it no override time is recorded.
      VASK_OPTIONAL_INPUT(lagDebugDir, Vask::Ptr<Debug>)
      VASK_WATCHERS(pcConfig, Brix::IntfId, VaskPcConfig)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleCopyLagIdParams, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleBridgeMacAddr, ())
      VASK_FUNCTION(void, handleCopyLacpRemoteLagIdParams, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LacpOverrideDirReactor(Inputs inputs);

private:
   void handleLacpPCConfig(Brix::IntfId lag);
   // Returns until initialized is set, so watchers may call it while inputs are still missing.
   void copyAll();
   void handleCopyLagIdParams();
   void handleCopyLacpRemoteLagIdParams();
};

} // namespace Lag::Agent
