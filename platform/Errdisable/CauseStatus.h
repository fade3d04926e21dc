// The ports that one cause has error-disabled, each with the time at which it did.
#pragma once

#include "Brix/IntfId.h"

namespace Errdisable {

class CauseStatus : public Vask::Entity {
   VASK_ATTRIBUTES(CauseStatus, Vask::Entity,
      VASK_MAP(intfStatus, onIntfStatus, Brix::IntfId, double));
};

} // namespace Errdisable
