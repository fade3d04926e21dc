// The agent's neighbours. Whatever is removed goes in the reverse of the order in which it came.
#include "Switch.h"

#include "Vask/Log.h"
#include "Vask/Path.h"
#include "Vask/Register.h"

namespace Host {
namespace {

constexpr std::uint32_t portMaxMtu = 9214;
constexpr std::uint32_t maxFrameSize = 9236;
// The same name is used to publish the engine's root, to announce it in the LACP status and to
// take it away again, so these must agree.
constexpr const char* lacpAgentName = "Lacp";

// Writes an option that is given through a mutator.
template <class Object, class Class, class T>
void apply(const Vask::Ptr<Object>& object, void (Class::*mutator)(T),
           const std::optional<T>& option) {
   // An option that was not given leaves the attribute as it is, which lets a command change one
   // value of an existing object and keep the others.
   if (option) {
      (*object.*mutator)(*option);
   }
}

} // namespace

VASK_REGISTER(AgentInputs);
VASK_REGISTER(Switch);

// ---- The switch and its agent ------------------------------------------------------------------

Switch::Switch(Vask::Name name, std::uint8_t number) : AgentInputs(name), number_(number) {
   const Vask::SystemScope scope(name);
   // The wheel comes first because the error-disable timer and, further down, the sender are both
   // driven by it.
   timerWheel_ =
      Vask::make<Ulvo::TimerWheel>(Ulvo::TimerWheel::Inputs{.tickMsecs = Ulvo::standardTickMsecs});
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
   // This group is there without any command. It is given no options, so its limits stay as a new
   // EthLagGroup has them.
   groupIs("default");

   // The sender belongs to the switch and not to the agent: startAgent() and stopAgent() leave it
   // alone, so it and its port entries live through a restart.
   sender_ = Vask::make<Sender>(Sender::Inputs{
      .config = lacpConfig(),
      .status = lacpStatus(),
      .txCounters = txCounters(),
      .timerWheel = timerWheel_,
   });
}

// A tear-down that fails has nothing to go back to, so its exception may end the process.
Switch::~Switch() { // NOLINT(bugprone-exception-escape)
   // A set `lagRoot_` is what marks the agent as running. The agent must go before the directory
   // that the constructor entered under the switch's name.
   if (lagRoot_) {
      stopAgent();
   }
   Vask::globalDir()->entityPtrDel(name());
}

// The LAG side comes up first, then LACP, then the reflector; stopAgent() takes them down in
// reverse. A second start is refused before anything is created.
void Switch::startAgent() {
   if (lagRoot_) {
      throw Vask::RangeException("the agent is running already");
   }
   const Vask::Name system = name();
   const Vask::SystemScope scope(system);
   lagRoot_ = Vask::create("Lag::Agent::Root", {{"name", Vask::Name("lag")}});
   // The agent's inputs are taken from this switch by way of its AgentInputs type, so they need
   // not be listed here as they are for LACP.
   Vask::Path(lagRoot_, "agent").instantiate(Vask::argumentsFrom(this, AgentInputs::staticType()));
   startLacp();
   reflector_.start();
}

void Switch::stopAgent() {
   if (!lagRoot_) {
      throw Vask::RangeException("the agent is stopped already");
   }
   reflector_.stop();
   stopLacp();
   lagRoot_ = nullptr;
}

// The three parts are instantiated in a fixed order: the engine takes two collections from the
// object that `pamMan` yields, so that one must exist before it.
void Switch::startLacp() {
   lacpRoot_ = Vask::create("Lacp::Agent::Root", {{"name", Vask::Name("lacp")}});
   const Vask::Path agent(lacpRoot_, "agent");
   const Vask::Path pamMan(lacpRoot_, "agent.lacpPamMan");
   const Vask::Path engine(lacpRoot_, "agent.lacpSm");
   agent.instantiate({
      {"config", lacpConfig()},
      {"status", lacpStatus()},
      {"counters", lacpCounter()},
   });
   pamMan.instantiate({
      {"name", Vask::Name("lacpPamMan")},
      {"allIntfStatusDir", allIntfStatusDir()},
      {"allIntfStatusLocalDir", allIntfStatusLocalDir()},
   });
   engine.instantiate({
      {"config", lacpConfig()},
      {"brConfig", bridgingConfig()},
      {"status", lacpStatus()},
      {"counters", lacpCounter()},
      {"txCounters", txCounters()},
      {"ethIntfStatusDir", ethIntfStatusDir()},
      {"ethDevPamCollection", Vask::Path(pamMan.object(), "ethDevPamCollection").object()},
      {"pamDesiredIntfDir", Vask::Path(pamMan.object(), "pamDesiredIntfDir").object()},
   });

   // The root is published as "root" in a directory of its own. The name is written to the LACP
   // status last, so that a reader who follows it finds the directory in place.
   const auto dir = Vask::make<Vask::Dir>(lacpAgentName);
   dir->entityPtrIs("root", Vask::downcast<Vask::Entity>(lacpRoot_));
   globalDir()->entityPtrIs(dir);
   lacpStatus()->lacpAgentNameIs(lacpAgentName);
}

// The LAG side may hold the root still, so dropping that would not be enough to stop the engine.
void Switch::stopLacp() {
   globalDir()->entityPtrDel(lacpAgentName);
   // The exchange clears `lacpRoot_` and keeps the root alive for as long as this statement needs
   // it to remove the agent.
   Vask::Path(std::exchange(lacpRoot_, nullptr), "agent").remove();
}

// ---- Ports -------------------------------------------------------------------------------------

Port& Switch::port(Brix::IntfId intfId) {
   const auto found = ports_.find(intfId);
   if (found == ports_.end()) {
      // Callers rely on this not returning for an unknown port; some call port() for that check
      // alone and drop the result.
      Vask::refuse(intfId.stringValue(), "a port of " + name() + "; add it with 'port'");
   }
   return *found->second;
}

// The checks stand before the first change, so a refused command leaves the port as it was. For a
// new port addPort() adds its own check, again before it creates anything.
void Switch::portIs(Brix::IntfId intfId, const PortOptions& options) {
   if (options.group && !hardwareProducer_->lagGroup(*options.group)) {
      Vask::refuse(*options.group, "a group of " + name() + "; add it with 'group'");
   }
   if (options.device && !isLive()) {
      throw Vask::RangeException("a port has a device only with --live");
   }
   if (!ports_.contains(intfId)) {
      addPort(intfId, options);
      return;
   }
   Port& changed = port(intfId);
   if (options.device) {
      changed.kernelDeviceIs(*options.device);
      // The reflector may be using the port's former device, so it has to be told of the new one
      // as well.
      reflector_.reopen(intfId, *options.device);
   }
   apply(changed.status(), &Interface::EthPhyIntfStatus::speedIs, options.speed);
   apply(changed.status(), &Interface::EthPhyIntfStatus::duplexIs, options.duplex);
   if (options.group) {
      changed.group = *options.group;
      // The group was looked up at the top of the method, so it is known to exist here.
      publishGroupOf(changed, hardwareProducer_->lagGroup(changed.group));
   }
}

void Switch::addPort(Brix::IntfId intfId, const PortOptions& options) {
   // Together with the check in portIs() this ties devices to the mode: a live port always has one
   // given, and a simulated port never does.
   if (isLive() && !options.device) {
      throw Vask::RangeException("with --live a port needs its kernel device: add device=DEV");
   }
   const auto number = std::uint16_t(intfId.number());
   const auto config = Vask::make<Interface::EthPhyIntfConfig>(intfId);
   config->enabledStateLocalIs(Interface::EnabledState::enabled);
   config->adminEnabledStateLocalIs(Interface::EnabledState::enabled);

   const auto status = Vask::make<Interface::EthPhyIntfStatus>(intfId);
   status->speedIs(options.speed.value_or(Interface::EthSpeed::speed10Gbps));
   status->duplexIs(options.duplex.value_or(Interface::Duplex::duplexFull));
   // The third byte tells switches apart and the last two hold the port's number, high byte first:
   // port 258 ends in 1 and 2. The fourth byte is 1 where the bridge's own address has 0, so the
   // two never coincide.
   status->addrIs({{0x02, 0, number_, 0x01, std::uint8_t(number >> 8), std::uint8_t(number)}});
   status->portIdIs(number);
   status->maxMtuIs(portMaxMtu);
   status->intfConfigIs(config);
   status->counterIs(Vask::make<Interface::IntfCounter>(intfId.stringValue()));

   auto created = std::make_unique<Port>(name(), status);
   options.device ? created->kernelDeviceIs(*options.device)
                  : created->simulatedDeviceIs(simulatedDevice(intfId));
   Port& added = *(ports_[intfId] = std::move(created));
   added.group = options.group.value_or(added.group);
   // The agent may list this port as disabled already, before the port exists, and no further
   // notice need follow; so the present state is taken over here.
   added.errdisabledIs(lagDisabledIntfDir()->intfStatus().contains(intfId));

   // The directories get the same status object, so portIs() can change speed or duplex later
   // without publishing it again. The port is offered to the agent's inputs after its status,
   // configuration and group are in place.
   ethPhyIntfStatusDir()->intfStatusIs(status);
   ethIntfStatusDir()->intfStatusIs(status);
   allIntfStatusDir()->intfStatusIs(status);
   ethPhyIntfConfigDir()->intfConfigIs(config);
   publishGroupOf(added, hardwareProducer_->lagGroup(added.group));
   inputStatusDir()->phyIntfIs(intfId);
   lagDebugDir()->phyIntfIs(intfId);
   sender_->addPort(added);
}

// Undoes addPort() from the end. Users of the port go first: the reflector, its membership and its
// cable. The sender's entry holds the address of the Port, so it must be gone before `ports_`
// drops the object.
void Switch::portDel(Brix::IntfId intfId) {
   Port& removed = port(intfId);
   reflector_.portDel(intfId);
   memberProducer_->phyIntfDel(intfId);
   if (removed.peer()) {
      removed.disconnect();
   }
   sender_->portSenderDel(intfId);
   lagDebugDir()->phyIntfDel(intfId);
   inputStatusDir()->phyIntfDel(intfId);
   hardwareProducer_->phyIntfDel(intfId.stringValue());
   ethPhyIntfConfigDir()->intfConfigDel(intfId);
   allIntfStatusDir()->intfStatusDel(intfId);
   ethIntfStatusDir()->intfStatusDel(intfId);
   ethPhyIntfStatusDir()->intfStatusDel(intfId);
   ports_.erase(intfId);
}

// The switch's name is part of the device name, so equal port names on two switches do not clash.
// Port-channels use the same scheme.
std::string Switch::simulatedDevice(Brix::IntfId intfId) const {
   return name() + '/' + intfId.stringValue();
}

// The port driver is another process, so it answers a tick later.
void Switch::handleErrdisable(Brix::IntfId port) {
   // Notices are gathered in a set and the timer is armed once, so several ports, or one port
   // reported twice, are handled in one go.
   errdisablePending_.insert(port);
   if (!errdisableTimer_.armed()) {
      errdisableTimer_.timeMinIs(Vask::now());
   }
}

void Switch::applyErrdisable() {
   // The set is emptied before the loop, so a notice that arrives during it goes into the next
   // batch. A port may have been deleted since its notice. The state is read now, not when it was
   // reported, so a port disabled and released again in between ends up released.
   for (const auto intfId : std::exchange(errdisablePending_, {})) {
      if (ports_.contains(intfId)) {
         port(intfId).errdisabledIs(lagDisabledIntfDir()->intfStatus().contains(intfId));
      }
   }
}

// ---- Hardware groups ---------------------------------------------------------------------------

void Switch::groupIs(const Vask::Name& name, const GroupOptions& options) {
   using Hardware::Lag::EthLagGroup;
   // A change builds a new group rather than altering the published one. Old limits are copied
   // first and the options laid over them: a group with 64 channels and 8 ports, changed to 16
   // ports, becomes 64 and 16.
   const auto group = Vask::make<EthLagGroup>(name);
   if (const auto old = hardwareProducer_->lagGroup(name)) {
      group->maxPortChannelsIs(old->maxPortChannels());
      group->maxPortsPerPortChannelIs(old->maxPortsPerPortChannel());
      group->minHardwarePortsIs(old->minHardwarePorts());
   }
   apply(group, &EthLagGroup::maxPortChannelsIs, options.channels);
   apply(group, &EthLagGroup::maxPortsPerPortChannelIs, options.ports);
   // The new group is published before the ports are pointed at it, as they still refer to the old
   // object until then.
   hardwareProducer_->lagGroupIs(group);
   repointPorts(name, group);
}

void Switch::groupDel(const Vask::Name& name) {
   if (!hardwareProducer_->lagGroup(name)) {
      Vask::refuse(name, "a group of " + this->name());
   }
   // The ports let go of the group before it disappears. They keep its name in `Port::group`, so a
   // later groupIs() with that name picks them up again.
   repointPorts(name, nullptr);
   hardwareProducer_->lagGroupDel(name);
}

void Switch::repointPorts(const Vask::Name& name,
                          const Vask::Ptr<const Hardware::Lag::EthLagGroup>& group) {
   for (const auto& [intfId, port] : ports_) {
      if (port->group == name) {
         publishGroupOf(*port, group);
      }
   }
}

void Switch::publishGroupOf(const Port& port,
                            const Vask::Ptr<const Hardware::Lag::EthLagGroup>& group) {
   // A fresh entry replaces the port's former one. A null group is allowed and means that the port
   // has none at present, as after groupDel().
   const auto entry = Vask::make<Hardware::Lag::EthPhyIntfLagGroup>(port.status()->name());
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

// Handles both a new channel and a change to an existing one. What can be refused is checked
// first, and a new channel is filled in completely before addChannel() publishes it, so the agent
// does not see it half configured.
void Switch::channelIs(Brix::IntfId intfId, const ChannelOptions& options) {
   using Config = Interface::EthLagIntfConfig;
   if (options.device && isLive()) {
      Kernel::checkChangeable(*options.device);
   }
   const auto old = ethLagIntfConfigDir()->intfConfig(intfId);
   if (!old && !options.mode) {
      throw Vask::RangeException(
         intfId.stringValue() + " is a new port-channel, which needs its mode: add static or lacp");
   }
   const auto config = old ? old : Vask::make<Config>(intfId);
   // A new channel is enabled unless told otherwise. For an existing one a missing option stays
   // missing, so a change of, say, min-links does not bring a shut-down channel up.
   const auto admin =
      old ? options.admin : options.admin.value_or(Interface::EnabledState::enabled);
   apply(config, &Config::modeIs, options.mode);
   apply(config, &Config::minLinksIs, options.minLinks);
   apply(config, &Config::fallbackTimeoutIs, options.fallbackTimeout);
   apply(config, &Config::fallbackIs, options.fallback);
   apply(config, &Config::mtuIs, options.mtu);
   apply(config, &Config::adminEnabledStateLocalIs, admin);
   apply(config, &Config::enabledStateLocalIs, admin);
   if (!old) {
      addChannel(config);
   }
   // A given device always names the channel. Without one, a new simulated channel gets a made-up
   // name, and a new live channel stays unnamed until a later command gives it a device.
   if (options.device || (!old && !isLive())) {
      nameChannelDevice(intfId, options.device.value_or(simulatedDevice(intfId)));
   }
}

void Switch::nameChannelDevice(Brix::IntfId intfId, const std::string& device) {
   // The name is published with the generation of the channel's status, so addChannel() must have
   // run before this.
   const auto genId = ethLagIntfStatusDir()->intfStatus(intfId)->genId();
   channelDevices_[intfId] = Kernel::MemoryDevice::named(device);
   deviceNameProducer_->intfDeviceNameIs({intfId, genId, device});
}

void Switch::addChannel(const Vask::Ptr<Interface::EthLagIntfConfig>& config) {
   const auto intfId = config->intfId();
   const auto status = Vask::make<Interface::EthLagIntfStatus>(intfId);
   // The counter only goes up, so a channel that is deleted and created again gets another
   // generation than before.
   status->genIdIs(++lastGenId_);
   status->intfConfigIs(config);
   status->counterIs(Vask::make<Interface::IntfCounter>(intfId.stringValue()));

   // The configuration and the local status are entered before the status, and the collections
   // that span all interfaces come last. channelDel() goes the other way.
   ethLagIntfConfigDir()->intfConfigIs(config);
   const auto local = ethLagIntfStatusLocalDir()->intfStatusLocalIs(intfId);
   ethLagIntfStatusDir()->intfStatusAdopt(intfId, status);
   lagDebugDir()->lagIntfIs(intfId);
   allIntfStatusLocalDir()->intfStatusLocalIs(local);
   allIntfStatusDir()->intfStatusIs(status);
}

// An unknown channel is refused before anything is touched. Members refer to the channel's
// configuration, so they are taken out first; the ports themselves stay.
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
   channelDevices_.erase(intfId);
}

void Switch::memberIs(Brix::IntfId intfId, const MemberOptions& options) {
   using Config = Lag::EthPhyIntfLagConfig;
   // Called for its check alone: an unknown port is refused here, before the membership is
   // touched.
   port(intfId);
   const auto lag = channel(options.channel);
   if (reflector_.port(intfId)) {
      throw Vask::RangeException("the reflector answers LACP on " + intfId.stringValue() +
                                 "; remove it first with 'no reflector " + intfId.stringValue() +
                                 "'");
   }
   // An existing membership is changed in place, so priority and timeout survive when not given.
   // Mode and channel are always written, so this also moves a port from one channel to another.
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

// ---- The reflector's ports ---------------------------------------------------------------------

// The agent and the reflector would both answer the partner, each for another system.
void Switch::reflectorIs(Brix::IntfId intfId, Bridging::VlanIdOrAnyOrNone vlanId) {
   port(intfId);
   const auto member = memberProducer_->phyIntf(intfId);
   // An entry that names no channel does not stand in the way. Together with the check in
   // memberIs() this keeps a port from being both a member and a reflector port.
   if (member && member->lag()) {
      throw Vask::RangeException(intfId.stringValue() + " is configured into " +
                                 member->lag()->intfId().stringValue() +
                                 "; remove it first with 'no member " + intfId.stringValue() + "'");
   }
   // The reflector gets the device name as it is now; portIs() reopens it if the device changes
   // later.
   reflector_.portIs(intfId, {port(intfId).status()->deviceName(), vlanId});
}

void Switch::reflectorDel(Brix::IntfId intfId) {
   if (!reflector_.port(intfId)) {
      Vask::refuse(intfId.stringValue(), "a port of " + name() + " that runs the reflector");
   }
   reflector_.portDel(intfId);
}

// Ports are searched before port-channels and the first match wins. Simulated names are found as
// well as kernel devices; an empty result means that nothing on this switch uses the device.
std::optional<Brix::IntfId> Switch::deviceUser(const std::string& device) const {
   for (const auto& [intfId, port] : ports_) {
      if (port->status()->deviceName() == device) {
         return intfId;
      }
   }
   for (const auto& [intfId, named] : deviceNameProducer_->intfDeviceName()) {
      if (named.deviceName == device) {
         return intfId;
      }
   }
   return std::nullopt;
}

} // namespace Host
