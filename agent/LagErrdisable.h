// Takes the ports of a shut port-channel down, so that their partners see it too.
//
// A port is entered in the cause status once it has left the member list, unless it is shut itself.
// The port driver acts on the entry. There is no timer: the entry stays until an event names the
// port and the rule no longer holds for it.
#pragma once

#include "Errdisable/CauseStatus.h"
#include "Lag/Config.h"
#include "Local.h"

namespace Lag::Agent {

// Hands events on port-channels down to single ports and has each judged afresh. Four directory
// watchers, for port-channel configuration, port-channel status, the member map and the cause
// status, pass on the id that an event names, or the whole directory once it is replaced. Keyed
// watchers then follow one port-channel or one port. A changed member or configured port goes
// straight to evaluate(), while attaching one of the port-channel watchers runs that watcher's own
// handler.
class ErrdisableSm : public Vask::PtrInterface {
   using Sm = ErrdisableSm;

   struct VaskEthLagIntfConfigDir : Vask::Watcher<const Interface::EthLagIntfConfigDir, Sm> {
      using Watcher::Watcher;
      void onIntfConfig(Brix::IntfId lag) override {
         owner().ethLagIntfConfigFollow(lag, notifier().intfConfig(lag));
      }
      void onRetarget() override { owner().ethLagIntfConfigFollow(notifier().intfConfig()); }
   };
   struct VaskEthLagIntfStatusDir : Vask::Watcher<const Interface::EthLagIntfStatusDir, Sm> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId lag) override { owner().handleIntfStatus(lag); }
      void onRetarget() override { owner().handleIntfStatus(); }
   };
   struct VaskLagIntfPhyConfigDir : Vask::Watcher<const Local, Sm> {
      using Watcher::Watcher;
      void onLagIntfPhyConfig(Brix::IntfId lag) override { owner().handleLagIntfPhyConfig(lag); }
      void onRetarget() override { owner().handleLagIntfPhyConfig(); }
   };
   // Unlike the other three watched directories, this one isn't const, so the machine can write
   // entries here as well as follow them.
   struct VaskLagDisabledIntfDir : Vask::Watcher<Errdisable::CauseStatus, Sm> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId port) override { owner().setIntfConfig(port); }
   };
   struct VaskEthLagIntfConfig : Vask::Watcher<const Interface::EthLagIntfConfig, Sm> {
      using Watcher::Watcher;
      void onEnabledStateLocal() override { handleEnabledStateLocal(); }
      // The first attachment has a handler of its own, while a retarget is treated like an
      // ordinary change of the enabled state.
      void onAttach() override { handleInitialized(); }
      void onRetarget() override { handleEnabledStateLocal(); }
      void handleInitialized();
      void handleEnabledStateLocal();

      // Kept in the watcher and not in the configuration, so a newly made watcher starts from
      // false whatever the configuration says.
      bool lastEnabled = false;
   };
   struct VaskEthLagIntfStatus : Vask::Watcher<const Interface::EthLagIntfStatus, Sm> {
      using Watcher::Watcher;
      void onMember(Brix::IntfId port) override { owner().evaluate(port); }
      void onAttach() override { handleMember(); }
      void handleMember();
   };
   struct VaskLagIntfPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, Sm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().evaluate(port); }
      void onAttach() override { handlePhyIntf(); }
      void handlePhyIntf();
   };
   struct VaskIntfConfig : Vask::Watcher<const Interface::EthPhyIntfConfig, Sm> {
      using Watcher::Watcher;
      void onAdminEnabledStateLocal() override { handleIntfAdminState(notifier().intfId()); }
      // Attaching runs nothing here: only a later change of the admin state, or another
      // configuration object in place of this one, reaches the handler.
      void onAttach() override {}
      void onRetarget() override { handleIntfAdminState(notifier().intfId()); }
      void handleIntfAdminState(Brix::IntfId port);
   };

   // Only the member map is declared as required. The other five inputs may be absent, so code
   // that reads them has to allow for null.
   VASK_COMPONENT(ErrdisableSm, Vask::PtrInterface,
      VASK_INPUT(ethPhyIntfLagConfigDir, Vask::Ptr<const Config>)
      VASK_WATCHED_INPUT(ethLagIntfConfigDir, VaskEthLagIntfConfigDir)
      VASK_WATCHED_INPUT(ethLagIntfStatusDir, VaskEthLagIntfStatusDir)
      VASK_REQUIRED_WATCHED_INPUT(lagIntfPhyConfigDir, VaskLagIntfPhyConfigDir)
      VASK_WATCHED_INPUT(lagDisabledIntfDir, VaskLagDisabledIntfDir)
      VASK_INPUT(ethPhyIntfConfigDir, Vask::Ptr<const Interface::AllEthPhyIntfConfigDir>)
      // The ports that were found shut, until they are error-disabled.
      VASK_WATCHERS(intfConfig, Brix::IntfId, VaskIntfConfig)
      VASK_WATCHERS(lagIntfPhyConfig, Brix::IntfId, VaskLagIntfPhyConfig)
      VASK_WATCHERS(ethLagIntfConfig, Brix::IntfId, VaskEthLagIntfConfig)
      VASK_WATCHERS(ethLagIntfStatus, Brix::IntfId, VaskEthLagIntfStatus)
      VASK_FUNCTION(void, setErrdisable, (Brix::IntfId port))
      VASK_FUNCTION(void, setIntfConfig, (Brix::IntfId port)));

   explicit ErrdisableSm(Inputs inputs);

private:
   // The form without an id serves a replaced directory, where no single port-channel tells what
   // changed.
   void handleLagIntfPhyConfig();
   void handleLagIntfPhyConfig(Brix::IntfId lag);
   void handleIntfStatus();
   void handleIntfStatus(Brix::IntfId lag);
   // Takes nothing but the port, so the verdict has to come from the present state and not from
   // the event. That lets member and configuration events share it in whatever order they arrive.
   void evaluate(Brix::IntfId port);
   // Configured ports and members are separate lists, hence two walks: a port whose link is down
   // can be configured into a port-channel without being a member.
   void evaluatePortsOf(const Vask::Ptr<const EthLagIntfPhyConfig>& configured);
   void evaluateMembersOf(const Vask::Ptr<const Interface::EthLagIntfStatus>& status);
   Vask::Ptr<const Interface::EthLagIntfConfig> lagOf(Brix::IntfId port) const;
   bool isMember(Brix::IntfId port, Brix::IntfId lag) const;
   bool isErrdisabled(Brix::IntfId port) const;
   void errdisable(Brix::IntfId port);
   void release(Brix::IntfId port);
};

} // namespace Lag::Agent
