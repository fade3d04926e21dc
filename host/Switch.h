// One switch: the agent, and the neighbours that surround it on a real one.
//
// The agent waits, silently, for entries that only others create. This class creates them, as the
// configuration, the port driver, the hardware, device naming and error-disabling would. It decides
// nothing about aggregation, and knows the agent only by type and attribute names.
#pragma once

#include <optional>

#include "AgentInputs.h"
#include "Kernel/Devices.h"
#include "Reflector.h"
#include "Sender.h"

namespace Host {

// An option that is not given keeps its value, or has its default in what is new.
struct PortOptions {
   std::optional<Interface::EthSpeed> speed{};
   std::optional<Interface::Duplex> duplex{};
   std::optional<Vask::Name> group{};
   std::optional<std::string> device{};
};

struct GroupOptions {
   std::optional<std::uint32_t> channels{};
   std::optional<std::uint32_t> ports{};
};

// A new port-channel needs its mode; one that exists keeps it unless it is given.
struct ChannelOptions {
   std::optional<Interface::LagMode> mode{};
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

// A switch is live when the clock is real: its ports are then bound to kernel devices.
inline bool isLive() {
   return Vask::activityManager().clock().isReal();
}

// What can't be done raises a std::runtime_error before anything has changed.
class Switch : public AgentInputs {
   struct VaskLagDisabledIntfDir : Vask::Watcher<const Errdisable::CauseStatus, Switch> {
      using Watcher::Watcher;
      void onIntfStatus(Brix::IntfId port) override { owner().handleErrdisable(port); }
   };

   VASK_ATTRIBUTES(Switch, AgentInputs,
      VASK_DERIVED(lag, Vask::Ptr<Vask::PtrInterface>, lagRoot_)
      VASK_DERIVED(lacp, Vask::Ptr<Vask::PtrInterface>, lacpRoot_)
      VASK_DERIVED(reflectorConfig, Vask::Ptr<Vask::PtrInterface>, reflector_.configDir())
      VASK_DERIVED(reflectorStatus, Vask::Ptr<Vask::PtrInterface>, reflector_.statusDir())
      // What the sender tells the engine.
      HOST_ENTITY(txCounters, Lacp::Input::LacpCounters));

   // The number, from 1, goes into the switch's addresses. The agent is not started yet.
   Switch(Vask::Name name, std::uint8_t number);
   ~Switch() override; // NOLINT(bugprone-exception-escape): see its definition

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
   void reflectorIs(Brix::IntfId intfId, Bridging::VlanIdOrAnyOrNone vlanId);
   void reflectorDel(Brix::IntfId intfId);

   // The port or port-channel whose device has this name.
   std::optional<Brix::IntfId> deviceUser(const std::string& device) const;

   const Reflector& reflector() const { return reflector_; }
   // The one producer in each of these input directories.
   Lag::Input::Config& memberProducer() const { return *memberProducer_; }
   Hardware::Lag::Input::Config& hardwareProducer() const { return *hardwareProducer_; }
   Lag::Input::IntfDeviceNameDir& deviceNameProducer() const { return *deviceNameProducer_; }

private:
   void startLacp();
   void stopLacp();
   void addPort(Brix::IntfId intfId, const PortOptions& options);
   void publishGroupOf(const Port& port, const Vask::Ptr<const Hardware::Lag::EthLagGroup>& group);
   void repointPorts(const Vask::Name& name,
                     const Vask::Ptr<const Hardware::Lag::EthLagGroup>& group);
   void addChannel(const Vask::Ptr<Interface::EthLagIntfConfig>& config);
   Vask::Ptr<Interface::EthLagIntfConfig> channel(Brix::IntfId intfId) const;
   void nameChannelDevice(Brix::IntfId intfId, const std::string& device);
   std::string simulatedDevice(Brix::IntfId intfId) const;
   void handleErrdisable(Brix::IntfId port);
   void applyErrdisable();

   std::uint8_t number_ = 0;
   std::uint32_t lastGenId_ = 0;
   std::map<Brix::IntfId, std::unique_ptr<Port>> ports_;
   // What stands in for the port-channels' kernel devices, unless the real ones are chosen.
   std::map<Brix::IntfId, std::shared_ptr<Kernel::MemoryDevice>> channelDevices_;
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

   Vask::Ptr<Sender> sender_;
   Vask::Ptr<Vask::PtrInterface> lagRoot_;
   Vask::Ptr<Vask::PtrInterface> lacpRoot_;
   Reflector reflector_;
};

} // namespace Host
