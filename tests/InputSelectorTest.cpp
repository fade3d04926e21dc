// Several producers at once, which no script can set up: merging, priorities and fail-over.
#include "support/SwitchTest.h"

namespace {

using StatusDir = Lag::Input::EthLagIntfStatusDir;
using testing::ElementsAre;

// Starts with two ports and a static Port-Channel1 that has Ethernet1 as its member, all from the
// switch's own producers; the helpers then put further producers beside them. No test in this file
// runs the clock, so a merge has to be complete when the write that caused it returns.
class InputSelectorTest : public SwitchTest {
protected:
   InputSelectorTest() {
      play(R"(port Ethernet1
              port Ethernet2
              channel Port-Channel1 static
              member Ethernet1 Port-Channel1 on)");
   }

   // The producer already has its port when it enters the directory, so the selector must take up
   // existing content and not just later changes. It is returned so that a test can go on changing
   // it.
   Vask::Ptr<Lag::Input::Config> addConfigProducer(const Vask::Name& name, Brix::IntfId port) {
      auto producer = Vask::make<Lag::Input::Config>(name);
      producer->phyIntfIs(Vask::make<Lag::EthPhyIntfLagConfig>(port));
      sw().inputConfig()->entityPtrIs(producer);
      return producer;
   }

   // The priority is set before the directory is added, so the first comparison with the other
   // producers already uses it.
   Vask::Ptr<StatusDir> addStatusProducer(const Vask::Name& name, std::uint16_t priority,
                                          Brix::IntfId lag) {
      auto producer = Vask::make<StatusDir>(name);
      producer->priorityIs(priority);
      producer->intfStatusIs(lag);
      sw().inputIntf()->entityPtrIs(producer);
      return producer;
   }

   Vask::Ptr<Lag::Input::IntfDeviceNameDir> addNamer(const Vask::Name& name,
                                                     std::uint16_t priority) {
      auto producer = Vask::make<Lag::Input::IntfDeviceNameDir>(name);
      producer->priorityIs(priority);
      // A name is given for one generation of the port-channel's status, so a final status must
      // exist before this is called. The name is the producer's with a 0 added: "high" offers
      // "high0".
      producer->intfDeviceNameIs({po1, finalStatus(po1)->genId(), name + "0"});
      sw().inputDevname()->entityPtrIs(producer);
      return producer;
   }

   Vask::Ptr<Interface::EthLagIntfStatus> finalStatus(Brix::IntfId lag) const {
      return sw().finalEthLagIntfStatusDir()->intfStatus(lag);
   }
};

TEST_F(InputSelectorTest, TheLastWriterWinsAPortAndAnyRemovalDropsIt) {
   const auto second = addConfigProducer("second", et1);
   // The merged configuration holds the second producer's own object, not a copy of it.
   EXPECT_EQ(sw().config()->phyIntf(et1), second->phyIntf(et1));
   second->phyIntfIs(Vask::make<Lag::EthPhyIntfLagConfig>(et2));
   EXPECT_EQ(get("config.phyIntf"), "Ethernet1 Ethernet2");

   // The switch's own producer still has Ethernet1, but the port goes all the same: a removal is
   // not followed by a search for another writer.
   second->phyIntfDel(et1);
   EXPECT_EQ(get("config.phyIntf"), "Ethernet2");
}

TEST_F(InputSelectorTest, WhatADepartedProducerWroteGoesWhenTheNextOneComes) {
   addConfigProducer("second", et2);
   // The departure alone changes nothing, and neither does the arrival of an object of another
   // type. Only when "third" comes is Ethernet2 cleared away, as Ethernet3 is taken in.
   sw().inputConfig()->entityPtrDel("second");
   sw().inputConfig()->entityPtrIs(Vask::make<Vask::Dir>("not a producer"));
   EXPECT_EQ(get("config.phyIntf"), "Ethernet1 Ethernet2");
   addConfigProducer("third", et3);
   EXPECT_EQ(get("config.phyIntf"), "Ethernet1 Ethernet3");

   // Replacing a producer under its name counts as both.
   const auto statuses = Vask::make<Lag::Input::Status>("second");
   statuses->phyIntfIs(et3);
   sw().inputStatus()->entityPtrIs(statuses);
   EXPECT_EQ(get("status.phyIntf"), "Ethernet1 Ethernet2 Ethernet3");
   sw().inputStatus()->entityPtrIs(Vask::make<Lag::Input::Status>("second"));
   EXPECT_EQ(get("status.phyIntf"), "Ethernet1 Ethernet2");
}

TEST_F(InputSelectorTest, ADepartedHardwareProducerIsNoLongerHeard) {
   using namespace Hardware::Lag;
   const auto card = Vask::make<Input::Config>("card");
   card->lagGroupIs(Vask::make<EthLagGroup>("slot2"));
   card->phyIntfIs(Vask::make<EthPhyIntfLagGroup>("Ethernet3"));
   sw().hwInputConfig()->entityPtrIs(card);
   sw().hwInputConfig()->entityPtrDel("card");
   // Written after the card has left, so slot3 must not appear, while slot2 from before is still
   // there. The empty producer added next brings nothing itself, but its arrival clears out slot2
   // and Ethernet3.
   card->lagGroupIs(Vask::make<EthLagGroup>("slot3"));
   EXPECT_EQ(get("hwConfig.lagGroup"), "default slot2");

   sw().hwInputConfig()->entityPtrIs(Vask::make<Input::Config>("empty"));
   EXPECT_EQ(get("hwConfig.lagGroup"), "default");
   EXPECT_EQ(get("hwConfig.phyIntf"), "Ethernet1 Ethernet2");
}

TEST_F(InputSelectorTest, TheHighestPriorityIsFinalAndFailsOverByARemovalAndAnAddition) {
   struct Recorder : Vask::Watcher<Interface::EthLagIntfStatusDir, Vask::PtrInterface> {
      using Watcher::Watcher;
      // Notes the directory that holds the final status at the moment of each notification, or
      // "none". A change that passes through an empty state thus leaves two entries.
      void onIntfStatus(Brix::IntfId lag) override {
         const auto status = notifier().intfStatus(lag);
         holders.push_back(status ? status->parent()->name() : "none");
      }
      std::vector<std::string> holders;
   } recorder(sw(), sw().finalEthLagIntfStatusDir());

   // Priorities 0, 3 and 9 take over in turn without a gap, and the second 9 doesn't displace the
   // first, so neither its arrival nor its removal is recorded. Removing "high" gives "none" and
   // then "low". Removing "low" gives only "none": "zero" could be final while it was alone, but
   // it is not failed over to.
   const auto zero = addStatusProducer("zero", 0, po2);
   const auto low = addStatusProducer("low", 3, po2);
   const auto high = addStatusProducer("high", 9, po2);
   const auto equal = addStatusProducer("equal", 9, po2);
   EXPECT_EQ(path("lag.agent.mngdIntfStatusDir.intfStatus[Port-Channel2]").object(),
             high->intfStatus(po2));
   equal->intfStatusDel(po2);
   high->intfStatusDel(po2);
   low->intfStatusDel(po2);
   EXPECT_THAT(recorder.holders, ElementsAre("zero", "low", "high", "none", "low", "none"));
   EXPECT_EQ(get("lag.agent.mngdIntfStatusDir.intfStatus"), "Port-Channel1");
}

TEST_F(InputSelectorTest, NothingOfAReplacedDirectoryStaysFinal) {
   const Brix::IntfId po3("Port-Channel3");
   const Brix::IntfId po4("Port-Channel4");
   const auto departed = addStatusProducer("departed", 2, po4);
   sw().inputIntf()->entityPtrDel("departed");
   const auto old = addStatusProducer("peer", 9, po1);
   old->intfStatusIs(po2);
   old->intfStatusIs(po3);

   // The replacement takes over the name with Port-Channel2 only. Port-Channel1 goes back to the
   // switch's own status, Port-Channel2 to the new object and Port-Channel3 to nobody.
   // Port-Channel4 isn't affected, since its status came from a producer of another name.
   const auto replacement = addStatusProducer("peer", 9, po2);
   EXPECT_EQ(finalStatus(po1), sw().ethLagIntfStatusDir()->intfStatus(po1));
   EXPECT_EQ(finalStatus(po2), replacement->intfStatus(po2));
   EXPECT_EQ(finalStatus(po3), nullptr);
   EXPECT_EQ(finalStatus(po4), departed->intfStatus(po4));
}

TEST_F(InputSelectorTest, TheDeviceNameGoesByPriorityAndTheLocalNameByItsFlag) {
   const auto names = [&] {
      return finalStatus(po1)->deviceName() + ',' + finalStatus(po1)->localDeviceName();
   };
   // At priority 0 this producer doesn't supply the device name, but its flag makes it the source
   // of the local one.
   const auto local = addNamer("local", 0);
   local->containsLocalDevicesIs(true);
   EXPECT_EQ(names(), "left/Port-Channel1,local0");
   EXPECT_EQ(get("lag.agent.localDeviceIntfStatusDir.intfStatusAndDeviceName[Port-Channel1]"),
             R"((Port-Channel1,"local0"))");

   const auto high = addNamer("high", 9);
   EXPECT_EQ(names(), "high0,local0");
   // A name for the next generation doesn't fit the current status, so "high" drops out despite
   // its priority and the switch's own name returns. When that producer also goes to priority 0,
   // the device name is empty: "local" does not step in for it.
   high->intfDeviceNameIs({po1, finalStatus(po1)->genId() + 1, "next"});
   EXPECT_EQ(names(), "left/Port-Channel1,local0");
   sw().deviceNameProducer().priorityIs(0);
   EXPECT_EQ(names(), ",local0");
}

TEST_F(InputSelectorTest, OnlyPortChannelsAreManaged) {
   // The port does become final, as any status does. It is kept out one step later, where the
   // managed directory is filled.
   addStatusProducer("odd", 1, et3);
   EXPECT_EQ(get("finalEthLagIntfStatusDir.intfStatus"), "Ethernet3 Port-Channel1");
   EXPECT_EQ(get("lag.agent.mngdIntfStatusDir.intfStatus"), "Port-Channel1");
}

TEST_F(InputSelectorTest, TheKeyIsThePortChannelsNumberModulo65536) {
   // 65541 is 65536 + 5, which leaves 5.
   sw().channelIs(Brix::IntfId("Port-Channel65541"), {.mode = Interface::LagMode::lagModeLacp});
   EXPECT_EQ(get("lacpConfig.lacpPCConfig[Port-Channel65541].lagKey"), "5");
}

} // namespace
