// What the activation machines have in common.
//
// Every port-channel has one such machine, of the kind that its mode asks for. It answers member
// selection twice: the compatible subset with the active subset, and the selected subset with the
// members.
#pragma once

#include "Lacp/Status.h"
#include "Lag/Input.h"
#include "Local.h"

namespace Lag::Agent {

// The engine's status of one port-channel, which may come late, go, and return as another object.
// The mode selector keeps it current, so that no machine need watch the engine's whole collection.
class LacpLagStatusHolder : public Brix::IntfEntity {
   VASK_ATTRIBUTES(LacpLagStatusHolder, Brix::IntfEntity,
      VASK_VALUE(lls, onLls, Vask::Ptr<const Lacp::LacpLagStatus>));
};

// The inverse of the compatible subset. It follows nothing by itself: its owner syncs it before it
// works on a new subset, so that the map always agrees with what the owner last wrote.
class PortCompatSyncSm : public Vask::PtrInterface {
   VASK_COMPONENT(PortCompatSyncSm, Vask::PtrInterface,
      VASK_INPUT(lagInternalStatus, Vask::Ptr<const EthLagIntfInternalStatus>)
      VASK_DERIVED(compatibleSubset, Vask::Ptr<const Partition>,
                   lagInternalStatus() ? lagInternalStatus()->compatibleSubset() : nullptr)
      // A port in no compatible collection has the null key.
      VASK_MAP(portCompatMap, onPortCompatMap, Brix::IntfId, PortCollectionKey)
      VASK_FUNCTION(void, doSyncCompatibleSubset, ()));

   explicit PortCompatSyncSm(Inputs inputs) : inputs_(std::move(inputs)) {}
};

class ActivateMemberBaseSm : public Vask::PtrInterface {
   VASK_ATTRIBUTES(ActivateMemberBaseSm, Vask::PtrInterface,
      VASK_DERIVED(intfId, Brix::IntfId, intfId_)
      VASK_CHILD(portCompatSyncSm, PortCompatSyncSm)
      // Takes the mark of individual fallback off every configured port.
      VASK_FUNCTION(void, sanitizePhyIntfLagStatus,
                    (const Vask::Ptr<const EthLagIntfPhyConfig>& lagIntfPhyConfig,
                     const Vask::Ptr<Input::Status>& lagInputStatus)));

protected:
   explicit ActivateMemberBaseSm(Brix::IntfId intfId) : intfId_(intfId) {}

   // The port-channel that an input names; none when the machine is built without it.
   template <class Named>
   static Brix::IntfId idOf(const Named& named) {
      return named ? named->intfId() : Brix::IntfId();
   }

   // Creates the active and the compatible subset, where an earlier machine left none.
   static void createSubsets(EthLagIntfInternalStatus& status, EthLagIntfInternalConfig& config);

   // The two watchers by which a machine's handleCompatibleSubset() runs after every rewrite.
   template <class Sm>
   struct InternalStatusWatcher : Vask::Watcher<EthLagIntfInternalStatus, Sm> {
      using Vask::Watcher<EthLagIntfInternalStatus, Sm>::Watcher;
      void onCompatibleSubset() override {
         this->owner().compatibleSubsetIs(this->notifier().compatibleSubset());
      }
      void onRetarget() override { onCompatibleSubset(); }
   };
   template <class Sm>
   struct CompatibleSubsetWatcher : Vask::Watcher<const Partition, Sm> {
      using Vask::Watcher<const Partition, Sm>::Watcher;
      void onGenId() override { this->owner().handleCompatibleSubset(); }
      void onRetarget() override { onGenId(); }
      void onAttach() override {}
   };

private:
   Brix::IntfId intfId_;
};

} // namespace Lag::Agent
