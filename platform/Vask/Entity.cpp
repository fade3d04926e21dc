// The framework's own entity types, and the descriptions of the commonest values.
#include "Vask/Entity.h"

#include "Vask/Register.h"

namespace Vask {

// Instantiates the descriptions of common value types in one place, registers Entity and Dir, and
// supplies the process's directory and two checks that refuse bad arguments.
template const Type& typeOf<bool>();
template const Type& typeOf<std::uint16_t>();
template const Type& typeOf<std::uint32_t>();
template const Type& typeOf<std::uint64_t>();
template const Type& typeOf<double>();
template const Type& typeOf<std::string>();

VASK_REGISTER(Entity);
VASK_REGISTER(Dir);

Ptr<Dir> globalDir() {
   // Built on the first call, so a static initializer in another file can already use the
   // directory.
   static const auto dir = make<Dir>("global");
   return dir;
}

Name nameFrom(const Arguments& arguments) {
   // Size and name are both tested, so an extra argument is refused rather than ignored.
   if (arguments.size() != 1 || !arguments.contains("name")) {
      throw RangeException("an entity takes the one argument 'name'");
   }
   return arguments.at("name").as<Name>();
}

void refuseNull(const PtrInterface& holder, const char* attribute) {
   throw RangeException(std::string("null _") + attribute + " parameter to mutator for " +
                        holder.fwkType().name + "::" + attribute + " not allowed\"");
}

} // namespace Vask
