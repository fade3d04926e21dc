// A new port-channel's entries are made in one chain of notifications: the configuration reactor
// creates the LACP configuration, the override reactor fills it in at once, and only then does the
// member-map entry appear, on which member selection starts.
#include "TrunkdInputLag.h"

#include "Vask/Activity.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

const Vask::TraceHandle traceHandle("TrunkdInput");

// A port-channel's default key is its number, modulo 65536.
std::uint16_t keyOfPortChannelNumber(Brix::IntfId lag) {
   return static_cast<std::uint16_t>(lag.number());
}

} // namespace

VASK_REGISTER(EthLagIntfConfigDirReactor);
VASK_REGISTER(LacpOverrideDirReactor);

// ---- Port-channel configuration ----------------------------------------------------------------

EthLagIntfConfigDirReactor::EthLagIntfConfigDirReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   followAll();
}

// The entries come first: a watcher copies min-links into its own as soon as it is attached.
void EthLagIntfConfigDirReactor::followAll() {
   if (!inputsGiven()) {
      return;
   }
   handleLagIntfConfig();
   doRecordConfigTime();
   lagIntfConfigFollow(ethLagIntfConfigDir()->intfConfig());
}

void EthLagIntfConfigDirReactor::handleLagIntfConfig() {
   VASK_TRACE_ENTRY();
   const auto& configs = ethLagIntfConfigDir()->intfConfig();
   for (const auto lag : configs.keys()) {
      handleLagIntfConfig(lag);
   }
   const auto removeLeftovers = [&](const auto& entries) {
      for (const auto lag : entries.keys()) {
         if (!configs.contains(lag)) {
            handleLagIntfConfig(lag);
         }
      }
   };
   removeLeftovers(lagIntfPhyConfigDir()->lagIntfPhyConfig());
   removeLeftovers(lacpConfig()->lacpPCConfig());
}

void EthLagIntfConfigDirReactor::handleLagIntfConfig(Brix::IntfId lag) {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const auto config = ethLagIntfConfigDir()->intfConfig(lag);
   if (!config) {
      VASK_TRACE(9, "   deleting lacpPCConfig and lagIntfPhyConfig for ", lag);
      lagIntfPhyConfigDir()->lagIntfPhyConfigDel(lag);
      lacpConfig()->lacpPCConfigDel(lag);
      return;
   }

   configTimeIs(lag, Vask::now());
   doRecordConfigTime(lag);
   VASK_TRACE(9, "   adding lacpPCConfig and lagIntfPhyConfig for ", lag);
   const auto lacpPCConfig = lacpConfig()->lacpPCConfigIs(lag);
   if (lacpPCConfig->lagKey() != 0) {
      VASK_TRACE(9, "   lagKey of ", lag, " is ", lacpPCConfig->lagKey());
   } else {
      VASK_TRACE(9, "   setting lagKey of ", lag, " to ", lag.number());
      lacpPCConfig->lagKeyIs(keyOfPortChannelNumber(lag));
   }
   lagIntfPhyConfigDir()->lagIntfPhyConfigIs(lag)->configIs(config);
}

// Without the debug directory no time is recorded; the times are kept for when it comes.
void EthLagIntfConfigDirReactor::doRecordConfigTime() {
   if (!lagDebugDir()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto lag : lagDebugDir()->lagIntf().keys()) {
      doRecordConfigTime(lag);
   }
}

void EthLagIntfConfigDirReactor::doRecordConfigTime(Brix::IntfId lag) {
   if (!lagDebugDir()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   if (const auto debug = lagDebugDir()->lagIntf(lag); debug && configTime().contains(lag)) {
      debug->configTimeIs(configTime(lag));
   }
}

void EthLagIntfConfigDirReactor::VaskLagIntfConfig::handleMinLinks() {
   if (!owner().inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY(notifier().intfId());
   const auto lacpPCConfig = owner().lacpConfig()->lacpPCConfig(notifier().intfId());
   VASK_ASSERT(lacpPCConfig);
   lacpPCConfig->minLinksIs(notifier().minLinks());
}

// ---- LACP identity -----------------------------------------------------------------------------

LacpOverrideDirReactor::LacpOverrideDirReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   if (lacpConfig()) {
      pcConfigFollow(lacpConfig()->lacpPCConfig());
   }
   handleInitialized();
}

// The reactor starts with the overrides, the bridge and the LACP configuration, and until then
// copies nothing. Without the debug directory no override time is recorded.
void LacpOverrideDirReactor::handleInitialized() {
   if (!inputsGiven()) {
      return;
   }
   initializedIs(true);
   copyAll();
}

void LacpOverrideDirReactor::copyAll() {
   if (!initialized()) {
      return;
   }
   handleCopyLagIdParams();
   handleCopyLacpRemoteLagIdParams();
}

void LacpOverrideDirReactor::handleLacpPCConfig(Brix::IntfId lag) {
   pcConfigFollow(lag, lacpConfig()->lacpPCConfig(lag));
   if (!initialized()) {
      return;
   }
   handleCopyLagIdParams(lag);
   handleCopyLacpRemoteLagIdParams(lag);
}

// An entry that has a key was left by an earlier run, and keeps the default that it has.
void LacpOverrideDirReactor::VaskPcConfig::doSetDefaultLagKey() {
   const auto lag = notifier().intfId();
   VASK_TRACE_ENTRY(lag);
   if (notifier().lagKey() != 0) {
      VASK_TRACE(9, "   lagKey is non-zero (set to ", notifier().lagKey(), ") for ", lag);
      return;
   }
   VASK_TRACE(9, "   setting lagKey to ", lag.number(), " for ", lag);
   notifier().defaultLagKeyIs(keyOfPortChannelNumber(lag));
}

void LacpOverrideDirReactor::handleBridgeMacAddr() {
   if (!initialized()) {
      return;
   }
   handleCopyLagIdParams();
}

void LacpOverrideDirReactor::handleCopyLagIdParams() {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto lag : lacpConfig()->lacpPCConfig().keys()) {
      handleCopyLagIdParams(lag);
   }
}

void LacpOverrideDirReactor::handleCopyLagIdParams(Brix::IntfId lag) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const auto lacpPCConfig = lacpConfig()->lacpPCConfig(lag);
   if (!lacpPCConfig) {
      return;
   }

   const Input::LagIdConfig wanted = lacpOverrideDir()->lagIdConfig(lag);
   Brix::EthAddr sysId = brConfig()->bridgeMacAddr();
   Lacp::PortIdInput range;
   if (wanted.systemId) {
      sysId = wanted.systemId;
      range = {.offset = wanted.portIdOffset, .max = wanted.portIdMax};
      VASK_TRACE(8, "Overriding systemId ", sysId, " offset ", range.offset, " max ", range.max);
   }
   if (wanted.lagKey != 0) {
      lacpPCConfig->lagKeyIs(wanted.lagKey);
      VASK_TRACE(8, "Overriding lag key ", wanted.lagKey);
   } else {
      lacpPCConfig->lagKeyIs(lacpPCConfig->defaultLagKey());
      VASK_TRACE(8, "Resetting lag key ", lacpPCConfig->defaultLagKey());
   }
   if (sysId != lacpPCConfig->sysId() && lagDebugDir()) {
      lagDebugDir()->lagSysIdOverrideTimeIs(lag, Vask::now());
   }
   lacpPCConfig->sysIdIs(sysId);
   lacpPCConfig->portIdInputIs(range);
}

// Visits every port-channel, not every override: one may have gone while the agent was down.
void LacpOverrideDirReactor::handleCopyLacpRemoteLagIdParams() {
   VASK_TRACE_ENTRY();
   for (const auto lag : lacpConfig()->lacpPCConfig().keys()) {
      handleCopyLacpRemoteLagIdParams(lag);
   }
}

void LacpOverrideDirReactor::handleCopyLacpRemoteLagIdParams(Brix::IntfId lag) {
   if (!initialized()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   if (const auto lacpPCConfig = lacpConfig()->lacpPCConfig(lag)) {
      lacpPCConfig->lacpRemoteLagIdIs(lacpOverrideDir()->lacpRemoteLagId(lag));
   }
}

} // namespace Lag::Agent
