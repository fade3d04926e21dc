// Small questions that several components ask.
#include "LagUtil.h"

#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

const Vask::TraceHandle traceHandle("TrunkdUtil");

} // namespace

bool physical(Brix::IntfId intfId, const Vask::Ptr<const Interface::AllEthPhyIntfStatusDir>& dir) {
   // Without the directory no port is known to be physical.
   if (dir && dir->intfStatus().contains(intfId)) {
      return true;
   }
   VASK_TRACE(9, __PRETTY_FUNCTION__, " ", intfId, " not physical");
   return false;
}

Brix::IntfId configuredLag(Brix::IntfId port, const Config& config) {
   const auto member = config.phyIntf(port);
   return member && member->lag() ? member->lag()->intfId() : Brix::IntfId();
}

} // namespace Lag::Agent
