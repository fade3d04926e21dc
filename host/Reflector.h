// A switch's LACP reflector, and the operator's choice of the ports on which it runs. The reflector
// empties its configuration whenever it starts, so the ports are remembered here and configured
// again. Its two directories outlive it.
#pragma once

#include <map>

#include "Bridging/VlanId.h"
#include "Brix/IntfId.h"

namespace Host {

class Reflector {
public:
   struct Port {
      Vask::String8 deviceName{};
      Bridging::VlanIdOrAnyOrNone vlanId{};
   };

   Reflector();

   const Vask::Ptr<Vask::PtrInterface>& configDir() const { return configDir_; }
   const Vask::Ptr<Vask::PtrInterface>& statusDir() const { return statusDir_; }

   void start();
   void stop() { dirSm_ = nullptr; }
   // Stopped with the agent; what it published stays as it was.
   bool running() const { return bool(dirSm_); }

   const std::map<Brix::IntfId, Port>& ports() const { return ports_; }
   // Null for a port on which it does not run.
   const Port* port(Brix::IntfId intfId) const;
   void portIs(Brix::IntfId intfId, const Port& port);
   void portDel(Brix::IntfId intfId);
   // Follows a port to another device, which may have the name of the last.
   void reopen(Brix::IntfId intfId, const Vask::String8& deviceName);

private:
   void configure(Brix::IntfId intfId, const Port& port);

   std::map<Brix::IntfId, Port> ports_;
   Vask::Ptr<Vask::PtrInterface> configDir_;
   Vask::Ptr<Vask::PtrInterface> statusDir_;
   Vask::Ptr<Vask::PtrInterface> dirSm_;
};

} // namespace Host
