// Member activation for a LACP port-channel with static fallback.
//
// Most of the time its child, an ordinary LACP activation machine, does all the work. While
// fallback is active the child stands back, and this machine activates one port of each compatible
// collection: the best that has link, unless an MLAG peer has a better one.
#pragma once

#include "LacpFallbackModeAgentBase.h"
#include "Lag/Config.h"

namespace Lag::Agent {

// The watchers below turn each change into a call of a handler, which either chooses again in
// every collection or only in the one that holds the port. The handlers return while initialized
// is false, so a watcher may fire during construction. The active subset is shared with the LACP
// child: this machine leaves it alone while no fallback is active.
class LacpFallbackStaticActivateMemberSm : public ActivateMemberBaseSm {
   using Sm = LacpFallbackStaticActivateMemberSm;

   using VaskLagInternalStatus = InternalStatusWatcher<Sm>;
   using VaskCompatibleSubset = CompatibleSubsetWatcher<Sm>;
   struct VaskLagIntfStatus : Vask::Watcher<const Interface::EthLagIntfStatus, Sm> {
      using Watcher::Watcher;
      // Also called when fallback ends. The handler then leaves the active subset as it is, for
      // the child to produce.
      void onFallbackEnabled() override { owner().handleFallback(); }
      void onMember(Brix::IntfId port) override { owner().handleMember(port); }
      // Another status object may differ in both the kind of fallback and the members, so
      // everything is chosen again.
      void onRetarget() override { owner().handleFallback(); }
   };
   struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, Sm> {
      using Watcher::Watcher;
      // The order matters: the port's status and configuration are followed first, then its
      // collection is chosen. Attaching a watcher makes no choice, so without the last call a new
      // port would be watched but not considered.
      void onPhyIntf(Brix::IntfId port) override {
         owner().phyStatusFollow(port, notifier().phyIntf(port));
         owner().handlePhyIntf(port);
         owner().handleOnePortCollection(port);
      }
      // Another configuration object may list other ports, so the watchers are set from its whole
      // list.
      void onRetarget() override {
         owner().phyStatusFollow(notifier().phyIntf());
         owner().handlePhyIntf();
      }
   };
   // The offset in the port number input settles a tie with an MLAG peer. A change can therefore
   // turn the outcome in every collection, and all are chosen again.
   struct VaskLacpPCConfig : Vask::Watcher<const Lacp::LacpPCConfig, Sm> {
      using Watcher::Watcher;
      void onPortIdInput() override { owner().handleFallback(); }
      void onRetarget() override { owner().handleFallback(); }
   };
   struct VaskEthPhyIntfLagConfig : Vask::Watcher<const EthPhyIntfLagConfig, Sm> {
      using Watcher::Watcher;
      void onPriority() override { handlePriority(); }
      // Attaching makes no choice by itself. At the start the choice follows in
      // handleCompatibleSubset, and for a single added port in handleOnePortCollection, once both
      // of its watchers are in place.
      void onAttach() override {}
      void onRetarget() override { handlePriority(); }
      void handlePriority();
   };
   struct VaskPhyStatus : Vask::Watcher<const Interface::EthPhyIntfStatus, Sm> {
      using Watcher::Watcher;
      void onLinkStatus() override { handleLinkStatus(); }
      // As with the priority, the code that attaches this watcher at the start or for one added
      // port makes the choice afterwards.
      void onAttach() override {}
      void onRetarget() override { handleLinkStatus(); }
      void handleLinkStatus();
   };

   // The children exist only after handleInitialized has found all inputs given, so code that uses
   // them must check initialized first. The derived fallbackEnabled comes from the final status,
   // not from this agent's own.
   VASK_COMPONENT(LacpFallbackStaticActivateMemberSm, ActivateMemberBaseSm,
      VASK_WATCHED_INPUT(lagInternalStatus, VaskLagInternalStatus)
      VASK_INPUT(lagInternalConfig, Vask::Ptr<EthLagIntfInternalConfig>)
      VASK_INPUT(lagIntfConfig, Vask::Ptr<const Interface::EthLagIntfConfig>)
      // The final status, which may list an MLAG peer's members too, and this agent's own.
      VASK_WATCHED_INPUT(lagIntfStatus, VaskLagIntfStatus)
      VASK_INPUT(lagIntfInputStatus, Vask::Ptr<const Interface::EthLagIntfStatus>)
      VASK_WATCHED_INPUT(lagIntfPhyConfig, VaskLagIntfPhyConfig)
      VASK_WATCHED_INPUT(lacpPCConfig, VaskLacpPCConfig)
      // The mode selector watches this and phyIntfStatusDir on behalf of all machines.
      VASK_INPUT(lagConfigDir, Vask::Ptr<const Config>)
      VASK_INPUT(lacpConfig, Vask::Ptr<Lacp::Config>)
      VASK_INPUT(lacpStatus, Vask::Ptr<Lacp::LacpStatus>)
      VASK_INPUT(lagInputStatus, Vask::Ptr<Input::Status>)
      VASK_INPUT(hwLagConfig, Vask::Ptr<const Hardware::Lag::Config>)
      VASK_INPUT(phyIntfStatusDir, Vask::Ptr<const Interface::AllEthPhyIntfStatusDir>)
      VASK_INPUT(llsHolder, Vask::Ptr<const LacpLagStatusHolder>)
      VASK_INPUT(deferredHandleAggSm, DeferWork*)
      VASK_INPUT(deferredFinalizeMembersSm, DeferWork*)
      VASK_DERIVED(fallbackEnabled, Interface::LagFallbackType, activeFallback(lagIntfStatus()))
      VASK_CHILD(lacpActivateMemberSm, LacpActivateMemberSm)
      VASK_CHILD(finalizeMembersSm, LacpFallbackStaticFinalizeMembersSm)
      VASK_WATCHERS(ethPhyIntfLagConfig, Brix::IntfId, VaskEthPhyIntfLagConfig)
      VASK_WATCHERS(phyStatus, Brix::IntfId, VaskPhyStatus)
      VASK_WATCHED(compatibleSubset, VaskCompatibleSubset)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleFallback, ())
      VASK_FUNCTION(void, handleOnePortCollection, (Brix::IntfId port))
      VASK_FUNCTION(Vask::Ptr<const Interface::EthPhyIntfStatus>, doFindFallbackMember,
                    (const PortCollection& ports))
      VASK_FUNCTION(PortCollection, portCollectionWithFallbackMember, (const PortCollection& ports))
      VASK_FUNCTION(void, handlePhyIntf, (Brix::IntfId port))
      VASK_FUNCTION(void, handleCompatibleSubset, ())
      VASK_FUNCTION(void, handleMember, (Brix::IntfId port))
      VASK_FUNCTION(void, doCleanup, ())
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LacpFallbackStaticActivateMemberSm(Inputs inputs);

private:
   // Sets the configuration watcher of each listed port by calling the public overload for it. It
   // chooses no port.
   void handlePhyIntf();
   // Not const, because it records a reason for each port that it finds without link. Null if no
   // port qualifies.
   Vask::Ptr<const EthPhyIntfLagConfig> findBestPort(const PortCollection& ports);
   // Only compares. The caller records the reason and withholds the port.
   bool peerHasBetterPort(const EthPhyIntfLagConfig& best) const;
   bool linkUp(Brix::IntfId port) const;
};

} // namespace Lag::Agent
