// An aggregator's sets of ports, and the min-links rule that moves ports between them.
#include "Lag/LacpSmAggregator.h"

#include "Lag/LacpSm.h"
#include "Lag/LacpSmTrace.h"
#include "Vask/Register.h"

namespace Lacp {
namespace {

using enum LinkCountState;
using enum SelectedState;

const Vask::TraceHandle traceHandle("Lacp");

} // namespace

VASK_REGISTER(LacpAggSm);

// While the engine starts, the machine does not know yet which of its ports have lost their link.
// It is born held then, and the start-up's last step releases it.
LacpAggSm::LacpAggSm(Inputs inputs) :
   inputs_(std::move(inputs)),
   minLinkState_(lacpSm()->fullyInitialized() ? linkCountStateBelowThreshold
                                              : linkCountStateTransitioning) {
   handleInitialized();
}

void LacpAggSm::handleInitialized() {
   LACP_TRACE_ENTRY();
   doPopulateDisabled();
   initializedIs(true);
   handleMinLinks();
   handleActiveAgg();
}

void LacpAggSm::handleLacpPCConfig() {
   LACP_TRACE_ENTRY();
   const Brix::IntfId lag = lacpPCConfig() ? lacpPCConfig()->intfId() : Brix::IntfId();
   if (lag && lag == intfId()) {
      VASK_TRACE(9, "lacpPCConfig was modified but not the intfId ", lag);
      return;
   }
   lacpSm()->updateIntfIdAggSmMap(intfId(), lagId());
   intfIdIs(lag);
}

// ---- The sets of ports -------------------------------------------------------------------------

void LacpAggSm::handleReady(Brix::IntfId port) {
   LACP_TRACE_ENTRY_FOR(port);
   agg()->readyIs(readyWaiting().empty());
   VASK_TRACE(9, "agg ", lagId(), " ready is now ", agg()->ready());
}

void LacpAggSm::handlePortSelectedState(Brix::IntfId port) {
   LACP_TRACE_ENTRY_FOR(port);
   const auto portSm = lacpSm()->lacpPortSm(port);
   if (!portSm) {
      return;
   }
   const auto status = portSm->portStatus();
   if (status->selected() == UNSELECTED) {
      if (!portSm->recomputeSelection()) {
         agg()->selectedDel(port);
         agg()->standbyDel(port);
         agg()->aggregateDel(port);
      }
      return;
   }
   if (status->selected() == SELECTED ? agg()->selected(port) : agg()->standby(port)) {
      return;
   }
   whileHeld([&] {
      disabledDel(port);
      agg()->selectedDel(port);
      agg()->standbyDel(port);
      // The reactions to those removals may have changed the port's state again.
      if (belongsHere(*status)) {
         status->selected() == SELECTED ? agg()->selectedIs(status) : agg()->standbyIs(status);
      }
   });
   audit(lacpSm(), false);
}

void LacpAggSm::handleMembership(Brix::IntfId port) {
   handleLinkCollections(port);
   handleActiveAgg();
}

void LacpAggSm::handleDisabled(Brix::IntfId port) {
   handleMembership(port);
   handleAggPreference(port);
}

void LacpAggSm::handleLinkCollections(Brix::IntfId port) {
   if (!initialized()) {
      VASK_TRACE(8, "not initialized ", __PRETTY_FUNCTION__, " for ", port);
      RAPILOG("not initialized {} for {}", __PRETTY_FUNCTION__, port);
      return;
   }
   LACP_TRACE_ENTRY_FOR(port);
   handlePortState(port);
}

void LacpAggSm::handlePortState(Brix::IntfId port) {
   doProcessPortState(port);
   handleMinLinks();
   audit(lacpSm(), false);
}

void LacpAggSm::doPopulateDisabled() {
   for (const auto* ports : {&disabled(), &agg()->selected(), &agg()->standby()}) {
      for (const auto port : ports->keys()) {
         doProcessPortState(port);
      }
   }
}

void LacpAggSm::doProcessPortState(Brix::IntfId port) {
   const auto status = agg()->selected(port) ? agg()->selected(port) : agg()->standby(port);
   const auto portSm = lacpSm()->lacpPortSm(port);
   whileHeld([&] {
      if (!status || !portSm) {
         disabledDel(port);
      } else if (portSm->portEnabled()) {
         if (disabled(port)) {
            VASK_TRACE(9, " undisabling port ", port, " because portEnabled");
         }
         disabledDel(port);
         portSm->recomputeSelectionIs(true);
      } else {
         if (!disabled(port)) {
            VASK_TRACE(9, " disabling port ", port, " because !portEnabled");
         }
         disabledIs(status);
         agg()->aggregateDel(port);
      }
   });
}

void LacpAggSm::handleActiveAgg() {
   if (!initialized()) {
      VASK_TRACE(8, "not initialized ", __PRETTY_FUNCTION__);
      RAPILOG("not initialized {}", __PRETTY_FUNCTION__);
      return;
   }
   agg()->activeIs(activePortCount() != 0);
   VASK_TRACE(9, "agg active port count = ", activePortCount());
   RAPILOG("agg active port count = {}", activePortCount());
}

// When the port-channel's own aggregator loses a link, the ports that wait in others ask whether it
// should move.
void LacpAggSm::handleAggPreference(Brix::IntfId port) {
   LACP_TRACE_ENTRY_FOR(port);
   const auto portSm = disabled(port) ? lacpSm()->lacpPortSm(port) : nullptr;
   const auto lagStatus = portSm ? portSm->lagStatus() : nullptr;
   if (!lagStatus || lagStatus->agg() != portSm->aggStatus()) {
      return;
   }
   lacpSm()->forEachPortSm(lagStatus->otherIntf(),
                           [](LacpPortSm& other) { other.handleAggPreference(); });
}

// ---- Min-links ---------------------------------------------------------------------------------

void LacpAggSm::handleMinLinkState() {
   handleMinLinks();
   doDeleteIfAbandoned();
}

void LacpAggSm::handleMinLinks() {
   LACP_TRACE_ENTRY();
   handleStandbyMode();
}

void LacpAggSm::handleStandbyMode() {
   if (!initialized()) {
      VASK_TRACE(8, "not initialized ", __PRETTY_FUNCTION__);
      RAPILOG("not initialized {}", __PRETTY_FUNCTION__);
      return;
   }
   if (transitioning()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " still transitioning.");
      RAPILOG("{} still transitioning.", __PRETTY_FUNCTION__);
      return;
   }
   LACP_TRACE_ENTRY();
   VASK_TRACE(9, " lacpPCConfig: ", lacpPCConfig(), " minLinks: ", minLinks());
   if (mustStandBy()) {
      doMoveToStandby();
   } else if (servesItsPortChannel()) {
      doMoveToSelected();
   }
}

void LacpAggSm::doMoveToStandby() {
   if (agg()->selected().empty()) {
      return;
   }
   minLinkStateIs(linkCountStateTransitioning);
   for (const auto& [port, status] : agg()->selected()) {
      VASK_TRACE(9, "Moving ", port, " from selected to standby [minLinks ", minLinks(), "]");
      if (status->selected() != SELECTED) {
         askToRecompute(port);
      }
      agg()->selectedDel(port);
      movePort(status, STANDBY);
   }
   minLinkStateIs(linkCountStateBelowThreshold);
}

void LacpAggSm::doMoveToSelected() {
   if (agg()->standby().empty()) {
      return;
   }
   for (const auto& [port, status] : agg()->standby()) {
      if (status->selected() != STANDBY) {
         askToRecompute(port);
      } else if (belongsHere(*status)) {
         minLinkStateIs(linkCountStateTransitioning);
         VASK_TRACE(9, "Moving ", port, " from standby to selected [minLinks ", minLinks(), "]");
         movePort(status, SELECTED);
      }
   }
   minLinkStateIs(linkCountStateAboveThreshold);
}

void LacpAggSm::movePort(const Vask::Ptr<LacpIntfStatus>& port, SelectedState state) const {
   if (belongsHere(*port)) {
      port->selectedIs(state);
   }
}

void LacpAggSm::askToRecompute(Brix::IntfId port) const {
   if (const auto portSm = lacpSm()->lacpPortSm(port)) {
      portSm->recomputeSelectionIs(true);
   }
}

// A port that is on its way out is still in the sets for a moment, and must not be called back.
bool LacpAggSm::belongsHere(const LacpIntfStatus& port) const {
   const auto portSm = lacpSm()->lacpPortSm(port.intfId());
   return portSm && portSm->aggStatus() == agg() && port.selected() != UNSELECTED;
}

// Ports that are configured into no port-channel need none.
bool LacpAggSm::servesItsPortChannel() const {
   const auto lag = lacpPCConfig() ? lacpPCConfig()->intfId() : lacpSm()->lagNameOf(lagId());
   if (const auto lagStatus = lacpSm()->status()->lagStatus(lag)) {
      return lagStatus->agg() == agg();
   }
   for (const auto port : agg()->standby().keys()) {
      const auto portConfig = lacpSm()->config()->lacpIntfConfig(port);
      if (!portConfig || portConfig->lag()) {
         VASK_TRACE(9, "not allowed to transition for ", port);
         return false;
      }
   }
   return true;
}

bool LacpAggSm::mustStandBy() const {
   return aggregatablePortCount() < minLinks() ||
          (lacpPCConfig() && lacpPCConfig()->stayInStandby());
}

// ---- Usefulness --------------------------------------------------------------------------------

std::size_t LacpAggSm::activePortCount() const {
   const std::size_t ports = agg()->selected().size() + agg()->standby().size();
   return ports - std::min(ports, disabled().size());
}

// Below min-links the aggregator holds all its ports back, so that the partner distributes on none
// of them. So only a port that can be in the aggregate counts: one with link whose LACPDUs pass
// both ways. Counting any other would release the rest into a port-channel that is still too small
// to carry traffic.
std::size_t LacpAggSm::aggregatablePortCount() const {
   std::size_t count = 0;
   for (const auto* ports : {&agg()->selected(), &agg()->standby()}) {
      for (const auto& [port, status] : *ports) {
         count += !disabled(port) && exchangesLacpdus(*status) ? 1 : 0;
      }
   }
   return count;
}

bool LacpAggSm::aggInactive() const {
   return agg()->ready() && agg()->aggregate().empty() && activePortCount() == 0;
}

bool LacpAggSm::somePortIsPartnerSynch() const {
   bool found = false;
   const auto look = [&](const LacpPortSm& port) { found = found || port.partnerSynchronized(); };
   lacpSm()->forEachPortSm(agg()->selected(), look);
   lacpSm()->forEachPortSm(agg()->standby(), look);
   return found;
}

bool LacpAggSm::aggActive() const {
   return !aggInactive() && somePortIsPartnerSynch();
}

// ---- The end of an aggregator ------------------------------------------------------------------

// The port counts as a user to the last, so none of the reactions deletes the aggregator under it.
void LacpAggSm::portLeaves(Brix::IntfId port) {
   agg()->aggregateDel(port);
   agg()->standbyDel(port);
   agg()->selectedDel(port);
   readyWaitingDel(port);
   --users_;
   if (abandoned()) {
      VASK_TRACE(9, port, " was the only member in the old aggregate");
   }
   doDeleteIfAbandoned(port);
}

bool LacpAggSm::abandoned() const {
   return users_ == 0 && !transitioning() && agg()->selected().empty() &&
          agg()->standby().empty() && readyWaiting().empty() &&
          lacpSm()->status()->aggStatus(lagId()) == agg();
}

void LacpAggSm::doDeleteIfAbandoned(Brix::IntfId leaving) {
   if (!abandoned()) {
      return;
   }
   const Vask::Ptr<LacpAggSm> keepAlive = this;
   const auto status = lacpSm()->status();
   const LagId l = lagId();
   const auto lagStatus = status->lagStatus(portChannel(leaving));
   if (lagStatus && lagStatus->agg() == agg()) {
      VASK_TRACE(9, "Zeroing out lls->agg, because agg deleted.");
      lagStatus->aggIs(nullptr);
   }
   status->aggStatusDel(l);
   VASK_ASSERT(status->aggStatus(l) == nullptr);
}

// The LAG id's port-channel, or else that of the last port to leave: the LAG id may have lost its
// entry in the map before its last port let go of the aggregator.
Brix::IntfId LacpAggSm::portChannel(Brix::IntfId leaving) const {
   if (const auto entry = lacpSm()->lagIdLag(lagId())) {
      return entry->lagName();
   }
   const auto portSm = leaving ? lacpSm()->lacpPortSm(leaving) : nullptr;
   return portSm && portSm->portConfig() ? portSm->lagName() : Brix::IntfId();
}

} // namespace Lacp
