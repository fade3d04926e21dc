// Timers are the loop's alarms, rounded up to their wheel's tick.
#include "Ulvo/TimerWheel.h"

#include "Vask/Log.h"
#include "Vask/Register.h"

namespace Ulvo {

VASK_REGISTER(TimerWheel);

TimerWheel::TimerWheel(Inputs inputs) : inputs_(inputs), system_(Vask::SystemScope::current()) {
   VASK_ASSERT(tickMsecs() > 0);
}

double TimerWheel::tickFor(double time) const {
   const double now = Vask::now();
   const double earliest = std::max(time, std::nextafter(now, Vask::endOfTime));
   const auto timeOf = [&](double tick) { return tick * tickMsecs() / 1000; };
   // The quotient may be off by a rounding error either way, so start below it.
   const double below = std::floor(earliest * 1000 / tickMsecs());
   return timeOf(below) >= earliest ? timeOf(below) : std::max(earliest, timeOf(below + 1));
}

void Timer::timeMinIs(double time) {
   if (!(time < Vask::endOfTime)) {
      disarm();
      return;
   }
   VASK_ASSERT(wheel_);
   timeMin_ = time;
   arm(wheel_->tickFor(time));
}

void Timer::ring() {
   if (owner_->silenced()) {
      return;
   }
   const Vask::Ptr<Vask::PtrInterface> owner = owner_;
   const auto wheel = wheel_;
   const Vask::SystemScope scope(wheel->system());
   try {
      onTime_(*owner);
   } catch (const std::exception& exception) {
      Vask::reportException(*owner, exception);
   }
}

} // namespace Ulvo
