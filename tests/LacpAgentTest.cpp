// The LACP root and its creator, as a host sets them through the generic interface.
#include "LacpAgent.h"

#include "support/SwitchTest.h"

namespace {

using Lacp::Agent::AgentCreator;
using Lacp::Agent::Root;
using testing::ElementsAre;
using testing::IsEmpty;

// Writes down each notification by name in the order of arrival, so that a test can tell a
// replaced child from one that was kept.
struct Listener : Vask::PtrInterface {
   struct VaskRoot : Vask::Watcher<const Root, Listener> {
      using Watcher::Watcher;
      void onAgent() override { owner().heard.emplace_back("agent"); }
   };
   struct VaskCreator : Vask::Watcher<const AgentCreator, Listener> {
      using Watcher::Watcher;
      void onLacpPamMan() override { owner().heard.emplace_back("lacpPamMan"); }
      void onLacpSm() override { owner().heard.emplace_back("lacpSm"); }
   };

   // The creator's watcher is bound to the creator of this moment; one that replaces it later is
   // not followed.
   explicit Listener(const Vask::Ptr<Root>& root) :
      rootWatcher(*this, root), creatorWatcher(*this, root->agent()) {}

   VaskRoot rootWatcher;
   VaskCreator creatorWatcher;
   std::vector<std::string> heard;
};

class LacpAgentTest : public SwitchTest {
protected:
   // Empties the record as it reads it, so each expectation covers only what came since the one
   // before.
   std::vector<std::string> heard() const { return std::exchange(listener_->heard, {}); }

   // Initialized in this order: the creator and the listener are both taken from the root.
   Vask::Ptr<Root> root_ = Vask::downcast<Root>(sw().lacp());
   Vask::Ptr<AgentCreator> creator_ = root_->agent();
   Vask::Ptr<Listener> listener_ = Vask::make<Listener>(root_);
};

TEST_F(LacpAgentTest, TheSameInputsKeepAChildAndOthersReplaceIt) {
   auto manager = creator_->lacpPamMan()->inputs();
   auto engine = creator_->lacpSm()->inputs();
   // A different activity configuration alone doesn't make the inputs different: the engine stays
   // and nothing is heard.
   engine.vaskFwkActivity = Vask::make<Vask::ActivityConfig>("another");
   root_->agentIs(creator_->inputs());
   creator_->lacpPamManIs(manager);
   creator_->lacpSmIs(engine);
   EXPECT_THAT(heard(), IsEmpty());

   manager.name = "another";
   EXPECT_EQ(creator_->lacpPamManIs(manager)->name(), "another");
   // The counters do count as a difference. The replacement is heard once and the first deletion
   // once more; the second deletion finds nothing and is silent.
   engine.txCounters = Vask::make<Lacp::Input::LacpCounters>("another");
   creator_->lacpSmIs(engine);
   EXPECT_TRUE(creator_->lacpSmDel());
   EXPECT_FALSE(creator_->lacpSmDel());
   EXPECT_THAT(heard(), ElementsAre("lacpPamMan", "lacpSm", "lacpSm"));

   // Another status replaces the whole creator. The new one starts without children, and the old
   // one, still held by the fixture, loses its parent.
   path("lacp.agent").instantiate({{"status", Vask::make<Lacp::LacpStatus>("another")}});
   EXPECT_THAT(heard(), ElementsAre("agent"));
   EXPECT_EQ(get("lacp.agent") + ' ' + get("lacp.agent.lacpPamMan"), "LacpAgent none");
   EXPECT_EQ(creator_->parent(), nullptr);
}

TEST_F(LacpAgentTest, TheRootIsPublishedWhileItRunsAndStopsThoughSomebodyHoldsIt) {
   const std::string published = "globalDir.entityPtr[Lacp].entityPtr[root]";
   EXPECT_EQ(get("lacpStatus.lacpAgentName"), "\"Lacp\"");
   EXPECT_EQ(path(published).object(), root_);
   play("agent stop");
   EXPECT_EQ(get(published), "none");
   // With the agent stopped, configuring a port must no longer produce a status, although root_
   // keeps the object alive.
   sw().lacpConfig()->lacpIntfConfigIs(et1);
   EXPECT_FALSE(sw().lacpStatus()->portStatus(et1));
}

} // namespace
