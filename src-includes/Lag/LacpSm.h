// The LACP engine (IEEE 802.1AX).
//
// It keeps a machine for each configured port (LacpSmPort.h), each aggregator (LacpSmAggregator.h)
// and each port-channel (LacpSmBinding.h), and what they share: two queues of deferred work, the
// port numbers (LacpSmNumbers.cpp), the counters (LacpSmCounters.cpp), and the record of which
// port-channel each LAG id belongs to. What it publishes outlives it, and the next engine goes on
// from there without the partners noticing (LacpSmRestart.cpp).
#pragma once

#include "Bridging/Config.h"
#include "Interface/EthDevPamManager.h"
#include "Lag/DeferWork.h"
#include "Lag/LacpSmAudit.h"

namespace Lacp {

// The one port-channel to which a LAG id belongs, and those of its ports that have the id. It lives
// while a port or an aggregator has the id.
class LagIdMap : public Vask::PtrInterface {
   VASK_COMPONENT(LagIdMap, Vask::PtrInterface,
      VASK_INPUT(lagId, LagId)
      VASK_INPUT(lagName, Brix::IntfId)
      VASK_MAP(portConfig, onPortConfig, Brix::IntfId, Vask::Ptr<const LacpIntfConfig>));

   explicit LagIdMap(Inputs inputs) : inputs_(inputs) {}
};

// The ports with a LACPDU to process.
struct DeferLacpPduRx : Lag::DeferWorkOf<LacpSm> {
   VASK_ATTRIBUTES(DeferLacpPduRx, Lag::DeferWorkOf<LacpSm>);
   void doWork(Brix::IntfId port) override;
};

// The ports whose selection is to run.
struct DeferHandleSelection : Lag::DeferWorkOf<LacpSm> {
   VASK_ATTRIBUTES(DeferHandleSelection, Lag::DeferWorkOf<LacpSm>);
   void doWork(Brix::IntfId port) override;
};

// No notification is ever queued, so another activity is no reason to build another engine.
struct AnyActivity : Vask::Ptr<Vask::ActivityConfig> {
   AnyActivity(Vask::Ptr<Vask::ActivityConfig> activity = nullptr) : Ptr(std::move(activity)) {}
   bool operator==(const AnyActivity&) const { return true; }
};

class LacpSm : public Vask::PtrInterface {
   struct VaskConfig : Vask::Watcher<const Config, LacpSm> {
      using Watcher::Watcher;
      void onPriority() override { owner().handleSelectionLocalLagChange(); }
      void onLacpPCConfig(Brix::IntfId lag) override { owner().handleLacpPCConfig(lag); }
      void onLacpIntfConfig(Brix::IntfId port) override {
         owner().lacpIntfConfigFollow(port, notifier().lacpIntfConfig(port));
         owner().handleIntfConfig(port);
      }
      void onCounterUpdateRequestTime() override { owner().handleCounterUpdateRequest(); }
      void onRetarget() override { owner().handleConfig(); }
   };
   struct VaskBrConfig : Vask::Watcher<const Bridging::Config, LacpSm> {
      using Watcher::Watcher;
      void onBridgeMacAddr() override { owner().handleSelectionLocalLagChange(); }
      void onRetarget() override { owner().handleSelectionLocalLagChange(); }
   };
   struct VaskStatus : Vask::Watcher<LacpStatus, LacpSm> {
      using Watcher::Watcher;
      void onLagStatus(Brix::IntfId lag) override { owner().handleLagStatus(lag); }
      void onAggStatus(const LagId& lagId) override { owner().handleAggStatus(lagId); }
      void onRetarget() override {
         owner().handleLagStatus();
         owner().handleAggStatus();
      }
   };
   struct VaskEthDevPamCollection : Vask::Watcher<const Interface::EthDevPamCollection, LacpSm> {
      using Watcher::Watcher;
      void onIntfPam(Brix::IntfId port) override { owner().handleEthDevPam(port); }
      void onRetarget() override { owner().handleEthDevPam(); }
   };
   struct VaskLacpIntfConfig : Vask::Watcher<const LacpIntfConfig, LacpSm> {
      using Watcher::Watcher;
      void onLag() override { handleLag(); }
      void onRetarget() override { handleLag(); }
      void handleLag();
   };

   VASK_COMPONENT(LacpSm, Vask::PtrInterface,
      VASK_INPUT(vaskFwkActivity, AnyActivity)
      // The LACP agent's creator gives all eight, and the handlers rely on them.
      VASK_REQUIRED_WATCHED_INPUT(config, VaskConfig)
      VASK_REQUIRED_WATCHED_INPUT(brConfig, VaskBrConfig)
      VASK_REQUIRED_WATCHED_INPUT(status, VaskStatus)
      VASK_REQUIRED_INPUT(counters, Vask::Ptr<LacpCounters>)
      VASK_REQUIRED_INPUT(txCounters, Vask::Ptr<const Input::LacpCounters>)
      VASK_REQUIRED_INPUT(ethIntfStatusDir, Vask::Ptr<const Interface::EthIntfStatusDir>)
      VASK_REQUIRED_WATCHED_INPUT(ethDevPamCollection, VaskEthDevPamCollection)
      VASK_REQUIRED_INPUT(pamDesiredIntfDir, Vask::Ptr<Interface::PamDesiredIntfDir>)
      VASK_CHILD(auditData, LacpSmAudit)
      // A new port follows its link at once, without waiting for its packet access.
      VASK_STATE(allowMissingPam, bool)
      VASK_CHILD(timerWheel, Ulvo::TimerWheel)
      VASK_CHILDREN(lacpPortSm, onLacpPortSm, Brix::IntfId, LacpPortSm)
      VASK_CHILDREN(lacpAggSm, onLacpAggSm, LagId, LacpAggSm)
      VASK_CHILDREN(lagStatusSm, onLagStatusSm, Brix::IntfId, LagStatusSm)
      // The live counters, which are copied into `counters` from time to time.
      VASK_CHILDREN(portCountersLocal, onPortCountersLocal, Brix::IntfId, LacpIntfCounters)
      VASK_STATE(syncTimeInterval, double, 60.0)
      ULVO_TIMER(lacpCounterSyncClock, nullptr, handleLacpCounterSyncClock)
      VASK_STATE(mergeTimeInterval, double, 15.0)
      ULVO_TIMER(lacpCounterMergeClock, nullptr, handleLacpCounterMergeClock)
      VASK_CHILDREN(intfIdAggSmMap, onIntfIdAggSmMap, Brix::IntfId, IntfIdMap)
      VASK_CHILDREN(lagIdLag, onLagIdLag, LagId, LagIdMap)
      VASK_WATCHERS(lacpIntfConfig, Brix::IntfId, VaskLacpIntfConfig)
      // The port that holds each number.
      VASK_MAP(usedLacpPortNumber, onUsedLacpPortNumber, PortNumber, Brix::IntfId)
      VASK_STATE(lastAllocatedPortNumber, PortNumber)
      // Start-up has begun (`initialized`), and has ended.
      VASK_STATE(fullyInitialized, bool)
      VASK_CHILD(dwLacpPduRx, DeferLacpPduRx)
      VASK_CHILD(dwHandleSelection, DeferHandleSelection)
      // For how long one port may read frames before others get their turn.
      VASK_DERIVED(pamReadProcessTime, double, 0.005)
      VASK_STATE(initialized, bool)

      VASK_FUNCTION(void, handleInitialized, ())
      VASK_FUNCTION(void, doReconstructLagIds, ())
      VASK_FUNCTION(void, handleIntfConfig, ())
      VASK_FUNCTION(void, handleIntfConfig, (Brix::IntfId port))
      VASK_FUNCTION(void, handleEthDevPam, ())
      VASK_FUNCTION(void, handleEthDevPam, (Brix::IntfId port))
      VASK_FUNCTION(void, doMaybeProcessLacpPdu, (Brix::IntfId port))
      VASK_FUNCTION(void, handleSelectionLocalLagChange, ())
      VASK_FUNCTION(void, handleLacpPCConfig, ())
      VASK_FUNCTION(void, handleLacpPCConfig, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleLagStatus, ())
      VASK_FUNCTION(void, handleLagStatus, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleAggStatus, ())
      VASK_FUNCTION(void, handleAggStatus, (const LagId& lagId))
      VASK_FUNCTION(void, doMaybeDeleteLagIdLag, (const LagId& lagId))
      VASK_FUNCTION(void, updateIntfIdAggSmMap, (Brix::IntfId oldLag, const LagId& lagId))
      VASK_FUNCTION(void, deleteIntfIdAggSmMap, (Brix::IntfId lag, const LagId& lagId))
      VASK_FUNCTION(void, doAllocatePortNumber,
                    (const Vask::Ptr<LacpIntfStatus>& portStatus, bool force, Brix::IntfId lag))
      VASK_FUNCTION(void, doReallocatePortNumber, (Brix::IntfId port, Brix::IntfId lag))
      VASK_FUNCTION(void, doFreePortNumber, (PortNumber number))
      VASK_FUNCTION(void, handleCounterUpdateRequest, ())
      VASK_FUNCTION(void, handleLacpCounterSyncClock, ())
      VASK_FUNCTION(void, handleLacpCounterMergeClock, ())
      VASK_FUNCTION(void, doUpdateCounters, (bool force)));

   explicit LacpSm(Inputs inputs);

   // The port-channel to which a LAG id belongs, or the empty id.
   Brix::IntfId lagNameOf(const LagId& lagId) const;
   // Records that a port has the id. False if the id belongs to another port-channel.
   bool doRecordPort(const LagId& lagId, const Vask::Ptr<const LacpIntfConfig>& port);

   // Visits the machines of a collection's ports, passing over ports that have none.
   void forEachPortSm(const auto& ports, const auto& visit) const {
      for (const auto port : ports.keys()) {
         if (const auto portSm = lacpPortSm(port)) {
            visit(*portSm);
         }
      }
   }

private:
   void handleConfig();

   void doCreatePort(const Vask::Ptr<const LacpIntfConfig>& portConfig);
   void doDeletePort(Brix::IntfId port);
   Vask::Ptr<LacpIntfCounters> doCreateCounters(Brix::IntfId port);
   void doClaimPortNumber(LacpIntfStatus& portStatus);
   PortNumber firstChoice(const Interface::EthIntfStatus& ethStatus, PortIdInput range) const;
   PortNumber scanForNumber(PortIdInput range, PortNumber defaultStart);
};

// The steps of start-up that follow the creation of the machines.
void doMatchPortsAndAggs(const Vask::Ptr<LacpSm>& engine);
void doCleanUnselectedPorts(const Vask::Ptr<LacpSm>& engine);

} // namespace Lacp
