// The queue of received frames, and its announcement.
#include "Brix/Pam.h"

#include "Vask/Register.h"

namespace Brix {
namespace {

// Seconds after which frames that nobody wanted are offered again.
constexpr double pause = 1.0;

} // namespace

VASK_REGISTER(Pam);

Pkt::Ptr Pam::rxPkt() {
   // A reader that comes by itself must get what has arrived. One that was called has just been
   // given that, and the loop knows of any more.
   if (waiting_.empty() && !inLoopCall_) {
      collect();
   }
   if (waiting_.empty()) {
      return nullptr;
   }
   Pkt::Ptr pkt = std::move(waiting_.front());
   waiting_.erase(waiting_.begin());
   if (std::exchange(paused_, false) && !inLoopCall_) {
      arm(Vask::now());
   }
   return pkt;
}

void Pam::rxFrameIs(Frame frame) {
   if (waiting_.size() < mostWaiting) {
      waiting_.push_back(Vask::make<Pkt>(frame));
   } else {
      rxDropCountInc();
   }
   if (!inLoopCall_ && (std::exchange(paused_, false) || !armed())) {
      arm(Vask::now());
   }
}

void Pam::discardWaiting() {
   waiting_.clear();
   disarm();
}

void Pam::collectAndAnnounce() {
   inLoopCall_ = true;
   collect();
   announce();
}

void Pam::announce() {
   const Vask::Ptr<Pam> keep(this);
   inLoopCall_ = true;
   paused_ = true; // Until the reader takes a frame.
   if (!waiting_.empty()) {
      const Vask::SystemScope scope(system());
      readableCountInc();
   }
   inLoopCall_ = false;
   waiting_.empty() ? disarm() : arm(Vask::now() + (paused_ ? pause : 0));
}

} // namespace Brix
