// Every change of a member recounts that one port, and then publishes all three values anew. Each
// is derived just before it is written, since a watcher of the one before may have changed things.
#include "TrunkdAttributes.h"

#include "EthIntf/EthIntf.h"
#include "LagUtil.h"
#include "Vask/Activity.h"
#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

using Interface::IntfOperStatus;
using Interface::LinkStatus;

// Derives a port-channel's link status, operational status and speed from its members. The
// directory machine keeps one LagOperStatusSm for a port-channel that has both configuration and
// status. That machine holds three port sets, for link up, link down and operationally up, and the
// speed counted for each port, with a running total. Status and speed events meet in
// handleMemberChange(), which corrects these counts before publishing. Until handleInitialized()
// has made the first count, ready() turns such events away.
const Vask::TraceHandle traceHandle("TrunkdAttributes");

} // namespace

VASK_REGISTER(IntfIdSet);
VASK_REGISTER(LagOperStatusSm);
VASK_REGISTER(LagOperStatusDirSm);

// ---- Counting the members ----------------------------------------------------------------------

LagOperStatusSm::LagOperStatusSm(Inputs inputs) : inputs_(std::move(inputs)) {
   if (lagIntfStatus()) {
      ethIntfFollow(lagIntfStatus()->member());
   }
   handleInitialized();
}

// The directory machine gives both the configuration and the status; without them the machine
// counts nothing, and publishes nothing.
void LagOperStatusSm::handleInitialized() {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   // The sets must exist before the loop, since doPopulateSets() writes into them.
   lagIntfOperUpSetIs({});
   lagIntfLinkUpSetIs({});
   lagIntfLinkDownSetIs({});
   std::uint32_t total = 0;
   for (const auto& [port, status] : lagIntfStatus()->member()) {
      doPopulateSets(port, status->linkStatus(), status->operStatus());
      speedByIntfIs(port, intfSpeed(port));
      watchSpeed(port);
      total += speedByIntf(port);
   }
   speedIs(total);
   // Set only once the counts are complete, but before publishing, which ready() would otherwise
   // refuse.
   initializedIs(true);
   doSetStatusAndSpeed();
}

bool LagOperStatusSm::ready() const {
   if (!initialized()) {
      VASK_TRACE(9, "   not yet initialized. Returning.");
   }
   return initialized();
}

void LagOperStatusSm::VaskEthIntf::handleStatusChange() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().handleMemberChange(notifier().intfId());
}

void LagOperStatusSm::VaskPhyIntf::handleSpeedChange() {
   const auto port = notifier().intfId();
   VASK_TRACE_ENTRY(port);
   // Only a port already counted is corrected here; a new member gets its speed in countMember().
   if (!owner().speedByIntf().contains(port)) {
      VASK_TRACE(9, "   entry does not yet exist for ", port);
      return;
   }
   owner().handleMemberChange(port);
}

void LagOperStatusSm::handleMemberChange(Brix::IntfId port) {
   if (!ready()) {
      return;
   }
   VASK_TRACE_ENTRY(port);
   // The present member list decides, not the event, so a late event from a port that has left
   // still ends in its removal.
   if (const auto status = lagIntfStatus()->member(port)) {
      countMember(port, *status);
   } else {
      forgetMember(port);
   }
   doSetStatusAndSpeed();
}

void LagOperStatusSm::countMember(Brix::IntfId port, const Interface::EthIntfStatus& status) {
   const std::uint32_t portSpeed = intfSpeed(port);
   const std::uint32_t counted = speedByIntf(port);
   if (!speedByIntf().contains(port)) {
      VASK_TRACE(9, "   adding ", portSpeed, " to current speed ", speed());
   } else if (portSpeed != counted) {
      VASK_TRACE(9, "   replacing old port speed ", counted, " with new speed ", portSpeed);
   }
   // The total is the sum of the counted speeds, so taking the old share off first can't go below
   // zero. With a total of 20000 and a port going from 10000 to 1000, the result is 11000. A port
   // not counted before has a share of 0 and is simply added.
   speedIs(speed() - counted + portSpeed);
   speedByIntfIs(port, portSpeed);
   doPopulateSets(port, status.linkStatus(), status.operStatus());
   watchSpeed(port);
}

void LagOperStatusSm::forgetMember(Brix::IntfId port) {
   // The share must come off the total before the entry that records it is deleted.
   speedIs(speed() - speedByIntf(port));
   speedByIntfDel(port);
   lagIntfLinkUpSet()->intfDel(port);
   lagIntfLinkDownSet()->intfDel(port);
   lagIntfOperUpSet()->intfDel(port);
   phyIntfDel(port);
}

void LagOperStatusSm::watchSpeed(Brix::IntfId port) {
   // Also false without a directory, so the branch may use the directory unchecked.
   if (physical(port, ethPhyIntfStatusDir())) {
      phyIntfIs(ethPhyIntfStatusDir()->intfStatus(port));
   }
}

void LagOperStatusSm::doPopulateSets(Brix::IntfId port, Interface::LinkStatus linkStatus,
                                     Interface::IntfOperStatus operStatus) {
   VASK_TRACE_ENTRY(port);
   // A member that isn't a known physical port is put in none of the three sets, and is taken out
   // of any that still hold it.
   const bool counts = physical(port, ethPhyIntfStatusDir());
   // Each call either adds or removes the port, so a link that goes down moves from the first set
   // to the second. A port whose link is unknown is in neither.
   lagIntfLinkUpSet()->holdsIs(port, counts && linkStatus == LinkStatus::linkUp);
   lagIntfLinkDownSet()->holdsIs(port, counts && linkStatus == LinkStatus::linkDown);
   lagIntfOperUpSet()->holdsIs(port, counts && operStatus == IntfOperStatus::intfOperUp);
}

int LagOperStatusSm::intfSpeed(Brix::IntfId port) {
   VASK_TRACE_ENTRY(port);
   const auto dir = ethPhyIntfStatusDir();
   const auto status = dir ? dir->intfStatus(port) : nullptr;
   // Converts to megabits per second, so 10 Gbit/s counts as 10000. A port without a status counts
   // as 0.
   return status ? static_cast<int>(EthIntf::ethSpeedToBitsPerSecond(status->speed()) / 1e6) : 0;
}

// ---- Publishing --------------------------------------------------------------------------------

void LagOperStatusSm::doSetStatusAndSpeed() {
   if (!ready()) {
      return;
   }
   VASK_TRACE_ENTRY(intfId());
   publishLinkStatus();
   publishOperStatus();
   publishSpeed();
}

LinkStatus LagOperStatusSm::derivedLinkStatus() const {
   if (lagIntfStatus()->member().empty() || !lagIntfStatus()->membersAreActive()) {
      return LinkStatus::linkDown;
   }
   // One member with its link up is enough. Otherwise one known to be down makes the whole down:
   // down and unknown together give linkDown, while unknown alone gives linkUnknown.
   if (!lagIntfLinkUpSet()->empty()) {
      return LinkStatus::linkUp;
   }
   return lagIntfLinkDownSet()->empty() ? LinkStatus::linkUnknown : LinkStatus::linkDown;
}

IntfOperStatus LagOperStatusSm::derivedOperStatus() const {
   // The order of these checks sets the precedence: a shut port-channel is down even while its
   // members are up, and inactive members outrank ports that are up.
   if (!lagIntfConfig()->enabled()) {
      return IntfOperStatus::intfOperDown;
   }
   if (!lagIntfStatus()->membersAreActive()) {
      return IntfOperStatus::intfOperLowerLayerDown;
   }
   if (!lagIntfOperUpSet()->empty()) {
      return IntfOperStatus::intfOperUp;
   }
   // Tells a port-channel with nothing beneath it from one whose members are all not up.
   return lagIntfStatus()->member().empty() ? IntfOperStatus::intfOperLowerLayerDown
                                            : IntfOperStatus::intfOperDown;
}

void LagOperStatusSm::publishLinkStatus() {
   // Read before the write below, or the comparison would find no change.
   const LinkStatus old = lagIntfStatus()->linkStatus();
   const LinkStatus linkStatus = derivedLinkStatus();
   lagIntfStatus()->linkStatusIs(linkStatus);
   VASK_TRACE(9, "   set linkStatus to ", linkStatus);
   if (linkStatus != old) {
      VASK_TRACE(1, "Link status changed from ", old, " to ", linkStatus, " for ", intfId());
   }
}

void LagOperStatusSm::publishOperStatus() {
   const auto status = lagIntfStatus();
   const IntfOperStatus old = status->operStatus();
   const IntfOperStatus operStatus = derivedOperStatus();
   status->operStatusIs(operStatus);
   VASK_TRACE(9, "   set operStatus to ", operStatus);
   // Publishing runs after each recount, often with the same result; only a real change gets a new
   // time and raises the count.
   if (operStatus != old) {
      status->operStatusChangeIs(
         {.time = Vask::now(), .count = status->operStatusChange().count + 1});
      VASK_TRACE(1, "Oper status changed from ", old, " to ", operStatus, " for ", intfId());
   }
}

void LagOperStatusSm::publishSpeed() {
   // The total goes on being counted while the members are inactive, so the full speed can be
   // published as soon as they are active.
   if (lagIntfStatus()->membersAreActive()) {
      VASK_TRACE(9, "   set speed to ", speed());
      lagIntfStatus()->speedIs(speed());
   } else {
      VASK_TRACE(9, "   set speed to 0 due to members inactive");
      lagIntfStatus()->speedIs(0);
   }
}

// ---- All port-channels -------------------------------------------------------------------------

LagOperStatusDirSm::LagOperStatusDirSm(Inputs inputs) : inputs_(std::move(inputs)) {
   handleInitialized();
}

// A port-channel has a machine only with both its configuration and its status, so without either
// directory there is none.
void LagOperStatusDirSm::handleInitialized() {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto lag : lagIntfStatusDir()->intfStatus().keys()) {
      handleOperStatusSm(lag);
   }
   initializedIs(true);
}

void LagOperStatusDirSm::handleOperStatusSm(Brix::IntfId lag) {
   if (!inputsGiven()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const LagOperStatusSm::Inputs wanted{
      .lagIntfConfig = lagIntfConfigDir()->intfConfig(lag),
      .lagIntfStatus = lagIntfStatusDir()->intfStatus(lag),
      .ethPhyIntfStatusDir = ethPhyIntfStatusDir(),
   };
   // The machine is kept, with its counts, only if it works on the same objects. A replaced
   // configuration or status object means a new machine that counts from the start.
   if (const auto kept = lagOperStatusSm(lag); kept && kept->inputs() == wanted) {
      VASK_TRACE(9, "   lag operStatus state machine already exists for ", lag);
      return;
   }
   // Deleted before the check, so a port-channel that has lost its configuration or status is left
   // without a machine.
   lagOperStatusSmDel(lag);
   if (wanted.lagIntfConfig && wanted.lagIntfStatus) {
      VASK_TRACE(9, "   creating lag operStatus state machine for ", lag);
      lagOperStatusSmIs(lag, wanted);
   }
}

} // namespace Lag::Agent
