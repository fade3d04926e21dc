// Creates and configures the reflector, whose types the host knows only by name.
#include "Reflector.h"

#include "Vask/Path.h"

namespace Host {
namespace {

Vask::Path entryPath(const Vask::Ptr<Vask::PtrInterface>& configDir, Brix::IntfId intfId) {
   return {configDir, "lacpReflectorConfig[" + intfId.stringValue() + "]"};
}

} // namespace

Reflector::Reflector() :
   configDir_(
      Vask::create("Lacp::LacpReflectorConfigDir", {{"name", Vask::Name("reflectorConfig")}})),
   statusDir_(
      Vask::create("Lacp::LacpReflectorStatusDir", {{"name", Vask::Name("reflectorStatus")}})) {}

void Reflector::start() {
   dirSm_ =
      Vask::create("Lacp::LacpReflectorConfigDirSm", {{"lacpReflectorConfigDir", configDir_},
                                                      {"lacpReflectorStatusDir", statusDir_}});
   for (const auto& [intfId, port] : ports_) {
      configure(intfId, port);
   }
}

const Reflector::Port* Reflector::port(Brix::IntfId intfId) const {
   const auto found = ports_.find(intfId);
   return found == ports_.end() ? nullptr : &found->second;
}

void Reflector::portIs(Brix::IntfId intfId, const Port& port) {
   ports_[intfId] = port;
   configure(intfId, port);
}

void Reflector::portDel(Brix::IntfId intfId) {
   ports_.erase(intfId);
   entryPath(configDir_, intfId).remove();
}

void Reflector::reopen(Brix::IntfId intfId, const Vask::String8& deviceName) {
   if (const Port* old = port(intfId)) {
      configure(intfId, {});
      portIs(intfId, {deviceName, old->vlanId});
   }
}

// The device and the VLAN are written as one value, so that packet access is opened once.
void Reflector::configure(Brix::IntfId intfId, const Port& port) {
   const auto entry = entryPath(configDir_, intfId)
                         .instantiate({{"portId", std::uint16_t(intfId.number())},
                                       {"config", Vask::Path(configDir_, "config").object()}});
   Vask::Path(entry, "intfConfig")
      .textIs("Value('Lacp::LacpReflectorIntfConfig', ** {'deviceName': " +
              Vask::valueToStrep(port.deviceName) +
              ", 'vlanId': " + Vask::valueToStrep(port.vlanId) + "})");
   Vask::Path(entry, "enabled").valueIs(true);
}

} // namespace Host
