// The one-time set-up of the packet access.
#include "LacpPamMan.h"

#include "Vask/Register.h"

namespace Lacp {
VASK_REGISTER(LacpPamMan);

LacpPamMan::LacpPamMan(Inputs inputs) : Entity(inputs.name), inputs_(std::move(inputs)) {
   handleInitialized();
}

void LacpPamMan::handleInitialized() {
   // A repeated call must not build the managers a second time.
   if (initialized()) {
      return;
   }
   // The three directories come first because the managers below take them as inputs. Both
   // managers get the same deviceIntfStatusDir.
   deviceIntfStatusDirIs("disd");
   pamDesiredIntfDirIs("pdid");
   ethDevPamCollectionIs("edpc");
   intfStatusManagerIs({
      .allIntfStatusDir = allIntfStatusDir(),
      .allIntfStatusLocalDir = allIntfStatusLocalDir(),
      .kernelIntfStatusDir = deviceIntfStatusDir(),
   });
   const auto manager = ethDevPamManagerIs({
      .desiredIntfDir = pamDesiredIntfDir(),
      .pamCollection = ethDevPamCollection(),
      .deviceIntfStatusDir = deviceIntfStatusDir(),
   });
   // Accepting every protocol leaves the choice of frames to the filter alone.
   manager->ethProtocolIs(Brix::ethProtocolAll);
   manager->filterIs(Brix::slowProtocolsFilter);
   manager->groupAddrIs(Brix::slowProtocolsAddr);
   manager->perIntfSocketIs(true);
   manager->sockPrioIs(Brix::networkControlPriority);
   // Enabled last, so that the manager starts with all its settings in place.
   manager->enabledIs(true);
   initializedIs(true);
}

} // namespace Lacp
