// One-shot timers that share a tick.
//
// A timer starts disarmed and never fires early. Armed for now or the past, it fires on the next
// tick, never inside the call; timers of one tick fire in the order in which they were armed. It
// reads as disarmed in its own callback, where it may be armed again or destroyed. A wheel without
// armed timers wakes nobody.
#pragma once

#include "Vask/Activity.h"

// A timer attribute, for a component's attribute list: the Timer `name_`, on `wheel`, which calls
// the component's handler(). name() is the time for which it is armed.
// clang-format off
#define ULVO_TIMER(name, wheel, handler) \
   ((), (), \
    (VASK_STORAGE_(::Ulvo::Timer name##_{*this, wheel, [](::Vask::PtrInterface& self) { \
        static_cast<Self&>(self).handler(); \
     }}) \
     double name() const { return name##_.timeMin(); }), \
    (type.fixed(#name, &Self::name);))
// clang-format on

namespace Ulvo {

// The tick of a switch's wheels: the agent's, the engine's, the reflector's and the host's.
inline constexpr std::uint32_t standardTickMsecs = 10;

class TimerWheel : public Vask::PtrInterface {
   VASK_COMPONENT(TimerWheel, Vask::PtrInterface,
      VASK_REQUIRED_INPUT(tickMsecs, std::uint32_t)
      // The system for which the wheel was built, and for which its timers work.
      VASK_STATE(system, Vask::Name));

   explicit TimerWheel(Inputs inputs);

   // The first tick that is neither before `time` nor already reached.
   double tickFor(double time) const;
};

class Timer : private Vask::Alarm {
public:
   using Handler = void (*)(Vask::PtrInterface& owner);

   // The owner is kept alive while the handler runs, and not called once it is silenced.
   Timer(Vask::PtrInterface& owner, Vask::Ptr<const TimerWheel> wheel, Handler onTime) :
      owner_(&owner), wheel_(std::move(wheel)), onTime_(onTime) {}

   // For a timer that is built before its wheel.
   void wheelIs(Vask::Ptr<const TimerWheel> wheel) { wheel_ = std::move(wheel); }

   using Alarm::armed;
   double timeMin() const { return armed() ? timeMin_ : Vask::endOfTime; }
   // Arms the timer for an absolute time; Vask::endOfTime disarms it.
   void timeMinIs(double time);
   using Alarm::disarm;

private:
   void ring() override;

   Vask::PtrInterface* owner_;
   Vask::Ptr<const TimerWheel> wheel_;
   Handler onTime_;
   double timeMin_ = Vask::endOfTime;
};

} // namespace Ulvo
