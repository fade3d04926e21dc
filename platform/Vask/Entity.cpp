// The framework's own entity types.
#include "Vask/Entity.h"

#include "Vask/Register.h"

namespace Vask {

VASK_REGISTER(Entity);
VASK_REGISTER(Dir);

Ptr<Dir> globalDir() {
   static const auto dir = make<Dir>("global");
   return dir;
}

void refuseNull(const PtrInterface& holder, const char* attribute) {
   throw RangeException(std::string("null _") + attribute + " parameter to mutator for " +
                        holder.fwkType().name + "::" + attribute + " not allowed\"");
}

} // namespace Vask
