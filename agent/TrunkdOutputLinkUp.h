// Records when each port's link last came up, in the port's debug entry. A link that is up already
// when its watch begins has not come up now, so a restart leaves the times as they are.
#pragma once

#include "Interface/IntfStatus.h"
#include "Lag/Debug.h"

namespace Lag::Agent {

class LinkStatusReactor : public Vask::PtrInterface {
   using Reactor = LinkStatusReactor;

   struct VaskLagDebugDir : Vask::Watcher<Debug, Reactor> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handlePhyIntf(port); }
   };
   struct VaskEthPhyIntfStatusDir :
      Vask::Watcher<const Interface::AllEthPhyIntfStatusDir, Reactor> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId port) override { owner().handlePhyIntf(port); }
   };
   struct VaskPhyStatus : Vask::Watcher<const Interface::EthPhyIntfStatus, Reactor> {
      using Watcher::Watcher;
      void onLinkStatus() override { handleLinkStatus(); }
      void onAttach() override {}
      void onRetarget() override { handleLinkStatus(); }
      void handleLinkStatus();
   };

   VASK_COMPONENT(LinkStatusReactor, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lagDebugDir, VaskLagDebugDir)
      VASK_WATCHED_INPUT(ethPhyIntfStatusDir, VaskEthPhyIntfStatusDir)
      // The ports that have both a status and a debug entry.
      VASK_WATCHERS(phyStatus, Brix::IntfId, VaskPhyStatus)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handlePhyIntf, (Brix::IntfId port))
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LinkStatusReactor(Inputs inputs);
};

} // namespace Lag::Agent
