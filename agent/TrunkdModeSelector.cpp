// Every change that concerns a port-channel runs the same three steps: delete the machine that no
// longer fits, wait until all inputs exist, then keep the machine or build it.
#include "TrunkdModeSelector.h"

#include "LagUtil.h"
#include "Vask/Register.h"

namespace Lag::Agent {
namespace {

using Interface::EthLagIntfConfig;
using Interface::LagFallbackType;
using Interface::LagMode;

const Vask::TraceHandle traceHandle("TrunkdModeSelector");

// Each kind of machine: its name in traces, and the configurations that ask for it.
template <class Machine>
struct Kind;

// The fallback setting is not looked at here, so a static port-channel keeps its machine whatever
// fallback is configured.
template <>
struct Kind<StaticLagActivateMemberSm> {
   static constexpr const char* name = "static lag";
   static bool fits(const EthLagIntfConfig& config) {
      return config.mode() == LagMode::lagModeStatic;
   }
};

// LACP mode is split by fallback value, so no configuration fits two kinds at once. With mode LACP
// and fallbackIndividual only the individual kind fits; a change to fallbackNone makes it unfit,
// and deleteIfUnfit() removes it before selectLacp() builds the plain one.
template <LagFallbackType fallback>
struct FallbackKind {
   static bool fits(const EthLagIntfConfig& config) {
      return config.mode() == LagMode::lagModeLacp && config.fallback() == fallback;
   }
};

template <>
struct Kind<LacpFallbackStaticActivateMemberSm> : FallbackKind<LagFallbackType::fallbackStatic> {
   static constexpr const char* name = "lacp fallback static";
};

template <>
struct Kind<LacpFallbackIndActivateMemberSm> : FallbackKind<LagFallbackType::fallbackIndividual> {
   static constexpr const char* name = "lacp fallback individual";
};

template <>
struct Kind<LacpActivateMemberSm> : FallbackKind<LagFallbackType::fallbackNone> {
   static constexpr const char* name = "lacp";
};

// Decided at compile time, so that code guarded by it, such as doCleanup() or the comparison of
// lagIntfStatus, is not compiled for the static machine.
template <class Machine>
concept SpeaksLacp = !std::is_same_v<Machine, StaticLagActivateMemberSm>;

// A directory that is not given holds no entry for anyone.
template <class Dir>
auto entryIn(const Vask::Ptr<Dir>& dir, auto lookUp) -> decltype(lookUp(*dir)) {
   // The return type comes from the lookup, which must therefore give a pointer. A missing
   // directory and a missing entry look the same to the caller.
   return dir ? lookUp(*dir) : nullptr;
}

// Passes the presence of an input through as a bool and traces its absence, so that calls can be
// chained with &&. A chain stops at the first missing input and names only that one.
bool ready(const Vask::PtrBase& input, const char* what, Brix::IntfId lag) {
   if (!input) {
      VASK_TRACE(9, "   ", what, " not ready for ", lag);
   }
   return bool(input);
}

// What differs between the inputs that a machine holds and those that it should.
template <class Machine>
const char* replacedInput(const Machine& machine, const typename Machine::Inputs& inputs) {
   // This only chooses the wording of a trace. keepOrBuild() has already compared the whole set of
   // inputs and found a difference.
   if constexpr (SpeaksLacp<Machine>) {
      if (machine.lagIntfStatus() != inputs.lagIntfStatus) {
         return "ethLagIntfStatus in final status dir";
      }
   }
   return "an input";
}

// A fallback machine's own LACP machine, which has nothing to do while fallback is active.
Vask::Ptr<LacpActivateMemberSm> lacpMachineOf(const auto& machine, const char* className) {
   // The machine is withheld as long as any fallback type is in force, and the caller takes null
   // to mean that the deferred work is dropped.
   if (machine.fallbackEnabled() != LagFallbackType::fallbackNone) {
      return nullptr;
   }
   VASK_TRACE(9, "   get LacpActivateMemberSm from ", className);
   return machine.lacpActivateMemberSm();
}

void traceSkipped(const char* work) {
   VASK_TRACE(9,
              "   skip calling LacpFallback{Static,Ind}ActivateMemberSm's LacpActivateMemberSm->",
              work, " due to fallback enabled");
}

} // namespace

VASK_REGISTER(DeferHandleAgg);
VASK_REGISTER(DeferFinalizeMembers);
VASK_REGISTER(DeferFinalizeMembersTestSm);
VASK_REGISTER(LagActivateMembersSm);
VASK_REGISTER(LacpIntfLagConfigCleanupSm);

// ---- Selection ---------------------------------------------------------------------------------

LagActivateMembersSm::LagActivateMembersSm(Inputs inputs) : inputs_(std::move(inputs)) {
   // The configurations are followed before handleInitialized() makes its own pass over them.
   // Without a directory there is nothing to follow, and that pass returns at once.
   if (lagIntfConfigDir()) {
      ethLagIntfConfigFollow(lagIntfConfigDir()->intfConfig());
   }
   handleInitialized();
}

void LagActivateMembersSm::handleInitialized() {
   // A second call must not replace the deferred workers, because machines already built hold
   // plain pointers to them.
   if (initialized()) {
      return;
   }
   // Both workers must exist before any machine is selected: lacpInputs() takes their raw
   // pointers.
   dwHandleAggIs({"DeferredHandleAgg", timerWheel()});
   dwFinalizeMembersIs({"DeferredFinalizeMembers", timerWheel()});
   initializedIs(true);
   // The engine's statuses go into their holders first, so that an LACP machine built by the next
   // call finds its status already there.
   handleLagStatus();
   handleActivateMemberSm();
}

void LagActivateMembersSm::handleActivateMemberSm() {
   if (!lagIntfConfigDir()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto lag : lagIntfConfigDir()->intfConfig().keys()) {
      handleActivateMemberSm(lag);
   }
}

void LagActivateMembersSm::handleActivateMemberSm(Brix::IntfId lag) {
   VASK_TRACE_ENTRY(lag);
   const auto config = intfConfig(lag);
   // Deletion comes before the readiness check, since a port-channel whose configuration is gone
   // never passes that check and would otherwise keep its machine.
   maybeDeleteActivateMemberSm(lag, config);
   // This also covers a null config, which the switch below dereferences. If some other input is
   // missing, a machine that still fits is left running until a later change calls this again.
   if (!inputsReady(lag)) {
      return;
   }
   switch (config->mode()) {
   case LagMode::lagModeStatic: selectStatic(lag); return;
   case LagMode::lagModeLacp: selectLacp(lag); return;
   case LagMode::lagModeUnconfigured: break;
   }
   VASK_TRACE(9, "   lagModeUnconfigured for ", lag, " returning.");
}

void LagActivateMembersSm::maybeDeleteActivateMemberSm(
   Brix::IntfId lag, const Vask::Ptr<const EthLagIntfConfig>& config) {
   // A null configuration gets past the early return and fits no kind, so whichever machine exists
   // is deleted. An unconfigured mode returns early, and the caller then builds nothing either.
   VASK_TRACE_ENTRY(lag);
   if (!config) {
      VASK_TRACE(9, "   config deleted for ", lag);
   } else if (config->mode() != LagMode::lagModeStatic && config->mode() != LagMode::lagModeLacp) {
      return;
   }
   deleteIfUnfit(staticActivateMemberSm_, lag, config);
   deleteIfUnfit(lacpFallbackStaticActivateMemberSm_, lag, config);
   deleteIfUnfit(lacpFallbackIndActivateMemberSm_, lag, config);
   deleteIfUnfit(lacpActivateMemberSm_, lag, config);
}

// A port-channel that stays with LACP keeps its ports' decisions, and so its negotiation.
template <class Machine>
void LagActivateMembersSm::deleteIfUnfit(Vask::Children<Brix::IntfId, Machine>& machines,
                                         Brix::IntfId lag,
                                         const Vask::Ptr<const EthLagIntfConfig>& config) {
   const auto machine = machines.value(lag);
   // A null config must be tested before fits(), which takes a reference.
   if (!machine || (config && Kind<Machine>::fits(*config))) {
      return;
   }
   // From LACP without fallback to LACP with individual fallback this is true, and doCleanup() is
   // skipped. From LACP to static, or when the configuration is deleted, it is false and the
   // machine cleans up before it goes.
   const bool staysLacp = SpeaksLacp<Machine> && config && config->mode() == LagMode::lagModeLacp;
   VASK_TRACE(9, "   deleting ", Kind<Machine>::name, " activate member sm for ", lag,
              staysLacp ? " due to fallback config change" : "");
   if constexpr (SpeaksLacp<Machine>) {
      if (!staysLacp) {
         machine->doCleanup();
      }
   }
   machines.replace(*this, lag, nullptr);
}

bool LagActivateMembersSm::inputsReady(Brix::IntfId lag) const {
   // Shared by the two status directories, which are both asked through intfStatus().
   const auto in = [lag](const auto& dir) { return dir.intfStatus(lag); };
   // These are the inputs that static and LACP machines both need. The select functions
   // dereference the directories without further tests, so a directory they newly use must be
   // added here. LacpPCConfig is left to selectLacp(), because a static port-channel has to start
   // without it.
   return ready(intfConfig(lag), "EthLagIntfConfig", lag) &&
          ready(entryIn(lagIntfStatusDir(), in), "EthLagIntfStatus", lag) &&
          ready(entryIn(lagIntfInputStatusDir(), in), "local input EthLagIntfStatus", lag) &&
          ready(entryIn(lagStatusDir(), [lag](const auto& dir) { return dir.lagStatus(lag); }),
                "internal status", lag) &&
          ready(entryIn(lagStatusDir(), [lag](const auto& dir) { return dir.lagConfig(lag); }),
                "internal config", lag) &&
          ready(entryIn(lagIntfPhyConfigDir(),
                        [lag](const auto& dir) { return dir.lagIntfPhyConfig(lag); }),
                "EthLagIntfPhyConfig", lag);
}

void LagActivateMembersSm::selectStatic(Brix::IntfId lag) {
   keepOrBuild(staticActivateMemberSm_, lag,
               {.lagInternalStatus = lagStatusDir()->lagStatus(lag),
                .lagInternalConfig = lagStatusDir()->lagConfig(lag),
                .lagIntfPhyConfig = lagIntfPhyConfigDir()->lagIntfPhyConfig(lag),
                .phyIntfStatusDir = phyIntfStatusDir(),
                .lagInputStatus = lagInputStatus()});
}

void LagActivateMembersSm::selectLacp(Brix::IntfId lag) {
   // Passing this check also proves that lacpConfig() itself exists, which lacpInputs()
   // dereferences. On failure an LACP machine that is already there stays.
   if (!ready(entryIn(lacpConfig(), [lag](const auto& config) { return config.lacpPCConfig(lag); }),
              "LacpPCConfig", lag)) {
      return;
   }
   // This must come before lacpInputs(), which only looks the holder up. The holder may still be
   // empty then; handleLagStatus() fills it when the engine reports the port-channel.
   lacpLagStatusHolderIs(lag);
   switch (lagIntfConfigDir()->intfConfig(lag)->fallback()) {
   case LagFallbackType::fallbackNone:
      keepOrBuild(lacpActivateMemberSm_, lag, lacpInputs<LacpActivateMemberSm>(lag));
      return;
   case LagFallbackType::fallbackIndividual:
      keepOrBuild(lacpFallbackIndActivateMemberSm_, lag,
                  lacpInputs<LacpFallbackIndActivateMemberSm>(lag));
      return;
   case LagFallbackType::fallbackStatic:
      // This kind alone needs two more directories, so they are added to the shared inputs before
      // the comparison in keepOrBuild().
      auto inputs = lacpInputs<LacpFallbackStaticActivateMemberSm>(lag);
      inputs.lagConfigDir = lagConfigDir();
      inputs.phyIntfStatusDir = phyIntfStatusDir();
      keepOrBuild(lacpFallbackStaticActivateMemberSm_, lag, std::move(inputs));
      return;
   }
}

// Static fallback goes by port priority, and so must follow a configuration that is replaced.
void LagActivateMembersSm::handlePortConfig(Brix::IntfId port) {
   const auto lag = configuredLag(port, *lagConfigDir());
   // Under any other kind, or if the port belongs to no port-channel, the lookup finds no machine
   // and the change is ignored here.
   if (const auto machine = lacpFallbackStaticActivateMemberSm(lag)) {
      machine->handlePhyIntf(port);
   }
}

// A static port is not active without its status here, which may come after the port was mapped.
void LagActivateMembersSm::handlePortStatus(Brix::IntfId port) {
   if (!lagConfigDir()) {
      return;
   }
   const auto lag = configuredLag(port, *lagConfigDir());
   // The static machine goes through its whole subset again, while the static fallback machine is
   // told of the one port.
   if (const auto machine = staticActivateMemberSm(lag)) {
      machine->handleCompatibleSubset();
   } else if (const auto fallback = lacpFallbackStaticActivateMemberSm(lag)) {
      fallback->handleOnePortCollection(port);
   }
}

// What every kind that speaks LACP is built from.
template <class Machine>
typename Machine::Inputs LagActivateMembersSm::lacpInputs(Brix::IntfId lag) const {
   // Call this only after inputsReady() and the LacpPCConfig check, since the directories are
   // dereferenced unchecked. The two workers go in as raw pointers and stay owned by this object,
   // so they must outlive the machines.
   return {
      .lagInternalStatus = lagStatusDir()->lagStatus(lag),
      .lagInternalConfig = lagStatusDir()->lagConfig(lag),
      .lagIntfConfig = lagIntfConfigDir()->intfConfig(lag),
      .lagIntfStatus = lagIntfStatusDir()->intfStatus(lag),
      .lagIntfInputStatus = lagIntfInputStatusDir()->intfStatus(lag),
      .lagIntfPhyConfig = lagIntfPhyConfigDir()->lagIntfPhyConfig(lag),
      .lacpPCConfig = lacpConfig()->lacpPCConfig(lag),
      .lacpConfig = lacpConfig(),
      .lacpStatus = lacpStatus(),
      .lagInputStatus = lagInputStatus(),
      .hwLagConfig = hwLagConfig(),
      .llsHolder = lacpLagStatusHolder(lag),
      .deferredHandleAggSm = dwHandleAgg().get(),
      .deferredFinalizeMembersSm = dwFinalizeMembers().get(),
   };
}

// A machine that holds a replaced object goes without clean-up, and before its successor starts:
// both would write the same state.
template <class Machine>
void LagActivateMembersSm::keepOrBuild(Vask::Children<Brix::IntfId, Machine>& machines,
                                       Brix::IntfId lag, typename Machine::Inputs inputs) {
   const char* const kind = Kind<Machine>::name;
   if (const auto machine = machines.value(lag)) {
      // Equal inputs keep the machine and its state, which makes it harmless to run the selection
      // again for a change that did not concern this port-channel.
      if (machine->inputs() == inputs) {
         VASK_TRACE(9, "   ", kind, " activate member state machine already exists for ", lag);
         return;
      }
      VASK_TRACE(9, "   deleting ", kind, " activate member state machine because ",
                 replacedInput(*machine, inputs), " has changed for ", lag);
      machines.replace(*this, lag, nullptr);
   }
   VASK_TRACE(9, "   creating ", kind, " activate member state machine for ", lag);
   machines.replace(*this, lag, Vask::make<Machine>(std::move(inputs)));
}

Vask::Ptr<const EthLagIntfConfig> LagActivateMembersSm::intfConfig(Brix::IntfId lag) const {
   return entryIn(lagIntfConfigDir(), [lag](const auto& dir) { return dir.intfConfig(lag); });
}

// ---- The engine's port-channel statuses --------------------------------------------------------

void LagActivateMembersSm::handleLagStatus() {
   if (!lacpStatus()) {
      return;
   }
   VASK_TRACE_ENTRY();
   // Only port-channels that the engine reports now are visited. One that has gone is emptied by
   // the call for that single port-channel.
   for (const auto lag : lacpStatus()->lagStatus().keys()) {
      handleLagStatus(lag);
   }
}

void LagActivateMembersSm::handleLagStatus(Brix::IntfId lag) {
   VASK_TRACE_ENTRY(lag);
   if (const auto status =
          entryIn(lacpStatus(), [lag](const auto& engine) { return engine.lagStatus(lag); })) {
      VASK_TRACE(9, "   setting local LacpLagStatusHolder for ", lag);
      lacpLagStatusHolderIs(lag)->llsIs(status);
      return;
   }
   VASK_TRACE(9, "   LacpLagStatus went away for ", lag);
   // The holder is emptied and not removed, because machines were given the holder itself as an
   // input. No holder is created just to be empty.
   if (const auto holder = lacpLagStatusHolder(lag)) {
      holder->llsIs(nullptr);
   }
}

// ---- Deferred work -----------------------------------------------------------------------------

Vask::Ptr<LacpActivateMemberSm> getLacpActivateMemberSm(LagActivateMembersSm* lagActMemSm,
                                                        Brix::IntfId lag) {
   // A fallback machine settles the answer even when it gives null; the plain LACP machine is
   // asked only if neither fallback kind exists for the port-channel.
   if (const auto machine = lagActMemSm->lacpFallbackStaticActivateMemberSm(lag)) {
      return lacpMachineOf(*machine, "LacpFallbackStaticActivateMemberSm");
   }
   if (const auto machine = lagActMemSm->lacpFallbackIndActivateMemberSm(lag)) {
      return lacpMachineOf(*machine, "LacpFallbackIndActivateMemberSm");
   }
   VASK_TRACE(9, "   get LacpActivateMemberSm from LagActivateMembersSm");
   return lagActMemSm->lacpActivateMemberSm(lag);
}

void LagActivateMembersSm::doHandleAgg(Brix::IntfId lag) {
   VASK_TRACE_ENTRY(lag);
   // The machine is looked up when the work runs, not when it was scheduled, so a machine replaced
   // in between is never called. Null covers both active fallback and a port-channel without an
   // LACP machine.
   const auto machine = getLacpActivateMemberSm(this, lag);
   machine ? machine->deferredHandleAgg() : traceSkipped("deferredHandleAgg()");
}

void LagActivateMembersSm::doFinalizeMembers(Brix::IntfId lag) {
   VASK_TRACE_ENTRY(lag);
   const auto machine = getLacpActivateMemberSm(this, lag);
   machine ? machine->doFinalizeMembers() : traceSkipped("doFinalizeMembers()");
}

void DeferHandleAgg::doWork(Brix::IntfId lag) {
   VASK_TRACE_ENTRY(lag);
   // Work that comes due when there is no owner is dropped.
   if (const auto sm = owner()) {
      sm->doHandleAgg(lag);
   }
}

void DeferFinalizeMembers::doWork(Brix::IntfId lag) {
   VASK_TRACE_ENTRY(lag);
   if (const auto sm = owner()) {
      sm->doFinalizeMembers(lag);
   }
}

// The base class is initialized first and reads timerWheel from inputs, so moving inputs into the
// member afterwards is in order.
DeferFinalizeMembersTestSm::DeferFinalizeMembersTestSm(Inputs inputs) :
   DeferFinalizeMembers({"DeferredFinalizeMembers", inputs.timerWheel}),
   inputs_(std::move(inputs)) {}

void DeferFinalizeMembersTestSm::doWork(Brix::IntfId lag) {
   VASK_TRACE_ENTRY(lag);
   // The port-channel id serves only the trace here: the work goes to the one machine given as
   // input, not to one looked up through an owner.
   if (const auto machine = finalizeMembersSm()) {
      VASK_TRACE(9, "   calling finalizeMembersSm->deferredFinalizeMembers()");
      machine->deferredFinalizeMembers();
   }
}

// ---- Decisions left by an earlier run ----------------------------------------------------------

LacpIntfLagConfigCleanupSm::LacpIntfLagConfigCleanupSm(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInitialized();
}

void LacpIntfLagConfigCleanupSm::handleInitialized() {
   // Without both inputs nothing is judged and initialized stays false, so a later call can still
   // do the work. Once done it is not repeated, and decisions made afterwards are left alone.
   if (initialized() || !lagIntfPhyConfigDir() || !lacpConfig()) {
      return;
   }
   for (const auto& decision : lacpConfig()->lacpIntfLagConfig().values()) {
      if (isStale(*decision)) {
         makeNeutral(*decision);
      }
   }
   initializedIs(true);
}

bool LacpIntfLagConfigCleanupSm::isStale(const Lacp::LacpIntfLagConfig& decision) const {
   // A decision is stale if it names no port-channel, if that port-channel has no member map, or
   // if the port is no longer in the map. The null cases fall together in members, so one test
   // catches them.
   const auto lag = decision.lag();
   const auto members = lag ? lagIntfPhyConfigDir()->lagIntfPhyConfig(lag->intfId()) : nullptr;
   if (!members || !members->phyIntf(decision.intfId())) {
      return true;
   }
   // A port-channel that became static while the agent was down has had no clean-up.
   return members->config() && members->config()->mode() == LagMode::lagModeStatic;
}

} // namespace Lag::Agent
