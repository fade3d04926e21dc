// The text forms that the PDUs' field lists don't give.
#include "Lag/LacpPdu.h"

namespace Lacp {
namespace {

template <class E>
E instanceNamed(std::string_view text) {
   // E{} only picks the enumeration's table by its type. Its value, 0, is the number of no
   // enumerator.
   const auto enumeration = vaskEnumeration(E{});
   const auto value = enumeration.find(Vask::readQuoted(text));
   if (!value) {
      throw Vask::RangeException(std::string(enumeration.name));
   }
   return *value;
}

template <class E>
std::string quoted(E value) {
   return '\'' + stringValue(value) + '\'';
}

} // namespace

SlowProtocol SlowProtocolInstance(std::string_view text) {
   return instanceNamed<SlowProtocol>(text);
}

MarkerInformationType MarkerInformationTypeInstance(std::string_view text) {
   return instanceNamed<MarkerInformationType>(text);
}

std::string valueToStrep(SlowProtocol value) {
   return quoted(value);
}

std::string valueToStrep(MarkerInformationType value) {
   return quoted(value);
}

// asPortId reads the same five fields back, so a field added to LagPortId has to be added in both
// places.
void LacpInformation::doPortIdIs(const LagPortId& portId) {
   systemPriority = portId.systemPriority;
   system = portId.system;
   key = portId.key;
   portPriority = portId.portPriority;
   port = portId.port;
}

LacpTerminator LacpTerminator::fromStrep(std::string_view text) {
   // The header is parsed only so that text it can't take raises its error under the name
   // "header". The result is dropped: a type of 3 and a length of 20 still give a terminator of 0
   // and 0.
   Vask::readField("header", [&] { TlvTypeLen::fromStrep(text); });
   return {};
}

std::ostream& operator<<(std::ostream& out, const LacpTerminator& terminator) {
   return out << terminator.header;
}

} // namespace Lacp
