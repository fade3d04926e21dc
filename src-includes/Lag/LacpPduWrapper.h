// Views that let the generic interface reach a PDU inside a packet. A view copies nothing: it has
// every attribute of its PDU, read and written in the packet's bytes.
#pragma once

#include "Lag/LacpPdu.h"
#include "Vask/Type.h"

// Where the PDU lies, and its attributes as the view's own.
// clang-format off
#define LACP_HEADER(Pdu) \
   ((), (), \
    (VASK_STORAGE_(Pdu* header_ = nullptr) \
     Pdu* header() const { return header_; } \
     void headerIs(Pdu* header) { header_ = header; } \
     static std::vector<Vask::Attribute> headerAttributes();), \
    (type.attributes(headerAttributes());))
// clang-format on

namespace Lacp {

// The PDU must lie wholly in the packet's front, `offset` bytes into it.
class LacpPduWrapper : public Vask::PtrInterface {
   VASK_COMPONENT(LacpPduWrapper, Vask::PtrInterface,
      VASK_REQUIRED_INPUT(pkt, Brix::Pkt::Ptr)
      VASK_INPUT(offset, std::uint32_t)
      LACP_HEADER(LacpPdu)
      VASK_FUNCTION(void, handleHeader, ()));

   explicit LacpPduWrapper(Inputs inputs) : inputs_(std::move(inputs)) { handleHeader(); }
};

class MarkerPduWrapper : public Vask::PtrInterface {
   VASK_COMPONENT(MarkerPduWrapper, Vask::PtrInterface,
      VASK_REQUIRED_INPUT(pkt, Brix::Pkt::Ptr)
      VASK_INPUT(offset, std::uint32_t)
      LACP_HEADER(MarkerPdu)
      VASK_FUNCTION(void, handleHeader, ()));

   explicit MarkerPduWrapper(Inputs inputs) : inputs_(std::move(inputs)) { handleHeader(); }
};

} // namespace Lacp
