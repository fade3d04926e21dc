// Decides whether one LACP port-channel is in fallback, and says so in `fallbackEnabled`.
//
// Fallback begins when the timeout has passed since the last LACPDU and no member still has a
// current partner. Any LACPDU on any member ends it, and so does enabling the port-channel. The
// machine hears of LACPDUs through the engine's live counters, since the published ones lag by up
// to a minute.
#pragma once

#include "Lacp/Counters.h"
#include "Lacp/Status.h"
#include "Local.h"
#include "Ulvo/TimerWheel.h"

namespace Lag::Agent {

class LacpFallbackSm : public Vask::PtrInterface {
   struct VaskLagIntfConfig : Vask::Watcher<const Interface::EthLagIntfConfig, LacpFallbackSm> {
      using Watcher::Watcher;
      void onFallback() override { owner().handleFallback(); }
      void onFallbackTimeout() override { owner().handleFallbackTimer(); }
      void onAdminEnabledStateLocal() override { owner().handleAdminEnabled(); }
      void onRetarget() override {
         onFallback();
         onFallbackTimeout();
         onAdminEnabledStateLocal();
      }
   };
   struct VaskLagIntfStatus : Vask::Watcher<Interface::EthLagIntfStatus, LacpFallbackSm> {
      using Watcher::Watcher;
      void onFallbackEnabled() override {
         owner().handleFallbackTimer();
         owner().handleFallbackMismatchTimer();
      }
      void onRetarget() override { onFallbackEnabled(); }
   };
   struct VaskFinalLagIntfStatus :
      Vask::Watcher<const Interface::EthLagIntfStatus, LacpFallbackSm> {
      using Watcher::Watcher;
      void onFallbackEnabled() override { owner().handleFallbackMismatchTimer(); }
      void onRetarget() override { owner().handleFallbackMismatchTimer(); }
   };
   struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, LacpFallbackSm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId member) override { owner().handlePhyIntfConfig(member); }
      void onRetarget() override { owner().handlePhyIntfConfig(); }
   };
   struct VaskPortCounters : Vask::Watcher<const Lacp::LacpIntfCounters, LacpFallbackSm> {
      using Watcher::Watcher;
      void onStatsLACPDUsRx() override { handleLacpduCounter(); }
      void onStatsUnexpectedLACPDUsRx() override { handleLacpduCounter(); }
      void onAttach() override {}
      void onRetarget() override { handleLacpduCounter(); }
      void handleLacpduCounter();
   };

   VASK_COMPONENT(LacpFallbackSm, Vask::PtrInterface,
      VASK_INPUT(intfId, Brix::IntfId)
      // The port-channel's mode reactor gives all of these but the final status.
      VASK_REQUIRED_WATCHED_INPUT(lagIntfConfig, VaskLagIntfConfig)
      // This agent's own status, which the machine writes.
      VASK_REQUIRED_WATCHED_INPUT(lagIntfStatus, VaskLagIntfStatus)
      // The status that counts: the same object, an MLAG peer's, or none as yet.
      VASK_WATCHED_INPUT(finalLagIntfStatus, VaskFinalLagIntfStatus)
      VASK_REQUIRED_WATCHED_INPUT(lagIntfPhyConfig, VaskLagIntfPhyConfig)
      VASK_REQUIRED_INPUT(lacpStatus, Vask::Ptr<const Lacp::LacpStatus>)
      VASK_REQUIRED_INPUT(lacpCounter, Vask::Ptr<const Lacp::LacpCounters>)
      VASK_REQUIRED_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      VASK_INPUT(sysname, Vask::String8)
      ULVO_TIMER(fallbackTimer, timerWheel(), handleTimeout)
      ULVO_TIMER(fallbackMismatchTimer, timerWheel(), handleFallbackMismatchTimeout)
      // Both start times are the end of time while nothing is being timed.
      VASK_STATE(fallbackMismatchStartTime, double, Vask::endOfTime)
      VASK_DERIVED(fallbackMismatchTimeout, double, 120.0)
      VASK_WATCHERS(portCounters, Brix::IntfId, VaskPortCounters)
      VASK_STATE(startTime, double, Vask::endOfTime)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleInitialized, ())
      VASK_FUNCTION(void, handleFallback, ())
      VASK_FUNCTION(void, handleFallbackTimer, ())
      VASK_FUNCTION(void, handleAdminEnabled, ())
      VASK_FUNCTION(void, handleTimeout, ())
      VASK_FUNCTION(void, handleLacpPdu, ())
      VASK_FUNCTION(void, handleFallbackMismatchTimer, ())
      VASK_FUNCTION(void, handleFallbackMismatchTimeout, ())
      VASK_FUNCTION(void, handlePhyIntfConfig, ())
      VASK_FUNCTION(void, handlePhyIntfConfig, (Brix::IntfId member))
      VASK_FUNCTION(void, doSetupTimer, ())
      VASK_FUNCTION(void, doSetAndLogFallbackEnabled, (bool enable))
      VASK_FUNCTION(void, doCleanup, ()));

   explicit LacpFallbackSm(Inputs inputs);

private:
   bool fallbackActive() const;
   bool hasLivePartner() const;
   bool mismatched() const;
   void restartPeriod();
   void stopPeriod();
   void stopMismatchTimer();
   Vask::Ptr<const Lacp::LacpIntfCounters> findCounters(Brix::IntfId member) const;
};

} // namespace Lag::Agent
