// The text forms that the PDUs' field lists don't give.
#include "Lag/LacpPdu.h"

#include "Vask/Enumeration.h"

namespace Lacp {
namespace {

constexpr Vask::Enumeration<2> slowProtocol{"SlowProtocol", 1, {"lacpProtocol", "markerProtocol"}};
constexpr Vask::Enumeration<2> markerType{
   "MarkerInformationType", 1, {"markerTypeRequest", "markerTypeResponse"}};

// A name in quotes.
template <std::size_t N>
std::uint32_t instanceNamed(const Vask::Enumeration<N>& enumeration, std::string_view text) {
   const auto value = enumeration.find(Vask::readQuoted(text));
   if (!value) {
      throw Vask::RangeException(enumeration.name);
   }
   return *value;
}

} // namespace

SlowProtocol SlowProtocolInstance(std::uint32_t value) {
   return SlowProtocol(slowProtocol.instance(value));
}

SlowProtocol SlowProtocolInstance(std::string_view text) {
   return SlowProtocol(instanceNamed(slowProtocol, text));
}

MarkerInformationType MarkerInformationTypeInstance(std::uint32_t value) {
   return MarkerInformationType(markerType.instance(value));
}

MarkerInformationType MarkerInformationTypeInstance(std::string_view text) {
   return MarkerInformationType(instanceNamed(markerType, text));
}

std::string stringValue(SlowProtocol value) {
   return slowProtocol.stringValue(std::uint32_t(value));
}

std::string stringValue(MarkerInformationType value) {
   return markerType.stringValue(std::uint32_t(value));
}

std::string valueToStrep(SlowProtocol value) {
   return '\'' + stringValue(value) + '\'';
}

std::string valueToStrep(MarkerInformationType value) {
   return '\'' + stringValue(value) + '\'';
}

std::ostream& operator<<(std::ostream& out, SlowProtocol value) {
   return out << stringValue(value);
}

std::ostream& operator<<(std::ostream& out, MarkerInformationType value) {
   return out << stringValue(value);
}

void LacpInformation::doPortIdIs(const LagPortId& portId) {
   systemPriority = portId.systemPriority;
   system = portId.system;
   key = portId.key;
   portPriority = portId.portPriority;
   port = portId.port;
}

LacpTerminator LacpTerminator::fromStrep(std::string_view text) {
   Vask::readField("header", [&] { TlvTypeLen::fromStrep(text); });
   return {};
}

std::ostream& operator<<(std::ostream& out, const LacpTerminator& terminator) {
   return out << terminator.header;
}

} // namespace Lacp
