// Shares one packet access among many. A frame received from the one is sent into each of the many
// that is registered under the frame's key; a frame received from any of the many is sent into the
// one. Frames pass unchanged. A derived class says what a frame's key is.
#pragma once

#include <optional>

#include "Brix/Pam.h"

namespace Brix {

class PamMuxDemux : public Vask::PtrInterface {
   struct VaskOnePam : Vask::Watcher<Pam, PamMuxDemux> {
      using Watcher::Watcher;
      void onReadableCount() override { owner().demultiplex(); }
   };
   struct VaskManyPam : Vask::Watcher<Pam, PamMuxDemux> {
      using Watcher::Watcher;
      void onReadableCount() override { owner().multiplex(notifier()); }
   };

   VASK_ATTRIBUTES(PamMuxDemux, Vask::PtrInterface,
      VASK_WATCHED(onePam, VaskOnePam)
      VASK_DERIVED(manyPams, std::size_t, manyPam_.size()));

   // A key may have several registrations, as a device may have several sockets.
   void manyPamIs(std::uint32_t key, const Vask::Ptr<Pam>& pam);
   void manyPamDel(std::uint32_t key, const Vask::Ptr<Pam>& pam);

private:
   // Nothing for a frame that is for none of the many.
   virtual std::optional<std::uint32_t> keyOf(Pkt& pkt) const = 0;

   void demultiplex();
   void multiplex(Pam& from);

   std::multimap<std::uint32_t, VaskManyPam> manyPam_;
};

} // namespace Brix
