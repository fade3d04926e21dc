// Joins a device's socket to the queue of a packet access.
#include "Brix/EthDevPam.h"

#include "Vask/Register.h"

namespace Brix {

VASK_REGISTER(EthDevPam);

Vask::Ptr<EthDevPam> EthDevPam::EthDevPamIs(const Vask::String8& deviceName) {
   auto device = EthDev::named(deviceName);
   return device->exists() ? Vask::make<EthDevPam>(std::move(device)) : nullptr;
}

EthDevPam::EthDevPam(Vask::Ptr<EthDev> device) : device_(std::move(device)) {
   if (!device_->system().empty()) {
      systemIs(device_->system());
   }
}

void EthDevPam::enabledIs(bool enabled) {
   if (!enabled) {
      socket_ = nullptr;
      device_->forget(*this);
      discardWaiting();
   } else if (!socket_) {
      socket_ = device_->open(settings_, *this);
   }
}

void EthDevPam::txFrameIs(Frame frame) {
   if (socket_) {
      socket_->send(frame);
   }
}

void EthDevPam::collect() {
   if (socket_) {
      socket_->collect();
   }
}

// A frame from the kernel has passed the filter already, but may be too long with its tag back.
void EthDevPam::onFrame(Frame frame) {
   if (const Frame kept = applyFilter(settings_.filter, frame); !kept.empty()) {
      rxFrameIs(kept);
   }
}

Vask::Ptr<EthDevPam> openForSlowProtocols(const Vask::String8& deviceName) {
   auto pam = EthDevPam::EthDevPamIs(deviceName);
   if (pam) {
      pam->ethProtocolIs(ethProtocolAll);
      pam->filterIs(slowProtocolsFilter);
      pam->groupAddrIs(slowProtocolsAddr);
      pam->enabledIs(true);
   }
   return pam;
}

} // namespace Brix
