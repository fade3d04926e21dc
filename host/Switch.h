// One switch: the agent, and the neighbours that surround it on a real one.
//
// The agent waits, silently, for entries that only others create. This class creates them, as the
// configuration, the port driver, the hardware, device naming and error-disabling would. It decides
// nothing about aggregation, and knows the agent only by type and attribute names.
#pragma once

#include <optional>

#include "AgentInputs.h"
#include "Ulvo/TimerWheel.h"

namespace Host {

class Switch;

// An option that is not given keeps its value, or has its default in what is new.
struct PortOptions {
   std::optional<Interface::EthSpeed> speed{};
   std::optional<Interface::Duplex> duplex{};
   std::optional<Vask::Name> group{};
};

struct GroupOptions {
   std::optional<std::uint32_t> channels{};
   std::optional<std::uint32_t> ports{};
};

struct ChannelOptions {
   Interface::LagMode mode{};
   std::optional<std::uint32_t> minLinks{};
   std::optional<Interface::LagFallbackType> fallback{};
   std::optional<double> fallbackTimeout{};
   std::optional<std::uint32_t> mtu{};
   std::optional<Interface::EnabledState> admin{};
   std::optional<std::string> device{};
};

struct MemberOptions {
   Brix::IntfId channel{};
   Lacp::LacpMode mode{};
   std::optional<std::uint16_t> priority{};
   std::optional<Lacp::LacpTimeout> timeout{};
};

// A physical port and its end of a cable.
class Port {
public:
   Port(Switch& owner, Vask::Ptr<Interface::EthPhyIntfStatus> status) :
      owner_(owner), status_(std::move(status)) {}
   Port(const Port&) = delete;
   Port& operator=(const Port&) = delete;

   const Vask::Ptr<Interface::EthPhyIntfStatus>& status() const { return status_; }
   Port* peer() const { return peer_; }

   // Each of these acts on both ends of the cable.
   void connect(Port& peer);
   void disconnect();
   void carrierIs(bool carrier);
   void errdisabledIs(bool errdisabled);

private:
   friend class Switch;

   void publishLink();

   Switch& owner_;
   Vask::Ptr<Interface::EthPhyIntfStatus> status_;
   Vask::Name group_ = "default";
   Port* peer_ = nullptr;
   bool carrier_ = false;
   bool errdisabled_ = false;
};

// What can't be done raises a RangeException before anything has changed.
class Switch : public AgentInputs {
   struct VaskLagDisabledIntfDir : Vask::Watcher<const Errdisable::CauseStatus, Switch> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId port) override { owner().handleErrdisable(port); }
   };

   VASK_ATTRIBUTES(Switch, AgentInputs,
      VASK_DERIVED(lag, Vask::Ptr<Vask::PtrInterface>, lagRoot_));

   // The number, from 1, goes into the switch's addresses. The agent is not started yet.
   Switch(Vask::Name name, std::uint8_t number);
   ~Switch() override;

   void startAgent();
   void stopAgent();

   Port& port(Brix::IntfId intfId);
   void portIs(Brix::IntfId intfId, const PortOptions& options = {});
   void portDel(Brix::IntfId intfId);
   void groupIs(const Vask::Name& name, const GroupOptions& options = {});
   void groupDel(const Vask::Name& name);
   void channelIs(Brix::IntfId intfId, const ChannelOptions& options);
   void channelDel(Brix::IntfId intfId);
   void memberIs(Brix::IntfId intfId, const MemberOptions& options);
   void memberDel(Brix::IntfId intfId);

   // The one producer in each of these input directories.
   Lag::Input::Config& memberProducer() const { return *memberProducer_; }
   Hardware::Lag::Input::Config& hardwareProducer() const { return *hardwareProducer_; }
   Lag::Input::IntfDeviceNameDir& deviceNameProducer() const { return *deviceNameProducer_; }

private:
   void addPort(Brix::IntfId intfId, const PortOptions& options);
   void publishGroupOf(const Port& port, const Vask::Ptr<const Hardware::Lag::EthLagGroup>& group);
   void repointPorts(const Vask::Name& name,
                     const Vask::Ptr<const Hardware::Lag::EthLagGroup>& group);
   void addChannel(const Vask::Ptr<Interface::EthLagIntfConfig>& config);
   Vask::Ptr<Interface::EthLagIntfConfig> channel(Brix::IntfId intfId) const;
   std::string simulatedDevice(Brix::IntfId intfId) const;
   void handleErrdisable(Brix::IntfId port);
   void applyErrdisable();

   std::uint8_t number_ = 0;
   std::uint32_t lastGenId_ = 0;
   std::map<Brix::IntfId, Port> ports_;
   Vask::Ptr<Lag::Input::Config> memberProducer_ = Vask::make<Lag::Input::Config>("host");
   Vask::Ptr<Hardware::Lag::Input::Config> hardwareProducer_ =
      Vask::make<Hardware::Lag::Input::Config>("host");
   Vask::Ptr<Lag::Input::IntfDeviceNameDir> deviceNameProducer_ =
      Vask::make<Lag::Input::IntfDeviceNameDir>("host");

   Vask::Ptr<Ulvo::TimerWheel> timerWheel_;
   VaskLagDisabledIntfDir errdisableWatcher_{*this, lagDisabledIntfDir()};
   std::set<Brix::IntfId> errdisablePending_;
   Ulvo::Timer errdisableTimer_{*this, nullptr, [](Vask::PtrInterface& self) {
                                   static_cast<Switch&>(self).applyErrdisable();
                                }};

   Vask::Ptr<Vask::PtrInterface> lagRoot_;
};

} // namespace Host
