// Registers the error-disable state type.
#include "Vask/Register.h"
#include "Errdisable/CauseStatus.h"

namespace Errdisable {

VASK_REGISTER(CauseStatus);

} // namespace Errdisable
