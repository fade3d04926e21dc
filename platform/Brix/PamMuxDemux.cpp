// Passes one frame for each announcement, so that a flood in one direction starves nothing else.
#include "Brix/PamMuxDemux.h"

#include <algorithm>

#include "Vask/Register.h"

namespace Brix {

VASK_REGISTER(PamMuxDemux);

void PamMuxDemux::manyPamIs(std::uint32_t key, const Vask::Ptr<Pam>& pam) {
   manyPam_.emplace(std::piecewise_construct, std::tuple(key), std::tie(*this, pam));
}

void PamMuxDemux::manyPamDel(std::uint32_t key, const Vask::Ptr<Pam>& pam) {
   const auto [first, last] = manyPam_.equal_range(key);
   const auto found =
      std::find_if(first, last, [&](const auto& entry) { return entry.second.target() == pam; });
   if (found != last) {
      manyPam_.erase(found);
   }
}

void PamMuxDemux::demultiplex() {
   const auto pkt = onePam()->rxPkt();
   const auto key = pkt ? keyOf(*pkt) : std::nullopt;
   if (!key) {
      return;
   }
   for (auto [entry, last] = manyPam_.equal_range(*key); entry != last; ++entry) {
      entry->second.notifier().txPktIs(pkt);
   }
}

void PamMuxDemux::multiplex(Pam& from) {
   if (const auto pkt = from.rxPkt(); pkt && onePam()) {
      onePam()->txPktIs(pkt);
   }
}

} // namespace Brix
