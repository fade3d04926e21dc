// When a port sends a LACPDU, and what is in it. The host knows none of the agent's types, so the
// frame is laid out here a second time: each end then checks the other.
#include "Sender.h"

#include "Vask/Register.h"

namespace Host {
namespace {

using Lacp::LacpState;

constexpr double fastPeriodicTime = 1;
constexpr double slowPeriodicTime = 30;

// The Slow Protocols subtype of LACP.
constexpr std::uint8_t lacpSubtype = 1;

enum TlvType : std::uint8_t { actorTlv = 1, partnerTlv = 2, collectorTlv = 3 };

struct Information {
   Information(TlvType tlvType, const Lacp::LagPortId& id, LacpState portState) :
      type(tlvType), systemPriority(id.systemPriority), system(id.system), key(id.key),
      portPriority(id.portPriority), port(id.port), state(portState) {}

   TlvType type;
   std::uint8_t length = sizeof(Information);
   Brix::NetU16 systemPriority;
   Brix::EthAddr system;
   Brix::NetU16 key;
   Brix::NetU16 portPriority;
   Brix::NetU16 port;
   LacpState state;
   std::array<std::uint8_t, 3> reserved{};
};

struct Collector {
   TlvType type = collectorTlv;
   std::uint8_t length = sizeof(Collector);
   Brix::NetU16 maxDelay{};
   std::array<std::uint8_t, 12> reserved{};
};

struct Lacpdu {
   Brix::EthHdr header;
   std::uint8_t subtype = lacpSubtype;
   std::uint8_t version = 1;
   Information actor;
   Information partner;
   Collector collector{};
   std::array<std::uint8_t, 2> terminator{};
   std::array<std::uint8_t, 50> reserved{};
};

auto encode(const Brix::EthAddr& source, const Lacp::LacpIntfStatus& status) {
   return std::bit_cast<std::array<std::uint8_t, 124>>(Lacpdu{
      .header = {Brix::slowProtocolsAddr, source, Brix::ethTypeSlowProtocols},
      .actor = {actorTlv, status.actorPort(), status.actorState()},
      .partner = {partnerTlv, status.partnerPort(), status.partnerState()},
   });
}

} // namespace

VASK_REGISTER(PortSender);
VASK_REGISTER(Sender);

bool PortSender::maySend() const {
   const auto config = portConfig();
   const auto status = portStatus();
   return config && status && intfStatus()->linkStatus() == Interface::LinkStatus::linkUp &&
          config->mode() != Lacp::LacpMode::off && config->key() != 0 && status->portId() != 0 &&
          (status->actorState().has(LacpState::activity) ||
           status->partnerState().has(LacpState::activity));
}

void PortSender::handleNeedToTx() {
   needToTx_ = true;
   handleChange();
}

// Never sends: the engine asks before it has changed the fields that the frame is to carry.
void PortSender::handleChange() {
   const bool wasEnabled = std::exchange(enabled_, maySend());
   if (!enabled_) {
      txTimer_.disarm();
      return;
   }
   const bool wasFast = std::exchange(fast_, portStatus()->partnerState().has(LacpState::timeout));
   needToTx_ = needToTx_ || !wasEnabled || (fast_ && !wasFast);
   // A timer that is due stays as it is: arming it again would put it off by a tick.
   if (txTimer() > Vask::now()) {
      txTimer_.timeMinIs(nextTransmission());
   }
}

// Periodic frames go on whole seconds, so that all ports share one tick.
double PortSender::nextTransmission() const {
   const double period = fast_ ? fastPeriodicTime : slowPeriodicTime;
   const double due = needToTx_ ? Vask::now() : std::floor(sent_.back()) + period;
   return std::max(due, sent_.front() + fastPeriodicTime);
}

void PortSender::handleTxTimer() {
   port()->send(encode(intfStatus()->addr(), *portStatus()));
   needToTx_ = false;
   sent_ = {sent_[1], sent_[2], Vask::now()};
   txTimer_.timeMinIs(nextTransmission());
   txCounters()->portCountersIs(intfStatus()->intfId())->statsLACPDUsTxInc();
}

void Sender::addPort(const Port& port) {
   const auto intfId = port.status()->intfId();
   portSenderIs(intfId, {
                           .port = &port,
                           .intfStatus = port.status(),
                           .txCounters = txCounters(),
                           .timerWheel = timerWheel(),
                        });
   handlePort(intfId);
}

void Sender::handlePort(Brix::IntfId port) {
   if (const auto sender = portSender(port)) {
      sender->portConfigIs(config()->lacpIntfConfig(port));
      sender->portStatusIs(status()->portStatus(port));
      sender->handleChange();
   }
}

} // namespace Host
