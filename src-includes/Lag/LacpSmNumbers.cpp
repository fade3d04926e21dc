// LACP port numbers, which tell this system's ports apart for a partner.
//
// A port's first choice is its Ethernet port id, shifted by its port-channel's offset if that has a
// range of its own. If the number is taken, a scan goes on from where the last one stopped. No port
// is given 0, which stands for no number.
#include "Lag/LacpSm.h"
#include "Lag/LacpSmTrace.h"

namespace Lacp {
namespace {

const Vask::TraceHandle traceHandle("Lacp");

// Without a range, scans stay above the usual Ethernet port ids.
constexpr PortNumber scanStart = 4094;
constexpr PortNumber scanStartWithoutEthStatus = 4096;
constexpr PortNumber scanEnd = 65535;

} // namespace

// Takes over the number that a status brings along, unless another port has it.
void LacpSm::doClaimPortNumber(LacpIntfStatus& portStatus) {
   const PortNumber number = portStatus.portId();
   if (number == 0) {
      return;
   }
   if (const Brix::IntfId holder = usedLacpPortNumber(number);
       holder && holder != portStatus.intfId()) {
      portStatus.portIdIs(0);
   } else {
      usedLacpPortNumberIs(number, portStatus.intfId());
   }
}

void LacpSm::doAllocatePortNumber(const Vask::Ptr<LacpIntfStatus>& portStatus, bool force,
                                  Brix::IntfId lag) {
   const Brix::IntfId port = portStatus->intfId();
   LACP_TRACE_ENTRY_WITH(port, ", ", force);
   if (portStatus->portId() != 0) {
      return;
   }
   const auto ethStatus = ethIntfStatusDir()->intfStatus(port);
   if (!ethStatus && !force) {
      VASK_TRACE(9, "Deferred allocation of portId for ", port);
      return;
   }

   const auto lacpPCConfig = config()->lacpPCConfig(lag);
   const PortIdInput range = lacpPCConfig ? lacpPCConfig->portIdInput() : PortIdInput();
   PortNumber number = ethStatus ? firstChoice(*ethStatus, range) : 0;
   if (number == 0) {
      number = scanForNumber(range, ethStatus ? scanStart : scanStartWithoutEthStatus);
   }
   if (number == 0) {
      VASK_TRACE(2, "No free LACP portId for ", port); // The port stays silent.
      return;
   }
   VASK_TRACE(5, "Allocated LACP portId ", number, " for ", port);
   usedLacpPortNumberIs(number, port);
   portStatus->portIdIs(number);
}

// The sum wraps, and may lie above the range's maximum.
PortNumber LacpSm::firstChoice(const Interface::EthIntfStatus& ethStatus, PortIdInput range) const {
   if (ethStatus.portId() == 0) {
      return 0;
   }
   const auto number = static_cast<PortNumber>(ethStatus.portId() + range.offset);
   if (usedLacpPortNumber(number)) {
      VASK_TRACE(2, "EthPortId ", number, " for ", ethStatus.intfId(),
                 " already in use.  Randomly allocating LACP port-id.");
      return 0;
   }
   return number;
}

// A range ends below its maximum, but always offers its first number.
PortNumber LacpSm::scanForNumber(PortIdInput range, PortNumber defaultStart) {
   const bool hasRange = range != PortIdInput();
   const unsigned start = hasRange ? std::max<PortNumber>(range.offset, 1) : defaultStart;
   const unsigned end = std::max<unsigned>(hasRange ? range.max : scanEnd, start + 1);
   const unsigned last = lastAllocatedPortNumber();
   const unsigned resumeAt = last == 0 || last >= end || last < range.offset ? start : last;
   for (const auto& [from, to] : {std::pair(resumeAt, end), std::pair(start, resumeAt)}) {
      for (unsigned number = from; number < to; ++number) {
         if (!usedLacpPortNumber(static_cast<PortNumber>(number))) {
            lastAllocatedPortNumberIs(static_cast<PortNumber>(number));
            return lastAllocatedPortNumber();
         }
      }
   }
   return 0;
}

void LacpSm::doReallocatePortNumber(Brix::IntfId port, Brix::IntfId lag) {
   LACP_TRACE_ENTRY_FOR(port);
   const auto portStatus = status()->portStatus(port);
   if (!portStatus) {
      return;
   }
   doFreePortNumber(portStatus->portId());
   portStatus->portIdIs(0);
   doAllocatePortNumber(portStatus, false, lag);
}

void LacpSm::doFreePortNumber(PortNumber number) {
   usedLacpPortNumberDel(number);
}

} // namespace Lacp
