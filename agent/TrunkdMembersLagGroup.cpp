// The coordinator's books of the hardware LAG groups.
//
// Each port-channel is typed anew whenever its members, its configured ports or its selected ports
// change, and that moves it between its group's sets. Leaving them frees a place, which the group's
// watcher announces to the waiters; their machines then choose again.
#include <algorithm>

#include "LagUtil.h"
#include "Rapilog/Rapilog.h"
#include "TrunkdMembers.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

const Vask::TraceHandle traceHandle("TrunkdMembers");

bool sameLagGroup(const LagGroupPtr& a, const LagGroupPtr& b) {
   return a == b || (a && b && a->name() == b->name());
}

HwLagType lagTypeFor(bool hasMembers, bool hardware, bool waiting) {
   if (hasMembers) {
      return hardware ? HwLagType::Hardware : HwLagType::Software;
   }
   return hardware && waiting ? HwLagType::InactiveHardware : HwLagType::None;
}

// The hardware may well list ports of kinds that can't be aggregated.
Brix::IntfId portNamed(const Vask::Name& name) {
   try {
      return Brix::IntfId(name);
   } catch (const Vask::RangeException&) {
      return {};
   }
}

} // namespace

VASK_REGISTER(LagIntfLagGroupStatus);
VASK_REGISTER(LagGroupLagIntfStatus);

// ---- The type of a port-channel ----------------------------------------------------------------

HwLagType LagIntfLagGroupStatus::HwLagTypeInstance(std::string_view text) {
   const auto value = vaskEnumeration(HwLagType{}).find(text);
   if (!value) {
      throw Vask::RangeException("HwLagType");
   }
   return *value;
}

void sequenceToValue(std::string_view::const_iterator& first, std::string_view::const_iterator last,
                     HwLagType* result) {
   const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n'; };
   first = std::find_if_not(first, last, isBlank);
   const auto end = std::find_if(first, last, isBlank);
   *result = LagIntfLagGroupStatus::HwLagTypeInstance(std::string_view(first, end));
   first = end;
}

// ---- A group's record --------------------------------------------------------------------------

void LagGroupLagIntfStatus::lagIs(HwLagType type, const LagStatusPtr& status) {
   switch (type) {
   case HwLagType::None: break;
   case HwLagType::Software: swLagIs(status); break;
   case HwLagType::Hardware: hwLagIs(status); break;
   case HwLagType::InactiveHardware: inactiveHwLagIs(status); break;
   }
}

void LagGroupLagIntfStatus::lagDel(HwLagType type, Brix::IntfId lag) {
   switch (type) {
   case HwLagType::None: break;
   case HwLagType::Software: swLagDel(lag); break;
   case HwLagType::Hardware: hwLagDel(lag); break;
   case HwLagType::InactiveHardware: inactiveHwLagDel(lag); break;
   }
}

void LagGroupLagIntfStatus::tellWaiters() const {
   for (const auto& [lag, status] : waiter()) {
      if (!status->lagGroupFull()) {
         VASK_TRACE(9, "Waiter ", lag, " will already re-evaluate active subset.");
         continue;
      }
      VASK_TRACE(6, "Informing ", lag, " lagGroup no longer full.");
      RAPILOG("Informing {} lagGroup no longer full", lag);
      status->lagGroupFullIs(false);
   }
}

void SetMembersSm::VaskFullLagGroup::doNotifyLagGroupWaiter(Brix::IntfId lag) const {
   VASK_TRACE_ENTRY(notifier().name());
   if (!notifier().holdsPlace(lag)) {
      VASK_TRACE(9, lag, " no longer hwLag");
      notifier().tellWaiters();
   }
}

// Created on demand as well, since a port may name a group before the group is published.
Vask::Ptr<LagGroupLagIntfStatus> SetMembersSm::recordOf(const Hardware::Lag::EthLagGroup& group) {
   auto record = lagGroupLagIntfStatusIs(group.name());
   fullLagGroupIs(record);
   return record;
}

// ---- Changes of the hardware -------------------------------------------------------------------

void SetMembersSm::handleLagGroup() {
   VASK_TRACE_ENTRY();
   if (!inputsGiven() || !hwLagConfig()) {
      return;
   }
   for (const auto& name : hwLagConfig()->lagGroup().keys()) {
      handleLagGroup(name);
   }
}

void SetMembersSm::handleLagGroup(const Vask::Name& name) {
   VASK_TRACE_ENTRY(name);
   if (!inputsGiven()) {
      return;
   }
   if (const auto group = hwLagGroup(name)) {
      recordOf(*group);
   }
   // A port without an entry is in the first group, and which that is may just have changed.
   const auto concerns = [&](const MemberSubsetSm& sm) {
      for (const auto port : sm.phyIntfStatus().keys()) {
         const auto entry = hwEntryOf(port);
         if (!entry || (entry->lagGroup() && entry->lagGroup()->name() == name)) {
            return true;
         }
      }
      return false;
   };
   for (const auto& sm : memberSubsetSm().values()) {
      if (concerns(*sm)) {
         sm->handleLagGroupLimits(name);
      }
   }
   if (const auto record = lagGroupLagIntfStatus(name)) {
      record->tellWaiters();
   }
}

void SetMembersSm::handlePhyIntfLagGroup(const Vask::Name& port) {
   if (!inputsGiven()) {
      return;
   }
   if (const auto sm = memberSubsetSm(configuredLag(portNamed(port), *configDir()))) {
      sm->doScheduleAllPasses();
   }
}

// ---- What the machines ask ---------------------------------------------------------------------

Vask::Ptr<const Hardware::Lag::EthPhyIntfLagGroup>
SetMembersSm::hwEntryOf(Brix::IntfId port) const {
   return hwLagConfig() ? hwLagConfig()->phyIntf(port.stringValue()) : nullptr;
}

LagGroupPtr SetMembersSm::hwLagGroup(const Vask::Name& name) const {
   return hwLagConfig() ? hwLagConfig()->lagGroup(name) : nullptr;
}

// None also for a port without an entry.
LagGroupPtr SetMembersSm::namedLagGroup(Brix::IntfId port) const {
   const auto entry = hwEntryOf(port);
   return entry ? entry->lagGroup() : nullptr;
}

LagGroupPtr SetMembersSm::lagGroup(Brix::IntfId intf) const {
   if (const auto entry = hwEntryOf(intf)) {
      return entry->lagGroup();
   }
   const auto status = fullPortChannel(intf);
   if (!status) {
      if (!hwLagConfig()) {
         return nullptr;
      }
      const auto groups = hwLagConfig()->lagGroup().values();
      return groups.begin() != groups.end() ? *groups.begin() : nullptr;
   }

   const auto firstEntry = [&](const auto& ports) -> decltype(hwEntryOf(intf)) {
      for (const auto port : ports) {
         if (auto entry = hwEntryOf(port)) {
            return entry;
         }
      }
      return nullptr;
   };
   auto entry = firstEntry(status->member().keys());
   if (const auto internalStatus = statusDir()->lagStatus(intf); internalStatus && !entry) {
      entry = firstEntry(internalStatus->selectedSubset().intf);
   }
   return entry ? entry->lagGroup() : nullptr;
}

LagGroupPtr SetMembersSm::portCollectionLagGroup(const PortCollection& collection) const {
   return hwLagGroup(collection.key.compat.lagGroup);
}

bool SetMembersSm::isHardwareLag(const LagGroupPtr& group, Brix::IntfId lag) const {
   const auto entry = trunkdConfig()->lagIntfPhyConfig(lag);
   return !group || !entry || entry->phyIntf().size() >= group->minHardwarePorts();
}

bool SetMembersSm::lagGroupIsFull(const LagGroupPtr& group, Brix::IntfId lag) {
   if (!group || !isHardwareLag(group, lag) ||
       group->maxPortChannels() > lagStatus()->intfStatus().size()) {
      return false;
   }
   const auto record = recordOf(*group);
   VASK_TRACE(9, " lag ", lag, " in hwLags?: ", record->hwLag(lag),
              " inactiveHwLags?: ", record->inactiveHwLag(lag));
   VASK_TRACE(9, "lg->hwLags: ", record->hwLag().size(), ", swLags: ", record->swLag().size(),
              ", inactiveHwLags: ", record->inactiveHwLag().size());
   if (record->holdsPlace(lag) && lagIntfLagGroupStatusIs(lag)->validHwLag()) {
      return false;
   }
   return record->placesTaken() >= group->maxPortChannels();
}

void SetMembersSm::waitForLagGroup(const Hardware::Lag::EthLagGroup& group, Brix::IntfId lag) {
   const auto status = lagIntfLagGroupStatusIs(lag);
   status->lagGroupFullIs(true);
   VASK_TRACE(9, "HW limit because full lagGroup ", group.name(), " for ", lag);
   RAPILOG("HW limit because full lagGroup {} for {}", group.name(), lag);
   recordOf(group)->waiterIs(status);
}

void SetMembersSm::leaveWaiters(Brix::IntfId lag) {
   for (const auto& record : lagGroupLagIntfStatus().values()) {
      record->waiterDel(lag);
   }
}

void SetMembersSm::handleMemberCount(Brix::IntfId lag) {
   if (VaskFullPortChannel* watcher = fullPortChannel().watcher(lag)) {
      watcher->handleMemberCount();
   }
}

// ---- Typing the port-channels ------------------------------------------------------------------

void SetMembersSm::handleFullPortChannel() {
   if (!inputsGiven()) {
      return;
   }
   for (const auto lag : lagStatus()->intfStatus().keys()) {
      handleFullPortChannel(lag);
   }
   for (const auto lag : fullPortChannel().keys()) {
      handleFullPortChannel(lag);
   }
}

void SetMembersSm::handleFullPortChannel(Brix::IntfId lag) {
   if (!inputsGiven()) {
      return;
   }
   const auto status = lagStatus()->intfStatus(lag);
   if (VaskFullPortChannel* watcher = fullPortChannel().watcher(lag); watcher && !status) {
      watcher->handleCleanup();
   }
   fullPortChannelFollow(lag, status);
}

// The places that an earlier run gave away are booked before any other.
void SetMembersSm::initializeFullPortChannels() {
   for (const bool inherits : {true, false}) {
      for (const auto lag : fullPortChannel().keys()) {
         if (auto* watcher = fullPortChannel().watcher(lag); watcher->inheritsPlace() == inherits) {
            watcher->handleInitialized();
         }
      }
   }
}

// Whether an earlier run admitted the members to their group. They then stay even above a limit
// that was lowered, as they would have without the restart.
bool SetMembersSm::VaskFullPortChannel::inheritsPlace() const {
   const auto group = selectedLagGroup();
   return group && hasMembersIn(group);
}

void SetMembersSm::VaskFullPortChannel::handleInitialized() {
   const auto lag = notifier().intfId();
   VASK_TRACE_ENTRY("lag ", lag);
   if (!owner().initialized()) {
      VASK_TRACE(9, "not setMembersSm()->initialized(), returning");
      return;
   }
   lagGroupStatus = owner().lagIntfLagGroupStatusIs(lag);
   internalStatus.notifierIs(owner().statusDir()->lagStatus(lag));
   lagIntfPhyConfig.notifierIs(owner().trunkdConfig()->lagIntfPhyConfig(lag));
   handleMemberCount();
   if (lagGroupStatus->lagType() == HwLagType::Hardware && inheritsPlace()) {
      validHwLagIs(true);
   }
}

void SetMembersSm::VaskFullPortChannel::handleMemberCount(Brix::IntfId port) {
   VASK_TRACE_ENTRY(notifier().intfId(), ", intf: ", port);
   handleMemberCount();
}

void SetMembersSm::VaskFullPortChannel::handleMemberCount() {
   const auto lag = notifier().intfId();
   VASK_TRACE_ENTRY(lag);
   if (!lagGroupStatus) {
      return;
   }
   const auto selectedGroup = selectedLagGroup();
   const auto group = selectedGroup ? selectedGroup : owner().lagGroup(lag);
   VASK_TRACE(9, "lagGroup ", group, " found for ", lag);
   const bool hardware = owner().isHardwareLag(group, lag);
   const auto members = notifier().member().size();
   const auto type = lagTypeFor(hasMembersIn(group), hardware, lagGroupStatus->waiting());
   const bool valid = hardware && group && hasRoom(group);
   VASK_TRACE(9, "HwLag: ", hardware, ", members: ", members, " type: ", type, " valid: ", valid);
   RAPILOG("HwLag: {}, members: {} type: {} valid: {}", hardware, members, type, valid);

   const auto oldGroup = lagGroupStatus->lagGroup();
   const auto oldType = lagGroupStatus->lagType();
   VASK_TRACE(9, "  Was: ", oldGroup, ", ", oldType, ", ", lagGroupStatus->validHwLag());
   lagGroupStatus->lagGroupIs(group);
   lagGroupStatus->lagTypeIs(type);
   validHwLagIs(valid);
   if (!sameLagGroup(group, oldGroup) || type != oldType) {
      // In this order, a move between the two sets that take a place never frees it.
      doAddLagGroupStatus();
      doClearLagGroupStatus(oldGroup, oldType);
   } else if (group) {
      owner().recordOf(*group)->lagIs(type, target()); // The status may be a new object.
   }
   if (!lagGroupStatus->waitingLagGroup()) {
      lagGroupStatus->waitingIs(false);
   }
}

// The selection counts before the members, which only follow it: a port-channel that changes groups
// must hold its new place from the moment it chose it, or two would choose the same one, both give
// way, and so on for ever. None unless a selected port is still in the group it was selected in.
LagGroupPtr SetMembersSm::VaskFullPortChannel::selectedLagGroup() const {
   const auto status = owner().statusDir()->lagStatus(notifier().intfId());
   const auto selected = status ? status->selectedSubset() : PortCollection();
   for (const auto port : selected.intf) {
      if (auto group = owner().namedLagGroup(port);
          group && group->name() == selected.key.compat.lagGroup) {
         return group;
      }
   }
   return nullptr;
}

// A member of another group is on its way out.
bool SetMembersSm::VaskFullPortChannel::hasMembersIn(const LagGroupPtr& group) const {
   for (const auto port : notifier().member().keys()) {
      if (const auto own = owner().namedLagGroup(port); !own || sameLagGroup(own, group)) {
         return true;
      }
   }
   return false;
}

// A valid place stays valid whatever becomes of the limit. Merely being in the sets earns none.
bool SetMembersSm::VaskFullPortChannel::hasRoom(const LagGroupPtr& group) const {
   const auto record = owner().recordOf(*group);
   const bool counted = record->holdsPlace(notifier().intfId());
   const auto others = record->placesTaken() - (counted ? 1 : 0);
   return (counted && lagGroupStatus->validHwLag()) || others < group->maxPortChannels();
}

void SetMembersSm::VaskFullPortChannel::validHwLagIs(bool valid) {
   if (valid != lagGroupStatus->validHwLag()) {
      VASK_TRACE(9, " Setting Lag Group ", notifier().intfId(), " valid HwLag: ", valid);
      lagGroupStatus->validHwLagIs(valid);
   }
}

void SetMembersSm::VaskFullPortChannel::doAddLagGroupStatus() {
   const auto lag = notifier().intfId();
   const auto group = lagGroupStatus->lagGroup();
   const auto type = lagGroupStatus->lagType();
   if (!group || type == HwLagType::None) {
      return;
   }
   VASK_TRACE(6, "Adding ", lag, " to lagGroup ", group->name(), ", ", type);
   owner().recordOf(*group)->lagIs(type, target());
   if (type == HwLagType::Hardware) {
      VASK_TRACE(9, " Lag ", lag, " valid hwlag: ", lagGroupStatus->validHwLag());
   }
   if (type != HwLagType::InactiveHardware &&
       sameLagGroup(lagGroupStatus->waitingLagGroup(), group)) {
      lagGroupStatus->waitingIs(false);
   }
   // It has landed in a full group without asking, and its next choice takes it out again.
   if (type != HwLagType::Software && !lagGroupStatus->validHwLag()) {
      owner().scheduleSetMembers(lag);
   }
}

void SetMembersSm::VaskFullPortChannel::doClearLagGroupStatus(const LagGroupPtr& group,
                                                              HwLagType type) {
   if (!group || type == HwLagType::None) {
      return;
   }
   const auto lag = notifier().intfId();
   VASK_TRACE(6, "Removing ", lag, " from lagGroup ", group->name(), " ", type);
   RAPILOG("Removing {} from lagGroup {} {}", lag, group->name(), static_cast<int>(type));
   owner().recordOf(*group)->lagDel(type, lag);
}

void SetMembersSm::VaskFullPortChannel::handleCleanup() {
   VASK_TRACE_ENTRY(notifier().intfId());
   if (!lagGroupStatus) {
      return;
   }
   owner().leaveWaiters(notifier().intfId());
   doClearLagGroupStatus(lagGroupStatus->lagGroup(), lagGroupStatus->lagType());
   lagGroupStatus->lagGroupIs(nullptr);
   lagGroupStatus->lagTypeIs(HwLagType::None);
   validHwLagIs(false);
   lagGroupStatus->waitingLagGroupIs(nullptr);
   lagGroupStatus->waitingIs(false);
}

} // namespace Lag::Agent
