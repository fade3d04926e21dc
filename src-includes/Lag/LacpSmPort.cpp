// The actor's side of a port: how its machine starts from a status that may come from an earlier
// run, what it says of itself, and the two churn detection machines.
#include "Lag/LacpSmPort.h"

#include "Lag/LacpSm.h"
#include "Lag/LacpSmTrace.h"
#include "Vask/Register.h"

namespace Lacp {
namespace {

using enum RxSmState;
using enum SelectedState;

const Vask::TraceHandle traceHandle("Lacp");

const Vask::LogHandle actorChurnLog{
   .name = "LACP_ACTOR_CHURN",
   .severity = Vask::severityWarning,
   .format = "LACP Actor Churn Detected on %s",
   .explanation = "LACP could not come to a decision on an aggregate",
   .recommendedAction =
      "Investigate the LACP configuration on this system and its peer. Ensure that all ports in "
      "the aggregate are connected to the same remote system, and are all configured to be in the "
      "aggregate on the remote system.",
};

const Vask::LogHandle partnerChurnLog{
   .name = "LACP_PARTNER_CHURN",
   .severity = Vask::severityWarning,
   .format = "LACP Partner Churn Detected on %s",
   .explanation = "LACP could not come to a decision on an aggregate",
   .recommendedAction =
      "Investigate the LACP configuration on this system and its peer. Ensure that all ports in "
      "the aggregate are connected to the same remote system, and are all configured to be in the "
      "aggregate on the remote system. If not associated with simultaneous actor churn, check if "
      "the remote system has aggregation limits that prevent this port from joining the aggregate.",
};

} // namespace

VASK_REGISTER(LacpPortSm);

// ---- Start and stop ----------------------------------------------------------------------------

LacpPortSm::LacpPortSm(Inputs inputs) : inputs_(std::move(inputs)) {
   handlePortIdInput();
   handleInitialized();
}

// The flags are taken over without their reactions: as far as the partner knows, nothing changes.
void LacpPortSm::handleInitialized() {
   LACP_TRACE_ENTRY_FOR(intfId());
   VASK_TRACE(9, "Copying partner/actor state from status");
   // The engine gives all three. A port without one of them has no identity to negotiate with,
   // and waits without starting.
   if (!portConfig() || !portStatus() || !lacpSm()) {
      return;
   }
   VASK_TRACE(9, "Copying partner/actor state from status"); // Once more: there is a status.
   partnerSynchronized_ = portStatus()->partnerState().has(LacpState::synchronization);
   actorSynchronized_ = portStatus()->actorSynchronized();
   lacpEnabled_ = configuredForLacp();
   initializedIs(true);

   handleNewLagId();
   if (lacpEnabled()) {
      handleActorChurnSynchronization();
      handlePartnerChurnSynchronization();
   } else {
      handleChurnLacpEnabled();
   }
   doRestoreReceiveState();
   // What was agreed with the partner does not hold for a port that was reconfigured meanwhile.
   if (portStatus()->actorPort() != actorPort() ||
       portStatus()->actorState().has(LacpState::aggregation) !=
          actorState().has(LacpState::aggregation)) {
      portStatus()->selectedIs(UNSELECTED);
      doClearPartnerSync();
   }
   handleSelectionLogic();
   portStatus()->needToTxInc();
   handleCopyActorPort();
   handleCopyActorState();
}

// Entering the stored state again restarts its timer, unless LACP went on or off meanwhile.
void LacpPortSm::doRestoreReceiveState() {
   const RxSmState stored = portStatus()->rxSmState();
   if (stored != rxSmPortDisabled_ && lacpEnabled() == (stored == rxSmLacpDisabled_)) {
      handleRxLacpEnabled();
   } else {
      doRxSmNewState(stored);
   }
}

// Points a starting machine at the port-channel and the aggregator that its port had, and lets
// selection and mux go on from there.
void LacpPortSm::doMatchAggregator() {
   if (const auto found = lacpSm()->status()->lagStatus(lagName())) {
      VASK_TRACE(7, "Found initial lagStatus for ", intfId());
      // Quietly: without its aggregator, the mux machine would take the port out of the aggregate.
      lagStatus_.notifierIs(found);
      handleLagStatus();
   }
   doRestoreAggregator();
   if (const auto lls = lagStatus(); lls && lls->agg() && lls->agg() != aggStatus()) {
      lls->otherIntfIs(portStatus());
   }
   doRunSelectionLogic();
   handleSelectedState();
   handleMuxSelected();
   handleMuxPartnerSync();
   handleAggPreference();
}

void LacpPortSm::doRestoreAggregator() {
   const SelectedState selected = portStatus()->selected();
   if (selected == UNSELECTED) {
      return;
   }
   const auto matching = lacpSm()->status()->aggStatus(lagId());
   VASK_TRACE(7, "recompute selection because port ", intfId(),
              " is not unselected, matching agg is ", matching, ", but pointing to ", aggStatus());
   recomputeSelectionIs(true);
   if (!matching || !(matching->selected(intfId()) || matching->standby(intfId()))) {
      return;
   }
   if (selected != (matching->selected(intfId()) ? SELECTED : STANDBY)) {
      VASK_TRACE(7, "recompute selection because port ", intfId(), " is in selected or",
                 " standby collection in matching agg, but selectedState", " doesn't match.");
   }
   VASK_TRACE(7, "Found initial aggStatus for ", intfId());
   aggStatusIs(matching);
   const auto config = lacpSm()->config()->lacpPCConfig(lagName());
   if (const auto machine = aggSm(); machine && lagName() && machine->lacpPCConfig() != config) {
      VASK_TRACE(9, " setting aggSm->lacpPCConfig: ", config);
      machine->lacpPCConfigIs(config);
   }
}

// Switching LACP off gives the port another LAG id, so it leaves the LAG-id map last.
void LacpPortSm::doStop() {
   aggStatusIs(nullptr);
   doDeleteFromOtherIntf();
   lagStatusIs(nullptr);
   lacpEnabledIs(false);
   for (auto* timer :
        {&rxCurrentWhile_, &delaySelectionLogic_, &muxWaitWhile_, &actorChurn_, &partnerChurn_}) {
      timer->disarm();
   }
   doUnrecordLagId();
}

// ---- The actor ---------------------------------------------------------------------------------

Brix::IntfId LacpPortSm::lagName() const {
   const auto lag = portConfig() ? portConfig()->lag() : nullptr;
   return lag ? lag->intfId() : Brix::IntfId();
}

bool LacpPortSm::configuredForLacp() const {
   const auto config = portConfig();
   return config && config->mode() != LacpMode::off && config->key() != 0;
}

// A port without a configuration has neither key nor priority.
LagPortId LacpPortSm::deriveActorPort() const {
   const auto config = portConfig();
   return {
      .systemPriority = lacpSm()->config()->priority(),
      .system = lacpPCConfig() ? lacpPCConfig()->sysId() : lacpSm()->brConfig()->bridgeMacAddr(),
      .key = config ? config->key() : std::uint16_t(0),
      .portPriority = config ? config->priority() : std::uint16_t(0),
      .port = portStatus()->portId(),
   };
}

LacpState LacpPortSm::deriveActorState() const {
   const auto config = portConfig();
   const auto status = portStatus();
   const bool forwarding = status->muxSmState() == MuxSmState::muxSmCollectingDistributing_;
   return LacpState()
      .with(LacpState::activity, config && config->mode() == LacpMode::active)
      .with(LacpState::timeout, config && config->timeout() == LacpTimeout::shortTimeout)
      .with(LacpState::aggregation, config && !config->individual())
      .with(LacpState::synchronization, status->actorSynchronized())
      .with(LacpState::collecting, forwarding)
      .with(LacpState::distributing, forwarding)
      .with(LacpState::defaulted, status->partnerDefaulted())
      .with(LacpState::expired, status->rxSmState() == rxSmExpired_);
}

void LacpPortSm::handleCopyActorPort() {
   LACP_TRACE_ENTRY_FOR(intfId());
   portStatus()->actorPortIs(actorPort());
}

void LacpPortSm::handleCopyActorState() {
   LACP_TRACE_ENTRY_FOR(intfId());
   portStatus()->actorStateIs(actorState());
}

// Without a configuration the port keeps what it had.
void LacpPortSm::handleSetLacpEnabled() {
   if (!portConfig()) {
      return;
   }
   LACP_TRACE_ENTRY_FOR(intfId());
   if (!configuredForLacp()) {
      doDeleteFromOtherIntf();
   }
   lacpEnabledIs(configuredForLacp());
}

void LacpPortSm::handleLacpEnabledChange() {
   handleRxLacpEnabled();
   handleSelectionLogic();
   handleChurnLacpEnabled();
}

// The long timeout applies at once, since the partner slows down as soon as it hears of it. The
// short one waits for the next LACPDU, which a slow partner may be slow to send.
void LacpPortSm::handleConfigTimeoutChange() {
   VASK_TRACE_ENTRY(intfId());
   handleCopyActorState();
   portStatus()->needToTxInc();
   if (portConfig()->timeout() != LacpTimeout::longTimeout) {
      return;
   }
   if (lastReception() != Vask::endOfTime) {
      rxCurrentWhile_.timeMinIs(lastReception() + longTimeoutTime());
   } else if (portStatus()->rxSmState() == rxSmCurrent_) {
      rxCurrentWhile_.timeMinIs(Vask::now() + longTimeoutTime());
   }
}

void LacpPortSm::handlePortIdInput() {
   LACP_TRACE_ENTRY();
   if (lacpSm() && lacpPCConfig() && lacpPCConfig()->portIdInput() != PortIdInput()) {
      lacpSm()->doReallocatePortNumber(intfId(), lacpPCConfig()->intfId());
   }
}

void LacpPortSm::handleEthIntfStatus() {
   if (ethIntfStatus() && portStatus()->portId() == 0) {
      lacpSm()->doAllocatePortNumber(portStatus(), true, Brix::IntfId());
   }
}

// ---- Churn detection ---------------------------------------------------------------------------

void LacpPortSm::handleActorSynchronized() {
   const bool synchronized = portStatus()->actorSynchronized();
   VASK_TRACE(8, __PRETTY_FUNCTION__, " became ", synchronized, " for ", intfId());
   RAPILOG("{} became {} for {}", __PRETTY_FUNCTION__, synchronized, intfId());
   actorSynchronizedIs(synchronized);
   if (synchronized) {
      portCounters()->debugActorSyncTransitionCountInc();
   }
}

void LacpPortSm::handlePartnerSyncChange() {
   handlePartnerSynchronized();
   handleAggPreference();
   handleMuxPartnerSync();
   handlePartnerChurnSynchronization();
}

void LacpPortSm::handlePartnerSynchronized() {
   VASK_TRACE(8, __PRETTY_FUNCTION__, " became ", partnerSynchronized(), " for ", intfId());
   RAPILOG("{} became {} for {}", __PRETTY_FUNCTION__, partnerSynchronized(), intfId());
   if (partnerSynchronized()) {
      portCounters()->debugPartnerSyncTransitionCountInc();
   }
}

void LacpPortSm::handleChurnLacpEnabled() {
   LACP_TRACE_ENTRY_FOR(intfId());
   handlePartnerChurnSynchronization();
   handleActorChurnSynchronization();
}

void LacpPortSm::handleActorChurnSynchronization() {
   LACP_TRACE_ENTRY_FOR(intfId());
   portStatus()->actorChurnStateIs(monitorChurn(actorSynchronized(), actorChurn_));
}

void LacpPortSm::handlePartnerChurnSynchronization() {
   LACP_TRACE_ENTRY_FOR(intfId());
   portStatus()->partnerChurnStateIs(monitorChurn(partnerSynchronized(), partnerChurn_));
}

// Only a port that runs LACP on a live link is expected to get into synchronization.
ChurnState LacpPortSm::monitorChurn(bool synchronized, Ulvo::Timer& timer) {
   const bool timing = !synchronized && lacpEnabled() && portEnabled();
   timer.timeMinIs(timing ? Vask::now() + churnTimeoutTime() : Vask::endOfTime);
   return synchronized ? ChurnState::NO_CHURN : ChurnState::CHURN_MONITOR;
}

void LacpPortSm::handleActorChurn() {
   LACP_TRACE_ENTRY_FOR(intfId());
   portCounters()->debugActorChurnCountInc();
   portStatus()->actorChurnStateIs(ChurnState::CHURN);
   Vask::log(actorChurnLog, intfId());
}

void LacpPortSm::handlePartnerChurn() {
   LACP_TRACE_ENTRY_FOR(intfId());
   VASK_TRACE(7, "Partner churn timer expired for ", intfId());
   portCounters()->debugPartnerChurnCountInc();
   portStatus()->partnerChurnStateIs(ChurnState::CHURN);
   Vask::log(partnerChurnLog, intfId());
}

} // namespace Lacp
