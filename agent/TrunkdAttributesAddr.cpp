// Nothing is remembered between two changes: each works the port-channel's address out afresh.
#include "TrunkdAttributesAddr.h"

#include "Vask/Register.h"
#include "Vask/Trace.h"

namespace Lag::Agent {
namespace {

const Vask::TraceHandle traceHandle("TrunkdAttributes");

// All zeroes if no port has an address that will do.
Brix::EthAddr leastAddr(const EthLagIntfPhyConfig& configured) {
   constexpr Brix::EthAddr broadcast{{0xff, 0xff, 0xff, 0xff, 0xff, 0xff}};
   Brix::EthAddr least = broadcast;
   for (const auto& port : configured.phyIntf().values()) {
      least = std::min(least, port->addr());
   }
   return least == broadcast ? Brix::EthAddr() : least;
}

} // namespace

VASK_REGISTER(LagAddrReactor);

LagAddrReactor::LagAddrReactor(Inputs inputs) : inputs_(std::move(inputs)) {
   handleAddr();
   handleRoutedAddr();
   if (lagIntfPhyConfigDir()) {
      lagIntfPhyConfigFollow(lagIntfPhyConfigDir()->lagIntfPhyConfig());
   }
}

// Each address waits for the inputs it is made from: the bridged one for the member map, the
// routed one for the bridging configuration, and both for the statuses that carry them.
void LagAddrReactor::handleAddr() {
   if (!statusDir() || !lagIntfPhyConfigDir()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto lag : statusDir()->intfStatus().keys()) {
      handleAddr(lag);
   }
}

void LagAddrReactor::handleAddr(Brix::IntfId lag) {
   if (!statusDir() || !lagIntfPhyConfigDir()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   const auto status = statusDir()->intfStatus(lag);
   if (!status) {
      return;
   }
   const auto configured = lagIntfPhyConfigDir()->lagIntfPhyConfig(lag);
   if (!configured) {
      VASK_TRACE(9, "   inverse collection for ", lag, " does not exist. Return");
      return;
   }
   const Brix::EthAddr addr = leastAddr(*configured);
   VASK_TRACE(9, "   setting lag ", lag, " mac addr to ", addr);
   status->addrIs(addr);
}

void LagAddrReactor::handleRoutedAddr() {
   if (!statusDir() || !brConfig()) {
      return;
   }
   VASK_TRACE_ENTRY();
   for (const auto lag : statusDir()->intfStatus().keys()) {
      handleRoutedAddr(lag);
   }
}

void LagAddrReactor::handleRoutedAddr(Brix::IntfId lag) {
   if (!statusDir() || !brConfig()) {
      return;
   }
   VASK_TRACE_ENTRY(lag);
   if (const auto status = statusDir()->intfStatus(lag)) {
      VASK_TRACE(9, "   setting ", lag, " routed mac addr");
      status->routedAddrIs(brConfig()->bridgeMacAddr());
   }
}

// ---- One port-channel's ports ------------------------------------------------------------------
// Publishing comes last in each handler, since it may cost the watcher its life.

void LagAddrReactor::VaskLagIntfPhyConfig::onPhyIntf(Brix::IntfId port) {
   watchPort(port);
   handleAddr(port);
}

void LagAddrReactor::VaskLagIntfPhyConfig::onRetarget() {
   for (const auto port : ethPhyIntfStatus.keys()) {
      watchPort(port);
   }
   for (const auto port : notifier().phyIntf().keys()) {
      watchPort(port);
   }
   handleAddr();
}

void LagAddrReactor::VaskLagIntfPhyConfig::watchPort(Brix::IntfId port) {
   ethPhyIntfStatus.follow(owner(), port, notifier().phyIntf(port));
   if (auto* watcher = ethPhyIntfStatus.watcher(port)) {
      watcher->holder = this;
   }
}

void LagAddrReactor::VaskLagIntfPhyConfig::handleAddr() {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().handleAddr(notifier().intfId());
}

void LagAddrReactor::VaskLagIntfPhyConfig::handleAddr(Brix::IntfId) {
   VASK_TRACE_ENTRY(notifier().intfId());
   owner().handleAddr(notifier().intfId());
}

} // namespace Lag::Agent
