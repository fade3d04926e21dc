// The LACPDU sender: the periodic and transmit machines of IEEE 802.1AX.
//
// The engine only asks for LACPDUs, by raising a port's `needToTx`. The sender stands beside it and
// reads nothing but published state, so it goes on while the agent is stopped, and a restart costs
// the partner no timeout. It writes back only how many LACPDUs each port has sent.
#pragma once

#include "Lacp/Config.h"
#include "Lacp/Counters.h"
#include "Lacp/Status.h"
#include "Port.h"
#include "Ulvo/TimerWheel.h"

namespace Host {

class PortSender : public Vask::PtrInterface {
   struct VaskIntfStatus : Vask::Watcher<const Interface::EthIntfStatus, PortSender> {
      using Watcher::Watcher;
      void onLinkStatus() override { owner().handleChange(); }
   };
   struct VaskPortConfig : Vask::Watcher<const Lacp::LacpIntfConfig, PortSender> {
      using Watcher::Watcher;
      void onMode() override { owner().handleChange(); }
      void onKey() override { owner().handleChange(); }
   };
   struct VaskPortStatus : Vask::Watcher<const Lacp::LacpIntfStatus, PortSender> {
      using Watcher::Watcher;
      void onPortId() override { owner().handleChange(); }
      void onActorState() override { owner().handleChange(); }
      void onPartnerState() override { owner().handleChange(); }
      void onNeedToTx() override { owner().handleNeedToTx(); }
   };

   VASK_COMPONENT(PortSender, Vask::PtrInterface,
      VASK_INPUT(port, const Port*)
      VASK_WATCHED_INPUT(intfStatus, VaskIntfStatus)
      VASK_INPUT(txCounters, Vask::Ptr<Lacp::Input::LacpCounters>)
      VASK_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      VASK_WATCHED(portConfig, VaskPortConfig)
      VASK_WATCHED(portStatus, VaskPortStatus)
      ULVO_TIMER(txTimer, timerWheel(), handleTxTimer));

   explicit PortSender(Inputs inputs) : inputs_(std::move(inputs)) {}

   void handleChange();

private:
   bool maySend() const;
   void handleNeedToTx();
   double nextTransmission() const;
   void handleTxTimer();

   bool enabled_ = false;         // What maySend() said last.
   bool fast_ = false;            // The partner asks for the short timeout.
   bool needToTx_ = false;        // A frame is owed.
   std::array<double, 3> sent_{}; // When the last three went, the newest last.
};

// Gives each port's sender the port's LACP configuration and status, as they come and go.
class Sender : public Vask::PtrInterface {
   struct VaskConfig : Vask::Watcher<const Lacp::Config, Sender> {
      using Watcher::Watcher;
      void onLacpIntfConfig(Brix::IntfId port) override { owner().handlePort(port); }
   };
   struct VaskStatus : Vask::Watcher<const Lacp::LacpStatus, Sender> {
      using Watcher::Watcher;
      void onPortStatus(Brix::IntfId port) override { owner().handlePort(port); }
   };

   VASK_COMPONENT(Sender, Vask::PtrInterface,
      VASK_WATCHED_INPUT(config, VaskConfig)
      VASK_WATCHED_INPUT(status, VaskStatus)
      VASK_INPUT(txCounters, Vask::Ptr<Lacp::Input::LacpCounters>)
      VASK_INPUT(timerWheel, Vask::Ptr<const Ulvo::TimerWheel>)
      VASK_CHILDREN(portSender, onPortSender, Brix::IntfId, PortSender));

   explicit Sender(Inputs inputs) : inputs_(std::move(inputs)) {}

   // The port must outlive its entry in `portSender`.
   void addPort(const Port& port);

private:
   void handlePort(Brix::IntfId port);
};

} // namespace Host
