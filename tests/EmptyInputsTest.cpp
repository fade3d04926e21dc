// Objects built by name, as a host builds them, with some of their inputs left empty: each waits
// for what it lacks, or does what it can without it, and never reaches for what is not there.
#include "Lag/LacpSm.h"
#include "TrunkdModeSelector.h"
#include "TrunkdOutputReasonsLacp.h"
#include "support/SwitchTest.h"

namespace {

using namespace Lag::Agent;
using Interface::LinkStatus;
using testing::IsEmpty;

// What an input is set to when it is taken away.
const Vask::Value nothing = Vask::Ptr<Vask::PtrInterface>();

// A port-channel that nobody else knows of, with Ethernet1 as its one member.
struct World {
   // Enters the port-channel as LACP in the configuration, and puts one and the same status object
   // in both status directories, so a change made through either is seen in both. The LACP entries
   // are made but left as they come. A case then passes on only the parts it wants its object to
   // have.
   World() {
      const auto config = Vask::make<Interface::EthLagIntfConfig>(po1);
      config->modeIs(Interface::LagMode::lagModeLacp);
      in->ethLagIntfConfigDir()->intfConfigIs(config);
      in->finalEthLagIntfStatusDir()->intfStatusIs(in->ethLagIntfStatusDir()->intfStatusIs(po1));
      in->lacpConfig()->lacpPCConfigIs(po1);
      in->lacpStatus()->lagStatusIs(po1);
      members->configIs(config);
      members->phyIntfIs(link);
   }

   // Writes nothing for the port-channel, whatever its member's link does.
   void expectNothingWritten() const {
      // Whatever state the link began in, the second write is a change, so an object that watches
      // the link is certain to be notified at least once.
      for (const auto status : {LinkStatus::linkUp, LinkStatus::linkDown}) {
         link->linkStatusIs(status);
      }
      EXPECT_FALSE(results->activeSubset());
      EXPECT_EQ(results->inactiveReasons().size(), 0u);
   }

   // The full set for ReasonsSm; the LacpReasonsSm case adds three more to it. The values are this
   // world's own objects, so a check can read the results directly.
   Vask::Arguments reasonsInputs() const {
      return {{"internalConfig", results},
              {"internalStatus", internal},
              {"lagStatus", in->inputStatusDir()},
              {"lagPhyConfig", members}};
   }

   // Has to stay the first field: the two below are created inside its status directory, and
   // fields are initialized in the order of their declaration.
   const Vask::Ptr<Host::AgentInputs> in = Vask::make<Host::AgentInputs>("left");
   const Vask::Ptr<Lag::EthLagIntfInternalConfig> results = in->status()->lagConfigIs(po1);
   const Vask::Ptr<Lag::EthLagIntfInternalStatus> internal = in->status()->lagStatusIs(po1);
   const Vask::Ptr<EthLagIntfPhyConfig> members = Vask::make<EthLagIntfPhyConfig>(po1);
   const Vask::Ptr<Interface::EthPhyIntfStatus> link = Vask::make<Interface::EthPhyIntfStatus>(et1);
   const Vask::Ptr<Ulvo::TimerWheel> wheel =
      Vask::make<Ulvo::TimerWheel>(Ulvo::TimerWheel::Inputs{.tickMsecs = 10});
};

class EmptyInputsTest : public PlatformTest {};

// One row of the table: the type to build by name, the inputs it gets and what must then hold.
// Both functions receive the same World, which lets a check compare the object's output with the
// very objects it was given.
struct Case {
   const char* type;
   std::function<Vask::Arguments(World&)> given;
   // Drives the object and checks what it did.
   std::function<void(World&, const Vask::Ptr<Vask::PtrInterface>&)> check;
};

TEST_F(EmptyInputsTest, AnObjectWithoutSomeOfItsInputsDoesWhatItCanWithTheRest) {
   const Case cases[] = {
      {"Lag::Agent::LagActivateMembersSm", [](auto&) { return Vask::Arguments{}; },
       [](auto&, const auto& object) {
          // Both handlers are told of a port-channel that the object has no directory to look up
          // in. They must return without creating a machine or a holder for it.
          Vask::call(*object, "handleActivateMemberSm", {po1});
          Vask::call(*object, "handleLagStatus", {po1});
          const auto selector = Vask::downcast<LagActivateMembersSm>(object);
          EXPECT_FALSE(selector->lacpActivateMemberSm(po1));
          EXPECT_FALSE(selector->lacpLagStatusHolder(po1));
       }},
      // The configuration asks for a machine that can't be built; the engine's status is held.
      {"Lag::Agent::LagActivateMembersSm",
       [](auto& w) {
          return Vask::Arguments{{"lagIntfConfigDir", w.in->ethLagIntfConfigDir()},
                                 {"lacpStatus", w.in->lacpStatus()}};
       },
       [](auto& w, const auto& object) {
          Vask::call(*object, "handleActivateMemberSm", {po1});
          const auto selector = Vask::downcast<LagActivateMembersSm>(object);
          EXPECT_FALSE(selector->lacpActivateMemberSm(po1));
          // ASSERT leaves this lambda if there is no holder, which keeps the next line from
          // following a null pointer. That line compares identity: the holder refers to the
          // engine's own status object, not to a copy.
          ASSERT_TRUE(selector->lacpLagStatusHolder(po1));
          EXPECT_EQ(selector->lacpLagStatusHolder(po1)->lls(), w.in->lacpStatus()->lagStatus(po1));
       }},
      {"Lag::Agent::StaticLagActivateMemberSm",
       [](auto& w) {
          return Vask::Arguments{{"lagInternalConfig", w.results}, {"lagIntfPhyConfig", w.members}};
       },
       [](auto& w, const auto& object) {
          // Both inputs given here belong to Port-Channel1, yet the id is a default one: the
          // machine doesn't take it from either of them, and asking for it must not fail.
          EXPECT_EQ(Vask::downcast<StaticLagActivateMemberSm>(object)->intfId(), Brix::IntfId());
          Vask::call(*object, "handleCompatibleSubset");
          w.expectNothingWritten();
       }},
      {"Lag::Agent::LacpActivateMemberSm",
       [](auto& w) {
          return Vask::Arguments{{"lagInternalConfig", w.results},
                                 {"lagIntfPhyConfig", w.members},
                                 {"lacpConfig", w.in->lacpConfig()}};
       },
       [](auto& w, const auto& object) {
          EXPECT_EQ(Vask::downcast<LacpActivateMemberSm>(object)->intfId(), Brix::IntfId());
          Vask::call(*object, "handleCompatibleSubset");
          // A second port joins after the machine was built, so the arrival of a member is tried
          // as well as the link changes that follow. Neither may leave an entry for a port in the
          // LACP configuration.
          w.members->phyIntfIs(Vask::make<Interface::EthPhyIntfStatus>(et2));
          w.expectNothingWritten();
          EXPECT_EQ(w.in->lacpConfig()->lacpIntfLagConfig().size(), 0u);
       }},
      // Without an aggregator the decision is that there are no members.
      {"Lag::Agent::LacpFinalizeMembersSm",
       [](auto& w) {
          return Vask::Arguments{
             {"ethLagIntfStatus", w.in->finalEthLagIntfStatusDir()->intfStatus(po1)},
             {"ethLagIntfInternalConfig", w.results},
             {"lacpStatus", w.in->lacpStatus()},
             {"lagIntfPhyConfig", w.members}};
       },
       [](auto& w, const auto& object) {
          EXPECT_EQ(Vask::downcast<LacpFinalizeMembersSm>(object)->intfId(), Brix::IntfId());
          // A member is put in first so that the empty list below is a result of the call and not
          // just the initial state. The handler is called directly, without waiting for a queue to
          // reach it.
          w.results->memberIs({.intf = {et1}});
          Vask::call(*object, "deferredFinalizeMembers");
          EXPECT_THAT(w.results->member().intf, IsEmpty());
          EXPECT_TRUE(w.results->membersAreActive());
       }},
      {"Lacp::LacpPortSm",
       [](auto& w) {
          return Vask::Arguments{{"portStatus", Vask::make<Lacp::LacpIntfStatus>(et1)},
                                 {"timerWheel", w.wheel}};
       },
       [](auto&, const auto& object) {
          const auto port = Vask::downcast<Lacp::LacpPortSm>(object);
          // The status given is that of Ethernet1, but the id does not come from it. Without the
          // other inputs the port counts as not enabled for LACP.
          EXPECT_EQ(port->intfId(), Brix::IntfId());
          EXPECT_FALSE(port->lacpEnabled());
       }},
      // A reason machine is not built without its inputs; one can still be taken away from it
      // afterwards.
      {"Lag::Agent::ReasonsSm", [](auto& w) { return w.reasonsInputs(); },
       [](auto&, const auto& object) {
          // The path write hands the machine an empty reference while it is running. The id turns
          // into the default one, so it is read through this input each time and not remembered
          // from construction.
          Vask::Path(object, "internalConfig").valueIs(nothing);
          EXPECT_EQ(Vask::downcast<ReasonsSm>(object)->intfId(), Brix::IntfId());
       }},
      // Without the port-channel's status no fallback is active, and so the reason is written.
      {"Lag::Agent::LacpReasonsSm",
       [](auto& w) {
          auto given = w.reasonsInputs();
          given["lagIntfStatus"] = w.in->finalEthLagIntfStatusDir()->intfStatus(po1);
          given["lacpStatus"] = w.in->lacpStatus();
          given["llsHolder"] = Vask::make<LacpLagStatusHolder>(po1);
          return given;
       },
       [](auto& w, const auto& object) {
          // Individual fallback is switched on first, and while it lasts the LACP reason is held
          // back: the text for Ethernet1 must be the same before and after the call.
          w.in->finalEthLagIntfStatusDir()->intfStatus(po1)->fallbackEnabledIs(
             Interface::LagFallbackType::fallbackIndividual);
          const auto before = w.results->inactiveReasons(et1);
          Vask::call(*object, "assignLacpReason", {et1, Vask::String8("spoken for")});
          EXPECT_EQ(w.results->inactiveReasons(et1), before);

          // The same call with the same text now gets through, because the fallback was known only
          // from this input. Deleting the reason then removes the entry for the port altogether,
          // instead of leaving an empty text.
          Vask::Path(object, "lagIntfStatus").valueIs(nothing);
          const auto reasons = Vask::downcast<LacpReasonsSm>(object);
          EXPECT_EQ(reasons->fallbackEnabled(), Interface::LagFallbackType::fallbackNone);
          Vask::call(*object, "assignLacpReason", {et1, Vask::String8("spoken for")});
          EXPECT_EQ(w.results->inactiveReasons(et1), "spoken for");
          Vask::call(*object, "deleteLacpReason", {et1});
          EXPECT_FALSE(w.results->inactiveReasons().contains(et1));
       }},
   };
   for (const auto& c : cases) {
      SCOPED_TRACE(c.type);
      // Each case gets a fresh world, so the member or the reason that one case writes can't reach
      // the next. The object is declared after it and is therefore destroyed first, while its
      // inputs still exist.
      World world;
      const auto object = Vask::create(c.type, c.given(world));
      ASSERT_TRUE(object);
      c.check(world, object);
      // Gives timers and deferred work left by the check a chance to run while the object is
      // alive, so that a missing input used only there shows up too.
      run(1);
   }
}

} // namespace
