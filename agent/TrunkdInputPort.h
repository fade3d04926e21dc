// Each port's LACP configuration, which is what makes it a port of the LACP engine.
//
// It has two sources: what the operator configured for the member (priority, timeout, mode), and
// member activation's decision on it (key, individual, LAG). A physical port has the configuration
// for as long as it has either source; what a missing source would give has its default.
#pragma once

#include "Interface/IntfStatus.h"
#include "Lacp/Config.h"
#include "Lag/Config.h"

namespace Lag::Agent {

// Keeps one port's LACP configuration in step with the sources that it has.
class LacpIntfConfigReactor : public Vask::PtrInterface {
   using Reactor = LacpIntfConfigReactor;

   struct VaskEthPhyIntfLagConfig : Vask::Watcher<const EthPhyIntfLagConfig, Reactor> {
      using Watcher::Watcher;
      void onPriority() override { owner().lacpIntfConfig()->priorityIs(notifier().priority()); }
      void onTimeout() override { owner().lacpIntfConfig()->timeoutIs(notifier().timeout()); }
      void onMode() override { owner().handleLagLacpModes(); }
      void onLag() override { owner().handleMemberConfig(); }
      void onRetarget() override { owner().handleMemberConfig(); }
   };
   struct VaskLacpIntfLagConfig : Vask::Watcher<const Lacp::LacpIntfLagConfig, Reactor> {
      using Watcher::Watcher;
      void onIndividual() override {
         owner().lacpIntfConfig()->individualIs(notifier().individual());
      }
      void onLag() override { owner().lacpIntfConfig()->lagIs(notifier().lag()); }
      void onKey() override { owner().lacpIntfConfig()->keyIs(notifier().key()); }
      void onRetarget() override { owner().copyDecision(); }
   };
   struct VaskIntfLag : Vask::Watcher<const Interface::EthLagIntfConfig, Reactor> {
      using Watcher::Watcher;
      void onMode() override { owner().handleLagLacpModes(); }
      void onRetarget() override { owner().handleLagLacpModes(); }
   };

   VASK_COMPONENT(LacpIntfConfigReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(ethPhyIntfLagConfig, VaskEthPhyIntfLagConfig)
      VASK_WATCHED_INPUT(lacpIntfLagConfig, VaskLacpIntfLagConfig)
      // The entry that the reactor writes; the directory reactor always gives it.
      VASK_REQUIRED_INPUT(lacpIntfConfig, Vask::Ptr<Lacp::LacpIntfConfig>)
      VASK_DERIVED(intfId, Brix::IntfId, lacpIntfConfig()->intfId())
      // The port-channel into which the operator configured the port.
      VASK_WATCHED(intfLag, VaskIntfLag)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleLagLacpModes, ())
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LacpIntfConfigReactor(Inputs inputs);

private:
   void handleMemberConfig();
   void copyMemberConfig();
   void copyDecision();
};

// Creates and deletes the configurations with their reactors, and passes on the global settings.
class LacpIntfConfigDirReactor : public Vask::PtrInterface {
   using Reactor = LacpIntfConfigDirReactor;

   struct VaskLagConfig : Vask::Watcher<const Config, Reactor> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handleLagConfig(port); }
      void onRetarget() override { owner().handleLagConfig(); }
   };
   struct VaskLacpConfig : Vask::Watcher<Lacp::Config, Reactor> {
      using Watcher::Watcher;
      void onLacpIntfLagConfig(Brix::IntfId port) override { owner().handleLacpConfig(port); }
      void onRetarget() override { owner().handleLacpConfig(); }
   };
   struct VaskLacpCliConfig : Vask::Watcher<const Lacp::CliConfig, Reactor> {
      using Watcher::Watcher;
      void onPriority() override { owner().copyGlobalSettings(); }
      void onEnableAudit() override { owner().copyGlobalSettings(); }
      void onRetarget() override { owner().copyGlobalSettings(); }
   };
   struct VaskPhyIntfStatusDir : Vask::Watcher<const Interface::AllEthPhyIntfStatusDir, Reactor> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId port) override { owner().handleIntfStatus(port); }
      void onRetarget() override { owner().handleInitialized(); }
   };

   VASK_COMPONENT(LacpIntfConfigDirReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lagConfig, VaskLagConfig)
      VASK_WATCHED_INPUT(lacpConfig, VaskLacpConfig)
      // The operator's global settings; without them the defaults hold.
      VASK_OPTIONAL_WATCHED_INPUT(lacpCliConfig, VaskLacpCliConfig)
      VASK_WATCHED_INPUT(phyIntfStatusDir, VaskPhyIntfStatusDir)
      VASK_CHILDREN(lacpIntfConfigReactor, onLacpIntfConfigReactor, Brix::IntfId,
                    LacpIntfConfigReactor)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleIntfStatus, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLagConfig, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLacpConfig, (Brix::IntfId port))
      VASK_FUNCTION(void, doNewReactor, (Brix::IntfId port))
      VASK_FUNCTION(void, doDelReactor, (Brix::IntfId port))
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LacpIntfConfigDirReactor(Inputs inputs);

private:
   void copyGlobalSettings();
   void handleLagConfig();
   void handleLacpConfig();
   void forEveryPort(const auto& source, void (Reactor::*handle)(Brix::IntfId));
};

} // namespace Lag::Agent
