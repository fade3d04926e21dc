// Two switches with the same number of ports, in LACP port-channels of eight. The audit is off.
#pragma once

#include <iostream>

#include "Script.h"

namespace Bench {

class Network {
public:
   static constexpr unsigned portsPerChannel = 8;

   // Simulated ports are cabled to their counterparts; live port N is the device aN or bN.
   Network(unsigned portsPerSwitch, Lacp::LacpTimeout timeout);

   // Configures everything and waits until every port is a member.
   void bringUp();

   unsigned portsPerSwitch() const { return portsPerSwitch_; }
   Host::Switch& left() const { return *switches_[0]; }
   void configureMember(Host::Switch& sw, unsigned port) const;
   // Turns the loop until the port is a member at both ends, or at neither.
   void awaitMember(unsigned port, bool member) const;
   double lacpdusSent() const;

   static Brix::IntfId portId(unsigned port) { return {Brix::IntfId::Kind::ethernet, port}; }

private:
   unsigned portsPerSwitch_;
   Lacp::LacpTimeout timeout_;
   Host::Script script_{std::cout, {}};
   std::array<Host::Switch*, 2> switches_{};
};

} // namespace Bench
