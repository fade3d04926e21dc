// Devices, cables and links.
#include "Port.h"

namespace Host {
namespace {

using Interface::IntfOperStatus;
using Interface::LinkStatus;

} // namespace

Port::Port(Vask::Name system, Vask::Ptr<Interface::EthPhyIntfStatus> status) :
   system_(std::move(system)), status_(std::move(status)) {}

Port::~Port() {
   if (peer_) {
      peer_->peer_ = nullptr;
   }
   if (device_) {
      device_->simulate({}, nullptr);
   }
}

void Port::simulatedDeviceIs(const std::string& name) {
   const auto device = Brix::EthDev::named(name);
   device->simulate(system_, [this](Brix::Frame frame) { transmit(frame); });
   useDevice(device);
   status_->deviceNameIs(name);
}

void Port::kernelDeviceIs(const std::string& name) {
   auto watcher =
      std::make_unique<Kernel::LinkWatcher>(name, [this](bool carrier) { carrierIs(carrier); });
   const Kernel::Link link = watcher->link();
   if (!link.ethernet) {
      Vask::refuse(name, "an Ethernet device");
   }
   if (kernelLink_ && kernelLink_->link().index == link.index) {
      return;
   }
   useDevice(Brix::EthDev::named(name));
   kernelLink_ = std::move(watcher);
   carrierIs(false);
   // The name may be that of a deleted device, on which packet access is still open.
   status_->deviceNameIs("");
   status_->addrIs(link.addr);
   status_->deviceNameIs(name);
   carrierIs(link.carrier);
}

void Port::useDevice(const Vask::Ptr<Brix::EthDev>& device) {
   const auto access = Vask::make<Brix::EthDevPam>(device);
   access->sockPrioIs(Brix::networkControlPriority);
   access->enabledIs(true);
   access_ = access;
   device_ = device;
}

void Port::connect(Port& peer) {
   for (const Port* end : {this, &peer}) {
      if (end->peer_ || this == &peer) {
         Vask::refuse(end->status_->name(), "a free port of " + end->system_);
      }
   }
   peer_ = &peer;
   peer.peer_ = this;
   carrierIs(true);
}

void Port::disconnect() {
   if (!peer_) {
      Vask::refuse(status_->name(), "a port with a cable");
   }
   carrierIs(false);
   std::exchange(peer_, nullptr)->peer_ = nullptr;
}

void Port::carrierIs(bool carrier) {
   carrier_ = carrier;
   publishLink();
   if (peer_) {
      peer_->carrier_ = carrier;
      peer_->publishLink();
   }
}

void Port::errdisabledIs(bool errdisabled) {
   errdisabled_ = errdisabled;
   carrierIs(carrier_);
}

bool Port::linkUp() const {
   return carrier_ && !errdisabled_ && !(peer_ && peer_->errdisabled_);
}

void Port::publishLink() {
   const Vask::SystemScope scope(system_);
   const bool up = linkUp();
   status_->linkStatusIs(up ? LinkStatus::linkUp : LinkStatus::linkDown);
   status_->operStatusIs(up ? IntfOperStatus::intfOperUp : IntfOperStatus::intfOperDown);
}

void Port::transmit(Brix::Frame frame) const {
   if (tap_) {
      tap_(frame);
   }
   if (peer_ && linkUp() && !muted_) {
      peer_->inject(frame);
   }
}

} // namespace Host
