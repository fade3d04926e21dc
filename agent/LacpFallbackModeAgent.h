// LACP fallback lets a port-channel carry traffic for a partner that speaks no LACP, such as a
// server that boots from the network.
//
// The reactors here give every LACP port-channel that has fallback configured a LacpFallbackSm,
// which decides when fallback is active, and publish each member's effective LACP mode. The static
// and individual activation machines, which the mode selector owns, choose the members meanwhile.
// The engine knows nothing of all this: it goes on listening, which is how fallback ends.
#pragma once

#include "LacpFallbackModeAgentEngine.h"
#include "LacpFallbackModeAgentTimer.h"
#include "Lag/Input.h"

namespace Lag::Agent {

// One port-channel, of whatever mode.
class LagLacpModeReactor : public Vask::PtrInterface {
   using Reactor = LagLacpModeReactor;

   struct VaskLagIntfConfig : Vask::Watcher<const Interface::EthLagIntfConfig, Reactor> {
      using Watcher::Watcher;
      void onMode() override { owner().handleFallbackMode(); }
      void onFallback() override { owner().handleFallbackMode(); }
      void onRetarget() override { owner().handleFallbackMode(); }
   };
   struct VaskLagIntfStatus : Vask::Watcher<Interface::EthLagIntfStatus, Reactor> {
      using Watcher::Watcher;
      void onFallbackEnabled() override { owner().handleFallback(); }
      void onRetarget() override { owner().handleFallback(); }
   };
   struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, Reactor> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handlePhyIntfConfig(port); }
      void onRetarget() override { owner().handlePhyIntfConfig(); }
   };
   struct VaskPhyIntfConfig : Vask::Watcher<const EthPhyIntfLagConfig, Reactor> {
      using Watcher::Watcher;
      void onMode() override { handleMode(); }
      void onRetarget() override { handleMode(); }
      void handleMode();
   };

   VASK_COMPONENT(LagLacpModeReactor, Vask::PtrInterface,
      // The directory reactor gives all but the name, and starts only once it has its own.
      VASK_REQUIRED_WATCHED_INPUT(lagIntfConfig, VaskLagIntfConfig)
      VASK_DERIVED(intfId, Brix::IntfId, lagIntfConfig()->intfId())
      // This agent's own status of the port-channel, and the one that counts.
      VASK_REQUIRED_WATCHED_INPUT(lagIntfStatus, VaskLagIntfStatus)
      VASK_REQUIRED_INPUT(finalStatusDir, Vask::Ptr<const Interface::EthLagIntfStatusDir>)
      VASK_DERIVED(finalLagIntfStatus, Vask::Ptr<const Interface::EthLagIntfStatus>,
                   finalStatusDir()->intfStatus(intfId()))
      VASK_REQUIRED_WATCHED_INPUT(lagIntfPhyConfig, VaskLagIntfPhyConfig)
      VASK_REQUIRED_INPUT(lagConfigDir, Vask::Ptr<const Config>)
      VASK_REQUIRED_INPUT(lagStatusDir, Vask::Ptr<Input::Status>)
      VASK_REQUIRED_INPUT(lacpStatus, Vask::Ptr<const Lacp::LacpStatus>)
      VASK_REQUIRED_INPUT(lacpCounter, Vask::Ptr<const Lacp::LacpCounters>)
      VASK_REQUIRED_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      VASK_INPUT(sysname, Vask::String8)
      VASK_WATCHERS(phyIntfConfig, Brix::IntfId, VaskPhyIntfConfig)
      VASK_CHILD(fallbackSm, LacpFallbackSm)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleFallbackMode, ())
      VASK_FUNCTION(void, handleFinalLagIntfStatus, ())
      VASK_FUNCTION(void, handleFallback, ())
      VASK_FUNCTION(void, handlePhyIntfConfig, (Brix::IntfId port))
      VASK_FUNCTION(void, handlePhyIntfStatus, (Brix::IntfId port))
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LagLacpModeReactor(Inputs inputs);
   // Ends fallback, for a port-channel that goes or no longer has it.
   void doCleanup();

private:
   void handlePhyIntfConfig();
   void createFallbackSm();
   void publishNoFallback();
   bool fallbackActive() const;
};

// Keeps a reactor for each port-channel, and watches what is agent-wide on behalf of them all.
class LagConfigDirModeReactor : public Vask::PtrInterface {
   using Reactor = LagConfigDirModeReactor;

   struct VaskConfigDir : Vask::Watcher<const Interface::EthLagIntfConfigDir, Reactor> {
      using Watcher::Watcher;
      void onIntfConfig(Brix::IntfId lag) override { owner().handleLagIntfConfig(lag); }
   };
   struct VaskStatusDir : Vask::Watcher<Input::EthLagIntfStatusDir, Reactor> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override { owner().handleLagIntfConfig(lag); }
   };
   struct VaskFinalStatusDir : Vask::Watcher<const Interface::EthLagIntfStatusDir, Reactor> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override { owner().handleFinalStatus(lag); }
   };
   struct VaskLagIntfPhyConfigDir : Vask::Watcher<const Local, Reactor> {
      using Watcher::Watcher;
      void onLagIntfPhyConfig(Brix::IntfId lag) override { owner().handleLagIntfConfig(lag); }
   };
   struct VaskLagConfigDir : Vask::Watcher<const Config, Reactor> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().resolvePort(port); }
   };
   struct VaskFinalLagStatusDir : Vask::Watcher<const Lag::Status, Reactor> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handlePhyIntfLagStatus(port); }
   };
   struct VaskLacpCounter : Vask::Watcher<const Lacp::LacpCounters, Reactor> {
      using Watcher::Watcher;
      void onPortCounters(Brix::IntfId port) override { owner().handleLacpCounterDir(port); }
   };

   // A change anywhere on the way to the engine starts the search again.
   struct VaskLacpStatus : Vask::Watcher<const Lacp::LacpStatus, Reactor> {
      using Watcher::Watcher;
      void onLacpAgentName() override { owner().handleLacpAgentInstantiation(); }
      void onRetarget() override { owner().handleLacpAgentInstantiation(); }
   };
   struct VaskDir : Vask::Watcher<const Vask::Dir, Reactor> {
      using Watcher::Watcher;
      void onEntityPtr(const Vask::Name&) override { owner().handleLacpAgentInstantiation(); }
   };
   struct VaskAgRoot : Vask::Watcher<const Lacp::Agent::Root, Reactor> {
      using Watcher::Watcher;
      void onAgent() override { owner().handleLacpAgentInstantiation(); }
   };
   struct VaskAgRootAgent : Vask::Watcher<const Lacp::Agent::AgentCreator, Reactor> {
      using Watcher::Watcher;
      void onLacpSm() override { owner().handleLacpAgentInstantiation(); }
   };
   // A port can be in the member map before the engine has it.
   struct VaskLacpSm : Vask::Watcher<const Lacp::LacpSm, Reactor> {
      using Watcher::Watcher;
      void onPortCountersLocal(Brix::IntfId port) override { owner().resolvePort(port); }
      void onRetarget() override { owner().resolveAllPorts(); }
   };

   VASK_COMPONENT(LagConfigDirModeReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(configDir, VaskConfigDir)
      VASK_WATCHED_INPUT(statusDir, VaskStatusDir)
      VASK_WATCHED_INPUT(finalStatusDir, VaskFinalStatusDir)
      VASK_WATCHED_INPUT(lagIntfPhyConfigDir, VaskLagIntfPhyConfigDir)
      VASK_WATCHED_INPUT(lagConfigDir, VaskLagConfigDir)
      VASK_WATCHED_INPUT(finalLagStatusDir, VaskFinalLagStatusDir)
      VASK_INPUT(lagStatusDir, Vask::Ptr<Input::Status>)
      VASK_WATCHED_INPUT(lacpStatus, VaskLacpStatus)
      VASK_WATCHED_INPUT(lacpCounter, VaskLacpCounter)
      VASK_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      VASK_INPUT(sysname, Vask::String8)
      // Where the engine is looked for; without it none is found.
      VASK_OPTIONAL_WATCHED_INPUT(sysdir, VaskDir)
      // The way to the engine, as far as it exists.
      VASK_WATCHED(lacpAgentDir, VaskDir)
      VASK_WATCHED(agRoot, VaskAgRoot)
      VASK_WATCHED(agRootAgent, VaskAgRootAgent)
      VASK_WATCHED(lacpSm, VaskLacpSm)
      VASK_CHILDREN(lagLacpModeReactor, onLagLacpModeReactor, Brix::IntfId, LagLacpModeReactor)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleInitialized, ())
      VASK_FUNCTION(void, handleLagIntfConfig, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleFinalStatus, (Brix::IntfId lag))
      VASK_FUNCTION(void, handlePhyIntfLagStatus, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLacpCounterDir, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLacpAgentInstantiation, ()));

   explicit LagConfigDirModeReactor(Inputs inputs);

private:
   void handleLagIntfConfig();
   LagLacpModeReactor::Inputs inputsFor(Brix::IntfId lag) const;
   Vask::Ptr<LagLacpModeReactor> reactorOfPort(Brix::IntfId port) const;
   void unmarkDepartedPorts();
   void resolvePort(Brix::IntfId port);
   void resolveAllPorts();
   PathToLacpEngine searchForEngine() const;
};

} // namespace Lag::Agent
