// Fills in the ports of the member map, of which it is the only writer.
//
// A port is entered under the port-channel that its configuration names once it has its Ethernet
// status and its LAG status, and is taken out when any of the three goes. Everything that happens
// to a port ends in doHandleIntf(), which looks at all three afresh, so their order doesn't matter.
#pragma once

#include "Lag/Debug.h"
#include "Lag/Input.h"
#include "Local.h"

namespace Lag::Agent {

// The ports that are ready for a port-channel which has no entry in the member map.
class EthLagIntfPhyConfigWaiter : public Brix::IntfEntity {
   VASK_ATTRIBUTES(EthLagIntfPhyConfigWaiter, Brix::IntfEntity,
      VASK_SET(phyIntf, onPhyIntf, Brix::IntfId));
};

class LagToPhyMappingSm : public Vask::PtrInterface {
   using Sm = LagToPhyMappingSm;

   struct VaskEthIntfStatusDir : Vask::Watcher<Interface::EthIntfStatusDir, Sm> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId port) override { owner().doHandleIntf(port); }
   };
   struct VaskLagConfig : Vask::Watcher<const Config, Sm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handlePhyIntfOrLagChange(port); }
   };
   struct VaskInputStatusDir : Vask::Watcher<Input::Status, Sm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().doHandleIntf(port); }
   };
   struct VaskLagDebugDir : Vask::Watcher<Debug, Sm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().doRecordConfigTimeAndHandleIntf(port); }
   };
   struct VaskLagIntfPhyConfigDir : Vask::Watcher<Local, Sm> {
      using Watcher::Watcher;
      void onLagIntfPhyConfig(Brix::IntfId lag) override { owner().handleLagIntfConfig(lag); }
   };
   struct VaskPhyIntf : Vask::Watcher<const EthPhyIntfLagConfig, Sm> {
      using Watcher::Watcher;
      void onLag() override { handleLag(); }
      void onAttach() override { lag = notifier().lag(); }
      void handleLag();

      // The port-channel from which the port must be taken when it leaves.
      Vask::Ptr<const Interface::EthLagIntfConfig> lag;
   };

   VASK_COMPONENT(LagToPhyMappingSm, Vask::PtrInterface,
      VASK_WATCHED_INPUT(ethIntfStatusDir, VaskEthIntfStatusDir)
      VASK_WATCHED_INPUT(lagConfig, VaskLagConfig)
      VASK_WATCHED_INPUT(inputStatusDir, VaskInputStatusDir)
      // Without it no time is recorded.
      VASK_OPTIONAL_WATCHED_INPUT(lagDebugDir, VaskLagDebugDir)
      VASK_WATCHED_INPUT(lagIntfPhyConfigDir, VaskLagIntfPhyConfigDir)
      VASK_WATCHERS(phyIntf, Brix::IntfId, VaskPhyIntf)
      // Kept here because the debug entry, which others create, may come later.
      VASK_MAP(phyIntfConfigTime, onPhyIntfConfigTime, Brix::IntfId, double)
      VASK_CHILDREN(deferredLagIntfPhyConfig, onDeferredLagIntfPhyConfig, Brix::IntfId,
                    EthLagIntfPhyConfigWaiter)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handlePhyIntfOrLagChange, (Brix::IntfId port))
      VASK_FUNCTION(void, doHandleIntf, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLagIntfConfig, (Brix::IntfId lag))
      VASK_FUNCTION(void, doRecordConfigTimeAndHandleIntf, (Brix::IntfId port))
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LagToPhyMappingSm(Inputs inputs);

private:
   Vask::Ptr<EthLagIntfPhyConfig>
   entryOf(const Vask::Ptr<const Interface::EthLagIntfConfig>& lag) const;
   void doAddIntf(const EthPhyIntfLagConfig& config,
                  const Vask::Ptr<const Interface::EthIntfStatus>& status);
   void deleteSmRefToLag(VaskPhyIntf& watcher, const char* state, const char* which);

   // The entries that were given ports: when one is removed, only it still knows which.
   Vask::Collection<Brix::IntfId, Vask::Ptr<const EthLagIntfPhyConfig>> filledEntry_;
};

} // namespace Lag::Agent
