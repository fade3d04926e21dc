// The machines that IEEE 802.1AX runs on one port, in one object and five files:
//
//    LacpSmPort.cpp            what the actor says of itself; start and restart; churn detection
//    LacpSmPortIntake.cpp      frames: checked, counted, and deferred or answered
//    LacpSmPortReceive.cpp     the receive machine, which records the partner
//    LacpSmPortSelection.cpp   the LAG id, and the choice of an aggregator
//    LacpSmPortMux.cpp         the mux machine, which puts the port into the aggregate
//
// They talk through the port's published status, which the object watches: a write there has had
// all its effects by the time it returns. The port sends no LACPDU; it raises `needToTx`.
#pragma once

#include "Brix/Pam.h"
#include "Interface/IntfStatus.h"
#include "Lacp/Counters.h"
#include "Lag/LacpSmAggregator.h"
#include "Ulvo/TimerWheel.h"

namespace Lacp {

struct LacpPdu;

// Links that can aggregate share their LAG id, which then leaves out the ports.
LagId lagIdOf(const LacpIntfStatus& port);

class LacpPortSm : public Vask::PtrInterface {
   struct VaskPortConfig : Vask::Watcher<const LacpIntfConfig, LacpPortSm> {
      using Watcher::Watcher;
      void onPriority() override { owner().handleSelectionLocalLagChange(); }
      void onMode() override {
         owner().handleSetLacpEnabled();
         owner().handleCopyActorState();
      }
      void onTimeout() override { owner().handleConfigTimeoutChange(); }
      // The Aggregation bit is part of the LAG id, so the port leaves its aggregator first.
      void onIndividual() override {
         owner().handleSelectionLocalLagChange();
         owner().handleCopyActorState();
      }
      void onLag() override { owner().handleNewLagId(); }
      void onKey() override {
         owner().handleSetLacpEnabled();
         owner().handleSelectionLocalLagChange();
      }
   };
   struct VaskPortStatus : Vask::Watcher<LacpIntfStatus, LacpPortSm> {
      using Watcher::Watcher;
      void onPortId() override { owner().handleSelectionLocalLagChange(); }
      void onActorSynchronized() override {
         owner().handleActorSynchronized();
         owner().handleCopyActorState();
      }
      void onActorPort() override { owner().handleNewLagId(); }
      void onActorState() override { owner().handleNewLagId(); }
      void onPartnerPort() override { owner().handleNewLagId(); }
      void onPartnerState() override {
         owner().handlePartnerState();
         owner().handleNewLagId();
      }
      void onPartnerDefaulted() override { owner().handleCopyActorState(); }
      void onHeardByPartner() override { owner().handleMinLinksCount(); }
      void onSelected() override {
         owner().handleSelectedAgg();
         owner().handleSelectedState();
         owner().handleMuxSelected();
      }
      void onRxSmState() override {
         owner().handleCopyActorState();
         owner().handleMinLinksCount();
      }
      void onMuxSmState() override { owner().handleCopyActorState(); }
   };
   struct VaskLacpPCConfig : Vask::Watcher<const LacpPCConfig, LacpPortSm> {
      using Watcher::Watcher;
      void onSysId() override { owner().handleSelectionLocalLagChange(); }
      void onPortIdInput() override { owner().handlePortIdInput(); }
      void onRetarget() override {
         owner().handlePortIdInput();
         owner().handleSelectionLocalLagChange();
      }
   };
   struct VaskPam : Vask::Watcher<Brix::Pam, LacpPortSm> {
      using Watcher::Watcher;
      void onReadableCount() override { owner().handlePamReadable(); }
      void onRetarget() override { onReadableCount(); }
   };
   struct VaskEthIntfStatus : Vask::Watcher<const Interface::EthIntfStatus, LacpPortSm> {
      using Watcher::Watcher;
      void onLinkStatus() override {
         owner().handleRxPortStatus();
         owner().handleChurnLacpEnabled();
      }
      void onRetarget() override { onLinkStatus(); }
   };
   struct VaskLagStatus : Vask::Watcher<LacpLagStatus, LacpPortSm> {
      using Watcher::Watcher;
      void onAgg() override { owner().handleSelectedAgg(); }
      void onRetarget() override { onAgg(); }
   };
   struct VaskAggStatus : Vask::Watcher<LacpAggStatus, LacpPortSm> {
      using Watcher::Watcher;
      void onSelected(Brix::IntfId member) override { owner().handleAggPreference(member); }
      void onStandby(Brix::IntfId member) override { owner().handleAggPreference(member); }
      void onAggregate(Brix::IntfId member) override { owner().handleAggPreference(member); }
      void onReady() override {
         owner().handleAggPreference();
         owner().handleMuxReady();
      }
      void onRetarget() override {
         owner().doFollowAggregator();
         onReady();
      }
   };

   VASK_COMPONENT(LacpPortSm, Vask::PtrInterface,
      VASK_WATCHED_INPUT(portConfig, VaskPortConfig)
      VASK_WATCHED_INPUT(portStatus, VaskPortStatus)
      VASK_INPUT(portCounters, Vask::Ptr<LacpIntfCounters>)
      VASK_WATCHED_INPUT(lacpPCConfig, VaskLacpPCConfig)
      VASK_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      VASK_INPUT(lacpSm, LacpSm*)
      VASK_DERIVED(intfId, Brix::IntfId, portConfig() ? portConfig()->intfId() : Brix::IntfId())
      VASK_WATCHED(pam, VaskPam)
      VASK_HOOKED_WATCHED(ethIntfStatus, handleEthIntfStatus, VaskEthIntfStatus)
      VASK_HOOKED_WATCHED(lagStatus, handleLagStatus, VaskLagStatus)
      // The newest LACPDU that waits to be processed, without its Ethernet header.
      VASK_STATE(rxdPkt, Vask::Ptr<Brix::Pkt>)
      VASK_STATE(dropRxPkt, bool)
      VASK_HOOKED_STATE(partnerSynchronized, handlePartnerSyncChange, bool)
      VASK_HOOKED_STATE(actorSynchronized, handleActorChurnSynchronization, bool)
      VASK_DERIVED(portEnabled, bool, ethIntfStatus() &&
                   ethIntfStatus()->linkStatus() == Interface::LinkStatus::linkUp)
      VASK_HOOKED_STATE(lacpEnabled, handleLacpEnabledChange, bool)
      VASK_DERIVED(actorPort, LagPortId, deriveActorPort())
      VASK_DERIVED(actorState, LacpState, deriveActorState())
      VASK_STATE(lagId, LagId)
      VASK_STATE(lastReception, double, Vask::endOfTime)
      ULVO_TIMER(rxCurrentWhile, timerWheel(), handleRxCurrentWhile)
      VASK_DERIVED(shortTimeoutTime, double, 3.0)
      VASK_DERIVED(longTimeoutTime, double, 90.0)
      VASK_HOOKED_WATCHED(aggStatus, handleAggStatusChange, VaskAggStatus)
      VASK_STATE(aggSm, Vask::Ptr<LacpAggSm>)
      // The next selection run is due even though the port is not UNSELECTED.
      VASK_HOOKED_STATE(recomputeSelection, handleSelectionLogic, bool, true)
      ULVO_TIMER(delaySelectionLogic, timerWheel(), handleDelayedSelectionLogic)
      ULVO_TIMER(muxWaitWhile, timerWheel(), handleMuxWaitWhile)
      VASK_DERIVED(aggregateWaitTime, double, 2.0)
      ULVO_TIMER(actorChurn, timerWheel(), handleActorChurn)
      ULVO_TIMER(partnerChurn, timerWheel(), handlePartnerChurn)
      VASK_DERIVED(churnTimeoutTime, double, 60.0)
      VASK_STATE(initialized, bool));

   explicit LacpPortSm(Inputs inputs);

   Brix::IntfId fwkKey() const { return intfId(); }
   // The port-channel into which the port is configured, or the empty id.
   Brix::IntfId lagName() const;

   // What the engine and its other machines ask of a port.
   void doMatchAggregator();
   void doStop();
   void handlePamReadable();
   void doProcessPendingPdu();
   void doRxSmNewState(RxSmState newState);
   void handleSelectionLocalLagChange();
   void handleSelectionLogic();
   void handleDelayedSelectionLogic();
   void doDeleteFromOtherIntf();
   void handleAggPreference();
   void doReconsiderAgg();

private:
   // The actor, and its start.
   void handleInitialized();
   void doRestoreReceiveState();
   void doRestoreAggregator();
   bool configuredForLacp() const;
   LagPortId deriveActorPort() const;
   LacpState deriveActorState() const;
   void handleCopyActorPort();
   void handleCopyActorState();
   void handleSetLacpEnabled();
   void handleLacpEnabledChange();
   void handleConfigTimeoutChange();
   void handlePortIdInput();
   void handleEthIntfStatus();

   // Churn detection.
   void handleActorSynchronized();
   void handlePartnerSyncChange();
   void handlePartnerSynchronized();
   void handleChurnLacpEnabled();
   void handleActorChurnSynchronization();
   void handlePartnerChurnSynchronization();
   ChurnState monitorChurn(bool synchronized, Ulvo::Timer& timer);
   void handleActorChurn();
   void handlePartnerChurn();

   // Intake.
   bool doAcceptFrame(const Vask::Ptr<Brix::Pkt>& pkt);
   void dropIllegal(const auto&... why);
   void preProcessLacpPdu(const Vask::Ptr<Brix::Pkt>& pkt);
   void handleMarkerPdu(const Vask::Ptr<Brix::Pkt>& pkt);

   // The receive machine.
   void handleLacpPdu(const Vask::Ptr<Brix::Pkt>& pkt);
   void updateSelected(const LacpPdu& pdu);
   void updateNtt(const LacpPdu& pdu);
   void checkPortMoved(const LagPortId& seenAs);
   void recordPdu(const LacpPdu& pdu);
   void doRxSmRecordDefault();
   void doClearPartnerSync();
   void handleRxCurrentWhile();
   void handleRxLacpEnabled();
   void handleRxPortStatus();
   void handlePartnerState();
   void handleMinLinksCount();

   // Selection.
   void handleNewLagId();
   bool doRecordLagId();
   void doUnrecordLagId();
   void handleLagStatus();
   void doRunSelectionLogic();
   void doSelect();
   Vask::Ptr<LacpLagStatus> doFindLagStatus();
   const char* doAdmit();
   const char* refusal() const;
   bool doChooseAggregator(const Vask::Ptr<LacpLagStatus>& lls);
   bool doYieldToBoundAggregator(const Vask::Ptr<LacpLagStatus>& lls);
   void doJoinAggregator();
   void doBindOrList(LacpLagStatus& lls);
   void handleAggStatusChange();
   void handleAggStatus();
   void doFollowAggregator();
   void handleSelectedAgg();
   void handleSelectedState();
   void handleAggPreference(Brix::IntfId member);
   void doReconsiderOtherAgg(LacpLagStatus& lls, const LacpAggSm& bound);
   void doReconsiderOwnAgg(LacpLagStatus& lls, const LacpAggSm& bound);

   // The mux machine.
   bool muxAttached() const;
   void handleMuxSelected();
   void handleMuxReady();
   void handleMuxPartnerSync();
   void handleMuxWaitWhile();
   void doMuxDetached(const Vask::String8& why);
   void doMuxWaiting(const Vask::String8& why);
   void doMuxAttached(const Vask::String8& why);
   void doMuxCollectingDistributing();
   void doStartWaitWhile();
   void doMaybeBindPortChannel();
   void doMaybeAddToAggregate();
   bool portChannelUnbound() const;
   bool remoteLagIdAdmitsAgg() const;
   void doMuxReason(const Vask::String8& why);

   // The port-channel that the port had when its LAG id was last looked at.
   Brix::IntfId lagIdLagName_;
};

} // namespace Lacp
