// A port is marked whatever its link, speed or hardware group: none of them matters to a
// switchport.
#include "LacpFallbackModeAgentInd.h"

#include "Reasons.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

using Interface::LagFallbackType;

const Vask::TraceHandle traceHandle("TrunkdFallbackMode");

} // namespace

VASK_REGISTER(LacpFallbackIndActivateMemberSm);

LacpFallbackIndActivateMemberSm::LacpFallbackIndActivateMemberSm(Inputs inputs) :
   ActivateMemberBaseSm(idOf(inputs.lagIntfStatus)), inputs_(std::move(inputs)) {
   handleInitialized();
}

void LacpFallbackIndActivateMemberSm::handleInitialized() {
   VASK_TRACE_ENTRY(intfId());
   // The selector gives them all. A machine built without one never starts, and writes nothing.
   if (!inputsGiven()) {
      return;
   }
   createSubsets(*lagInternalStatus(), *lagInternalConfig());
   sanitizePhyIntfLagStatus(lagIntfPhyConfig(), lagInputStatus());
   initializedIs(true);
   finalizeMembersSmIs({lagInternalStatus(), lagInternalConfig(), lagIntfStatus()});
   lacpActivateMemberSmIs(lacpInputsOf(*this));
   handleFallback();
}

void LacpFallbackIndActivateMemberSm::doCleanup() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   lacpActivateMemberSm()->doCleanup();
   sanitizePhyIntfLagStatus(lagIntfPhyConfig(), lagInputStatus());
}

void LacpFallbackIndActivateMemberSm::handleFallback() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   if (fallbackEnabled() != LagFallbackType::fallbackIndividual) {
      VASK_TRACE(9, "   LacpActivateMemberSm is producing active subset");
      return;
   }
   const auto active = lagInternalConfig()->activeSubset();
   active->portCollectionDelAll();
   active->genIdInc();
   for (const auto port : lagIntfPhyConfig()->phyIntf().keys()) {
      handlePhyIntf(port);
   }
}

// A port that leaves loses its mark here, since the child only looks after those that stay.
void LacpFallbackIndActivateMemberSm::handlePhyIntf(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   if (fallbackEnabled() != LagFallbackType::fallbackIndividual) {
      return;
   }
   const bool configured = lagIntfPhyConfig()->phyIntf().contains(port);
   if (configured) {
      lagInternalConfig()->inactiveReasonsIs(port, Reason::fallbackIndividual);
   }
   if (const auto status = lagInputStatus()->phyIntf(port)) {
      status->fallbackIndividualIs(configured);
   }
}

} // namespace Lag::Agent
