// The commands. Each reads and checks all of its words, and only then acts on the switch.
#include "Script.h"

#include <ostream>

#include "Show.h"
#include "Vask/Log.h"
#include "Vask/Path.h"
#include "Words.h"

namespace Host {
namespace {

using Interface::Duplex;
using Interface::EnabledState;
using Interface::EthSpeed;
using Interface::LagFallbackType;
using Interface::LagMode;
using Lacp::LacpMode;
using Lacp::LacpTimeout;

constexpr double oneDay = 86400;
constexpr std::size_t mostSwitches = 255; // A switch's number is one octet of its addresses.

double seconds(std::string_view word) {
   return Vask::strepToNumber(word, 0.0, oneDay);
}

std::vector<std::uint8_t> frame(std::string hex) {
   std::erase(hex, ' ');
   std::vector<std::uint8_t> bytes;
   for (std::size_t i = 0; i < hex.size(); i += 2) {
      const int octet = Brix::readHexOctet(hex.substr(i, 2));
      if (octet < 0) {
         Vask::refuse(hex, "a frame in pairs of hexadecimal digits, such as 0180c2000002...");
      }
      bytes.push_back(std::uint8_t(octet));
   }
   return bytes;
}

void needSimulation() {
   if (isLive()) {
      throw Vask::RangeException("with --live a link follows its device; change it with 'ip link'");
   }
}

} // namespace

const Script::Command& Script::command(std::string_view word) {
   static const Command commands[] = {
      {"switch NAME [mac=ADDR]", &Script::switchCommand},
      {"port INTF [speed=1G|10G|25G|40G|100G] [duplex=full|half] [group=NAME] [device=DEV]",
       &Script::port},
      {"group NAME [channels=N] [ports=N]", &Script::group},
      {"channel INTF [static|lacp] [min-links=N] [fallback=none|static|individual] "
       "[fallback-timeout=S] [mtu=N] [admin=up|down] [device=DEV]",
       &Script::channel},
      {"member INTF CHANNEL on|active|passive [priority=N] [rate=slow|fast]", &Script::member},
      {"reflector INTF [vlan=N]", &Script::reflector},
      {"no port|group|channel|member|reflector|cable NAME", &Script::no},
      {"cable INTF SWITCH INTF", &Script::cable},
      {"link INTF up|down|mute", &Script::link},
      {"inject INTF HEX", &Script::inject},
      {"agent stop|start", &Script::agent},
      {"run SECONDS", &Script::run},
      {"show", &Script::show},
      {"get PATH", &Script::get},
      {"set PATH VALUE", &Script::set},
      {"expect PATH [not] VALUE [within SECONDS]", &Script::expect},
   };
   Choices<const Command*> choices;
   for (const auto& command : commands) {
      choices.emplace_back(command.usage.substr(0, command.usage.find(' ')), &command);
   }
   return *choose(word, choices);
}

Script::Script(std::ostream& out, Options options) : out_(out), options_(std::move(options)) {}

void Script::execute(std::string_view line) {
   Words words(line);
   if (words.empty()) {
      return;
   }
   const Command& chosen = command(words.next());
   words.usageIs(chosen.usage);
   const Vask::Name system = current_ ? current_->name() : "";
   const Vask::SystemScope scope(system);
   (this->*chosen.execute)(words);
   out_.flush();
}

Switch& Script::current() const {
   if (!current_) {
      throw Vask::RangeException("there is no switch yet; begin with 'switch NAME'");
   }
   return *current_;
}

Switch& Script::named(const Vask::Name& name) const {
   Choices<Switch*> choices;
   for (const auto& [switchName, candidate] : switches_) {
      choices.emplace_back(switchName, candidate.get());
   }
   return *choose(name, choices);
}

void Script::switchCommand(Words& words) {
   const auto name = words.name();
   const auto mac = words.option("mac");
   const auto address = mac ? Brix::EthAddr::fromStrep(*mac) : Brix::EthAddr();
   words.end();

   const bool isNew = !switches_.contains(name);
   if (isNew && switches_.size() == mostSwitches) {
      throw Vask::RangeException("there are 255 switches already, which is the most");
   }
   const Vask::SystemScope scope(name);
   if (isNew) {
      switches_.emplace(name, Vask::make<Switch>(name, std::uint8_t(switches_.size() + 1)));
   }
   current_ = switches_.at(name).get();
   if (mac) {
      current_->bridgingConfig()->bridgeMacAddrIs(address);
   }
   if (isNew) {
      current_->lacpCliConfig()->enableAuditIs(options_.audit);
      current_->startAgent();
   }
}

void Script::port(Words& words) {
   static const Choices<EthSpeed> speeds = {
      {"1G", EthSpeed::speed1Gbps},     {"10G", EthSpeed::speed10Gbps},
      {"25G", EthSpeed::speed25Gbps},   {"40G", EthSpeed::speed40Gbps},
      {"100G", EthSpeed::speed100Gbps},
   };
   static const Choices<Duplex> duplexes = {{"full", Duplex::duplexFull},
                                            {"half", Duplex::duplexHalf}};
   const auto intfId = words.port();
   const PortOptions options{
      .speed = words.option("speed", speeds),
      .duplex = words.option("duplex", duplexes),
      .group = words.option("group"),
      .device = words.option("device"),
   };
   words.end();
   if (options.device && isLive()) {
      checkDeviceFree(*options.device, intfId);
   }
   current().portIs(intfId, options);
}

void Script::group(Words& words) {
   const auto name = words.name();
   const GroupOptions options{
      .channels = words.option<std::uint32_t>("channels", 0),
      .ports = words.option<std::uint32_t>("ports", 0),
   };
   words.end();
   current().groupIs(name, options);
}

void Script::channel(Words& words) {
   static const Choices<LagMode> modes = {{"static", LagMode::lagModeStatic},
                                          {"lacp", LagMode::lagModeLacp}};
   static const Choices<LagFallbackType> fallbacks = {
      {"none", LagFallbackType::fallbackNone},
      {"static", LagFallbackType::fallbackStatic},
      {"individual", LagFallbackType::fallbackIndividual},
   };
   static const Choices<EnabledState> states = {{"up", EnabledState::enabled},
                                                {"down", EnabledState::shutdown}};
   const auto intfId = words.channel();
   ChannelOptions options{
      .minLinks = words.option<std::uint32_t>("min-links", 0, 65535),
      .fallback = words.option("fallback", fallbacks),
      .fallbackTimeout = words.option("fallback-timeout", 0.0, oneDay),
      .mtu = words.option<std::uint32_t>("mtu", 68, 65535),
      .admin = words.option("admin", states),
      .device = words.option("device"),
   };
   if (!words.empty()) {
      options.mode = choose(words.next(), modes);
   }
   words.end();
   if (options.device) {
      checkDeviceFree(*options.device, intfId);
   }
   current().channelIs(intfId, options);
}

void Script::member(Words& words) {
   static const Choices<LacpMode> modes = {
      {"on", LacpMode::off}, {"active", LacpMode::active}, {"passive", LacpMode::passive}};
   static const Choices<LacpTimeout> rates = {{"slow", LacpTimeout::longTimeout},
                                              {"fast", LacpTimeout::shortTimeout}};
   const auto intfId = words.port();
   const MemberOptions options{
      .channel = words.channel(),
      .mode = choose(words.next(), modes),
      .priority = words.option<std::uint16_t>("priority", 0),
      .timeout = words.option("rate", rates),
   };
   words.end();
   current().memberIs(intfId, options);
}

void Script::reflector(Words& words) {
   const auto intfId = words.port();
   const auto vlan = words.option("vlan");
   words.end();
   current().reflectorIs(intfId, Bridging::VlanIdOrAnyOrNone::fromStrep(vlan.value_or("0")));
}

void Script::no(Words& words) {
   const auto last = [&](auto word) {
      words.end();
      return word;
   };
   const Choices<std::function<void()>> removals = {
      {"port", [&] { current().portDel(last(words.port())); }},
      {"group", [&] { current().groupDel(last(words.name())); }},
      {"channel", [&] { current().channelDel(last(words.channel())); }},
      {"member", [&] { current().memberDel(last(words.port())); }},
      {"reflector", [&] { current().reflectorDel(last(words.port())); }},
      {"cable", [&] { current().port(last(words.port())).disconnect(); }},
   };
   choose(words.next(), removals)();
}

void Script::cable(Words& words) {
   needSimulation();
   Port& near = current().port(words.port());
   Switch& other = named(words.name());
   Port& far = other.port(words.port());
   words.end();
   near.connect(far);
}

void Script::link(Words& words) {
   enum class Link { up, down, mute };
   needSimulation();
   Port& port = current().port(words.port());
   const auto link =
      choose<Link>(words.next(), {{"up", Link::up}, {"down", Link::down}, {"mute", Link::mute}});
   words.end();
   if (link != Link::down) {
      port.mutedIs(link == Link::mute);
   }
   port.carrierIs(link != Link::down);
}

void Script::inject(Words& words) {
   const Port& port = current().port(words.port());
   port.inject(frame(words.rest()));
}

void Script::agent(Words& words) {
   const bool start = choose<bool>(words.next(), {{"stop", false}, {"start", true}});
   words.end();
   start ? current().startAgent() : current().stopAgent();
}

void Script::run(Words& words) {
   const double duration = seconds(words.next());
   words.end();
   Vask::activityManager().run(duration, options_.interrupted);
}

void Script::show(Words& words) {
   words.end();
   Host::show(out_, current());
}

void Script::get(Words& words) {
   const Vask::Path path(&current(), words.next());
   words.end();
   out_ << path.text() << '\n';
}

void Script::set(Words& words) {
   const Vask::Path path(&current(), words.next());
   path.textIs(words.rest());
}

void Script::expect(Words& words) {
   const std::string pathText = words.next();
   const Vask::Path path(&current(), pathText);
   const auto within = words.trailing("within");
   const bool negated = words.skip("not");
   const std::string wanted = path.normalForm(words.rest());

   const auto holds = [&] { return (path.text() == wanted) != negated; };
   const auto done = [&] { return holds() || (options_.interrupted && options_.interrupted()); };
   if (within ? Vask::activityManager().run(seconds(*within), done) : holds()) {
      return;
   }
   throw ExpectationFailed(pathText + ": expected " + (negated ? "not " : "") + wanted +
                           ", found " + path.text());
}

// A device serves one interface. A second port on it would take the first one's frames, and a
// port-channel on a port's device would write its state over the port's.
void Script::checkDeviceFree(const std::string& device, Brix::IntfId user) const {
   for (const auto& [name, candidate] : switches_) {
      const auto holder = candidate->deviceUser(device);
      if (holder && (candidate.get() != current_ || *holder != user)) {
         throw Vask::RangeException(device + " is already the device of " + holder->stringValue() +
                                    " on " + name +
                                    "; give each port and port-channel a device of its own");
      }
   }
}

} // namespace Host
