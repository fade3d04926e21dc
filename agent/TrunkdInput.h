// The selectors that merge what several producers publish about ports: their LAG configuration,
// their LAG status and their hardware groups. The rest of the agent reads only the merged entities.
//
// All three follow one rule. The output holds the producers' own entry objects, and the producer
// that wrote a key last wins it. A producer that removes a key takes it out of the output, even if
// another still holds it. Whenever a producer is attached, the keys that no producer holds go.
#pragma once

#include "Hardware/LagConfig.h"
#include "Lag/Input.h"

namespace Lag::Agent {

// Passes the changes of an input directory to its selector.
template <class Selector>
struct InputDirWatcher : Vask::Watcher<const Vask::Dir, Selector> {
   using Vask::Watcher<const Vask::Dir, Selector>::Watcher;
   void onEntityPtr(const Vask::Name& name) override { this->owner().handleInput(name); }
   void onRetarget() override { this->owner().handleInput(); }
};

// A producer that leaves the directory stays watched.
class ConfigInputSelector : public Vask::PtrInterface {
   struct VaskInputConfig : Vask::Watcher<const Input::Config, ConfigInputSelector> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { handlePhyIntf(port); }
      void onRetarget() override { handlePhyIntf(); }
      void handlePhyIntf(Brix::IntfId port);
      void handlePhyIntf();
   };

   VASK_COMPONENT(ConfigInputSelector, Vask::PtrInterface,
      VASK_WATCHED_INPUT(inputDir, InputDirWatcher<ConfigInputSelector>)
      VASK_INPUT(config, Vask::Ptr<Config>)
      VASK_WATCHERS(inputConfig, Vask::Name, VaskInputConfig)
      VASK_FUNCTION(void, handleInput, (const Vask::Name& name)));

   explicit ConfigInputSelector(Inputs inputs);
   void handleInput();
};

// A producer that leaves the directory stays watched.
class LagStatusInputSelector : public Vask::PtrInterface {
   struct VaskInputStatus : Vask::Watcher<const Input::Status, LagStatusInputSelector> {
      using Watcher::Watcher;
      void onPhyIntf(Brix::IntfId port) override { handlePhyIntf(port); }
      void onRetarget() override { handlePhyIntf(); }
      void handlePhyIntf(Brix::IntfId port);
      void handlePhyIntf();
   };

   VASK_COMPONENT(LagStatusInputSelector, Vask::PtrInterface,
      VASK_WATCHED_INPUT(inputDir, InputDirWatcher<LagStatusInputSelector>)
      VASK_INPUT(status, Vask::Ptr<Lag::Status>)
      VASK_WATCHERS(inputStatus, Vask::Name, VaskInputStatus)
      VASK_FUNCTION(void, handleInput, (const Vask::Name& name)));

   explicit LagStatusInputSelector(Inputs inputs);
   void handleInput();
};

// A producer that leaves the directory is no longer watched, but its entries stay for now.
class HardwareLagInputSelector : public Vask::PtrInterface {
   using Producer = Hardware::Lag::Input::Config;

   struct VaskInputConfig : Vask::Watcher<const Producer, HardwareLagInputSelector> {
      using Watcher::Watcher;
      void onLagGroup(const Vask::Name& group) override { handleLagGroup(group); }
      void onPhyIntf(const Vask::Name& port) override { handlePhyIntf(port); }
      void onRetarget() override {
         handleLagGroup();
         handlePhyIntf();
      }
      void handleLagGroup(const Vask::Name& group);
      void handleLagGroup();
      void handlePhyIntf(const Vask::Name& port);
      void handlePhyIntf();
   };

   VASK_COMPONENT(HardwareLagInputSelector, Vask::PtrInterface,
      VASK_WATCHED_INPUT(inputDir, InputDirWatcher<HardwareLagInputSelector>)
      VASK_INPUT(config, Vask::Ptr<Hardware::Lag::Config>)
      VASK_WATCHERS(inputConfig, Vask::Name, VaskInputConfig)
      VASK_FUNCTION(void, handleInput, (const Vask::Name& name)));

   explicit HardwareLagInputSelector(Inputs inputs);
   void handleInput();
};

} // namespace Lag::Agent
