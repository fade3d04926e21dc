// Locates a view's PDU, and passes the generic interface on to it.
#include "Lag/LacpPduWrapper.h"

#include "Vask/Register.h"

namespace Lacp {
namespace {

using Vask::Value;

// A view without a header reads as defaults, and takes no writes.
template <class View, class Pdu>
std::vector<Vask::Attribute> throughHeader() {
   std::vector<Vask::Attribute> attributes;
   // Both lambdas refer to the PDU type's own attribute instead of copying it, so that type's
   // attribute list must outlive the returned ones and stay where it is.
   for (const Vask::Attribute& inPdu : Vask::typeOf<Pdu>().attributes) {
      Vask::Attribute& attribute = attributes.emplace_back(inPdu);
      attribute.get = [&inPdu](const Value& view, const Value& key) {
         const Pdu* header = view.as<Vask::Ptr<View>>()->header();
         return header ? inPdu.get(*header, key) : inPdu.type().initial;
      };
      // Without a setter in the PDU the copy has none either, so constants stay read-only.
      if (!inPdu.set) {
         continue;
      }
      attribute.set = [&inPdu](Value& view, const Value& key, const Value& value) {
         if (Pdu* header = view.as<Vask::Ptr<View>>()->header()) {
            // The inner setter works on a Value, so the PDU is copied out, changed and stored back
            // whole: setting actorKey rewrites all 60 bytes.
            Value pdu = *header;
            inPdu.set(pdu, key, value);
            *header = pdu.as<Pdu>();
         }
      };
   }
   return attributes;
}

} // namespace

VASK_REGISTER(LacpPduWrapper);
VASK_REGISTER(MarkerPduWrapper);

std::vector<Vask::Attribute> LacpPduWrapper::headerAttributes() {
   return throughHeader<LacpPduWrapper, LacpPdu>();
}

void LacpPduWrapper::handleHeader() {
   // With an offset of 14, the packet's front must hold 74 bytes.
   header_ = pkt() ? pkt()->front<LacpPdu>(offset()) : nullptr;
   if (!header_) {
      VASK_FAIL("( offset_ + sizeof( LacpPdu ) ) <= pkt_->frontBytes()");
   }
}

std::vector<Vask::Attribute> MarkerPduWrapper::headerAttributes() {
   return throughHeader<MarkerPduWrapper, MarkerPdu>();
}

void MarkerPduWrapper::handleHeader() {
   // The Marker PDU takes 20 bytes, so an offset of 14 needs 34.
   header_ = pkt() ? pkt()->front<MarkerPdu>(offset()) : nullptr;
   if (!header_) {
      VASK_FAIL("( offset_ + sizeof( MarkerPdu ) ) <= pkt_->frontBytes()");
   }
}

} // namespace Lacp
