// A 63-bit count that hardware may be unable to supply. A sum or difference with no value in it
// has none.
#pragma once

#include "Vask/Text.h"

namespace Ulvo {

class MaybeU63 {
public:
   constexpr MaybeU63(std::uint64_t value = 0) : word_(value & ~noValue) {}
   static constexpr MaybeU63 none() {
      MaybeU63 result;
      result.word_ = noValue;
      return result;
   }
   static MaybeU63 fromStrep(std::string_view text) {
      return text == "none" ? none()
                            : MaybeU63(Vask::strepToNumber<std::uint64_t>(text, 0, ~noValue));
   }

   bool hasValue() const { return word_ != noValue; }
   bool operator==(const MaybeU63&) const = default;
   // A count and no count are not comparable.
   bool operator>=(MaybeU63 other) const {
      return hasValue() == other.hasValue() && word_ >= other.word_;
   }
   MaybeU63 operator+(MaybeU63 other) const { return both(other) ? word_ + other.word_ : none(); }
   MaybeU63 operator-(MaybeU63 other) const { return both(other) ? word_ - other.word_ : none(); }

   friend std::ostream& operator<<(std::ostream& out, MaybeU63 count) {
      return count.hasValue() ? out << count.word_ : out << "none";
   }

private:
   static constexpr std::uint64_t noValue = std::uint64_t(1) << 63;

   bool both(MaybeU63 other) const { return hasValue() && other.hasValue(); }

   std::uint64_t word_;
};

} // namespace Ulvo
