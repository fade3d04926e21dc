// Gives every port-channel the activation machine that its mode asks for.
//
// The selector also does for all LACP machines what would be too dear for each to do: it watches
// the engine's port-channel statuses, and it owns the two queues on which their work is deferred.
// A queue holds only a port-channel's id, so a machine may go while its work waits.
#pragma once

#include "LacpFallbackModeAgentInd.h"
#include "LacpFallbackModeAgentStatic.h"
#include "LacpModeAgent.h"
#include "StaticLagModeAgent.h"

namespace Lag::Agent {

class LagActivateMembersSm;

// Rebuilds active subsets.
struct DeferHandleAgg : DeferWorkOf<LagActivateMembersSm> {
   VASK_ATTRIBUTES(DeferHandleAgg, DeferWorkOf<LagActivateMembersSm>);
   void doWork(Brix::IntfId lag) override;
};

// Decides members.
struct DeferFinalizeMembers : DeferWorkOf<LagActivateMembersSm> {
   VASK_ATTRIBUTES(DeferFinalizeMembers, DeferWorkOf<LagActivateMembersSm>);
   void doWork(Brix::IntfId lag) override;
};

// The same queue for testing one finalize machine on its own, without a selector.
class DeferFinalizeMembersTestSm : public DeferFinalizeMembers {
   VASK_COMPONENT(DeferFinalizeMembersTestSm, DeferFinalizeMembers,
      VASK_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      VASK_STATE(finalizeMembersSm, Vask::Ptr<LacpFinalizeMembersSm>));

   explicit DeferFinalizeMembersTestSm(Inputs inputs);

   void doWork(Brix::IntfId lag) override;
};

class LagActivateMembersSm : public Vask::PtrInterface {
   using Sm = LagActivateMembersSm;

   struct VaskLagIntfConfigDir : Vask::Watcher<const Interface::EthLagIntfConfigDir, Sm> {
      using Watcher::Watcher;
      void onIntfConfig(Brix::IntfId lag) override {
         owner().handleActivateMemberSm(lag);
         owner().ethLagIntfConfigFollow(lag, notifier().intfConfig(lag));
      }
      void onRetarget() override {
         owner().handleActivateMemberSm();
         owner().ethLagIntfConfigFollow(notifier().intfConfig());
      }
   };
   struct VaskEthLagIntfConfig : Vask::Watcher<const Interface::EthLagIntfConfig, Sm> {
      using Watcher::Watcher;
      void onMode() override { owner().handleActivateMemberSm(notifier().intfId()); }
      void onFallback() override { owner().handleActivateMemberSm(notifier().intfId()); }
   };
   struct VaskLagIntfStatusDir : Vask::Watcher<const Interface::EthLagIntfStatusDir, Sm> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override { owner().handleActivateMemberSm(lag); }
   };
   struct VaskLagIntfPhyConfigDir : Vask::Watcher<const Local, Sm> {
      using Watcher::Watcher;
      void onLagIntfPhyConfig(Brix::IntfId lag) override { owner().handleActivateMemberSm(lag); }
   };
   struct VaskLagConfigDir : Vask::Watcher<const Config, Sm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handlePortConfig(port); }
   };
   struct VaskLagStatusDir : Vask::Watcher<Lag::Status, Sm> {
      using Watcher::Watcher;
      void onLagStatus(Brix::IntfId lag) override { owner().handleActivateMemberSm(lag); }
      void onLagConfig(Brix::IntfId lag) override { owner().handleActivateMemberSm(lag); }
   };
   struct VaskLacpConfig : Vask::Watcher<Lacp::Config, Sm> {
      using Watcher::Watcher;
      void onLacpPCConfig(Brix::IntfId lag) override { owner().handleActivateMemberSm(lag); }
   };
   struct VaskLacpStatus : Vask::Watcher<Lacp::LacpStatus, Sm> {
      using Watcher::Watcher;
      void onLagStatus(Brix::IntfId lag) override { owner().handleLagStatus(lag); }
      void onRetarget() override { owner().handleLagStatus(); }
   };
   struct VaskPhyIntfStatusDir : Vask::Watcher<const Interface::AllEthPhyIntfStatusDir, Sm> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId port) override { owner().handlePortStatus(port); }
   };

   VASK_COMPONENT(LagActivateMembersSm, Vask::PtrInterface,
      VASK_WATCHED_INPUT(lagIntfConfigDir, VaskLagIntfConfigDir)
      // The port-channels' final statuses, and this agent's own contribution to them.
      VASK_WATCHED_INPUT(lagIntfStatusDir, VaskLagIntfStatusDir)
      VASK_INPUT(lagIntfInputStatusDir, Vask::Ptr<const Input::EthLagIntfStatusDir>)
      VASK_WATCHED_INPUT(lagIntfPhyConfigDir, VaskLagIntfPhyConfigDir)
      VASK_WATCHED_INPUT(lagConfigDir, VaskLagConfigDir)
      VASK_WATCHED_INPUT(lagStatusDir, VaskLagStatusDir)
      VASK_INPUT(lagInputStatus, Vask::Ptr<Input::Status>)
      VASK_INPUT(hwLagConfig, Vask::Ptr<const Hardware::Lag::Config>)
      VASK_WATCHED_INPUT(lacpConfig, VaskLacpConfig)
      VASK_WATCHED_INPUT(lacpStatus, VaskLacpStatus)
      VASK_WATCHED_INPUT(phyIntfStatusDir, VaskPhyIntfStatusDir)
      VASK_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)

      VASK_CHILD(dwHandleAgg, DeferHandleAgg)
      VASK_CHILD(dwFinalizeMembers, DeferFinalizeMembers)
      // A port-channel is in one of these at most.
      VASK_CHILDREN(staticActivateMemberSm, onStaticActivateMemberSm, Brix::IntfId,
                    StaticLagActivateMemberSm)
      VASK_CHILDREN(lacpFallbackStaticActivateMemberSm, onLacpFallbackStaticActivateMemberSm,
                    Brix::IntfId, LacpFallbackStaticActivateMemberSm)
      VASK_CHILDREN(lacpFallbackIndActivateMemberSm, onLacpFallbackIndActivateMemberSm,
                    Brix::IntfId, LacpFallbackIndActivateMemberSm)
      VASK_CHILDREN(lacpActivateMemberSm, onLacpActivateMemberSm, Brix::IntfId,
                    LacpActivateMemberSm)
      // Never removed, so a later machine finds its holder current.
      VASK_CHILDREN(lacpLagStatusHolder, onLacpLagStatusHolder, Brix::IntfId, LacpLagStatusHolder)
      VASK_WATCHERS(ethLagIntfConfig, Brix::IntfId, VaskEthLagIntfConfig)
      VASK_STATE(initialized, bool)

      VASK_FUNCTION(void, handleActivateMemberSm, (Brix::IntfId lag))
      VASK_FUNCTION(void, maybeDeleteActivateMemberSm,
                    (Brix::IntfId lag, const Vask::Ptr<const Interface::EthLagIntfConfig>& config))
      VASK_FUNCTION(void, handleLagStatus, (Brix::IntfId lag))
      VASK_FUNCTION(void, doHandleAgg, (Brix::IntfId lag))
      VASK_FUNCTION(void, doFinalizeMembers, (Brix::IntfId lag))
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LagActivateMembersSm(Inputs inputs);

private:
   void handleActivateMemberSm();
   void handleLagStatus();
   void handlePortConfig(Brix::IntfId port);
   void handlePortStatus(Brix::IntfId port);
   bool inputsReady(Brix::IntfId lag) const;
   // The port-channel's configuration entry, if it has one.
   Vask::Ptr<const Interface::EthLagIntfConfig> intfConfig(Brix::IntfId lag) const;
   void selectStatic(Brix::IntfId lag);
   void selectLacp(Brix::IntfId lag);
   template <class Machine>
   typename Machine::Inputs lacpInputs(Brix::IntfId lag) const;
   template <class Machine>
   void keepOrBuild(Vask::Children<Brix::IntfId, Machine>& machines, Brix::IntfId lag,
                    typename Machine::Inputs inputs);
   template <class Machine>
   void deleteIfUnfit(Vask::Children<Brix::IntfId, Machine>& machines, Brix::IntfId lag,
                      const Vask::Ptr<const Interface::EthLagIntfConfig>& config);
};

// The LACP machine that is to do the port-channel's deferred work, if there is one.
Vask::Ptr<LacpActivateMemberSm> getLacpActivateMemberSm(LagActivateMembersSm* lagActMemSm,
                                                        Brix::IntfId lag);

// Decisions on ports outlive the agent. At start-up this withdraws those that no LACP machine will
// take up, which would otherwise keep a port negotiating for a port-channel that it has left.
class LacpIntfLagConfigCleanupSm : public Vask::PtrInterface {
   VASK_COMPONENT(LacpIntfLagConfigCleanupSm, Vask::PtrInterface,
      VASK_INPUT(lagIntfPhyConfigDir, Vask::Ptr<const Local>)
      VASK_INPUT(lacpConfig, Vask::Ptr<Lacp::Config>)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleInitialized, ()));

   explicit LacpIntfLagConfigCleanupSm(Inputs inputs);

private:
   bool isStale(const Lacp::LacpIntfLagConfig& decision) const;
};

} // namespace Lag::Agent
