// The text forms that the PDUs' field lists don't give.
#include "Lag/LacpPdu.h"

namespace Lacp {
namespace {

// Both enumerations have the two values 1 and 2.
struct Enumeration {
   const char* name;
   std::array<std::string_view, 2> enumerators;

   bool has(std::uint32_t value) const { return value >= 1 && value <= enumerators.size(); }

   std::uint8_t instance(std::uint32_t value) const {
      if (!has(value)) {
         throw Vask::RangeException(name);
      }
      return std::uint8_t(value);
   }

   std::uint8_t instance(std::string_view text) const {
      const auto found = std::ranges::find(enumerators, Vask::readQuoted(text));
      return instance(std::uint32_t(found - enumerators.begin()) + 1);
   }

   std::string stringValue(std::uint32_t value) const {
      return has(value) ? std::string(enumerators[value - 1])
                        : std::string(name) + '(' + std::to_string(value) + ')';
   }
};

constexpr Enumeration slowProtocol{"SlowProtocol", {"lacpProtocol", "markerProtocol"}};
constexpr Enumeration markerType{"MarkerInformationType",
                                 {"markerTypeRequest", "markerTypeResponse"}};

} // namespace

SlowProtocol SlowProtocolInstance(std::uint32_t value) {
   return SlowProtocol(slowProtocol.instance(value));
}

SlowProtocol SlowProtocolInstance(std::string_view text) {
   return SlowProtocol(slowProtocol.instance(text));
}

MarkerInformationType MarkerInformationTypeInstance(std::uint32_t value) {
   return MarkerInformationType(markerType.instance(value));
}

MarkerInformationType MarkerInformationTypeInstance(std::string_view text) {
   return MarkerInformationType(markerType.instance(text));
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
