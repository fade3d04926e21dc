// A new maximum comes back through the status's watcher, which has the MTU applied again. Nothing
// is retried: a device that is not there yet is served when it enters the device directory.
#include "TrunkdAttributesMtu.h"

#include "Interface/Mtu.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

// Two chains run side by side for each port-channel. handleMtu writes the maximum and is reached
// from the port maps, the active members and the hardware's limit. doSyncMtu passes configuration
// and status to Interface::syncMtu and is reached from the configuration, the forwarding model,
// the device directory and a changed maximum. Each chain has its own check of inputs, so one can
// work while the other still waits.
const Vask::TraceHandle traceHandle("TrunkdAttributes");

} // namespace

VASK_REGISTER(LagMtuReactor);

LagMtuReactor::LagMtuReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   // Only the MTU is swept here. The maxima are written by the watchers made below, since those of
   // the port maps and of the statuses both call handleMtu when they attach.
   doSyncMtu();
   if (lagIntfPhyConfigDir()) {
      lagIntfPhyConfigFollow(lagIntfPhyConfigDir()->lagIntfPhyConfig());
   }
   if (configDir()) {
      lagConfigFollow(configDir()->intfConfig());
   }
   if (statusDir()) {
      lagStatusFollow(statusDir()->intfStatus());
   }
}

// Each of the two values waits for the inputs it is made from, and is left alone until then.
bool LagMtuReactor::canSetMaxMtu() const {
   // The hardware's capabilities are needed even if a port will supply the value, because maxMtuOf
   // may have to fall back on them.
   return statusDir() && lagIntfPhyConfigDir() && bridgingHwCapabilities();
}

bool LagMtuReactor::canSyncMtu() const {
   return configDir() && statusDir() && statusLocalDir() && deviceIntfStatusDir();
}

// ---- The maximum -------------------------------------------------------------------------------

void LagMtuReactor::handleMaxFrameSize() {
   if (!canSetMaxMtu()) {
      return;
   }
   VASK_TRACE_ENTRY();
   // Port-channels that take their maximum from a port are worked out again too, and simply get
   // the same value.
   for (const auto lag : statusDir()->intfStatus().keys()) {
      handleMtu(lag);
   }
}

void LagMtuReactor::handleMtu(Brix::IntfId lag) {
   if (!canSetMaxMtu()) {
      return;
   }
   const auto status = statusDir()->intfStatus(lag);
   if (!status) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const std::uint32_t maxMtu = maxMtuOf(*status);
   VASK_TRACE(9, "Setting intfStatus->maxMtu to ", maxMtu);
   // The write comes last because it can lead straight on to doSyncMtu through the status's
   // watcher.
   status->maxMtuIs(maxMtu);
}

std::uint32_t LagMtuReactor::maxMtuOf(const Interface::EthLagIntfStatus& status) const {
   if (!status.member().empty()) {
      // First in the order of the collection: active members with maxima of 9000 and 1500, in that
      // order, give 9000.
      const auto first = *status.member().values().begin();
      VASK_TRACE(9, "First Active Member's Max Mtu ", first->maxMtu());
      return first->maxMtu();
   }
   const auto configured = lagIntfPhyConfigDir()->lagIntfPhyConfig(status.intfId());
   // A port-channel without a port map is treated like one whose map is empty.
   if (configured && !configured->phyIntf().empty()) {
      const auto first = *configured->phyIntf().values().begin();
      VASK_TRACE(9, "First Configured Member: ", first->intfId(), " MaxMtu: ", first->maxMtu());
      return first->maxMtu();
   }
   // Not tested for null: handleMtu, the one caller, has passed canSetMaxMtu.
   return bridgingHwCapabilities()->maxFrameSizeWithoutL2Encapsulation();
}

// ---- The MTU in force --------------------------------------------------------------------------

void LagMtuReactor::doSyncMtu() {
   if (!canSyncMtu()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto lag : statusDir()->intfStatus().keys()) {
      doSyncMtu(lag);
   }
}

void LagMtuReactor::doSyncMtu(Brix::IntfId lag) {
   if (!canSyncMtu()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const auto config = configDir()->intfConfig(lag);
   const auto status = statusDir()->intfStatus(lag);
   // Nothing is read from the local status, but it has to exist before the MTU is applied.
   if (!config || !status || !statusLocalDir()->intfStatusLocal(lag)) {
      return;
   }
   VASK_TRACE(9, "   calling Interface::syncMtu for ", lag);
   // An absent device does not stop the call. syncMtu is told of it and the outcome is only
   // traced.
   const bool deviceKnown = bool(deviceIntfStatusDir()->intfStatusAndDeviceName(lag).intfStatus);
   if (!Interface::syncMtu(*status, *config, deviceKnown)) {
      VASK_TRACE(9, "   Interface::syncMtu returned false because "
                    " (possibly) kernel device does not exist yet");
   }
}

// ---- One port-channel's watchers ---------------------------------------------------------------

void LagMtuReactor::VaskLagIntfPhyConfig::handleMtu() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().handleMtu(notifier().intfId());
}

// The port serves the trace alone; the maximum is worked out for the whole port-channel.
void LagMtuReactor::VaskLagIntfPhyConfig::handleMtu(Brix::IntfId port) {
   VASK_TRACE_ENTRY(notifier().intfId(), " for phyIntf ", port);
   owner().handleMtu(notifier().intfId());
}

void LagMtuReactor::VaskLagConfig::doSyncMtu() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().doSyncMtu(notifier().intfId());
}

// The first step publishes, and so may cost this watcher its life.
void LagMtuReactor::VaskLagStatus::onAttach() {
   // The reactor and the id are taken out beforehand, because owner() and notifier() cannot be
   // used once this watcher is gone.
   const LagMtuReactor& reactor = owner();
   const auto lag = notifier().intfId();
   // Set before handleMtu, whose write can come back through onMaxMtu before the call returns.
   starting_ = true;
   handleMtu();
   // Looked up by id rather than through this, which may have been destroyed. If nothing is found
   // the port-channel is no longer followed, and there is nothing to apply.
   if (auto* watcher = reactor.lagStatus().watcher(lag)) {
      watcher->starting_ = false;
      watcher->doSyncMtu();
   }
}

void LagMtuReactor::VaskLagStatus::onRetarget() {
   const LagMtuReactor& reactor = owner();
   const auto lag = notifier().intfId();
   // starting_ is not set here, so a changed maximum may already apply the MTU through onMaxMtu.
   // The call below also covers a maximum that stayed the same while the status itself was
   // exchanged.
   handleMtu();
   if (auto* watcher = reactor.lagStatus().watcher(lag)) {
      watcher->doSyncMtu();
   }
}

void LagMtuReactor::VaskLagStatus::handleMtu() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().handleMtu(notifier().intfId());
}

void LagMtuReactor::VaskLagStatus::handleMtu(Brix::IntfId port) {
   VASK_TRACE_ENTRY(notifier().intfId(), " for member ", port);
   owner().handleMtu(notifier().intfId());
}

void LagMtuReactor::VaskLagStatus::doSyncMtu() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().doSyncMtu(notifier().intfId());
}

} // namespace Lag::Agent
