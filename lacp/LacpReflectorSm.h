// The LACP reflector: a partner that agrees with whoever speaks to it. It answers each LACPDU with
// a mirror image of the sender under one fixed system address, and never speaks first.
//
// The host creates the directory machine, which keeps one port machine for each configuration
// entry. A port machine opens packet access for its entry: on the device itself or, for one VLAN,
// through the device's multiplexer, which the directory machine holds for all who share it.
#pragma once

#include "Brix/PamConnector.h"
#include "LacpReflector.h"
#include "Pelo/VlanMuxDemux.h"
#include "Ulvo/TimerWheel.h"

namespace Lacp {

class LacpReflectorConfigDirSm;

class LacpReflectorSm : public Vask::PtrInterface {
   struct VaskLacpReflectorConfig : Vask::Watcher<LacpReflectorConfig, LacpReflectorSm> {
      using Watcher::Watcher;
      void onIntfConfig() override { owner().handleIntfConfig(); }
      void onPam() override { owner().handlePam(); }
      void onEnabled() override { owner().handleRunning(); }
      void onRetarget() override {
         owner().handleIntfConfig();
         owner().handlePam();
      }
   };
   struct VaskLacpReflectorStatus : Vask::Watcher<LacpReflectorStatus, LacpReflectorSm> {
      using Watcher::Watcher;
      void onRunning() override { owner().runningIs(notifier().running()); }
      void onRetarget() override { onRunning(); }
   };
   struct VaskPam : Vask::Watcher<Brix::Pam, LacpReflectorSm> {
      using Watcher::Watcher;
      void onReadableCount() override { owner().handlePamReadable(); }
      void onRetarget() override { owner().handlePamReadable(); }
   };

   VASK_COMPONENT(LacpReflectorSm, Vask::PtrInterface,
      VASK_INPUT(intfId, Brix::IntfId)
      VASK_WATCHED_INPUT(lacpReflectorConfig, VaskLacpReflectorConfig)
      VASK_INPUT(lacpReflectorStatusDir, Vask::Ptr<LacpReflectorStatusDir>)
      VASK_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      VASK_DERIVED(portConfig, Vask::Ptr<const LacpIntfConfig>, lacpReflectorConfig()->portConfig())
      VASK_DERIVED(lacpPCConfig, Vask::Ptr<const LacpPCConfig>,
                   lacpReflectorConfig()->lacpPCConfig())
      VASK_DERIVED(config, Vask::Ptr<const Config>, lacpReflectorConfig()->config())
      VASK_DERIVED(portId, PortNumber, lacpReflectorConfig()->portId())
      VASK_WATCHED(lacpReflectorStatus, VaskLacpReflectorStatus)
      VASK_DERIVED(portStatus, Vask::Ptr<LacpIntfStatus>, lacpReflectorStatus()->portStatus())
      VASK_DERIVED(portCounters, Vask::Ptr<LacpIntfCounters>, lacpReflectorStatus()->portCounters())
      // What is open, and by which of the two ways.
      VASK_STATE(cachedIntfConfig, LacpReflectorIntfConfig)
      VASK_STATE(ethPam, Vask::Ptr<Brix::EthDevPam>)
      VASK_STATE(pamConnector, Vask::Ptr<Brix::PamConnector>)
      VASK_WATCHED(pam, VaskPam)
      VASK_STATE(running, bool)
      VASK_DERIVED(fastPeriodicTime, double, 1.0)
      VASK_DERIVED(slowPeriodicTime, double, 30.0)
      // When the current window of answers began, and how many it has had.
      VASK_STATE(lastTransmission, double)
      VASK_STATE(lastTransmissionCount, std::uint8_t)
      ULVO_TIMER(txDeferredTx, timerWheel(), handleTxDeferredTx)
      VASK_STATE(lastPkt, Brix::Pkt::Ptr)
      VASK_DERIVED(vlanIdAny, Bridging::VlanIdOrAnyOrNone, {Bridging::VlanIdOrAnyOrNone::any})
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleInitialized, ())
      VASK_FUNCTION(void, handleRunning, ())
      VASK_FUNCTION(void, handleIntfConfig, ())
      VASK_FUNCTION(void, cleanIntfConfig, ())
      VASK_FUNCTION(void, doPrepareToDie, ())
      // The packet path. A packet's front is its PDU.
      VASK_FUNCTION(void, handlePamReadable, ())
      VASK_FUNCTION(void, handleLacpPdu, (const Brix::Pkt::Ptr& pkt))
      VASK_FUNCTION(void, handleMarkerPdu, (const Brix::Pkt::Ptr& pkt))
      VASK_FUNCTION(void, doTxLacpPdu, (const Brix::Pkt::Ptr& pkt))
      VASK_FUNCTION(void, handleTxDeferredTx, ())
      VASK_FUNCTION(Brix::Pkt::Ptr, getPkt, (std::uint32_t size)));

   // Opens nothing: that waits for the first change of the entry's intfConfig.
   explicit LacpReflectorSm(Inputs inputs);

private:
   // Null for a machine that stands alone, which can't answer on a VLAN.
   LacpReflectorConfigDirSm* dirSm() const;

   void handlePam();
   void openDevice();
   void joinVlan();
   void leaveVlan();

   bool admitAnswer(double now);
   void send(const Brix::Pkt::Ptr& pkt);
};

class LacpReflectorConfigDirSm : public Vask::PtrInterface {
   struct VaskLacpReflectorConfigDir :
      Vask::Watcher<LacpReflectorConfigDir, LacpReflectorConfigDirSm> {
      using Watcher::Watcher;
      void onLacpReflectorConfig(Brix::IntfId port) override {
         owner().handleLacpReflectorConfigDir(port);
      }
      void onRetarget() override { owner().handleLacpReflectorConfigDir(); }
   };

   VASK_COMPONENT(LacpReflectorConfigDirSm, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lacpReflectorConfigDir, VaskLacpReflectorConfigDir)
      VASK_INPUT(lacpReflectorStatusDir, Vask::Ptr<LacpReflectorStatusDir>)
      VASK_FIXED_CHILDREN(lacpReflectorSm, onLacpReflectorSm, intfId, Brix::IntfId, LacpReflectorSm)
      // By device name. The port machines add and remove them.
      VASK_CHILDREN(vlanMuxDemuxSm, onVlanMuxDemuxSm, Vask::String8, Pelo::VlanMuxDemux)
      VASK_CHILD(timerWheel, Ulvo::TimerWheel)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleInitialized, ())
      VASK_FUNCTION(void, handleLacpReflectorConfigDir, (Brix::IntfId port)));

   // Empties both directories: the host configures its ports afterwards.
   explicit LacpReflectorConfigDirSm(Inputs inputs);

private:
   void handleLacpReflectorConfigDir();
};

} // namespace Lacp
