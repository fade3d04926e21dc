// The table of devices, and the simulated kind.
#include "Brix/EthDev.h"

#include <net/if.h>

#include <unordered_map>

#include "Brix/PacketSocket.h"
#include "Vask/Activity.h"

namespace Brix {
namespace {

auto& devices() {
   static std::unordered_map<Vask::Name, EthDev*> byName;
   return byName;
}

} // namespace

class EthDev::SimulatedSocket : public EthDevSocket {
public:
   explicit SimulatedSocket(EthDev& device) : device_(&device) {}
   void send(Frame frame) override { device_->transmit(frame); }

private:
   Vask::Ptr<EthDev> device_;
};

Vask::Ptr<EthDev> EthDev::named(const Vask::Name& name) {
   if (const auto found = devices().find(name); found != devices().end()) {
      return found->second;
   }
   auto device = Vask::make<EthDev>(name);
   devices().emplace(name, device.get());
   return device;
}

EthDev::~EthDev() {
   devices().erase(name_);
}

bool EthDev::exists() const {
   return wire_ || (Vask::activityManager().clock().isReal() && if_nametoindex(name_.c_str()) != 0);
}

void EthDev::simulate(const Vask::Name& system, Wire wire) {
   system_ = system;
   wire_ = std::move(wire);
}

void EthDev::receive(Frame frame) const {
   for (auto* receiver : receivers_) {
      receiver->onFrame(frame);
   }
}

std::unique_ptr<EthDevSocket> EthDev::open(const EthDevSocket::Settings& settings,
                                           EthDevSocket::Receiver& receiver) {
   auto socket = wire_ ? std::make_unique<SimulatedSocket>(*this)
                       : openPacketSocket(name_, settings, receiver);
   if (settings.ethProtocol != ethProtocolNone) {
      receivers_.push_back(&receiver);
   }
   return socket;
}

// Virtual time stands still while frames are delivered, so two ends that answer each other's every
// frame would hold the loop for ever. A wire carries only so much at one instant.
void EthDev::transmit(Frame frame) {
   constexpr std::size_t longestBurst = 4096;
   const double now = Vask::now();
   burstSize_ = std::exchange(burstTime_, now) == now ? burstSize_ + 1 : 1;
   if (wire_ && burstSize_ <= longestBurst) {
      wire_(frame);
   }
}

} // namespace Brix
