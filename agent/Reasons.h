// Every text that a port's reason can show, and the only place that spells one. Operators read them
// in `show` and in `status.phyIntf[PORT].reason`, scripts compare them, and the reference in
// docs/scripts.md explains each: a test keeps that table and this list together. A text is never
// reworded, since whatever reads it may match it exactly.
#pragma once

#include <array>
#include <string_view>

namespace Lag::Agent::Reason {

// The compatible subset: the port can't aggregate in this port-channel at all.
inline constexpr char noLagGroup[] = "not aggregable (no lagGroup)";
inline constexpr char notFullDuplex[] = "not full duplex";
inline constexpr char channelShutdown[] = "Port-Channel interface is shutdown";

// Member selection, when another collection of ports is chosen.
inline constexpr char notCompatible[] = "not compatible with selected aggregate";
inline constexpr char noLinkUpPorts[] = "Port-Channel has no aggregable link-up ports";
inline constexpr char tooFewLinks[] = "Min-links: too few active links";
inline constexpr char wrongSpeed[] = "wrong speed for aggregate";
inline constexpr char otherLagGroup[] =
   "port-channel limit\nUse show port-channel limits for more details.";
// Member selection spells it with a hyphen, activation without; both are kept as they are.
inline constexpr char selectionLinkDown[] = "not link-up";
inline constexpr char lagGroupFull[] = "Limit: too many port-channels in LAG Group";
inline constexpr char tooManyPorts[] = "Limit: too many ports in aggregate";
// The member list: the port has no Ethernet status yet.
inline constexpr char noPortStatus[] = "waiting for EthPhyIntfStatus";

// Activation, static and LACP.
inline constexpr char activationLinkDown[] = "not link up";
inline constexpr char lacpWait[] = "LACP Wait";

// Fallback, while the partner sends nothing.
inline constexpr char fallbackOneActive[] = "lacp fallback allows only one active intf";
inline constexpr char fallbackPeerLimit[] = "lacp fallback intf limit exceeded (due to peer)";
inline constexpr char fallbackIndividual[] = "in lacp fallback individual mode";

// What the LACP engine made of the port. The minimum of links above is one of them too.
inline constexpr char otherAggregator[] = "LACP negotiated incompatible aggregate (check config)";
inline constexpr char negotiating[] = "Waiting in LACP Negotiation";
inline constexpr char linkDownNegotiating[] = "Link down in LACP Negotiation";
inline constexpr char inStandby[] = "LACP negotiated as standby";
inline constexpr char linkDownUnanswered[] = "Link down while waiting for LACP response";
inline constexpr char partnerIndividual[] = "Remote interface says not aggregable";
inline constexpr char unanswered[] = "Waiting for LACP response";

// The reasons that the LACP reasons machine writes, and so may correct.
inline constexpr std::array<std::string_view, 8> lacp = {
   otherAggregator,    negotiating,       linkDownNegotiating, tooFewLinks,
   linkDownUnanswered, partnerIndividual, unanswered,          inStandby,
};

// In the order above, which is that of the reference's table.
inline constexpr std::array<std::string_view, 24> all = {
   noLagGroup,         notFullDuplex,      channelShutdown,   notCompatible,
   noLinkUpPorts,      tooFewLinks,        wrongSpeed,        otherLagGroup,
   selectionLinkDown,  lagGroupFull,       tooManyPorts,      noPortStatus,
   activationLinkDown, lacpWait,           fallbackOneActive, fallbackPeerLimit,
   fallbackIndividual, otherAggregator,    negotiating,       linkDownNegotiating,
   inStandby,          linkDownUnanswered, partnerIndividual, unanswered,
};

} // namespace Lag::Agent::Reason
