// The agent's neighbours. Whatever is removed goes in the reverse of the order in which it came.
#include "Switch.h"

#include "Vask/Log.h"
#include "Vask/Path.h"
#include "Vask/Register.h"

namespace Host {
namespace {

using Interface::IntfOperStatus;
using Interface::LinkStatus;

constexpr std::uint32_t portMaxMtu = 9214;
constexpr std::uint32_t maxFrameSize = 9236;

// Writes an option that is given through a mutator.
template <class Object, class Class, class T>
void apply(const Vask::Ptr<Object>& object, void (Class::*mutator)(T),
           const std::optional<T>& option) {
   if (option) {
      (*object.*mutator)(*option);
   }
}

} // namespace

VASK_REGISTER(AgentInputs);
VASK_REGISTER(Switch);

// ---- Links -------------------------------------------------------------------------------------

void Port::connect(Port& peer) {
   for (const Port* end : {this, &peer}) {
      if (end->peer_ || this == &peer) {
         Vask::refuse(end->status_->name(), "a free port of " + end->owner_.name());
      }
   }
   peer_ = &peer;
   peer.peer_ = this;
   carrierIs(true);
}

void Port::disconnect() {
   if (!peer_) {
      Vask::refuse(status_->name(), "a port with a cable");
   }
   carrierIs(false);
   std::exchange(peer_, nullptr)->peer_ = nullptr;
}

void Port::carrierIs(bool carrier) {
   carrier_ = carrier;
   publishLink();
   if (peer_) {
      peer_->carrier_ = carrier;
      peer_->publishLink();
   }
}

void Port::errdisabledIs(bool errdisabled) {
   errdisabled_ = errdisabled;
   carrierIs(carrier_);
}

void Port::publishLink() {
   const Vask::Name system = owner_.name();
   const Vask::SystemScope scope(system);
   const bool up = carrier_ && !errdisabled_ && !(peer_ && peer_->errdisabled_);
   status_->linkStatusIs(up ? LinkStatus::linkUp : LinkStatus::linkDown);
   status_->operStatusIs(up ? IntfOperStatus::intfOperUp : IntfOperStatus::intfOperDown);
}

// ---- The switch and its agent ------------------------------------------------------------------

Switch::Switch(Vask::Name name, std::uint8_t number) : AgentInputs(name), number_(number) {
   const Vask::SystemScope scope(name);
   timerWheel_ = Vask::make<Ulvo::TimerWheel>(Ulvo::TimerWheel::Inputs{.tickMsecs = 10});
   errdisableTimer_.wheelIs(timerWheel_);
   Vask::globalDir()->entityPtrIs(Vask::make<Vask::Dir>(name));

   ethLagIntfStatusDir()->priorityIs(1);
   inputIntf()->entityPtrIs(ethLagIntfStatusDir());
   inputStatus()->entityPtrIs(inputStatusDir());
   inputConfig()->entityPtrIs(memberProducer_);
   hwInputConfig()->entityPtrIs(hardwareProducer_);
   deviceNameProducer_->priorityIs(1);
   inputDevname()->entityPtrIs(deviceNameProducer_);
   bridgingConfig()->bridgeMacAddrIs({{0x02, 0, 0, 0, number, 0}});
   bridgingHwCapabilities()->maxFrameSizeIs(maxFrameSize);
   groupIs("default");
}

Switch::~Switch() {
   lagRoot_ = nullptr;
   for (auto& [intfId, port] : ports_) {
      if (port.peer_) {
         port.peer_->peer_ = nullptr;
      }
   }
   Vask::globalDir()->entityPtrDel(name());
}

void Switch::startAgent() {
   if (lagRoot_) {
      throw Vask::RangeException("the agent is running already");
   }
   const Vask::Name system = name();
   const Vask::SystemScope scope(system);
   lagRoot_ = Vask::create("Lag::Agent::Root", {{"name", Vask::Name("lag")}});
   Vask::Path(lagRoot_, "agent").instantiate(Vask::argumentsFrom(this, AgentInputs::staticType()));
}

void Switch::stopAgent() {
   if (!lagRoot_) {
      throw Vask::RangeException("the agent is stopped already");
   }
   lagRoot_ = nullptr;
}

// ---- Ports -------------------------------------------------------------------------------------

Port& Switch::port(Brix::IntfId intfId) {
   const auto found = ports_.find(intfId);
   if (found == ports_.end()) {
      Vask::refuse(intfId.stringValue(), "a port of " + name() + "; add it with 'port'");
   }
   return found->second;
}

void Switch::portIs(Brix::IntfId intfId, const PortOptions& options) {
   if (options.group && !hardwareProducer_->lagGroup(*options.group)) {
      Vask::refuse(*options.group, "a group of " + name() + "; add it with 'group'");
   }
   if (!ports_.contains(intfId)) {
      addPort(intfId, options);
      return;
   }
   Port& changed = port(intfId);
   apply(changed.status_, &Interface::EthPhyIntfStatus::speedIs, options.speed);
   apply(changed.status_, &Interface::EthPhyIntfStatus::duplexIs, options.duplex);
   if (options.group) {
      changed.group_ = *options.group;
      publishGroupOf(changed, hardwareProducer_->lagGroup(changed.group_));
   }
}

void Switch::addPort(Brix::IntfId intfId, const PortOptions& options) {
   const auto number = std::uint16_t(intfId.number());
   const auto config = Vask::make<Interface::EthPhyIntfConfig>(intfId);
   config->enabledStateLocalIs(Interface::EnabledState::enabled);
   config->adminEnabledStateLocalIs(Interface::EnabledState::enabled);

   const auto status = Vask::make<Interface::EthPhyIntfStatus>(intfId);
   status->speedIs(options.speed.value_or(Interface::EthSpeed::speed10Gbps));
   status->duplexIs(options.duplex.value_or(Interface::Duplex::duplexFull));
   status->addrIs({{0x02, 0, number_, 0x01, std::uint8_t(number >> 8), std::uint8_t(number)}});
   status->portIdIs(number);
   status->maxMtuIs(portMaxMtu);
   status->intfConfigIs(config);
   status->counterIs(Vask::make<Interface::IntfCounter>(intfId.stringValue()));
   status->deviceNameIs(simulatedDevice(intfId));

   Port& added = ports_.try_emplace(intfId, *this, status).first->second;
   added.group_ = options.group.value_or(added.group_);
   added.errdisabledIs(lagDisabledIntfDir()->intfStatus().contains(intfId));

   ethPhyIntfStatusDir()->intfStatusIs(status);
   ethIntfStatusDir()->intfStatusIs(status);
   allIntfStatusDir()->intfStatusIs(status);
   ethPhyIntfConfigDir()->intfConfigIs(config);
   publishGroupOf(added, hardwareProducer_->lagGroup(added.group_));
   inputStatusDir()->phyIntfIs(intfId);
   lagDebugDir()->phyIntfIs(intfId);
}

void Switch::portDel(Brix::IntfId intfId) {
   Port& removed = port(intfId);
   memberProducer_->phyIntfDel(intfId);
   if (removed.peer_) {
      removed.disconnect();
   }
   lagDebugDir()->phyIntfDel(intfId);
   inputStatusDir()->phyIntfDel(intfId);
   hardwareProducer_->phyIntfDel(intfId.stringValue());
   ethPhyIntfConfigDir()->intfConfigDel(intfId);
   allIntfStatusDir()->intfStatusDel(intfId);
   ethIntfStatusDir()->intfStatusDel(intfId);
   ethPhyIntfStatusDir()->intfStatusDel(intfId);
   ports_.erase(intfId);
}

std::string Switch::simulatedDevice(Brix::IntfId intfId) const {
   return name() + '/' + intfId.stringValue();
}

// The port driver is another process, so it answers a tick later.
void Switch::handleErrdisable(Brix::IntfId port) {
   errdisablePending_.insert(port);
   if (!errdisableTimer_.armed()) {
      errdisableTimer_.timeMinIs(Vask::now());
   }
}

void Switch::applyErrdisable() {
   for (const auto intfId : std::exchange(errdisablePending_, {})) {
      if (ports_.contains(intfId)) {
         port(intfId).errdisabledIs(lagDisabledIntfDir()->intfStatus().contains(intfId));
      }
   }
}

// ---- Hardware groups ---------------------------------------------------------------------------

void Switch::groupIs(const Vask::Name& name, const GroupOptions& options) {
   using Hardware::Lag::EthLagGroup;
   const auto group = Vask::make<EthLagGroup>(name);
   if (const auto old = hardwareProducer_->lagGroup(name)) {
      group->maxPortChannelsIs(old->maxPortChannels());
      group->maxPortsPerPortChannelIs(old->maxPortsPerPortChannel());
      group->minHardwarePortsIs(old->minHardwarePorts());
   }
   apply(group, &EthLagGroup::maxPortChannelsIs, options.channels);
   apply(group, &EthLagGroup::maxPortsPerPortChannelIs, options.ports);
   hardwareProducer_->lagGroupIs(group);
   repointPorts(name, group);
}

void Switch::groupDel(const Vask::Name& name) {
   if (!hardwareProducer_->lagGroup(name)) {
      Vask::refuse(name, "a group of " + this->name());
   }
   repointPorts(name, nullptr);
   hardwareProducer_->lagGroupDel(name);
}

void Switch::repointPorts(const Vask::Name& name,
                          const Vask::Ptr<const Hardware::Lag::EthLagGroup>& group) {
   for (const auto& [intfId, port] : ports_) {
      if (port.group_ == name) {
         publishGroupOf(port, group);
      }
   }
}

void Switch::publishGroupOf(const Port& port,
                            const Vask::Ptr<const Hardware::Lag::EthLagGroup>& group) {
   const auto entry = Vask::make<Hardware::Lag::EthPhyIntfLagGroup>(port.status_->name());
   entry->lagGroupIs(group);
   hardwareProducer_->phyIntfIs(entry);
}

// ---- Port-channels and their members -----------------------------------------------------------

Vask::Ptr<Interface::EthLagIntfConfig> Switch::channel(Brix::IntfId intfId) const {
   auto config = ethLagIntfConfigDir()->intfConfig(intfId);
   if (!config) {
      Vask::refuse(intfId.stringValue(), "a port-channel of " + name() + "; add it with 'channel'");
   }
   return config;
}

void Switch::channelIs(Brix::IntfId intfId, const ChannelOptions& options) {
   using Config = Interface::EthLagIntfConfig;
   const auto old = ethLagIntfConfigDir()->intfConfig(intfId);
   const auto config = old ? old : Vask::make<Config>(intfId);
   const auto admin =
      old ? options.admin : options.admin.value_or(Interface::EnabledState::enabled);
   config->modeIs(options.mode);
   apply(config, &Config::minLinksIs, options.minLinks);
   apply(config, &Config::fallbackTimeoutIs, options.fallbackTimeout);
   apply(config, &Config::fallbackIs, options.fallback);
   apply(config, &Config::mtuIs, options.mtu);
   apply(config, &Config::adminEnabledStateLocalIs, admin);
   apply(config, &Config::enabledStateLocalIs, admin);
   if (!old) {
      addChannel(config);
   }
   if (!old || options.device) {
      const auto genId = ethLagIntfStatusDir()->intfStatus(intfId)->genId();
      deviceNameProducer_->intfDeviceNameIs(
         {intfId, genId, options.device.value_or(simulatedDevice(intfId))});
   }
}

void Switch::addChannel(const Vask::Ptr<Interface::EthLagIntfConfig>& config) {
   const auto intfId = config->intfId();
   const auto status = Vask::make<Interface::EthLagIntfStatus>(intfId);
   status->genIdIs(++lastGenId_);
   status->intfConfigIs(config);
   status->counterIs(Vask::make<Interface::IntfCounter>(intfId.stringValue()));

   ethLagIntfConfigDir()->intfConfigIs(config);
   const auto local = ethLagIntfStatusLocalDir()->intfStatusLocalIs(intfId);
   ethLagIntfStatusDir()->intfStatusAdopt(intfId, status);
   lagDebugDir()->lagIntfIs(intfId);
   allIntfStatusLocalDir()->intfStatusLocalIs(local);
   allIntfStatusDir()->intfStatusIs(status);
}

void Switch::channelDel(Brix::IntfId intfId) {
   const auto config = channel(intfId);
   for (const auto& [port, member] : memberProducer_->phyIntf()) {
      if (member->lag() && member->lag()->intfId() == config->intfId()) {
         memberProducer_->phyIntfDel(port);
      }
   }
   deviceNameProducer_->intfDeviceNameDel(intfId);
   allIntfStatusDir()->intfStatusDel(intfId);
   allIntfStatusLocalDir()->intfStatusLocalDel(intfId);
   lagDebugDir()->lagIntfDel(intfId);
   ethLagIntfStatusDir()->intfStatusDel(intfId);
   ethLagIntfStatusLocalDir()->intfStatusLocalDel(intfId);
   ethLagIntfConfigDir()->intfConfigDel(intfId);
}

void Switch::memberIs(Brix::IntfId intfId, const MemberOptions& options) {
   using Config = Lag::EthPhyIntfLagConfig;
   port(intfId);
   const auto lag = channel(options.channel);
   const auto old = memberProducer_->phyIntf(intfId);
   const auto member = old ? old : Vask::make<Config>(intfId);
   apply(member, &Config::priorityIs, options.priority);
   apply(member, &Config::timeoutIs, options.timeout);
   member->modeIs(options.mode);
   member->lagIs(lag);
   memberProducer_->phyIntfIs(member);
}

void Switch::memberDel(Brix::IntfId intfId) {
   if (!memberProducer_->phyIntf(intfId)) {
      Vask::refuse(intfId.stringValue(), "a member of a port-channel of " + name());
   }
   memberProducer_->phyIntfDel(intfId);
}

} // namespace Host
