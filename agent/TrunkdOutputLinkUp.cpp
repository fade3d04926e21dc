// A port is watched for as long as it has both its status and its debug entry.
#include "TrunkdOutputLinkUp.h"

#include "Vask/Activity.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

// Watches the status of each port that also has a debug entry and stamps that entry with the
// present time when the link comes up; a change in either directory starts or ends the watch.
const Vask::TraceHandle traceHandle("TrunkdOutput");

} // namespace

VASK_REGISTER(LinkStatusReactor);

LinkStatusReactor::LinkStatusReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   if (inputsGiven()) {
      handleInitialized();
   }
}

void LinkStatusReactor::handleInitialized() {
   if (initialized()) {
      return;
   }
   VASK_TRACE_ENTRY();
   initializedIs(true);
   for (const auto port : lagDebugDir()->phyIntf().keys()) {
      handlePhyIntf(port);
   }
}

void LinkStatusReactor::handlePhyIntf(Brix::IntfId port) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   // Serves arrivals and removals from both directories in any order: a null from either side ends
   // the watch.
   phyStatusFollow(port, lagDebugDir()->phyIntf(port) ? ethPhyIntfStatusDir()->intfStatus(port)
                                                      : nullptr);
}

void LinkStatusReactor::VaskPhyStatus::handleLinkStatus() {
   VASK_TRACE_ENTRY(notifier().intfId());
   const auto debug = owner().lagDebugDir()->phyIntf(notifier().intfId());
   // A link that goes down leaves the last time in place.
   if (debug && notifier().linkStatus() == Interface::LinkStatus::linkUp) {
      debug->linkUpTimeIs(Vask::now());
   }
}

} // namespace Lag::Agent
