// Packets and their one manager.
#include "Brix/Pkt.h"

#include "Vask/Register.h"

namespace Brix {

VASK_REGISTER(Pkt);

void Pkt::newSharedHeadData(std::size_t size) {
   data_.assign(size, 0);
   beginOffset_ = 0;
}

Pkt::Manager& globalPktManager() {
   static Pkt::Manager manager;
   return manager;
}

} // namespace Brix
