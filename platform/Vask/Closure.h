// A callable that holds a few pointers at most. The generic interface makes thousands of these, and
// each costs the compiler one small function where a std::function would cost it a dozen.
#pragma once

#include <cstddef>
#include <new>
#include <type_traits>

namespace Vask {

template <class Signature>
class Closure;

template <class Result, class... Params>
class Closure<Result(Params...)> {
public:
   Closure() = default;
   template <class F>
   Closure(F function) : call_(&callAs<F>) {
      static_assert(std::is_trivially_copyable_v<F> && sizeof(F) <= sizeof captures_);
      new (captures_) F(function);
   }

   explicit operator bool() const { return call_ != nullptr; }
   Result operator()(Params... params) const { return call_(captures_, params...); }

private:
   template <class F>
   static Result callAs(const void* captures, Params... params) {
      return (*static_cast<const F*>(captures))(params...);
   }

   Result (*call_)(const void* captures, Params... params) = nullptr;
   alignas(void*) std::byte captures_[2 * sizeof(void*)]{};
};

} // namespace Vask
