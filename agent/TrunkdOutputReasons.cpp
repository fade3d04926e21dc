// The directory decides which port-channels have a machine; a machine works out a port's reason
// afresh whenever any of the five maps changes for that port.
#include "TrunkdOutputReasons.h"

#include "LagUtil.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

const Vask::TraceHandle traceHandle("TrunkdOutput");

} // namespace

VASK_REGISTER(ReasonsSm);
VASK_REGISTER(ReasonsSmDir);

// ---- One port-channel --------------------------------------------------------------------------

ReasonsSm::ReasonsSm(Inputs inputs) : inputs_(std::move(inputs)) {
   ReasonsSm::handleInitialized();
}

void ReasonsSm::handleInitialized() {
   VASK_TRACE(5, "ReasonsSm::", __func__);
   VASK_ASSERT(internalConfig() && internalStatus() && lagStatus() && lagPhyConfig());
   initializedIs(true);
   handleReasons();
}

// In the order in which members are chosen: each step overwrites the reason of those before it.
void ReasonsSm::handleReasons(Brix::IntfId port) {
   if (!initialized() || !lagPhyConfig()->phyIntf().contains(port)) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   localReasonIs("");
   handleNoncompatibleReasons(port);
   handleInactiveReasons(port);
   handleUnselectedReasons(port);
   handleNotFinalizedReasons(port);
   if (localReason().empty()) {
      deleteReason(port);
   }
   handleNonMemberReasons(port);
}

void ReasonsSm::handleNoncompatibleReasons(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port);
   assignReasonFrom(internalStatus()->noncompatibleReasons(), port);
}

void ReasonsSm::handleInactiveReasons(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port);
   assignReasonFrom(internalConfig()->inactiveReasons(), port);
}

void ReasonsSm::handleUnselectedReasons(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port);
   assignReasonFrom(internalStatus()->unselectedReasons(), port);
}

void ReasonsSm::handleNotFinalizedReasons(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port);
   assignReasonFrom(internalConfig()->notFinalizedReasons(), port);
}

void ReasonsSm::handleNonMemberReasons(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port);
   assignReasonFrom(internalStatus()->nonMemberReasons(), port);
}

// An empty text is an entry like any other, and so hides the reasons of the earlier steps.
void ReasonsSm::assignReasonFrom(const Reasons& reasons, Brix::IntfId port) {
   if (const Vask::String8* reason = reasons.find(port)) {
      assignReason(port, *reason);
   }
}

// The machine's own copy comes first: the notification of the port's status may change the map
// that the reason lies in.
void ReasonsSm::assignReason(Brix::IntfId port, const Vask::String8& reason) {
   const auto status = lagStatus()->phyIntf(port);
   if (!status) {
      return;
   }
   VASK_TRACE(8, "Assigning lag reason for ", port, " : ", reason);
   localReasonIs(reason);
   status->reasonIs(localReason());
   reasonsCountInc();
}

void ReasonsSm::deleteReason(Brix::IntfId port) {
   const auto status = lagStatus()->phyIntf(port);
   if (!status) {
      return;
   }
   VASK_TRACE(8, "Clearing lag reason for ", port);
   status->reasonIs("");
   localReasonIs("");
   reasonsCountIs(reasonsCount() - 1);
}

// ---- Passes over a whole port-channel, or a whole map ------------------------------------------

void ReasonsSm::handleReasons() {
   VASK_TRACE_ENTRY();
   forEveryPort(lagPhyConfig()->phyIntf(), &ReasonsSm::handleReasons);
}

void ReasonsSm::handleNoncompatibleReasons() {
   VASK_TRACE_ENTRY();
   forEveryPort(internalStatus()->noncompatibleReasons(), &ReasonsSm::handleNoncompatibleReasons);
}

void ReasonsSm::handleInactiveReasons() {
   VASK_TRACE_ENTRY();
   forEveryPort(internalConfig()->inactiveReasons(), &ReasonsSm::handleInactiveReasons);
}

void ReasonsSm::handleUnselectedReasons() {
   VASK_TRACE_ENTRY();
   forEveryPort(internalStatus()->unselectedReasons(), &ReasonsSm::handleUnselectedReasons);
}

void ReasonsSm::handleNotFinalizedReasons() {
   VASK_TRACE_ENTRY();
   forEveryPort(internalConfig()->notFinalizedReasons(), &ReasonsSm::handleNotFinalizedReasons);
}

void ReasonsSm::handleNonMemberReasons() {
   VASK_TRACE_ENTRY();
   forEveryPort(internalStatus()->nonMemberReasons(), &ReasonsSm::handleNonMemberReasons);
}

// ---- All port-channels -------------------------------------------------------------------------

// The internal entities outlive the agent, so after a restart nobody announces them.
ReasonsSmDir::ReasonsSmDir(Inputs inputs) : inputs_(std::move(inputs)) {
   handleLag();
}

// A port-channel's machine needs its internal entities, its member-map entry and the ports' LAG
// statuses; without the directories that hold them there is none.
void ReasonsSmDir::handleLag() {
   if (!statusDir() || !lagPhyConfigDir()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto lag : statusDir()->lagConfig().keys()) {
      handleLag(lag);
   }
   for (const auto lag : statusDir()->lagStatus().keys()) {
      if (!statusDir()->lagConfig(lag)) {
         handleLag(lag);
      }
   }
}

void ReasonsSmDir::handleLag(Brix::IntfId lag) {
   if (!statusDir() || !lagPhyConfigDir()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const ReasonsSm::Inputs found{
      .internalConfig = statusDir()->lagConfig(lag),
      .internalStatus = statusDir()->lagStatus(lag),
      .lagStatus = lagInputStatus(),
      .lagPhyConfig = lagPhyConfigDir()->lagIntfPhyConfig(lag),
   };
   if (found.internalConfig && found.internalStatus && found.lagStatus && found.lagPhyConfig) {
      reasonsSmIs(lag, found);
   } else {
      reasonsSmDel(lag);
   }
}

void ReasonsSmDir::handlePortStatus(Brix::IntfId port) {
   if (!lagConfigDir()) {
      return;
   }
   if (const auto machine = reasonsSm(configuredLag(port, *lagConfigDir()))) {
      machine->handleReasons(port);
   }
}

} // namespace Lag::Agent
