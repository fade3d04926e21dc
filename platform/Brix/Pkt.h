// A packet: one frame in one contiguous buffer, from its destination address on and without its
// checksum. A reader steps over headers by advancing the begin offset; what lies from there on is
// the packet's front. The headers stay in the buffer, and are sent with it.
#pragma once

#include <span>

#include "Brix/EthHdr.h"
#include "Vask/Attributes.h"

namespace Brix {

// The bytes of a frame that somebody else owns.
using Frame = std::span<const std::uint8_t>;

class Pkt : public Vask::PtrInterface {
   VASK_ATTRIBUTES(Pkt, Vask::PtrInterface,
      VASK_DERIVED(bytes, std::size_t, data_.size())
      VASK_DERIVED(frontBytes, std::size_t, data_.size() - beginOffset_));

   using Ptr = Vask::Ptr<Pkt>;

   // Where packets to be sent come from.
   class Manager {
   public:
      // An empty packet, or null when none is to be had.
      Ptr newPkt() const { return exhausted_ ? nullptr : Vask::make<Pkt>(); }
      // Received frames have buffers of their own, and keep coming.
      void exhaustedIs(bool exhausted) { exhausted_ = exhausted; }

   private:
      bool exhausted_ = false;
   };

   Pkt() = default;
   explicit Pkt(Frame frame) : data_(frame.begin(), frame.end()) {}

   // Makes the packet that many zero bytes, all of them its front.
   void newSharedHeadData(std::size_t size);
   // Stops at the end of the packet.
   void beginOffsetInc(std::size_t count) { beginOffset_ += std::min(count, frontBytes()); }

   std::span<std::uint8_t> data() { return data_; }
   std::span<std::uint8_t> offsetFront() { return data().subspan(beginOffset_); }

   // Views for reading and writing in place. Each is null unless all of it lies in the packet.
   EthHdr* ethHdr() { return view<EthHdr>(data(), 0); }
   template <class T>
   T* front(std::size_t offset = 0) {
      return view<T>(offsetFront(), offset);
   }

private:
   template <class T>
   static T* view(std::span<std::uint8_t> bytes, std::size_t offset) {
      static_assert(alignof(T) == 1 && std::is_trivially_copyable_v<T>);
      const bool fits = offset <= bytes.size() && sizeof(T) <= bytes.size() - offset;
      return fits ? reinterpret_cast<T*>(&bytes[offset]) : nullptr;
   }

   std::vector<std::uint8_t> data_;
   std::size_t beginOffset_ = 0;
};

Pkt::Manager& globalPktManager();

} // namespace Brix
