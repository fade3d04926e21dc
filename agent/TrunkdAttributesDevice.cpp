// The device directories only say when to look again: the names are read from the final status.
#include "TrunkdAttributesDevice.h"

#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

using DeviceReactor = LagKernelDeviceNameAndOperStateReactor;

// For each port-channel there are three steps: hand the final status to the kernel's directory,
// have the platform's device synced, and raise the local device. handleIntfStatus runs them in
// that order. The other two handlers run one device step each, so that a change of a device or a
// name need not repeat the rest. All of them ask canReact first and do nothing until it holds.
const Vask::TraceHandle traceHandle("TrunkdAttributes");

} // namespace

VASK_REGISTER(LagKernelDeviceNameAndOperStateReactor);

DeviceReactor::LagKernelDeviceNameAndOperStateReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   // This goes first because the watchers made below deal with the local device alone; the
   // statuses already present reach the kernel's directory through this call.
   handleIntfStatus();
   if (statusDir()) {
      lagStatusFollow(statusDir()->intfStatus());
   }
}

// Without the statuses, or the kernel's side with its directory, machine and manager, the reactor
// waits.
bool DeviceReactor::canReact() const {
   // The root is tested before its three parts are read through it.
   const auto root = kernelOperStateRoot();
   return statusDir() && root && root->intfStatusDir() && root->intfStatusOperStatusSm() &&
          root->kosm();
}

void DeviceReactor::handleIntfStatus() {
   if (!canReact()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto lag : statusDir()->intfStatus().keys()) {
      handleIntfStatus(lag);
   }
}

void DeviceReactor::handleIntfStatus(Brix::IntfId lag) {
   if (!canReact()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const auto followed = kernelOperStateRoot()->intfStatusDir();
   if (const auto status = statusDir()->intfStatus(lag)) {
      VASK_TRACE(9, "   adding ", lag, " to kernelOperStateRoot's local  intfStatusDir collection");
      followed->intfStatusIs(status);
   } else {
      VASK_TRACE(9, "   removing ", lag,
                 " from kernelOperStateRoot's local  intfStatusDir collection");
      followed->intfStatusDel(lag);
   }
   // The directory is brought up to date before either device step, so no sync is asked for a
   // status it lacks. After a removal both steps find no status and leave the devices alone.
   handleIntfStatusAndDeviceName(lag);
   handleIntfStatusAndDeviceNameLocal(lag);
}

void DeviceReactor::handleIntfStatusAndDeviceName(Brix::IntfId lag) {
   if (!canReact()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   if (statusDir()->intfStatus(lag)) {
      VASK_TRACE(9, "   doSyncIntfStatus for ", lag);
      kernelOperStateRoot()->intfStatusOperStatusSm()->doSyncIntfStatus(lag);
   }
}

void DeviceReactor::handleIntfStatusAndDeviceNameLocal(Brix::IntfId lag) {
   if (!canReact()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const auto status = statusDir()->intfStatus(lag);
   // An equal name means there is no second device, and raising it would override the platform's
   // own state. With a local name "a" and a device name "b", "a" is raised; with "b" for both,
   // nothing happens.
   if (!status || status->localDeviceName().empty() ||
       status->localDeviceName() == status->deviceName()) {
      return;
   }
   VASK_TRACE(9, "   set oper state to intfOperUp for ", lag);
   kernelOperStateRoot()->kosm()->doSetOperState(status->localDeviceName(),
                                                 Interface::IntfOperStatus::intfOperUp);
}

void DeviceReactor::VaskLagStatus::handleDeviceNameOrLocalDeviceName() {
   VASK_TRACE_ENTRY(notifier().intfId());
   // A change of either name can turn the comparison of the two, so both lead here.
   owner().handleIntfStatusAndDeviceNameLocal(notifier().intfId());
}

} // namespace Lag::Agent
