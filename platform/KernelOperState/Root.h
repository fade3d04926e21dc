// Keeps the oper state of kernel devices in step with their interfaces. An agent builds a Root with
// its four children, and puts into `intfStatusDir` the statuses that are to be followed.
#pragma once

#include "Interface/IntfStatus.h"

namespace KernelOperState {

class KernelOperStateManager : public Vask::PtrInterface {
   VASK_COMPONENT(KernelOperStateManager, Vask::PtrInterface,
      // Does nothing for an empty name.
      VASK_FUNCTION(void, doSetOperState,
                    (const Vask::String8& deviceName, Interface::IntfOperStatus operStatus)));

   explicit KernelOperStateManager(Inputs inputs) : inputs_(inputs) {}
};

class IntfStatusDir : public Interface::AllIntfStatusDir {
   VASK_ATTRIBUTES(IntfStatusDir, Interface::AllIntfStatusDir);
};

class IntfStatusLocalDir : public Interface::AllIntfStatusLocalDir {
   VASK_ATTRIBUTES(IntfStatusLocalDir, Interface::AllIntfStatusLocalDir);
};

// A device whose status is no longer followed, or names another, keeps the state that it has.
class IntfStatusOperStatusSm : public Vask::PtrInterface {
   using Sm = IntfStatusOperStatusSm;

   struct VaskIntfStatusDir : Vask::Watcher<const IntfStatusDir, Sm> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId intfId) override {
         owner().intfStatusFollow(intfId, notifier().intfStatus(intfId));
      }
      void onRetarget() override { owner().intfStatusFollow(notifier().intfStatus()); }
   };
   struct VaskIntfStatus : Vask::Watcher<const Interface::IntfStatus, Sm> {
      using Watcher::Watcher;
      void onOperStatus() override { owner().doSyncIntfStatus(notifier().intfId()); }
      void onDeviceName() override { owner().doSyncIntfStatus(notifier().intfId()); }
      void onRetarget() override { owner().doSyncIntfStatus(notifier().intfId()); }
   };

   VASK_COMPONENT(IntfStatusOperStatusSm, Vask::PtrInterface,
      // The root's own children, which it always gives.
      VASK_REQUIRED_WATCHED_INPUT(intfStatusDir, VaskIntfStatusDir)
      VASK_INPUT(intfStatusLocalDir, Vask::Ptr<const IntfStatusLocalDir>)
      VASK_REQUIRED_INPUT(kosm, Vask::Ptr<KernelOperStateManager>)
      VASK_WATCHERS(intfStatus, Brix::IntfId, VaskIntfStatus)
      VASK_FUNCTION(void, doSyncIntfStatus, (Brix::IntfId intfId)));

   explicit IntfStatusOperStatusSm(Inputs inputs);
};

class Root : public Vask::Entity {
   VASK_ATTRIBUTES(Root, Vask::Entity,
      VASK_CHILD(kosm, KernelOperStateManager)
      VASK_CHILD(intfStatusDir, IntfStatusDir)
      VASK_CHILD(intfStatusLocalDir, IntfStatusLocalDir)
      VASK_CHILD(intfStatusOperStatusSm, IntfStatusOperStatusSm));
};

} // namespace KernelOperState
