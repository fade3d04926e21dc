// The machine is in one of two states. While it is timing, `startTime` is set and the timer armed;
// while fallback is active, neither. It watches the `fallbackEnabled` that it writes, so each write
// has set up the timer already by the time it returns.
#include "LacpFallbackModeAgentTimer.h"

#include "LacpFallbackModeAgentEngine.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

using Interface::LagFallbackState;
using Interface::LagFallbackType;

const Vask::TraceHandle traceHandle("TrunkdFallbackMode");

const Vask::LogHandle fallbackStaticLog{
   .name = "LACP_FALLBACK_STATIC",
   .severity = Vask::severityNotice,
   .format = "Activating one member of interface %s without successful LACP negotiation.",
   .explanation = "The LACP fallback timer expired on a port-channel interface because no LACP "
                  "messages were received on any of its member interfaces. Will attempt to make "
                  "one member of the port-channel statically active until LACP control traffic "
                  "resumes.",
   .recommendedAction = Vask::NoActionRequired,
};

// Log filters match on the text, so its spelling stays as it is.
const Vask::LogHandle fallbackIndividualLog{
   .name = "LACP_FALLBACK_INDIVIDUAL",
   .severity = Vask::severityNotice,
   .format = "Activating members of interface %s as individual switchports without sucessful LACP "
             "negotation",
   .explanation = "The LACP fallback timer expired on a port-channel interface because no LACP "
                  "messages were received on any of its member interfaces. All members of this "
                  "interface are being made active as individual switchports.",
   .recommendedAction = Vask::NoActionRequired,
};

const Vask::LogHandle fallbackInactiveLog{
   .name = "LACP_FALLBACK_INACTIVE",
   .severity = Vask::severityNotice,
   .format = "Reverting to normal LACP negotiation on interface %s.",
   .explanation = "An LACP message was received on a member interface of a port-channel after LACP "
                  "fallback mode became active.  When this happens, LACP fallback mode is "
                  "deactivated and normal LACP negotiation is resumed.",
   .recommendedAction = Vask::NoActionRequired,
};

const Vask::LogHandle fallbackMismatchLog{
   .name = "LACP_FALLBACK_MISMATCH",
   .severity = Vask::severityWarning,
   .format = "Unable to enter fallback mode on interface %s due to mismatched fallback "
             "configuration with MLAG peer.",
   .explanation = "The port-channel is unable to enter fallback mode because the peer and local "
                  "switches are configured with different fallback modes.",
   .recommendedAction = "Configure the port-channel with the same fallback mode on each peer",
};

// The message depends on the new kind alone. The end of fallback gives the same one whether an
// LACP message, an interface coming up or a cleanup brought it about.
void logFallback(LagFallbackType kind, Brix::IntfId lag) {
   switch (kind) {
   case LagFallbackType::fallbackNone: return Vask::log(fallbackInactiveLog, lag);
   case LagFallbackType::fallbackStatic: return Vask::log(fallbackStaticLog, lag);
   case LagFallbackType::fallbackIndividual: return Vask::log(fallbackIndividualLog, lag);
   }
}

} // namespace

VASK_REGISTER(LacpFallbackSm);

// ---- Start and end -----------------------------------------------------------------------------

LacpFallbackSm::LacpFallbackSm(Inputs inputs) : inputs_(std::move(inputs)) {
   // The status may hold an active fallback already. Its kind is brought into line with the
   // configuration: if the status says static and the configuration individual, it becomes
   // individual and is logged; if they agree, nothing is written.
   handleFallback();
   handlePhyIntfConfig();
   handleInitialized();
}

// A fallback that an earlier run began goes on, without a word.
void LacpFallbackSm::handleInitialized() {
   VASK_TRACE_ENTRY(intfId());
   // A fallback that goes on keeps the debug state it had.
   if (!fallbackActive()) {
      lagIntfStatus()->debugFallbackSmStateIs(LagFallbackState::idle);
   }
   // Gives the start time its unset value, endOfTime, before doSetupTimer tests for it at the end.
   // Otherwise a leftover start could pass for a running period.
   stopPeriod();
   stopMismatchTimer();
   // Must precede the next call, which returns while this is false.
   initializedIs(true);
   handleFallbackTimer();
}

// The timers are stopped last, because the end of fallback starts them.
void LacpFallbackSm::doCleanup() {
   VASK_TRACE_ENTRY(intfId());
   doSetAndLogFallbackEnabled(false);
   stopPeriod();
   stopMismatchTimer();
   // Comes last, because ending an active fallback sets up the timer, and that writes the timing
   // state.
   lagIntfStatus()->debugFallbackSmStateIs(LagFallbackState::idle);
}

// ---- Events ------------------------------------------------------------------------------------

void LacpFallbackSm::handleFallback() {
   VASK_TRACE_ENTRY(intfId());
   // A change of kind takes effect at once only while fallback is active. Before that, the kind is
   // read from the configuration when the period expires.
   if (fallbackActive() && lagIntfConfig()->fallback() != LagFallbackType::fallbackNone) {
      doSetAndLogFallbackEnabled(true);
   }
}

void LacpFallbackSm::handleFallbackTimer() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   doSetupTimer();
}

void LacpFallbackSm::handleAdminEnabled() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   // Shutting the interface leaves a running period or an active fallback as it is. Both are ended
   // when the interface comes up again, and a full period begins.
   if (!lagIntfConfig()->adminEnabled()) {
      VASK_TRACE(8, "Lag interface being shut. Don't do anything to fallback SM");
      return;
   }
   VASK_TRACE(8, "Lag interface changed to admin UP. Restart fallback timer");
   restartPeriod();
}

void LacpFallbackSm::VaskPortCounters::handleLacpduCounter() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().handleLacpPdu();
}

// Each LACP message ends an active fallback and begins a full period. With a timeout of 90, a
// message at 100 sets the expiry to 190, and another at 150 moves it to 240. Fallback thus needs a
// whole timeout of silence.
void LacpFallbackSm::handleLacpPdu() {
   VASK_TRACE_ENTRY(intfId());
   // Gives way to the timing state as soon as the new period is set up. Where no fallback is
   // configured no period starts, and this value remains.
   lagIntfStatus()->debugFallbackSmStateIs(LagFallbackState::evaluating);
   restartPeriod();
}

// At the slow rate a partner may well be silent for longer than the timeout, and still be current.
void LacpFallbackSm::handleTimeout() {
   VASK_TRACE_ENTRY(intfId());
   if (!initialized()) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " not initialized");
      return;
   }
   lagIntfStatus()->debugFallbackSmStateIs(LagFallbackState::evaluating);
   // Without a start time no period is running, so an expiry that still arrives is ignored.
   if (startTime() == Vask::endOfTime) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " start time not set");
      return;
   }
   // The old start has to go before doSetupTimer runs. With a start at 100, a timeout of 90 and a
   // live partner at 190, the next expiry is 280; had the start been kept, it would be 190 again
   // and the timer would fire at once.
   stopPeriod();
   if (!hasLivePartner()) {
      lagIntfStatus()->debugFallbackSmStateIs(LagFallbackState::active);
      doSetAndLogFallbackEnabled(true);
   }
   // With a live partner this begins another period, so the partner is checked again later. With
   // fallback active it only keeps the start time unset.
   doSetupTimer();
}

// ---- The fallback period -----------------------------------------------------------------------

bool LacpFallbackSm::fallbackActive() const {
   return lagIntfStatus()->fallbackEnabled() != LagFallbackType::fallbackNone;
}

// The statuses are looked up now, because the engine replaces that of a port that it creates anew.
bool LacpFallbackSm::hasLivePartner() const {
   // One live port is enough to hold off fallback for the whole port-channel. A port without a
   // status does not count as live.
   for (const auto member : lagIntfPhyConfig()->phyIntf().keys()) {
      const auto status = lacpStatus()->portStatus(member);
      if (status && (status->rxSmState() == Lacp::RxSmState::rxSmCurrent_ ||
                     status->rxSmState() == Lacp::RxSmState::rxSmInitialize_)) {
         return true;
      }
   }
   return false;
}

// The timer and the start time are reset together, since handleTimeout and doSetupTimer judge by
// the start time whether a period is running.
void LacpFallbackSm::stopPeriod() {
   fallbackTimer_.disarm();
   startTimeIs(Vask::endOfTime);
}

// The old start is dropped first, so the new period counts from now. If fallback was active, the
// write in the middle already sets up the timer through the watcher, and the last call finds that
// start and arms for the same expiry. If it was not, nothing is written and the last call does the
// work.
void LacpFallbackSm::restartPeriod() {
   stopPeriod();
   doSetAndLogFallbackEnabled(false);
   doSetupTimer();
}

// A period that runs keeps its start, so a new timeout counts from there.
void LacpFallbackSm::doSetupTimer() {
   VASK_TRACE_ENTRY(intfId());
   // Only the start time is cleared here. That is enough for handleTimeout to ignore an expiry
   // that should still arrive.
   if (fallbackActive()) {
      VASK_TRACE(9, "   fallback enabled, disabling timeout");
      startTimeIs(Vask::endOfTime);
      return;
   }
   if (lagIntfConfig()->fallback() == LagFallbackType::fallbackNone) {
      VASK_TRACE(9, "   fallback not configured, disabling timeout");
      return;
   }
   const double now = Vask::now();
   if (startTime() == Vask::endOfTime) {
      startTimeIs(now);
   }
   const double expiry = startTime() + lagIntfConfig()->fallbackTimeout();
   lagIntfStatus()->debugFallbackSmStateIs(LagFallbackState::timing);
   VASK_TRACE(9, now <= expiry ? "   Expiration time:" : "   Early expiration time:", expiry,
              " start ", startTime(), " now ", now);
   // Never armed for a moment in the past. With a start at 100 and a timeout of 90 the expiry is
   // 190; if the timeout is cut to 20 at 130, the expiry of 120 has gone by and the timer is set
   // for 130.
   fallbackTimer_.timeMinIs(std::max(now, expiry));
}

void LacpFallbackSm::doSetAndLogFallbackEnabled(bool enable) {
   const auto kind = enable ? lagIntfConfig()->fallback() : LagFallbackType::fallbackNone;
   // An unchanged kind is neither written nor logged, so callers may ask for the same state
   // repeatedly. Enabling with no fallback configured also ends here if none is active.
   if (lagIntfStatus()->fallbackEnabled() == kind) {
      return;
   }
   VASK_TRACE(9, "   fallbackEnabled changed to ", kind, " for ", intfId());
   lagIntfStatus()->fallbackEnabledIs(kind);
   logFallback(kind, intfId());
}

// ---- Disagreement with an MLAG peer ------------------------------------------------------------

bool LacpFallbackSm::mismatched() const {
   // Any difference counts, so static here and none in the final status is a mismatch as much as
   // static and individual. Without a final status there is nothing to disagree with.
   return finalLagIntfStatus() &&
          finalLagIntfStatus()->fallbackEnabled() != lagIntfStatus()->fallbackEnabled();
}

void LacpFallbackSm::stopMismatchTimer() {
   fallbackMismatchTimer_.disarm();
   fallbackMismatchStartTimeIs(Vask::endOfTime);
}

void LacpFallbackSm::handleFallbackMismatchTimer() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   // Agreement cancels the wait. While the mismatch lasts, later changes do not extend it: if it
   // began at 10 with a timeout of 5, a change at 13 that leaves the two different still lets the
   // timer expire at 15.
   if (!mismatched()) {
      stopMismatchTimer();
   } else if (fallbackMismatchStartTime() == Vask::endOfTime) {
      fallbackMismatchStartTimeIs(Vask::now());
      fallbackMismatchTimer_.timeMinIs(fallbackMismatchStartTime() + fallbackMismatchTimeout());
   }
}

// Logs once: a mismatch that lasts is timed again only when either value changes.
void LacpFallbackSm::handleFallbackMismatchTimeout() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   // An expiry that arrives after the wait was cancelled finds no start time, and logs nothing.
   if (fallbackMismatchStartTime() != Vask::endOfTime) {
      stopMismatchTimer();
      Vask::log(fallbackMismatchLog, intfId());
   }
}

// ---- The members' counters ---------------------------------------------------------------------

void LacpFallbackSm::handlePhyIntfConfig() {
   VASK_TRACE_ENTRY(intfId());
   for (const auto member : lagIntfPhyConfig()->phyIntf().keys()) {
      handlePhyIntfConfig(member);
   }
}

void LacpFallbackSm::handlePhyIntfConfig(Brix::IntfId member) {
   VASK_TRACE_ENTRY(intfId(), " and phyIntf=", member);
   // A member that has left is no longer followed. For one that stays, a null result changes
   // nothing, so counters that are followed already are kept.
   if (!lagIntfPhyConfig()->phyIntf().contains(member)) {
      portCountersDel(member);
   } else if (const auto counters = findCounters(member)) {
      portCountersIs(counters);
   }
}

// Only an engine that has no name to be found by is followed through its published counters.
Vask::Ptr<const Lacp::LacpIntfCounters> LacpFallbackSm::findCounters(Brix::IntfId member) const {
   const Vask::String8& agentName = lacpStatus()->lacpAgentName();
   VASK_TRACE(9, "   sysname=", sysname(), ", LacpAgent name=", agentName);
   // Both names are needed for the search, so if either is empty the published counters are used.
   if (sysname().empty() || agentName.empty()) {
      return lacpCounter()->portCounters(member);
   }
   // Searched afresh on each call, so an engine that was created since the last one is found.
   const auto found = findLacpEngine(Vask::globalDir()->entity<Vask::Dir>(sysname()), agentName);
   if (found.engine) {
      return found.engine->portCountersLocal(member);
   }
   // Names the nearest gap. If the directory is there but the root is not, the index is 1 and the
   // trace says "Lacp Agent's Root".
   VASK_TRACE(9, "   ",
              found.firstMissing(
                 {"Lacp Agent dir", "Lacp Agent's Root", "Lacp Agent", "Lacp State Machine"}),
              " is not yet instantiated, returning");
   return nullptr;
}

} // namespace Lag::Agent
