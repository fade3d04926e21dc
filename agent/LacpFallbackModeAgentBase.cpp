// The two finalize machines differ only in the kind of fallback that they serve.
#include "LacpFallbackModeAgentBase.h"

#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

using Interface::LagFallbackType;

const Vask::TraceHandle traceHandle("TrunkdFallbackMode");

} // namespace

VASK_REGISTER(LacpFallbackFinalizeMembersSm);
VASK_REGISTER(LacpFallbackStaticFinalizeMembersSm);
VASK_REGISTER(LacpFallbackIndFinalizeMembersSm);

// Replaces the whole member set with the selected subset rather than adding to it. When another
// kind of fallback is active, or either internal object is absent, it returns with the members as
// they stand.
void LacpFallbackFinalizeMembersSm::finalizeDuring(LagFallbackType kind) {
   if (fallbackEnabled() != kind || !lagInternalStatus() || !lagInternalConfig()) {
      return;
   }
   lagInternalConfig()->memberIs(lagInternalStatus()->selectedSubset());
   lagInternalConfig()->membersAreActiveIs(true);
}

LacpFallbackStaticFinalizeMembersSm::LacpFallbackStaticFinalizeMembersSm(Inputs inputs) :
   Base(std::move(inputs)) {
   // A selection made before this machine existed is applied here. The call stands in the derived
   // constructor because the handler is pure virtual in the base and cannot be dispatched to from
   // there.
   handleSelectedSubset();
}

void LacpFallbackStaticFinalizeMembersSm::handleSelectedSubset() {
   VASK_TRACE_ENTRY();
   finalizeDuring(LagFallbackType::fallbackStatic);
}

LacpFallbackIndFinalizeMembersSm::LacpFallbackIndFinalizeMembersSm(Inputs inputs) :
   Base(std::move(inputs)) {
   handleSelectedSubset();
}

void LacpFallbackIndFinalizeMembersSm::handleSelectedSubset() {
   VASK_TRACE_ENTRY();
   finalizeDuring(LagFallbackType::fallbackIndividual);
}

} // namespace Lag::Agent
