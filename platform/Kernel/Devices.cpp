// The choice of devices, the report of what fails on them, and the devices in memory.
#include "Kernel/Devices.h"

#include <unordered_map>

#include "Vask/Log.h"

namespace Kernel {
namespace {

// Passes MTU and oper state changes to the chosen Devices object, and turns a DeviceError into a
// log message and a result of false. setMtu() and setOperUp() both go through attempt() for this.
// Until devicesIs() chooses otherwise, changes land in MemoryDevice objects, found by name in a
// map that the whole process shares.
const Vask::LogHandle deviceNotChanged{
   .name = "KERNEL_DEVICE_NOT_CHANGED",
   .severity = Vask::severityWarning,
   .format = "A kernel device does not follow its interface: %s",
   .explanation = "The MTU or the oper state of a kernel network device could not be set.",
   .recommendedAction = "Remove the cause that the message names. The interface's next change "
                        "is passed on to the device again.",
   .minRepeatInterval = 60.0,
};

// Does not own the devices: the constructor enters a plain pointer and the destructor erases it,
// so an entry lasts exactly as long as its device.
std::unordered_map<std::string, MemoryDevice*> memoryDevices;

class MemoryDevices : public Devices {
public:
   void mtuIs(const std::string& name, std::uint32_t mtu) override { device(name).mtu = mtu; }
   void operUpIs(const std::string& name, bool up) override {
      device(name).operState = up ? OperState::up : OperState::dormant;
   }

private:
   static MemoryDevice& device(const std::string& name) {
      MemoryDevice* found = MemoryDevice::find(name);
      if (!found) {
         throw DeviceError("there is no simulated device " + Vask::valueToStrep(name));
      }
      return *found;
   }
};

std::unique_ptr<Devices> chosenDevices = std::make_unique<MemoryDevices>();

// Catches DeviceError alone; any other exception reaches the caller.
bool attempt(const auto& change) {
   try {
      change(*chosenDevices);
      return true;
   } catch (const DeviceError& error) {
      Vask::log(deviceNotChanged, std::string(error.what()));
      return false;
   }
}

} // namespace

void devicesIs(std::unique_ptr<Devices> devices) {
   chosenDevices = devices ? std::move(devices) : std::make_unique<MemoryDevices>();
}

bool setMtu(const std::string& name, std::uint32_t mtu) {
   return attempt([&](Devices& devices) { devices.mtuIs(name, mtu); });
}

bool setOperUp(const std::string& name, bool up) {
   return attempt([&](Devices& devices) { devices.operUpIs(name, up); });
}

std::shared_ptr<MemoryDevice> MemoryDevice::named(const std::string& name) {
   MemoryDevice* found = find(name);
   // The constructor is private, out of reach of std::make_shared, hence the plain `new`. A device
   // that exists is shared with its present holders.
   return found ? found->shared_from_this() : std::shared_ptr<MemoryDevice>(new MemoryDevice(name));
}

MemoryDevice* MemoryDevice::find(const std::string& name) {
   const auto found = memoryDevices.find(name);
   return found == memoryDevices.end() ? nullptr : found->second;
}

MemoryDevice::MemoryDevice(std::string name) : name_(std::move(name)) {
   memoryDevices[name_] = this;
}

MemoryDevice::~MemoryDevice() {
   // Frees the name: the next named() builds a fresh device, with MTU 0 and an unknown oper state.
   memoryDevices.erase(name_);
}

} // namespace Kernel
