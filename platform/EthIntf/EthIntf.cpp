// The rates of Ethernet speeds.
#include "EthIntf/EthIntf.h"

#include "Vask/Register.h"

namespace EthIntf {

VASK_REGISTER(EthIntfVrfSmHelper);

double ethSpeedToBitsPerSecond(Interface::EthSpeed speed) {
   using enum Interface::EthSpeed;
   switch (speed) {
   case speed100Mbps: return 100e6;
   case speed1Gbps: return 1e9;
   case speed10Gbps: return 10e9;
   case speed25Gbps: return 25e9;
   case speed40Gbps: return 40e9;
   case speed100Gbps: return 100e9;
   case speedUnknown: break;
   }
   return 0;
}

} // namespace EthIntf
