// A physical port, as its driver sees it: a device, a carrier and the link that follows from them.
//
// A simulated port's device hands what is sent on it to the port at the other end of the cable. A
// live port's device is the kernel's, and so is its carrier.
#pragma once

#include "Brix/EthDevPam.h"
#include "Interface/IntfStatus.h"
#include "Kernel/Rtnetlink.h"

namespace Host {

class Port {
public:
   Port(Vask::Name system, Vask::Ptr<Interface::EthPhyIntfStatus> status);
   Port(const Port&) = delete;
   Port& operator=(const Port&) = delete;
   ~Port();

   const Vask::Ptr<Interface::EthPhyIntfStatus>& status() const { return status_; }
   Port* peer() const { return peer_; }

   // A port gets one kind of device or the other. A kernel device that can't be used raises an
   // exception that says why, and changes nothing.
   void simulatedDeviceIs(const std::string& name);
   void kernelDeviceIs(const std::string& name);

   // Each of these acts on both ends of the cable.
   void connect(Port& peer);
   void disconnect();
   void carrierIs(bool carrier);
   void errdisabledIs(bool errdisabled);

   // A muted port loses what it sends.
   void mutedIs(bool muted) { muted_ = muted; }
   // Sends by an access of the port's own, which needs no agent.
   void send(Brix::Frame frame) const { access_->txFrameIs(frame); }
   // The port receives the frame, whatever its link.
   void inject(Brix::Frame frame) const { device_->receive(frame); }
   // Is shown every frame that a simulated port sends, whether or not it gets anywhere.
   void tapIs(Brix::EthDev::Wire tap) { tap_ = std::move(tap); }

   // The hardware LAG group that the port belongs to.
   Vask::Name group = "default";

private:
   void useDevice(const Vask::Ptr<Brix::EthDev>& device);
   bool linkUp() const;
   void publishLink();
   void transmit(Brix::Frame frame) const;

   Vask::Name system_;
   Vask::Ptr<Interface::EthPhyIntfStatus> status_;
   Vask::Ptr<Brix::EthDev> device_;
   Vask::Ptr<Brix::EthDevPam> access_;
   std::unique_ptr<Kernel::LinkWatcher> kernelLink_;
   Brix::EthDev::Wire tap_;
   Port* peer_ = nullptr;
   bool carrier_ = false;
   bool errdisabled_ = false;
   bool muted_ = false;
};

} // namespace Host
