// Why the LACP negotiation keeps a port out of its port-channel.
//
// The engine's view has three layers: the port-channel's LACP status names its aggregator and the
// ports that went to another, the aggregator lists its ports, and each port has its partner. This
// machine follows them and words the result as the port's inactive reason. It stands back while
// fallback is active. A port in the aggregate is still listed as selected, and so keeps that text;
// the empty reason that it gets as a member hides it.
#pragma once

#include "Lacp/Status.h"
#include "LagModeAgentBase.h"
#include "TrunkdOutputReasons.h"

namespace Lag::Agent {

// The reason of a port that is in none of the aggregator's lists. Either status may be missing.
Vask::String8 getLacpReason(const Vask::Ptr<const Interface::EthIntfStatus>& ethIntfStatus,
                            const Vask::Ptr<const Lacp::LacpIntfStatus>& lacpIntfStatus);

// How many of the aggregator's ports count towards min-links: those that hear their partner and are
// heard by it.
std::uint16_t lacpAggregatableCount(const Vask::Ptr<const Lacp::LacpAggStatus>& aggStatus);

class LacpReasonsSm : public ReasonsSm {
   struct VaskLagIntfStatus : Vask::Watcher<const Interface::EthLagIntfStatus, LacpReasonsSm> {
      using Watcher::Watcher;
      void onFallbackEnabled() override { owner().handleLacpLagStatus(); }
      void onRetarget() override { owner().handleLacpLagStatus(); }
   };
   struct VaskLlsHolder : Vask::Watcher<const LacpLagStatusHolder, LacpReasonsSm> {
      using Watcher::Watcher;
      void onLls() override { owner().handleLls(); }
      void onRetarget() override { owner().handleLls(); }
   };
   struct VaskLacpLagStatus : Vask::Watcher<const Lacp::LacpLagStatus, LacpReasonsSm> {
      using Watcher::Watcher;
      void onOtherIntf(Brix::IntfId port) override { owner().handleLacpReasons(port); }
      void onAgg() override {
         owner().followEngine();
         owner().handleLacpAgg();
      }
   };
   struct VaskLacpAggStatus : Vask::Watcher<const Lacp::LacpAggStatus, LacpReasonsSm> {
      using Watcher::Watcher;
      void onSelected(Brix::IntfId port) override { owner().handleLacpReasons(port); }
      void onStandby(Brix::IntfId port) override { owner().handleLacpReasons(port); }
      void onAggregate(Brix::IntfId port) override { owner().handleLacpReasons(port); }
   };
   struct VaskLagPhyConfigLocal : Vask::Watcher<const EthLagIntfPhyConfig, LacpReasonsSm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override {
         owner().phyStatusFollow(port, notifier().phyIntf(port));
         owner().handleLacpReasons(port);
      }
   };
   struct VaskPhyStatus : Vask::Watcher<const Interface::EthPhyIntfStatus, LacpReasonsSm> {
      using Watcher::Watcher;
      void onLinkStatus() override { owner().handleLinkStatus(notifier().intfId()); }
   };
   // Activation takes back an objection of its own, such as the port limit, once it no longer
   // holds; the port's LACP reason then shows again.
   struct VaskInternalConfig : Vask::Watcher<const EthLagIntfInternalConfig, LacpReasonsSm> {
      using Watcher::Watcher;
      void onInactiveReasons(Brix::IntfId port) override { owner().handleWithdrawnReason(port); }
   };
   // A port stops counting towards min-links when it loses its link or stops exchanging LACPDUs,
   // and that need not change any list of the aggregator: ports already in standby stay there. So
   // the count is looked at again whenever it may have moved.
   struct VaskPortStatus : Vask::Watcher<const Lacp::LacpIntfStatus, LacpReasonsSm> {
      using Watcher::Watcher;
      void onRxSmState() override { owner().handleLacpStandby(); }
      void onHeardByPartner() override { owner().handleLacpStandby(); }
   };

   VASK_COMPONENT(LacpReasonsSm, ReasonsSm,
      // These four are handed on to the base, which watches them. The activation machine gives all
      // seven.
      VASK_REQUIRED_INPUT(internalConfig, Vask::Ptr<EthLagIntfInternalConfig>)
      VASK_REQUIRED_INPUT(internalStatus, Vask::Ptr<const EthLagIntfInternalStatus>)
      VASK_REQUIRED_INPUT(lagStatus, Vask::Ptr<Input::Status>)
      VASK_REQUIRED_INPUT(lagPhyConfig, Vask::Ptr<const EthLagIntfPhyConfig>)
      VASK_REQUIRED_WATCHED_INPUT(lagIntfStatus, VaskLagIntfStatus)
      VASK_REQUIRED_INPUT(lacpStatus, Vask::Ptr<const Lacp::LacpStatus>)
      VASK_REQUIRED_WATCHED_INPUT(llsHolder, VaskLlsHolder)
      // Always the holder's status, and that status's aggregator.
      VASK_WATCHED(lacpLagStatus, VaskLacpLagStatus)
      VASK_WATCHED(lacpAggStatus, VaskLacpAggStatus)
      VASK_DERIVED(lagIntfId, Brix::IntfId,
                   internalStatus() ? internalStatus()->intfId() : Brix::IntfId())
      // No fallback is active while there is no status to say so.
      VASK_DERIVED(fallbackEnabled, Interface::LagFallbackType,
                   lagIntfStatus() ? lagIntfStatus()->fallbackEnabled()
                                   : Interface::LagFallbackType::fallbackNone)
      VASK_WATCHED(lagPhyConfigLocal, VaskLagPhyConfigLocal)
      VASK_WATCHED(internalConfigLocal, VaskInternalConfig)
      VASK_WATCHERS(phyStatus, Brix::IntfId, VaskPhyStatus)
      VASK_WATCHERS(portStatus, Brix::IntfId, VaskPortStatus)
      // Reasons written less reasons removed, modulo 2^32.
      VASK_STATE(lacpReasonsCount, std::uint32_t)
      // What was last written for the port in hand.
      VASK_STATE(localLacpReason, Vask::String8)
      VASK_FUNCTION(void, handleLacpReasons, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLacpOtherIntfs, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLacpSelected, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLacpStandby, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLacpAggregate, (Brix::IntfId port))
      VASK_FUNCTION(void, handleOtherLacpRejections, (Brix::IntfId port))
      VASK_FUNCTION(void, handleLacpAgg, ())
      VASK_FUNCTION(void, handleLacpLagStatus, ())
      VASK_FUNCTION(void, assignLacpReason, (Brix::IntfId port, const Vask::String8& reason))
      VASK_FUNCTION(void, deleteLacpReason, (Brix::IntfId port)));

   explicit LacpReasonsSm(Inputs inputs);
   void handleInitialized() override;

private:
   void followEngine();
   void followPort(Brix::IntfId port);
   void handleLls();
   void handleLinkStatus(Brix::IntfId port);
   void handleWithdrawnReason(Brix::IntfId port);
   void handleLacpOtherIntfs();
   void handleLacpSelected();
   void handleLacpStandby();
   void handleLacpAggregate();
   void handleOtherLacpRejections();
   bool inAggregate(Brix::IntfId port) const;
   bool tooFewLinks() const;

   // True while this machine writes a reason, which it need not hear of.
   bool writing_ = false;
};

} // namespace Lag::Agent
