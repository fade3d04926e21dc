// The checks, worked out from the neighbours' side without any of the agent's logic.
#include "Promises.h"

namespace Churn {

Vask::Ptr<const Hardware::Lag::EthLagGroup> groupOf(const Host::Switch& sw, Brix::IntfId port) {
   const auto entry = sw.hwConfig()->phyIntf(port.stringValue());
   return entry ? entry->lagGroup() : nullptr;
}

Brix::IntfId channelOf(const Host::Switch& sw, Brix::IntfId port) {
   const auto config = sw.config()->phyIntf(port);
   return config ? config->lag()->intfId() : Brix::IntfId();
}

namespace {

using Interface::EthLagIntfStatus;
using Interface::LinkStatus;

void require(bool holds, const Host::Switch& sw, Brix::IntfId intfId, const std::string& what) {
   if (!holds) {
      throw Violation(sw.name() + ' ' + intfId.stringValue() + ": " + what);
   }
}

void checkMember(const Host::Switch& sw, const EthLagIntfStatus& lag, Brix::IntfId port) {
   const auto config = sw.config()->phyIntf(port);
   const auto status = sw.ethPhyIntfStatusDir()->intfStatus(port);
   const auto first = *lag.member().keys().begin();
   require(config && config->lag()->intfId() == lag.intfId(), sw, port, "a member, not configured");
   require(lag.member(port) == status, sw, port, "a member with a stale status");
   // A port that warms up in standby keeps its place through a lost link: it carries no traffic.
   require(status->linkStatus() == LinkStatus::linkUp || !lag.membersAreActive(), sw, port,
           "a member without link");
   require(status->duplex() == Interface::Duplex::duplexFull, sw, port, "a half-duplex member");
   require(bool(groupOf(sw, port)), sw, port, "a member without a hardware group");
   require(groupOf(sw, port) == groupOf(sw, first) &&
              status->speed() == sw.ethPhyIntfStatusDir()->intfStatus(first)->speed(),
           sw, port, "a member that is not compatible with the others");
}

void checkChannel(const Host::Switch& sw, const Interface::EthLagIntfConfig& config,
                  const EthLagIntfStatus& status) {
   const auto lag = config.intfId();
   double megabits = 0;
   for (const auto port : status.member().keys()) {
      checkMember(sw, status, port);
      const auto speed = sw.ethPhyIntfStatusDir()->intfStatus(port)->speed();
      megabits += status.membersAreActive() ? EthIntf::ethSpeedToBitsPerSecond(speed) / 1e6 : 0;
   }
   require(double(status.speed()) == megabits, sw, lag, "the speed is not the members' sum");
   require((status.linkStatus() == LinkStatus::linkUp) == (megabits > 0), sw, lag,
           "the link does not follow the members");
   if (!status.member().empty()) {
      require(config.enabled(), sw, lag, "shut, but has members");
      require(status.member().size() >= config.minLinks(), sw, lag, "members below min-links");
   }
}

// A lowered limit evicts nobody, so only the group whose limits never change is held to them. A
// port that moves into that group lowers the limit for an LACP port-channel, which keeps what it
// has aggregated; a static one is trimmed.
void checkLimits(const Host::Switch& sw) {
   const auto group = sw.hwConfig()->lagGroup("fixed");
   std::uint32_t channels = 0;
   for (const auto& [lag, status] : sw.finalEthLagIntfStatusDir()->intfStatus()) {
      const auto& members = status->member();
      const auto config = sw.ethLagIntfConfigDir()->intfConfig(lag);
      const bool trimmed = config && config->mode() == Interface::LagMode::lagModeStatic;
      if (!members.empty() && groupOf(sw, *members.keys().begin()) == group) {
         require(!trimmed || members.size() <= group->maxPortsPerPortChannel(), sw, lag,
                 "too many members");
         require(++channels <= group->maxPortChannels(), sw, lag, "too many in its group");
      }
   }
}

void checkPort(const Host::Switch& sw, const Lag::EthPhyIntfLagConfig& config) {
   const auto port = config.intfId();
   const auto lag = sw.finalEthLagIntfStatusDir()->intfStatus(config.lag()->intfId());
   const auto reason = sw.status()->phyIntf(port)->reason();
   if (!lag->member(port)) {
      require(!reason.empty(), sw, port, "left out without a reason");
   } else if (lag->membersAreActive()) {
      require(reason.empty(), sw, port, "active, but says: " + reason);
   }
}

struct End {
   const Host::Switch* sw;
   Vask::Ptr<const Lacp::LacpIntfStatus> lacp;
};

bool isCurrent(const End& end) {
   return end.lacp && end.lacp->rxSmState() == Lacp::RxSmState::rxSmCurrent_;
}

bool isDistributing(const End& end) {
   return end.lacp && end.lacp->muxSmState() == Lacp::MuxSmState::muxSmCollectingDistributing_;
}

using Ends = std::map<const Host::Port*, End>;

// The far end gives one LACP identity to two port-channels, of one switch or of two, and both have
// links to this port-channel. This end counts the links to both towards min-links, but the far end
// aggregates those of only one: the links to the other hear this end and are held back, just like
// the links of a partner that waits for min-links of its own. A port is let off only where the
// links to its own far port-channel fall short of min-links.
bool facesSplitIdentity(const Ends& ends, const Host::Port& port) {
   const End& near = ends.at(&port);
   const Brix::IntfId lag = channelOf(*near.sw, port.status()->intfId());
   const Lacp::LagPortId& partner = near.lacp->partnerPort();
   const auto farChannel = [&ends](const Host::Port& nearPort) {
      const Host::Switch& far = *ends.at(nearPort.peer()).sw;
      return std::pair(&far, channelOf(far, nearPort.peer()->status()->intfId()));
   };
   std::uint32_t alike = 0;
   bool split = false;
   for (const auto& [other, end] : ends) {
      if (end.sw != near.sw || !other->peer() || !isCurrent(end) || !end.lacp->heardByPartner() ||
          channelOf(*end.sw, other->status()->intfId()) != lag ||
          end.lacp->partnerPort().system != partner.system ||
          end.lacp->partnerPort().key != partner.key) {
         continue;
      }
      if (farChannel(*other) == farChannel(port)) {
         ++alike;
      } else {
         split = true;
      }
   }
   const auto config = near.sw->ethLagIntfConfigDir()->intfConfig(lag);
   return split && config && alike < config->minLinks();
}

// What LACP tells the partner, that the port takes traffic, is what the switch publishes. A port of
// a port-channel in individual fallback runs alone and is nobody's member.
void checkCarries(const Ends& ends, const Host::Port& port) {
   const End& end = ends.at(&port);
   const Brix::IntfId intfId = port.status()->intfId();
   const auto lag = end.sw->finalEthLagIntfStatusDir()->intfStatus(channelOf(*end.sw, intfId));
   if (lag && lag->fallbackEnabled() == Interface::LagFallbackType::fallbackIndividual) {
      return;
   }
   if (facesSplitIdentity(ends, port)) {
      return;
   }
   require(lag && lag->member(intfId) && lag->membersAreActive(), *end.sw, intfId,
           "distributes to a partner that distributes, but is no member");
}

} // namespace

void checkSettled(const Host::Switch& sw) {
   for (const auto& [lag, config] : sw.ethLagIntfConfigDir()->intfConfig()) {
      const auto status = sw.finalEthLagIntfStatusDir()->intfStatus(lag);
      require(bool(status), sw, lag, "no final status");
      checkChannel(sw, *config, *status);
   }
   checkLimits(sw);
   for (const auto& config : sw.config()->phyIntf().values()) {
      checkPort(sw, *config);
   }
   for (const auto port : sw.lagDisabledIntfDir()->intfStatus().keys()) {
      const auto config = sw.config()->phyIntf(port);
      require(config && !config->lag()->enabled(), sw, port, "error-disabled without a cause");
   }
}

// The ends are found by address, but walked switch by switch and port by port, so that the promise
// reported broken is the same in every run of the history.
void checkCables(const std::vector<Host::Switch*>& switches) {
   Ends ends;
   std::vector<const Host::Port*> walk;
   for (Host::Switch* sw : switches) {
      for (const auto port : sw->ethPhyIntfStatusDir()->intfStatus().keys()) {
         walk.push_back(&sw->port(port));
         ends[walk.back()] = {sw, sw->lacpStatus()->portStatus(port)};
      }
   }
   for (const Host::Port* port : walk) {
      const End& near = ends.at(port);
      if (!isCurrent(near) && !isDistributing(near)) {
         continue;
      }
      const auto intfId = port->status()->intfId();
      require(port->peer() && ends.at(port->peer()).lacp, *near.sw, intfId,
              "a partner that is not there");
      const End& far = ends.at(port->peer());
      // An end that hears nothing, perhaps because it has just been switched off, may well say
      // nothing either, and the other holds what it last heard until that times out. Two
      // port-channels of one switch that contend for the last place of a group, or a fallback that
      // takes it, go on doing that to each other.
      if (!isCurrent(far) && !isDistributing(far)) {
         continue;
      }
      require(near.lacp->partnerPort() == far.lacp->actorPort(), *near.sw, intfId,
              "mistakes its partner");
      require(isDistributing(near) == isDistributing(far), *near.sw, intfId,
              "one end alone distributes");
      if (isDistributing(near)) {
         checkCarries(ends, *port);
      }
   }
}

void checkFullyUp(const Host::Switch& sw) {
   for (const auto& [port, config] : sw.config()->phyIntf()) {
      const auto lag = sw.finalEthLagIntfStatusDir()->intfStatus(config->lag()->intfId());
      require(lag->member(port) && lag->membersAreActive() &&
                 lag->operStatus() == Interface::IntfOperStatus::intfOperUp &&
                 lag->fallbackEnabled() == Interface::LagFallbackType::fallbackNone,
              sw, port, "not up, though all is healed");
   }
}

void checkNothingLeft(const Host::Switch& sw) {
   require(sw.lacpStatus()->aggStatus().empty(), sw, {}, "an aggregator is left");
   require(sw.lacpStatus()->portStatus().empty(), sw, {}, "a port status is left");
   require(sw.lagDisabledIntfDir()->intfStatus().empty(), sw, {}, "an error-disabled port is left");
   require(sw.status()->lagStatus().empty(), sw, {}, "an internal status is left");
}

} // namespace Churn
