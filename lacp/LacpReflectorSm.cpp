// The life of the reflector's machines and of their packet access. What a port does with its frames
// is in LacpReflectorSmPacket.cpp.
#include "LacpReflectorSm.h"

#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lacp {
namespace {

const Vask::TraceHandle traceHandle("LacpReflector");

// The reflector shares nothing with the engine, not even the program by which its own access to a
// device takes the Slow Protocols' frames: it keeps a copy of its own.
constexpr auto slowProtocolsFilter = Brix::slowProtocolsFilter;

} // namespace

VASK_REGISTER(LacpReflectorSm);
VASK_REGISTER(LacpReflectorConfigDirSm);

// ---- One port ----------------------------------------------------------------------------------

LacpReflectorSm::LacpReflectorSm(Inputs inputs) : inputs_(std::move(inputs)) {
   Vask::nonNull(*this, "timerWheel", timerWheel());
   pam_.notifierIs(Vask::nonNull(*this, "lacpReflectorConfig", lacpReflectorConfig()).pam());
   handleInitialized();
}

LacpReflectorConfigDirSm* LacpReflectorSm::dirSm() const {
   return dynamic_cast<LacpReflectorConfigDirSm*>(parent());
}

void LacpReflectorSm::handleInitialized() {
   VASK_TRACE_ENTRY();
   initializedIs(true);
   const auto dir = lacpReflectorStatusDir();
   Vask::nonNull(*this, "lacpReflectorStatusDir", dir);
   Vask::nonNull(*dir, "status", dir->status());
   Vask::nonNull(*dir, "counters", dir->counters());
   lacpReflectorStatusIs(dir->lacpReflectorStatusIs(
      intfId(), {.portStatus = dir->status()->portStatusIs(intfId()),
                 .portCounters = dir->counters()->portCountersIs(intfId())}));
}

void LacpReflectorSm::handlePam() {
   handlePamReadable();
   pamIs(lacpReflectorConfig()->pam());
   handleRunning();
}

void LacpReflectorSm::handleRunning() {
   VASK_TRACE_ENTRY();
   if (!initialized()) {
      return;
   }
   const bool shouldRun = lacpReflectorConfig()->pam() && lacpReflectorConfig()->enabled();
   lacpReflectorStatus()->runningIs(shouldRun);
   runningIs(shouldRun);
}

// Each write of the entry's `pam` comes back through handlePam(), so the port stops running with
// the old packet access and starts again with the new.
void LacpReflectorSm::handleIntfConfig() {
   VASK_TRACE_ENTRY();
   if (!initialized()) {
      return;
   }
   cleanIntfConfig();
   cachedIntfConfigIs(lacpReflectorConfig()->intfConfig());
   const auto& [deviceName, vlanId] = cachedIntfConfig_;
   VASK_TRACE(7, "DeviceName", deviceName);
   vlanId.isNone() || vlanId.isAny() ? openDevice() : joinVlan();
}

// Every protocol, so that the filter alone chooses, and the group address of the Slow Protocols.
void LacpReflectorSm::openDevice() {
   const auto& deviceName = cachedIntfConfig().deviceName;
   const auto opened = deviceName.empty() ? nullptr : Brix::EthDevPam::EthDevPamIs(deviceName);
   if (opened) {
      opened->ethProtocolIs(Brix::ethProtocolAll);
      opened->filterIs(slowProtocolsFilter);
      opened->groupAddrIs(Brix::slowProtocolsAddr);
      opened->enabledIs(true);
   }
   lacpReflectorConfig()->pamIs(opened);
   ethPamIs(opened);
}

void LacpReflectorSm::joinVlan() {
   if (!dirSm()) {
      return;
   }
   const auto [deviceName, vlanId] = cachedIntfConfig();
   VASK_TRACE(7, "Creating vlanMuxDemuxSm ", intfId());
   const auto mux = dirSm()->vlanMuxDemuxSmIs(deviceName, {.deviceName = deviceName});
   pamConnectorIs(Vask::make<Brix::PamConnector>());
   mux->manyPamIs(vlanId.value, pamConnector()->pam1());
   lacpReflectorConfig()->pamIs(pamConnector()->pam0());
}

void LacpReflectorSm::cleanIntfConfig() {
   VASK_TRACE_ENTRY();
   if (!initialized()) {
      return;
   }
   if (ethPam()) {
      ethPam()->enabledIs(false);
      ethPamIs(nullptr);
   }
   lacpReflectorConfig()->pamIs(nullptr);
   leaveVlan();
   pamConnectorIs(nullptr);
}

// Another port may be on the same device and VLAN, and keeps its registration.
void LacpReflectorSm::leaveVlan() {
   const auto [deviceName, vlanId] = cachedIntfConfig();
   const auto mux = dirSm() ? dirSm()->vlanMuxDemuxSm(deviceName) : nullptr;
   if (!mux) {
      return;
   }
   if (pamConnector()) {
      VASK_TRACE(7, "Removing manyPam ", vlanId);
      mux->manyPamDel(vlanId.value, pamConnector()->pam1());
   }
   if (mux->manyPams() == 0) {
      VASK_TRACE(7, "Removing vlanMuxDemuxSm ", deviceName);
      mux->doPrepareToDie();
      dirSm()->vlanMuxDemuxSmDel(deviceName);
   }
}

void LacpReflectorSm::doPrepareToDie() {
   VASK_TRACE_ENTRY();
   if (!initialized()) {
      return;
   }
   cleanIntfConfig();
   const auto dir = lacpReflectorStatusDir();
   dir->lacpReflectorStatusDel(intfId());
   if (const auto status = dir->status()) {
      status->portStatusDel(intfId());
   }
   if (const auto counters = dir->counters()) {
      counters->portCountersDel(intfId());
   }
}

// ---- All ports ---------------------------------------------------------------------------------

LacpReflectorConfigDirSm::LacpReflectorConfigDirSm(Inputs inputs) : inputs_(std::move(inputs)) {
   Vask::nonNull(*this, "lacpReflectorConfigDir", lacpReflectorConfigDir());
   Vask::nonNull(*this, "lacpReflectorStatusDir", lacpReflectorStatusDir());
   handleInitialized();
}

void LacpReflectorConfigDirSm::handleInitialized() {
   VASK_TRACE_ENTRY();
   initializedIs(true);
   lacpReflectorConfigDir()->lacpReflectorConfigDelAll();
   lacpReflectorStatusDir()->lacpReflectorStatusDelAll();
   if (const auto status = lacpReflectorStatusDir()->status()) {
      status->portStatusDelAll();
   }
   if (const auto counters = lacpReflectorStatusDir()->counters()) {
      counters->portCountersDelAll();
   }
   timerWheelIs({.tickMsecs = Ulvo::standardTickMsecs});
}

// The machines come first, so that those whose entries have gone are found too.
void LacpReflectorConfigDirSm::handleLacpReflectorConfigDir() {
   VASK_TRACE_ENTRY();
   for (const auto port : lacpReflectorSm().keys()) {
      handleLacpReflectorConfigDir(port);
   }
   const auto dir = lacpReflectorConfigDir();
   for (const auto port : dir->lacpReflectorConfig().keys()) {
      handleLacpReflectorConfigDir(port);
   }
}

void LacpReflectorConfigDirSm::handleLacpReflectorConfigDir(Brix::IntfId port) {
   VASK_TRACE_ENTRY();
   if (!initialized()) {
      return;
   }
   const auto entry = lacpReflectorConfigDir()->lacpReflectorConfig(port);
   const auto sm = lacpReflectorSm(port);
   if (entry && sm) {
      sm->lacpReflectorConfigIs(entry); // It is another only if the directory is.
   } else if (entry) {
      VASK_TRACE(2, "Creating lacpReflectorSm ", port);
      lacpReflectorSmIs(port, {.lacpReflectorConfig = entry,
                               .lacpReflectorStatusDir = lacpReflectorStatusDir(),
                               .timerWheel = timerWheel()});
   } else if (sm) {
      VASK_TRACE(2, "Deleting lacpReflectorSm ", port);
      sm->doPrepareToDie();
      lacpReflectorSmDel(port);
   }
}

} // namespace Lacp
