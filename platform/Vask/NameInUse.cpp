// The wording of the name-in-use error.
#include "Vask/NameInUse.h"

namespace Vask {

// Words the error for a child that is asked for again with a different input, and throws it. An
// entity is identified by its printed name, any other object by a fixed phrase. The underscore
// before the input's name is added here.
void throwNameInUseException(const PtrInterface& existing, const char* input,
                             const std::string& given, const std::string& current) {
   const std::string what = dynamic_cast<const Entity*>(&existing)
                               ? "the entity with name " + valueToStrep(existing.name())
                               : "the pointer interface";
   throw NameInUseException("Reinstantiating " + what + " where constructor parameter attribute _" +
                            input + " has a different value of " + given +
                            " than the current value of " + current + " not allowed");
}

} // namespace Vask
