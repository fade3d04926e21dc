// Packet access on an Ethernet device. It is given its settings and then enabled; from then on it
// receives the frames that its filter passes, with their VLAN tags, and none that this side sent.
#pragma once

#include "Brix/EthDev.h"
#include "Brix/Pam.h"

namespace Brix {

// The socket priority of network control: a LACPDU must not queue behind the traffic that it is
// there to protect.
inline constexpr std::uint32_t networkControlPriority = 7;

class EthDevPam : public Pam, private EthDevSocket::Receiver {
   VASK_ATTRIBUTES(EthDevPam, Pam,
      VASK_DERIVED(deviceName, Vask::String8, device_->name())
      VASK_DERIVED(ethProtocol, std::uint16_t, settings_.ethProtocol)
      VASK_DERIVED(groupAddr, EthAddr, settings_.groupAddr)
      VASK_DERIVED(sockPrio, std::uint32_t, settings_.sockPrio)
      VASK_DERIVED(enabled, bool, socket_ != nullptr));

   // Null unless there is a device of that name.
   static Vask::Ptr<EthDevPam> EthDevPamIs(const Vask::String8& deviceName);

   explicit EthDevPam(Vask::Ptr<EthDev> device);
   ~EthDevPam() override { enabledIs(false); }

   // Settings take effect when the access is enabled. The protocol is ethProtocolAll, which leaves
   // the choice to the filter, or ethProtocolNone.
   void ethProtocolIs(std::uint16_t protocol) { settings_.ethProtocol = protocol; }
   PacketFilter filter() const { return settings_.filter; }
   void filterIs(PacketFilter filter) { settings_.filter = filter; }
   void groupAddrIs(const EthAddr& addr) { settings_.groupAddr = addr; }
   void sockPrioIs(std::uint32_t priority) { settings_.sockPrio = priority; }

   // Opens the device, or closes it and discards what waits. Opening raises a std::system_error if
   // the kernel refuses.
   void enabledIs(bool enabled);

   void txFrameIs(Frame frame) override;

private:
   void collect() override;
   void onFrame(Frame frame) override;
   void onReadable() override { collectAndAnnounce(); }

   Vask::Ptr<EthDev> device_;
   EthDevSocket::Settings settings_;
   std::unique_ptr<EthDevSocket> socket_;
};

// Enabled access to a device's slow-protocol frames, tagged or not. Null unless there is a device
// of that name.
Vask::Ptr<EthDevPam> openForSlowProtocols(const Vask::String8& deviceName);

} // namespace Brix
