// There is one rule for each list that can hold a port, and one for the ports in none. A change for
// one port runs the rules in their order of precedence; a new status or aggregator runs each rule
// over its list.
#include "TrunkdOutputReasonsLacp.h"

#include <algorithm>

#include "Reasons.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

// The rules announce themselves at level 4, so that they can be followed apart from all else.
#define TRACE_RULE(...) VASK_TRACE(4, __PRETTY_FUNCTION__ __VA_OPT__(, " for ", __VA_ARGS__))

namespace Lag::Agent {
namespace {

using Interface::LagFallbackType;

// Words why LACP keeps a port out of one port-channel, judging by the lists that the engine
// publishes. When the status or aggregator changes, followEngine first points the watchers at the
// new objects, and only then do the rules read them. The rules touch the reason map only through
// assignLacpReason and deleteLacpReason, which do nothing while fallback is active. What they last
// wrote stays in localLacpReason, from which handleLacpReasons learns whether a list rule applied.
const Vask::TraceHandle traceHandle("TrunkdOutput");

// Tells this machine's texts from activation's by looking the whole text up in Reason::lacp. A
// text assigned here but absent from that list would not be corrected when the link changes.
bool isLacpReason(std::string_view reason) {
   return std::find(Reason::lacp.begin(), Reason::lacp.end(), reason) != Reason::lacp.end();
}

// A port without a status is not known to be down.
bool linkDown(const Vask::Ptr<const Interface::EthIntfStatus>& status) {
   return status && status->linkStatus() != Interface::LinkStatus::linkUp;
}

} // namespace

VASK_REGISTER(LacpReasonsSm);

Vask::String8 getLacpReason(const Vask::Ptr<const Interface::EthIntfStatus>& ethIntfStatus,
                            const Vask::Ptr<const Lacp::LacpIntfStatus>& lacpIntfStatus) {
   if (linkDown(ethIntfStatus)) {
      return Reason::linkDownUnanswered;
   }
   // A defaulted partner holds default values rather than received ones, so its aggregation bit
   // proves nothing. Such a port counts as unanswered, as does one with no LACP status.
   if (lacpIntfStatus && !lacpIntfStatus->partnerDefaulted() &&
       !lacpIntfStatus->partnerState().has(Lacp::LacpState::aggregation)) {
      return Reason::partnerIndividual;
   }
   return Reason::unanswered;
}

std::uint16_t lacpAggregatableCount(const Vask::Ptr<const Lacp::LacpAggStatus>& aggStatus) {
   if (!aggStatus) {
      return 0;
   }
   std::uint16_t count = 0;
   // Ports in the aggregate are still listed as selected, so adding that list would count them
   // twice. Two selected ports and one in standby, all exchanging LACPDUs, give 3.
   for (const auto* list : {&aggStatus->selected(), &aggStatus->standby()}) {
      for (const auto& status : list->values()) {
         count += Lacp::exchangesLacpdus(*status) ? 1 : 0;
      }
   }
   return count;
}

// ---- Following the engine ----------------------------------------------------------------------

LacpReasonsSm::LacpReasonsSm(Inputs inputs) :
   ReasonsSm({inputs.internalConfig, inputs.internalStatus, inputs.lagStatus, inputs.lagPhyConfig}),
   inputs_(std::move(inputs)) {
   LacpReasonsSm::handleInitialized();
}

void LacpReasonsSm::handleInitialized() {
   VASK_TRACE(5, "LacpReasonsSm::", __func__);
   VASK_ASSERT(llsHolder() && lacpStatus() && lagPhyConfig() && lagIntfStatus());
   lagPhyConfigLocalIs(lagPhyConfig());
   internalConfigLocalIs(internalConfig());
   // The link states must be followed before the rules run: a port without a status is not taken
   // as down, so a dead link would be worded as plain negotiating.
   phyStatusFollow(lagPhyConfig()->phyIntf());
   handleLls();
}

void LacpReasonsSm::handleLls() {
   followEngine();
   handleLacpLagStatus();
}

void LacpReasonsSm::followEngine() {
   lacpLagStatusIs(llsHolder()->lls());
   lacpAggStatusIs(lacpLagStatus() ? lacpLagStatus()->agg() : nullptr);
   forEveryPort(lagPhyConfig()->phyIntf(), &LacpReasonsSm::followPort);
}

// A port's status matters once a list holds the port, and so is looked up whenever that may change.
void LacpReasonsSm::followPort(Brix::IntfId port) {
   portStatusFollow(port, lagPhyConfig()->phyIntf(port) ? lacpStatus()->portStatus(port) : nullptr);
}

void LacpReasonsSm::handleLacpLagStatus() {
   VASK_TRACE_ENTRY();
   if (!lacpLagStatus()) {
      handleOtherLacpRejections();
      return;
   }
   handleLacpOtherIntfs();
   handleLacpAgg();
}

void LacpReasonsSm::handleLacpAgg() {
   if (!lacpLagStatus()) {
      return;
   }
   VASK_TRACE_ENTRY();
   if (lacpAggStatus()) {
      // Clearing comes before writing: a port in the aggregate is still selected, and the reverse
      // order would erase its text. The rejections come last because they fill in only reasons
      // that are still empty.
      handleLacpAggregate();
      handleLacpSelected();
      handleLacpStandby();
   }
   handleOtherLacpRejections();
}

// The texts that speak of the link are ours to correct; activation's reason for a port is not.
void LacpReasonsSm::handleLinkStatus(Brix::IntfId port) {
   const Vask::String8 reason = internalConfig()->inactiveReasons(port);
   if (reason.empty() || isLacpReason(reason)) {
      handleLacpReasons(port);
   }
}

void LacpReasonsSm::handleWithdrawnReason(Brix::IntfId port) {
   // Our own deletion would otherwise lead back here and start the rules again in the middle of a
   // write. A reason that is still present was set or replaced, not withdrawn.
   if (writing_ || internalConfig()->inactiveReasons().contains(port) ||
       !lagPhyConfig()->phyIntf(port)) {
      return;
   }
   handleLacpReasons(port);
}

// ---- The rules ---------------------------------------------------------------------------------

// Of the three list rules, the last that applies wins.
void LacpReasonsSm::handleLacpReasons(Brix::IntfId port) {
   TRACE_RULE(port);
   followPort(port);
   // Starting from an empty text lets the test below see whether a list rule wrote one. During
   // fallback nothing is written, so it stays empty and the later steps run without effect.
   localLacpReasonIs("");
   handleLacpOtherIntfs(port);
   handleLacpSelected(port);
   handleLacpStandby(port);
   if (!localLacpReason().empty()) {
      return;
   }
   if (inAggregate(port)) {
      handleLacpAggregate(port);
      return;
   }
   // handleOtherLacpRejections leaves an existing reason alone, so the old one must go first, or
   // the port would keep the text of a list that it has left.
   deleteLacpReason(port);
   handleOtherLacpRejections(port);
}

void LacpReasonsSm::handleLacpOtherIntfs(Brix::IntfId port) {
   if (!lacpLagStatus()) {
      return;
   }
   TRACE_RULE(port);
   if (lacpLagStatus()->otherIntf(port)) {
      assignLacpReason(port, Reason::otherAggregator);
   }
}

void LacpReasonsSm::handleLacpSelected(Brix::IntfId port) {
   if (!lacpAggStatus()) {
      return;
   }
   TRACE_RULE(port);
   if (lacpAggStatus()->selected(port)) {
      assignLacpReason(port, linkDown(phyStatus(port)) ? Reason::linkDownNegotiating
                                                       : Reason::negotiating);
   }
}

void LacpReasonsSm::handleLacpStandby(Brix::IntfId port) {
   if (!lacpAggStatus()) {
      return;
   }
   TRACE_RULE(port);
   if (!lacpAggStatus()->standby(port)) {
      return;
   }
   if (linkDown(phyStatus(port))) {
      assignLacpReason(port, Reason::linkDownNegotiating);
      return;
   }
   assignLacpReason(port, tooFewLinks() ? Reason::tooFewLinks : Reason::inStandby);
}

void LacpReasonsSm::handleLacpAggregate(Brix::IntfId port) {
   if (!lacpAggStatus()) {
      return;
   }
   TRACE_RULE(port);
   if (inAggregate(port)) {
      deleteLacpReason(port);
   }
}

// A reason that the port has already stays, whoever wrote it.
void LacpReasonsSm::handleOtherLacpRejections(Brix::IntfId port) {
   const auto status = lagPhyConfig()->phyIntf(port);
   if (!status) {
      return;
   }
   TRACE_RULE(port);
   if (!inAggregate(port) && internalConfig()->inactiveReasons(port).empty()) {
      assignLacpReason(port, getLacpReason(status, lacpStatus()->portStatus(port)));
   }
}

bool LacpReasonsSm::inAggregate(Brix::IntfId port) const {
   return lacpAggStatus() && lacpAggStatus()->aggregate(port);
}

bool LacpReasonsSm::tooFewLinks() const {
   const auto config = lagPhyConfig()->config();
   // Reaching the minimum is enough: with a minimum of 2, one counted port gives 2 > 1, too few,
   // while two ports give 2 > 2, which is false. Without a configuration no minimum applies.
   return config && config->minLinks() > lacpAggregatableCount(lacpAggStatus());
}

// ---- Each rule over its whole list -------------------------------------------------------------

void LacpReasonsSm::handleLacpOtherIntfs() {
   TRACE_RULE();
   forEveryPort(lacpLagStatus()->otherIntf(), &LacpReasonsSm::handleLacpOtherIntfs);
}

void LacpReasonsSm::handleLacpSelected() {
   VASK_TRACE_ENTRY();
   forEveryPort(lacpAggStatus()->selected(), &LacpReasonsSm::handleLacpSelected);
}

void LacpReasonsSm::handleLacpStandby() {
   // A change in a port's LACP state leads straight here, so this pass can't rely on handleLacpAgg
   // to have checked the aggregator, as the selected and aggregate passes do.
   if (!lacpAggStatus()) {
      return;
   }
   VASK_TRACE_ENTRY();
   forEveryPort(lacpAggStatus()->standby(), &LacpReasonsSm::handleLacpStandby);
}

void LacpReasonsSm::handleLacpAggregate() {
   TRACE_RULE();
   forEveryPort(lacpAggStatus()->aggregate(), &LacpReasonsSm::handleLacpAggregate);
}

void LacpReasonsSm::handleOtherLacpRejections() {
   VASK_TRACE_ENTRY();
   forEveryPort(lagPhyConfig()->phyIntf(), &LacpReasonsSm::handleOtherLacpRejections);
}

// ---- Writing -----------------------------------------------------------------------------------

void LacpReasonsSm::assignLacpReason(Brix::IntfId port, const Vask::String8& reason) {
   // A change of fallback runs the rules over the lists again, so a reason held back here can
   // still be written once fallback ends.
   if (fallbackEnabled() != LagFallbackType::fallbackNone) {
      VASK_TRACE(9, port, " : Fallback enabled. Not assigning reason :", reason);
      return;
   }
   VASK_TRACE(8, port, " was excluded from lag ", lagIntfId(), ". ", reason);
   writing_ = true;
   internalConfig()->inactiveReasonsIs(port, reason);
   writing_ = false;
   localLacpReasonIs(reason);
   lacpReasonsCountInc();
}

void LacpReasonsSm::deleteLacpReason(Brix::IntfId port) {
   if (fallbackEnabled() != LagFallbackType::fallbackNone) {
      VASK_TRACE(9, port, " : Fallback enabled. Not deleting reason.");
      return;
   }
   VASK_TRACE(8, "Clearing Lacp reason for ", port, " belonging to lag ", lagIntfId());
   writing_ = true;
   internalConfig()->inactiveReasonsDel(port);
   writing_ = false;
   localLacpReasonIs("");
   // Every deletion that gets this far counts down, even for a port that had no reason, and the
   // unsigned count wraps: 0 becomes 4294967295.
   lacpReasonsCountIs(lacpReasonsCount() - 1);
}

} // namespace Lag::Agent
