// The one text that tells the operator why a configured port is not an active member.
//
// Each step of choosing members leaves its objections in a map of its own, in the port-channel's
// internal entities. A port's reason is that of the latest step that objects, and empty if none
// does. A port that leaves its port-channel keeps its last reason.
#pragma once

#include "Lag/Input.h"
#include "Local.h"

namespace Lag::Agent {

// Publishes the reasons of one port-channel's ports.
class ReasonsSm : public Vask::PtrInterface {
   struct VaskInternalConfig : Vask::Watcher<EthLagIntfInternalConfig, ReasonsSm> {
      using Watcher::Watcher;
      void onInactiveReasons(Brix::IntfId port) override { owner().handleReasons(port); }
      void onNotFinalizedReasons(Brix::IntfId port) override { owner().handleReasons(port); }
      void onRetarget() override {
         owner().handleInactiveReasons();
         owner().handleNotFinalizedReasons();
      }
   };
   struct VaskInternalStatus : Vask::Watcher<const EthLagIntfInternalStatus, ReasonsSm> {
      using Watcher::Watcher;
      void onNoncompatibleReasons(Brix::IntfId port) override { owner().handleReasons(port); }
      void onUnselectedReasons(Brix::IntfId port) override { owner().handleReasons(port); }
      void onNonMemberReasons(Brix::IntfId port) override { owner().handleReasons(port); }
      void onRetarget() override {
         owner().handleNoncompatibleReasons();
         owner().handleUnselectedReasons();
         owner().handleNonMemberReasons();
      }
   };
   // A port that joins may still carry the reason that it had in another port-channel.
   struct VaskLagPhyConfig : Vask::Watcher<const EthLagIntfPhyConfig, ReasonsSm> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handleReasons(port); }
   };

   VASK_COMPONENT(ReasonsSm, Vask::PtrInterface,
      // The directory gives all four.
      VASK_REQUIRED_WATCHED_INPUT(internalConfig, VaskInternalConfig)
      VASK_REQUIRED_WATCHED_INPUT(internalStatus, VaskInternalStatus)
      // Holds every port of the switch, so the directory watches it on behalf of all machines.
      VASK_REQUIRED_INPUT(lagStatus, Vask::Ptr<Input::Status>)
      VASK_REQUIRED_WATCHED_INPUT(lagPhyConfig, VaskLagPhyConfig)
      VASK_DERIVED(intfId, Brix::IntfId,
                   internalConfig() ? internalConfig()->intfId() : Brix::IntfId())
      // Reasons written less reasons cleared, modulo 2^32.
      VASK_STATE(reasonsCount, std::uint32_t)
      // What was last written for the port in hand.
      VASK_STATE(localReason, Vask::String8)
      VASK_STATE(initialized, bool)
      VASK_FUNCTION(void, handleReasons, (Brix::IntfId port))
      VASK_FUNCTION(void, handleNoncompatibleReasons, (Brix::IntfId port))
      VASK_FUNCTION(void, handleInactiveReasons, (Brix::IntfId port))
      VASK_FUNCTION(void, handleUnselectedReasons, (Brix::IntfId port))
      VASK_FUNCTION(void, handleNotFinalizedReasons, (Brix::IntfId port))
      VASK_FUNCTION(void, handleNonMemberReasons, (Brix::IntfId port))
      VASK_FUNCTION(void, assignReason, (Brix::IntfId port, const Vask::String8& reason))
      VASK_FUNCTION(void, deleteReason, (Brix::IntfId port))
      VASK_CALLABLE(handleInitialized));

   explicit ReasonsSm(Inputs inputs);
   virtual void handleInitialized();

protected:
   template <class Machine>
   void forEveryPort(const auto& ports, void (Machine::*handle)(Brix::IntfId)) {
      for (const auto port : ports.keys()) {
         (static_cast<Machine*>(this)->*handle)(port);
      }
   }

private:
   using Reasons = Vask::Collection<Brix::IntfId, Vask::String8>;

   void handleReasons();
   void handleNoncompatibleReasons();
   void handleInactiveReasons();
   void handleUnselectedReasons();
   void handleNotFinalizedReasons();
   void handleNonMemberReasons();
   void assignReasonFrom(const Reasons& reasons, Brix::IntfId port);
};

// Keeps a machine for each port-channel that has its internal entities and a member-map entry.
class ReasonsSmDir : public Vask::PtrInterface {
   struct VaskStatusDir : Vask::Watcher<Lag::Status, ReasonsSmDir> {
      using Watcher::Watcher;
      void onLagConfig(Brix::IntfId lag) override { owner().handleLag(lag); }
      void onLagStatus(Brix::IntfId lag) override { owner().handleLag(lag); }
      void onRetarget() override { owner().handleLag(); }
   };
   struct VaskLagInputStatus : Vask::Watcher<Input::Status, ReasonsSmDir> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { owner().handlePortStatus(port); }
   };
   struct VaskLagPhyConfigDir : Vask::Watcher<const Local, ReasonsSmDir> {
      using Watcher::Watcher;
      void onLagIntfPhyConfig(Brix::IntfId lag) override { owner().handleLag(lag); }
   };

   VASK_COMPONENT(ReasonsSmDir, Vask::PtrInterface,
      VASK_WATCHED_INPUT(statusDir, VaskStatusDir)
      VASK_WATCHED_INPUT(lagInputStatus, VaskLagInputStatus)
      VASK_WATCHED_INPUT(lagPhyConfigDir, VaskLagPhyConfigDir)
      // Leads from a port to its port-channel.
      VASK_INPUT(lagConfigDir, Vask::Ptr<const Config>)
      VASK_CHILDREN(reasonsSm, onReasonsSm, Brix::IntfId, ReasonsSm)
      VASK_FUNCTION(void, handleLag, (Brix::IntfId lag)));

   explicit ReasonsSmDir(Inputs inputs);

private:
   void handleLag();
   void handlePortStatus(Brix::IntfId port);
};

} // namespace Lag::Agent
