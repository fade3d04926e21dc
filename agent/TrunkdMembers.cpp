// The life of the member-subset machines, and the queues on which their passes run.
#include "TrunkdMembers.h"

#include "LagUtil.h"
#include "Rapilog/Rapilog.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

// Creates, replaces and removes one member-subset machine for each port-channel, and runs the
// requested set-members passes from a timer in slices of limited length. Input watchers lead to
// handleLag, which gathers the inputs of one port-channel and compares them with those its machine
// already has. Requests enter through scheduleSetMembers, wait in a queue and are drained by
// deferredSetMembers, which looks up the machine again for each entry. Both paths stop early until
// handleInitialized has set the initialized flag.
const Vask::TraceHandle traceHandle("TrunkdMembers");

// In the units of Vask::now(), and checked only after a pass has ended. If passes end 0.0008,
// 0.0016 and 0.0024 after the start, the run yields after the third.
constexpr double setMembersBudget = 0.002;

} // namespace

VASK_REGISTER(SetMembersSm);

bool isReady(bool initialized, const char* signature) {
   if (!initialized) {
      VASK_TRACE(8, signature, " not initialized");
   }
   return initialized;
}

// A queued port-channel may have lost its machine meanwhile.
struct DeferHandleMember : DeferWorkOf<SetMembersSm> {
   VASK_ATTRIBUTES(DeferHandleMember, DeferWorkOf<SetMembersSm>);
   void doWork(Brix::IntfId lag) override {
      // The machine is looked up when the work runs, so a replacement gets what was queued for its
      // predecessor.
      if (const auto sm = owner() ? owner()->memberSubsetSm(lag) : nullptr) {
         sm->deferredHandleMember();
      }
   }
};

struct DeferHandleActiveSubset : DeferWorkOf<SetMembersSm> {
   VASK_ATTRIBUTES(DeferHandleActiveSubset, DeferWorkOf<SetMembersSm>);
   void doWork(Brix::IntfId lag) override {
      if (const auto sm = owner() ? owner()->memberSubsetSm(lag) : nullptr) {
         sm->deferredHandleActiveSubset();
      }
   }
};

VASK_REGISTER(DeferHandleMember);
VASK_REGISTER(DeferHandleActiveSubset);

// Without its inputs the coordinator waits, uninitialized.
SetMembersSm::SetMembersSm(Inputs inputs) : inputs_(std::move(inputs)) {
   if (!inputsGiven()) {
      return;
   }
   handleLagGroup();
   handleIntfStatus();
   // This only attaches the watchers. Their own initialization returns while the flag is unset,
   // and initializeFullPortChannels runs it later in an order of its own.
   handleFullPortChannel();
   handleInitialized();
}

// The books come before the machines, so that no machine takes a place that has members in it.
void SetMembersSm::handleInitialized() {
   VASK_TRACE_ENTRY();
   if (!inputsGiven()) {
      return;
   }
   dwHandleMemberIs<DeferHandleMember>({"DeferredHandleMember", timerWheel()});
   dwHandleActiveSubsetIs<DeferHandleActiveSubset>({"DeferredHandleActiveSubset", timerWheel()});
   // Must be set before the next two calls, since the watchers and handleLag both return early
   // without it.
   initializedIs(true);
   initializeFullPortChannels();
   handleLag();
}

// ---- Internal entities -------------------------------------------------------------------------

// Also removes what an earlier run left of port-channels that have gone since.
void SetMembersSm::handleIntfStatus() {
   VASK_TRACE_ENTRY();
   if (!inputsGiven()) {
      return;
   }
   const auto handleEach = [&](const auto& entries) {
      for (const auto lag : entries.keys()) {
         handleIntfStatus(lag);
      }
   };
   // The first walk makes the entries that are needed. The other two find leftovers, and each
   // directory is walked because a leftover may stand in just one of them.
   handleEach(lagStatus()->intfStatus());
   handleEach(statusDir()->lagStatus());
   handleEach(statusDir()->lagConfig());
}

void SetMembersSm::handleIntfStatus(Brix::IntfId lag) {
   VASK_TRACE_ENTRY(lag);
   if (!inputsGiven()) {
      return;
   }
   if (lagStatus()->intfStatus(lag)) {
      lagIntfLagGroupStatusIs(lag);
      statusDir()->lagConfigIs(lag);
      statusDir()->lagStatusIs(lag);
   } else {
      // handleLag needs both entries, so without them it removes the port-channel's machine.
      statusDir()->lagStatusDel(lag);
      statusDir()->lagConfigDel(lag);
   }
}

// ---- Machines ----------------------------------------------------------------------------------

void SetMembersSm::handleLag() {
   VASK_TRACE_ENTRY();
   for (const auto lag : trunkdConfig()->lagIntfPhyConfig().keys()) {
      handleLag(lag);
   }
   // Reaches machines whose port configuration has gone and which the first loop therefore misses.
   // One met twice has unchanged inputs the second time and is left alone.
   for (const auto lag : memberSubsetSm().keys()) {
      handleLag(lag);
   }
}

void SetMembersSm::handleLag(Brix::IntfId lag) {
   VASK_TRACE_ENTRY(lag);
   if (!isReady(initialized(), __PRETTY_FUNCTION__)) {
      return;
   }
   MemberSubsetSm::Inputs found{
      .intfId = lag,
      .lagConfig = lagConfig()->intfConfig(lag),
      .lagIntfPhyConfig = trunkdConfig()->lagIntfPhyConfig(lag),
      .lacpPCConfig = lacpConfig()->lacpPCConfig(lag),
      .internalConfig = statusDir()->lagConfig(lag),
      .internalStatus = statusDir()->lagStatus(lag),
      .lagStatus = lagStatus()->intfStatus(lag),
      .lagDebugStatus = lagDebugDir()->lagIntf(lag),
      .setMembersSm = this,
   };
   // Done before the completeness check, so that the watcher follows the present port
   // configuration even when no machine can exist.
   if (VaskFullPortChannel* watcher = fullPortChannel().watcher(lag)) {
      watcher->lagIntfPhyConfig.follow(found.lagIntfPhyConfig);
   }
   if (!found.lagConfig || !found.lagIntfPhyConfig || !found.lacpPCConfig ||
       !found.internalConfig || !found.internalStatus || !found.lagStatus ||
       !found.lagDebugStatus) {
      doDeleteMemberSubsetSm(lag);
      return;
   }
   // Filled in only now, because the call creates the record if there is none, but before the
   // comparison below, which covers it.
   found.lagGroupStatus = lagIntfLagGroupStatusIs(lag);

   const auto kept = memberSubsetSm(lag);
   if (kept && kept->inputs() == found) {
      VASK_TRACE(9, "MemberSubsetSm for ", lag, " already exists.");
      return;
   }
   if (kept) {
      // Without a clean-up: the port-channel stays, and so do its members.
      const char* changed = kept->lagStatus() != found.lagStatus ? "intfStatus" : "an input";
      VASK_TRACE(5, "Replacing MemberSubsetSm for ", lag, " because ", changed, " has changed.");
      RAPILOG("Replacing MemberSubsetSm for {} because {} has changed.", lag, changed);
      memberSubsetSmDel(lag);
   } else {
      VASK_TRACE(5, "Creating MemberSubsetSm for ", lag);
   }
   memberSubsetSmIs(lag, std::move(found));
}

void SetMembersSm::doDeleteMemberSubsetSm(Brix::IntfId lag) {
   // Silenced first: the place that its clean-up frees must not be offered to the machine itself.
   const auto sm = memberSubsetSmDel(lag);
   if (!sm) {
      VASK_TRACE(9, "MemberSubsetSm for ", lag, " already deleted.");
      return;
   }
   // The local pointer still holds the machine here, though it has left the collection.
   sm->handleCleanup();
   VASK_TRACE(5, "Deleting MemberSubsetSm for ", lag);
   RAPILOG("Deleting MemberSubsetSm for {}", lag);
}

void SetMembersSm::handlePhyIntfConfig(Brix::IntfId port) {
   if (!inputsGiven()) {
      return;
   }
   if (const auto sm = memberSubsetSm(configuredLag(port, *configDir()))) {
      sm->handlePhyIntfConfig(port);
   }
}

// ---- The set-members queue ---------------------------------------------------------------------

void SetMembersSm::scheduleSetMembers(Brix::IntfId lag) {
   // A port-channel that is already queued is not queued again; the coming pass serves both
   // requests. The mark has to precede setMembers, which queues nothing without it.
   if (!setMembersLag(lag)) {
      setMembersLagIs(lag);
      setMembers(lag);
   }
}

void SetMembersSm::setMembers(Brix::IntfId lag) {
   VASK_TRACE_ENTRY(lag);
   if (!isReady(initialized(), __PRETTY_FUNCTION__)) {
      return;
   }
   if (!setMembersLag(lag)) {
      VASK_TRACE(8, __PRETTY_FUNCTION__, " cleared ", lag);
      return;
   }
   setMembersQueueEnq(lag);
   // While a run is due or under way, queueing is enough, as that run goes on until the queue is
   // empty or arms the timer for the rest.
   if (!setMembersInProgress()) {
      VASK_TRACE(0, "scheduling setMembers activity for ", lag);
      setMembersInProgressIs(true);
      setMembersTimer_.timeMinIs(Vask::now());
   }
}

void SetMembersSm::deferredSetMembers() {
   VASK_TRACE_ENTRY();
   if (!isReady(initialized(), __PRETTY_FUNCTION__)) {
      return;
   }
   setMembersTimer_.disarm();
   const double start = Vask::now();
   VASK_TRACE(0, "Running deferredSetMembers");
   while (!setMembersQueue().empty()) {
      // A request made during the pass puts the port-channel at the back of the queue, behind
      // those already waiting.
      const Brix::IntfId lag = setMembersQueueDeq();
      // Before the pass, so that a request made during it counts.
      setMembersLagDel(lag);
      setMembers(lag);

      const auto sm = memberSubsetSm(lag);
      if (!sm) {
         VASK_TRACE(0, " memberSubsetSm for ", lag, "nonexistent; skip.");
         continue;
      }
      sm->doSetMembers();
      // Testing after the pass lets even a slow machine finish, so each run gets on. The
      // in-progress flag stays set on a yield, which keeps setMembers from arming the timer too;
      // if the queue is empty by then, the next run just clears the flag.
      if (const double now = Vask::now(); now - start > setMembersBudget) {
         VASK_TRACE(0, "Yielding deferredSetMembers");
         setMembersTimer_.timeMinIs(now);
         return;
      }
   }
   setMembersInProgressIs(false);
   VASK_TRACE(0, "deferredSetMembers complete.");
}

} // namespace Lag::Agent
