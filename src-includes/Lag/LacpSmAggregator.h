// One aggregator: the ports that share a LAG id.
//
// The port machines choose their aggregator and join it in STANDBY. The aggregator machine files
// them in the sets of its published status, knows which of them are still waiting and which have
// lost their link, and makes them SELECTED while its port-channel uses it and has enough links.
//
// Every move of a port reaches the port machines at once, and from there this machine again. So
// whoever moves ports holds the machine: min-links is judged, and an abandoned aggregator deleted,
// only when the outermost hold ends.
#pragma once

#include "Lacp/Config.h"
#include "Lacp/Status.h"
#include "Vask/Hooked.h"

namespace Lacp {

class LacpSm;

VASK_ENUM(LinkCountState, linkCountStateBelowThreshold = 0, linkCountStateTransitioning = 1,
          linkCountStateAboveThreshold = 2);

class LacpAggSm : public Vask::PtrInterface {
   struct VaskAgg : Vask::Watcher<LacpAggStatus, LacpAggSm> {
      using Watcher::Watcher;
      void onSelected(Brix::IntfId port) override { owner().handleMembership(port); }
      void onStandby(Brix::IntfId port) override { owner().handleMembership(port); }
   };
   struct VaskLacpPCConfig : Vask::Watcher<const LacpPCConfig, LacpAggSm> {
      using Watcher::Watcher;
      void onMinLinks() override { owner().handleMinLinks(); }
      void onStayInStandby() override { owner().handleStandbyMode(); }
      void onRetarget() override {
         owner().handleMinLinks();
         owner().handleStandbyMode();
      }
   };

   VASK_COMPONENT(LacpAggSm, Vask::PtrInterface,
      VASK_DERIVED(lagId, LagId, agg()->lagId())
      VASK_REQUIRED_WATCHED_INPUT(agg, VaskAgg)
      // The ports whose wait-while timer runs.
      VASK_HOOKED_MAP(readyWaiting, handleReady, Brix::IntfId, Vask::Ptr<LacpIntfStatus>)
      VASK_HOOKED_INPUT(lacpPCConfig, handleLacpPCConfig, VaskLacpPCConfig)
      // The port-channel under which the engine has filed the machine.
      VASK_STATE(intfId, Brix::IntfId)
      // The selected and standby ports whose link is not up.
      VASK_HOOKED_MAP(disabled, handleDisabled, Brix::IntfId, Vask::Ptr<LacpIntfStatus>)
      VASK_HOOKED_STATE(minLinkState, handleMinLinkState, LinkCountState)
      VASK_DERIVED(transitioning, bool,
                   minLinkState() == LinkCountState::linkCountStateTransitioning)
      VASK_STATE(initialized, bool)
      VASK_REQUIRED_INPUT(lacpSm, LacpSm*)
      VASK_FUNCTION(void, handleInitialized, ())
      VASK_FUNCTION(void, handleLacpPCConfig, ())
      VASK_FUNCTION(void, handleReady, (Brix::IntfId port))
      VASK_FUNCTION(void, handlePortSelectedState, (Brix::IntfId port))
      VASK_FUNCTION(void, handlePortState, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLinkCollections, (Brix::IntfId port))
      VASK_FUNCTION(void, doProcessPortState, (Brix::IntfId port))
      VASK_FUNCTION(void, handleActiveAgg, ())
      VASK_FUNCTION(void, handleAggPreference, (Brix::IntfId port))
      VASK_FUNCTION(void, handleMinLinks, ())
      VASK_FUNCTION(void, handleStandbyMode, ())
      VASK_FUNCTION(bool, aggInactive, () const)
      VASK_FUNCTION(bool, somePortIsPartnerSynch, () const)
      VASK_FUNCTION(bool, aggActive, () const));

   explicit LacpAggSm(Inputs inputs);

   LagId fwkKey() const { return lagId(); }

   // A port's machine takes the aggregator, or lets go of it. The last to go deletes it.
   void portJoins() { ++users_; }
   void portLeaves(Brix::IntfId port);

   // Too few of the ports can aggregate, or the port-channel is told to stay in standby.
   bool mustStandBy() const;
   // Writes the state of a port that still belongs here. Its machine then has it filed anew.
   void movePort(const Vask::Ptr<LacpIntfStatus>& port, SelectedState state) const;

   void whileHeld(const auto& work) {
      const Vask::Ptr<LacpAggSm> keepAlive = this;
      const LinkCountState saved = minLinkState();
      minLinkStateIs(LinkCountState::linkCountStateTransitioning);
      work();
      minLinkStateIs(saved);
   }

private:
   void handleMembership(Brix::IntfId port);
   void handleDisabled(Brix::IntfId port);
   void handleMinLinkState();
   void doPopulateDisabled();
   void doMoveToStandby();
   void doMoveToSelected();
   void doDeleteIfAbandoned(Brix::IntfId leaving = Brix::IntfId());
   Brix::IntfId portChannel(Brix::IntfId leaving) const;
   void askToRecompute(Brix::IntfId port) const;

   bool belongsHere(const LacpIntfStatus& port) const;
   bool servesItsPortChannel() const;
   bool abandoned() const;
   std::size_t activePortCount() const;
   std::size_t aggregatablePortCount() const;
   std::uint32_t minLinks() const { return lacpPCConfig() ? lacpPCConfig()->minLinks() : 0; }

   // The port machines that hold this aggregator. One that is joining is in none of the sets yet.
   std::size_t users_ = 0;
};

} // namespace Lacp
