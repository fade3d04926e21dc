// The selectors around the final port-channel status directory. The status selector fills it; the
// device-name selector and the managed-interface mirror follow it.
#include "TrunkdOutput.h"

#include <algorithm>

#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

// Chooses one status object per port-channel from those that several producers offer, writes
// device names on the chosen object and mirrors it to the managed interfaces. Producers found in
// the input directory are put under watch; their notifications then lead to an addition, or to a
// removal and a search for the next best. The final status directory joins the three selectors:
// the first changes its entries, and the other two react. A device name counts only for a final
// status with the same genId, so names are worked out again whenever a final status arrives.
const Vask::TraceHandle traceHandle("TrunkdOutput");

// The producer that holds the status; null once it has removed it.
const Input::EthLagIntfStatusDir* parentDir(const Interface::EthLagIntfStatus& status) {
   // The cast gives null for a null parent and also for a parent of another type, so both read as
   // having no producer.
   return dynamic_cast<const Input::EthLagIntfStatusDir*>(status.parent());
}

} // namespace

VASK_REGISTER(StatusInputSelector);
VASK_REGISTER(DeviceNameInputSelector);
VASK_REGISTER(ManagedIntfStatusSelector);

// ---- Port-channel status -----------------------------------------------------------------------

StatusInputSelector::StatusInputSelector(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInput();
}

// Without both directories there is nothing to choose from, or nowhere to put the choice.
void StatusInputSelector::handleInput() {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY();
   const auto producers = inputDir()->entities<const Producer>();
   for (const auto& producer : producers) {
      VASK_TRACE(8, "New status input dir: ", producer);
      attach(producer);
   }
   // The sweep goes by id alone and runs after the producers are attached. A final status stays if
   // any producer has an entry for that port-channel.
   for (const auto lag : status()->intfStatus().keys()) {
      const auto holdsLag = [&](const auto& producer) {
         return producer->intfStatus().contains(lag);
      };
      if (std::none_of(producers.begin(), producers.end(), holdsLag)) {
         VASK_TRACE(8, "Deleting orphaned status: ", lag);
         status()->intfStatusDel(lag);
      }
   }
}

void StatusInputSelector::handleInput(const Vask::Name& name) {
   VASK_TRACE(8, "StatusInputSelecter::handleInput(", name, ")");
   if (!status()) {
      return;
   }
   if (const auto producer = inputDir()->entity<const Producer>(name)) {
      attach(producer);
   }
}

void StatusInputSelector::attach(const Vask::Ptr<const Producer>& producer) {
   // A directory that is replaced under its name is no longer watched, so nothing of it may stay
   // final.
   if (const auto old = inputStatus(producer->name()); old && old != producer) {
      for (const auto& [lag, oldStatus] : old->intfStatus()) {
         // Compares objects, not ids: where another producer's status is final, the loss of this
         // one changes nothing. The input directory already holds the new producer, so failOver
         // can choose it before its watch begins.
         if (status()->intfStatus(lag) == oldStatus) {
            failOver(old, lag);
         }
      }
   }
   inputStatusIs(producer);
}

void StatusInputSelector::VaskInputStatus::handleIntfStatus(Brix::IntfId lag) {
   VASK_TRACE(8, "StatusInputSelecter::VaskInputStatus::handleIntfStatus(", lag, ")");
   // The notification carries only an id, so the lookup tells an addition from a removal. On
   // removal the producer is passed along for failOver to leave out.
   if (const auto status = notifier().intfStatus(lag)) {
      owner().doAddStatus(status);
   } else {
      owner().doDeleteStatus(target(), lag);
   }
}

void StatusInputSelector::VaskInputStatus::handleIntfStatus() {
   VASK_TRACE_ENTRY();
   for (const auto& status : notifier().intfStatus().values()) {
      owner().doAddStatus(status);
   }
}

void StatusInputSelector::doAddStatus(const Vask::Ptr<Interface::EthLagIntfStatus>& newStatus) {
   VASK_TRACE(8, "StatusInputSelector::doAddStatus(", newStatus, ")");
   const auto current = status()->intfStatus(newStatus->intfId());
   const Producer* holder = current ? parentDir(*current) : nullptr;
   const Producer* challenger = parentDir(*newStatus);
   // A holder at priority 10 turns away a challenger at 10 and gives way to one at 20. A repeated
   // notification of the final status compares a producer with itself and ends here too. If
   // nothing is final, or the final status has lost its producer, the newcomer is taken at any
   // priority, even 0.
   if (holder && (!challenger || holder->priority() >= challenger->priority())) {
      return;
   }
   VASK_TRACE(8, "Adding ", newStatus);
   status()->intfStatusIs(newStatus);
}

void StatusInputSelector::doDeleteStatus(const Vask::Ptr<const Producer>& from, Brix::IntfId lag) {
   VASK_TRACE(8, "StatusInputSelector::doDeleteStatus(", from, ",", lag, ")");
   // A final status that still has its producer is not the one that was removed.
   if (const auto current = status()->intfStatus(lag); current && !parentDir(*current)) {
      failOver(from, lag);
   }
}

// Readers see a removal and then an addition. A producer of priority 0 never takes over.
void StatusInputSelector::failOver(const Vask::Ptr<const Producer>& from, Brix::IntfId lag) {
   VASK_TRACE(8, "Deleting ", lag);
   // The entry goes before the search, so if no producer qualifies the port-channel is left
   // without a final status.
   status()->intfStatusDel(lag);

   Vask::Ptr<Interface::EthLagIntfStatus> replacement;
   std::uint16_t bestPriority = 0;
   for (const auto& producer : inputDir()->entities<const Producer>()) {
      // The strict comparison keeps the first of equals: priorities 5, 20, 20 raise bestPriority
      // from 0 to 5 and then to 20, and the third producer is passed over. The producer being left
      // is skipped even if it still has an entry, as a replaced directory may.
      if (producer != from && producer->intfStatus(lag) && producer->priority() > bestPriority) {
         replacement = producer->intfStatus(lag);
         bestPriority = producer->priority();
      }
   }
   if (replacement) {
      VASK_TRACE(8, "Found a replacement: ", replacement);
      status()->intfStatusIs(replacement);
   }
}

// ---- Device names ------------------------------------------------------------------------------

// Until it is initialized, each pass only traces that it has done nothing.
DeviceNameInputSelector::DeviceNameInputSelector(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInput();
   handleIntfStatus();
   handleInitialized();
}

// Without its producers or the final statuses it waits, uninitialized.
void DeviceNameInputSelector::handleInitialized() {
   if (!inputsGiven()) {
      return;
   }
   // The flag must be set before the two passes, since both return at once without it. The second
   // pass also reaches final statuses that no producer names, and writes empty names to them.
   initializedIs(true);
   handleInput();
   handleIntfStatus();
}

void DeviceNameInputSelector::handleInput() {
   VASK_TRACE_ENTRY();
   if (!initialized()) {
      VASK_TRACE(6, __PRETTY_FUNCTION__, " not initialized");
      return;
   }
   for (const auto& producer : inputDir()->entities<const Producer>()) {
      VASK_TRACE(7, "New devicename input dir: ", producer);
      inputDeviceNameDirIs(producer);
   }
}

void DeviceNameInputSelector::handleInput(const Vask::Name& name) {
   VASK_TRACE(8, "DeviceNameInputSelector::handleInput(", name, ")");
   if (!initialized()) {
      VASK_TRACE(6, "DeviceNameInputSelector::handleInput(", name, ") not initialized");
      return;
   }
   if (const auto producer = inputDir()->entity<const Producer>(name)) {
      inputDeviceNameDirIs(producer);
   }
}

void DeviceNameInputSelector::handleIntfStatus() {
   VASK_TRACE_ENTRY();
   if (!initialized()) {
      VASK_TRACE(6, __PRETTY_FUNCTION__, " not initialized");
      return;
   }
   for (const auto lag : status()->intfStatus().keys()) {
      handleIntfStatus(lag);
   }
}

void DeviceNameInputSelector::handleIntfStatus(Brix::IntfId lag) {
   VASK_TRACE_ENTRY();
   VASK_TRACE(6, "DeviceNameInputSelector::handleIntfStatus(", lag,
              (initialized() ? ")" : ") not initialized"));
   // A removal also arrives here and finds no status. There is nothing to clear then, since the
   // names are written on the status object itself.
   if (initialized() && status()->intfStatus(lag)) {
      doUpdateDeviceName(lag);
   }
}

void DeviceNameInputSelector::VaskInputDeviceNameDir::handleIntfDeviceName(Brix::IntfId lag) {
   VASK_TRACE(8, "DeviceNameInputSelector::VaskInputDeviceNameDir::handleIntfDeviceName(", lag,
              ")");
   // Additions, changes and removals are treated alike: the choice is made afresh from all
   // producers, so when the best one withdraws its entry the next best takes over.
   owner().doUpdateDeviceName(lag);
}

void DeviceNameInputSelector::VaskInputDeviceNameDir::handleIntfDeviceName() {
   VASK_TRACE_ENTRY();
   for (const auto lag : notifier().intfDeviceName().keys()) {
      handleIntfDeviceName(lag);
   }
}

void DeviceNameInputSelector::VaskInputDeviceNameDir::handlePriority() {
   VASK_TRACE(8, __PRETTY_FUNCTION__, ": new priority for ", target(), " is ",
              notifier().priority());
   // Only port-channels that this producer names can depend on its priority, so going through its
   // own entries is enough.
   handleIntfDeviceName();
}

void DeviceNameInputSelector::VaskInputDeviceNameDir::handleContainsLocalDevices() {
   VASK_TRACE(8, __PRETTY_FUNCTION__, ": containsLocalDevices for ", target(), " is ",
              notifier().containsLocalDevices());
   handleIntfDeviceName();
}

// The highest priority above 0 names the device; the local name does not depend on priority.
void DeviceNameInputSelector::doUpdateDeviceName(Brix::IntfId lag) {
   VASK_TRACE(8, "DeviceNameInputSelector::doUpdateDeviceName(", lag, ")");
   const auto lagStatus = status()->intfStatus(lag);
   if (!lagStatus) {
      VASK_TRACE(7, "DeviceNameInputSelector::doUpdateDeviceName No output intfStatus found for ",
                 lag);
      return;
   }

   Vask::String8 deviceName;
   Vask::String8 localDeviceName;
   Vask::Ptr<const Producer> winner;
   for (const auto& producer : inputDir()->entities<const Producer>()) {
      const auto* entry = producer->intfDeviceName().find(lag);
      // With the final status at genId 7, an entry with genId 6 is skipped, so a name meant for an
      // earlier incarnation does not reach the present one.
      if (!entry || entry->genId != lagStatus->genId()) {
         continue;
      }
      if (producer->containsLocalDevices()) {
         // If several local producers match, the last one in iteration order stays.
         localDeviceName = entry->deviceName;
         VASK_TRACE(7, "Setting localDeviceName of ", lag, " to ", localDeviceName);
      }
      // Priorities 10, 30, 30 make the second producer the winner: 10 beats 0, 30 beats 10, and 30
      // does not beat 30. A producer at 0 cannot win, yet may have given the local name above.
      if (producer->priority() > (winner ? winner->priority() : 0)) {
         deviceName = entry->deviceName;
         winner = producer;
      }
   }
   VASK_TRACE(7, "Updating deviceName,localDevice for ", lag, " genId ", lagStatus->genId(),
              " to '", deviceName, ",", localDeviceName, "' from input dir ",
              (winner ? winner->name() : "(none)"));
   // Both names are written even when empty, which clears a name that no producer gives any
   // longer. When deviceName is set, localDeviceName is already up to date.
   lagStatus->localDeviceNameIs(localDeviceName);
   lagStatus->deviceNameIs(deviceName);
}

// ---- Managed interfaces ------------------------------------------------------------------------

ManagedIntfStatusSelector::ManagedIntfStatusSelector(Inputs inputs) : inputs_(std::move(inputs)) {
   if (inputsGiven()) {
      handleIntfStatus();
   }
}

void ManagedIntfStatusSelector::handleIntfStatus() {
   VASK_TRACE_ENTRY();
   for (const auto intfId : lagIntfStatusDir()->intfStatus().keys()) {
      handleIntfStatus(intfId);
   }
}

void ManagedIntfStatusSelector::handleIntfStatus(Brix::IntfId intfId) {
   VASK_TRACE(8, "ManagedIntfStatusSelector::handleIntfStatus(", intfId, ")");
   // The target directory is checked again because a notification can arrive without one, whereas
   // the constructor only guards its own first pass.
   if (intfId.kind() != Brix::IntfId::Kind::portChannel || !managedIntfStatusDir()) {
      return;
   }
   // The lookup tells an addition from a removal, so a failover shows up here as a deletion
   // followed by an addition.
   if (const auto status = lagIntfStatusDir()->intfStatus(intfId)) {
      managedIntfStatusDir()->intfStatusIs(status);
   } else {
      managedIntfStatusDir()->intfStatusDel(intfId);
   }
}

} // namespace Lag::Agent
