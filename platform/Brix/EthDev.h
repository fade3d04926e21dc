// Ethernet devices, by name. A device is the kernel's unless the host simulates it; either way its
// users reach it through an EthDevSocket, and can't tell the difference.
#pragma once

#include <functional>
#include <memory>

#include "Brix/PacketFilter.h"

namespace Brix {

// The protocol of a socket that receives every EtherType, and of one that only sends.
inline constexpr std::uint16_t ethProtocolAll = 3;
inline constexpr std::uint16_t ethProtocolNone = 0;

// One user's open access to a device. It never receives what this side of the wire sends.
class EthDevSocket {
public:
   struct Settings {
      std::uint16_t ethProtocol = ethProtocolNone;
      PacketFilter filter{};
      EthAddr groupAddr{}; // A multicast address to listen to, if not zero.
      std::uint32_t sockPrio = 0;
   };

   class Receiver {
   public:
      // A frame as it was on the wire. The call must not open or close a socket.
      virtual void onFrame(Frame frame) = 0;
      // From the loop: collect() has something to give. The call may destroy the socket.
      virtual void onReadable() = 0;

   protected:
      ~Receiver() = default;
   };

   virtual ~EthDevSocket() = default;

   virtual void send(Frame frame) = 0;
   // Hands the receiver some of the frames that wait in the kernel.
   virtual void collect() {}
};

class EthDev : public Vask::PtrInterface {
public:
   using Wire = std::function<void(Frame frame)>;

   // The one object of that name, whether or not there is such a device.
   static Vask::Ptr<EthDev> named(const Vask::Name& name);

   explicit EthDev(Vask::Name name) : name_(std::move(name)) {}
   ~EthDev() override;

   Vask::Name name() const override { return name_; }
   // The kernel's devices count only in real time: nothing waits for them in virtual time.
   bool exists() const;

   // Simulates the device, as one of `system`: what its users send goes to `wire`. Null ends that.
   void simulate(const Vask::Name& system, Wire wire);
   const Vask::Name& system() const { return system_; }

   // A frame arrives, for every socket that receives.
   void receive(Frame frame) const;

   // Raises a std::system_error that says what to do, if the kernel refuses.
   std::unique_ptr<EthDevSocket> open(const EthDevSocket::Settings& settings,
                                      EthDevSocket::Receiver& receiver);
   // Undoes open(), once the socket is gone.
   void forget(EthDevSocket::Receiver& receiver) { std::erase(receivers_, &receiver); }

private:
   class SimulatedSocket;

   void transmit(Frame frame);

   Vask::Name name_;
   Vask::Name system_;
   Wire wire_;
   std::vector<EthDevSocket::Receiver*> receivers_;
   double burstTime_ = 0;
   std::size_t burstSize_ = 0;
};

} // namespace Brix
