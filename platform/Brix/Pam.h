// Packet access: a way to send frames, and a bounded queue of those received.
//
// It is level-triggered. While frames wait, the loop announces them by raising `readableCount`,
// never from inside rxPkt() or from inside the call that sent them. A reader may take as few as it
// likes and is told again on the next turn. When it takes none, it is told again only at the next
// arrival or after a pause, so that nothing spins while nobody reads.
#pragma once

#include "Brix/Pkt.h"
#include "Vask/Activity.h"
#include "Vask/Log.h"

namespace Brix {

class Pam : public Vask::PtrInterface, private Vask::Alarm {
   VASK_ATTRIBUTES(Pam, Vask::PtrInterface,
      VASK_VALUE(readableCount, onReadableCount, std::uint64_t)
      // The frames that found the queue full.
      VASK_STATE(rxDropCount, std::uint64_t)
      // The system for which the reader works.
      VASK_STATE(system, Vask::Name, Vask::SystemScope::current()));

   static constexpr std::size_t mostWaiting = 256;

   // The oldest frame that waits, or null.
   Pkt::Ptr rxPkt();

   // Sends a whole packet, whatever its begin offset. A frame may be lost, as on any wire.
   void txPktIs(const Pkt::Ptr& pkt) { txFrameIs(pkt->data()); }
   virtual void txFrameIs(Frame frame) = 0;

protected:
   // Queues a copy of a frame, for the loop to announce.
   void rxFrameIs(Frame frame);
   void discardWaiting();

   // For a source that the loop itself calls: collect(), then announce at once.
   void collectAndAnnounce();

private:
   // Hands rxFrameIs() some of the frames that wait further down, where there is such a place.
   virtual void collect() {}

   void ring() override { announce(); }
   void announce();

   std::vector<Pkt::Ptr> waiting_;
   bool inLoopCall_ = false; // Whoever set it arms the alarm afterwards.
   bool paused_ = false;
};

} // namespace Brix
