// Keyed children that are never replaced: asking for one that exists with other inputs is an error,
// and changes nothing.
#pragma once

#include "Vask/Entity.h"

// As VASK_CHILDREN. The child's input `keyInput` is its key, and need not be given.
// clang-format off
#define VASK_FIXED_CHILDREN(name, onName, keyInput, Key, T) \
   VASK_CHILDREN(name, onName, Key, T) \
   ((), (), \
    (::Vask::Ptr<T> name##Is(Key key, T::Inputs inputs) { \
        inputs.keyInput = key; \
        ::Vask::InputComparison<T>::requireSame(name(key), inputs); \
        return name##Is<T>(key, std::move(inputs)); \
     }), ())
// clang-format on

namespace Vask {

struct NameInUseException : std::runtime_error {
   using std::runtime_error::runtime_error;
};

[[noreturn]] void throwNameInUseException(const PtrInterface& existing, const char* input,
                                          const std::string& given, const std::string& current);

// Walks T's attribute list, and raises the error for the first input that differs.
template <class T>
class InputComparison {
public:
   static void requireSame(const Ptr<T>& existing, const typename T::Inputs& given) {
      if (existing) {
         InputComparison comparison(*existing, given);
         T::vaskDescribe(comparison);
      }
   }

   template <class V>
   void input(const char* name, V T::Inputs::*field) const {
      const V& current = existing_.inputs().*field;
      if (given_.*field != current) {
         throwNameInUseException(existing_, name, valueToStrep(given_.*field),
                                 valueToStrep(current));
      }
   }
   void fixed(const auto&...) const {}
   void value(const auto&...) const {}
   void watched(const auto&...) const {}
   void function(const auto&...) const {}

private:
   InputComparison(const T& existing, const typename T::Inputs& given) :
      existing_(existing), given_(given) {}

   const T& existing_;
   const typename T::Inputs& given_;
};

} // namespace Vask
