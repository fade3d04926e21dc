// The compatibility-key map, and the start-up steps that every activation machine takes.
#include "LagModeAgentBase.h"

#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

// Turns the compatible subset, which lists ports by collection, into a map from port to collection
// key, and readies the state that an activation machine works on. The subsets have to be created
// before the first sync, which reads the compatible one.
const Vask::TraceHandle traceHandle("Trunkd");

} // namespace

VASK_REGISTER(LacpLagStatusHolder);
VASK_REGISTER(PortCompatSyncSm);
VASK_REGISTER(ActivateMemberBaseSm);

void PortCompatSyncSm::doSyncCompatibleSubset() {
   VASK_TRACE_ENTRY();
   // Cleared before the check for a subset, so that a missing subset leaves no port with an old
   // key.
   portCompatMapDelAll();
   const auto subset = compatibleSubset();
   if (!subset) {
      return;
   }
   for (const auto& collection : subset->portCollection().values()) {
      for (const auto port : collection.intf) {
         VASK_TRACE(9, "   adding( ", port, ", ", collection.key, " ) mapping");
         portCompatMapIs(port, collection.key);
      }
   }
}

void ActivateMemberBaseSm::createSubsets(EthLagIntfInternalStatus& status,
                                         EthLagIntfInternalConfig& config) {
   if (!config.activeSubset()) {
      config.activeSubsetIs("activeSubset");
   }
   if (!status.compatibleSubset()) {
      status.compatibleSubsetIs("compatibleSubset");
   }
}

void ActivateMemberBaseSm::sanitizePhyIntfLagStatus(
   const Vask::Ptr<const EthLagIntfPhyConfig>& lagIntfPhyConfig,
   const Vask::Ptr<Input::Status>& lagInputStatus) {
   VASK_TRACE_ENTRY();
   for (const auto port : lagIntfPhyConfig->phyIntf().keys()) {
      // A configured port may have no input status; it then has no mark to take off and is passed
      // over.
      if (const auto status = lagInputStatus->phyIntf(port)) {
         status->fallbackIndividualIs(false);
      }
   }
}

} // namespace Lag::Agent
