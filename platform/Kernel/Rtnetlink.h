// The real network devices, through rtnetlink: looking one up, changing it, and hearing of its
// changes. Whatever fails here raises a DeviceError.
#pragma once

#include <functional>

#include "Brix/EthAddr.h"
#include "Kernel/Devices.h"

namespace Kernel {

// What the kernel says of a device.
struct Link {
   int index = 0;
   Brix::EthAddr addr{};
   bool ethernet = false;
   // False also while the device is administratively down.
   bool carrier = false;
   std::uint32_t mtu = 0;
   OperState operState = OperState::unknown;
};

Link findLink(const std::string& name);

// Makes sure that the device exists and that this process may change it. Changes nothing.
void checkChangeable(const std::string& name);

// For devicesIs().
class RtnetlinkDevices : public Devices {
public:
   void mtuIs(const std::string& name, std::uint32_t mtu) override;
   void operUpIs(const std::string& name, bool up) override;
};

// Looks a device up and follows its carrier from then on. All watchers share one socket on the
// loop, which must run on the real clock.
//
// The loop calls back for each change, never the constructor; the watchers of one device are called
// in the order in which they were built. A deleted device has lost its carrier for good, even if
// another takes its name. The callback may destroy any watcher, its own included.
class LinkWatcher {
public:
   LinkWatcher(const std::string& name, std::function<void(bool carrier)> onCarrier);
   LinkWatcher(const LinkWatcher&) = delete;
   LinkWatcher& operator=(const LinkWatcher&) = delete;
   ~LinkWatcher();

   // The device as it was found, but for its carrier, which is current.
   const Link& link() const { return link_; }
   bool deleted() const { return deleted_; }

private:
   class Monitor;

   std::shared_ptr<Monitor> monitor_; // Listens before the look-up, so that no change is missed.
   Link link_;
   std::uint64_t arrival_ = 0; // Its place among the watchers of its device.
   bool deleted_ = false;
   std::function<void(bool carrier)> onCarrier_;
};

} // namespace Kernel
