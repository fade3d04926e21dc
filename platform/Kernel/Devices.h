// The kernel's network devices, as far as the agent changes them: by name, their MTU and their oper
// state. Others create and delete them. They are in memory unless the host chooses the real ones.
#pragma once

#include <memory>

#include "Vask/Text.h"

namespace Kernel {

// A device that is missing, or a change that is refused. The text says what to do about it.
struct DeviceError : std::runtime_error {
   using std::runtime_error::runtime_error;
};

// The kernel's own numbers. `dormant` is a device that has carrier and is held back from outside.
VASK_ENUM(OperState, unknown = 0, notPresent = 1, down = 2, lowerLayerDown = 3, testing = 4,
          dormant = 5, up = 6);

// Both operations raise a DeviceError.
class Devices {
public:
   virtual ~Devices() = default;

   virtual void mtuIs(const std::string& name, std::uint32_t mtu) = 0;
   // A device that is not to be up is made dormant: the other states are its driver's to give.
   virtual void operUpIs(const std::string& name, bool up) = 0;
};

// Chooses the process's devices; null chooses those in memory again.
void devicesIs(std::unique_ptr<Devices> devices);

// What the agent calls. A failure is logged, and gives false.
bool setMtu(const std::string& name, std::uint32_t mtu);
bool setOperUp(const std::string& name, bool up);

// A simulated device, which exists for as long as somebody holds it.
class MemoryDevice : public std::enable_shared_from_this<MemoryDevice> {
public:
   // The device of that name, which is created if there is none.
   static std::shared_ptr<MemoryDevice> named(const std::string& name);
   // Null if there is none.
   static MemoryDevice* find(const std::string& name);

   MemoryDevice(const MemoryDevice&) = delete;
   MemoryDevice& operator=(const MemoryDevice&) = delete;
   ~MemoryDevice();

   std::uint32_t mtu = 0;
   OperState operState = OperState::unknown;

private:
   explicit MemoryDevice(std::string name);

   std::string name_;
};

} // namespace Kernel
