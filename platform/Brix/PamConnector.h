// Two packet accesses back to back, "pam0" and "pam1": what is sent into one is received from the
// other. An end may outlive the connector; once the other end has gone, what it sends is lost.
#pragma once

#include "Brix/Pam.h"

namespace Brix {

class PamConnector : public Vask::PtrInterface {
   VASK_ATTRIBUTES(PamConnector, Vask::PtrInterface,
      VASK_DERIVED(pam0, Vask::Ptr<Pam>, pam0_)
      VASK_DERIVED(pam1, Vask::Ptr<Pam>, pam1_));

   PamConnector();

private:
   Vask::Ptr<Pam> pam0_;
   Vask::Ptr<Pam> pam1_;
};

} // namespace Brix
