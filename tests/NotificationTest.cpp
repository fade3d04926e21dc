// The contracts of notifications, collections and children, where they bite.
#include "Lag/Input.h"
#include "support/SwitchTest.h"

namespace {

using testing::ElementsAre;

// Runs a function whenever the watched interface's MTU changes.
struct MtuWatcher : Vask::Watcher<const Interface::IntfStatus, Vask::PtrInterface> {
   MtuWatcher(Vask::PtrInterface& owner, const Target& target, std::function<void()> reaction) :
      Watcher(owner, target), reaction(std::move(reaction)) {}
   void onMtu() override {
      // The reaction may destroy this very watcher, and the `reaction` member with it. Calling a
      // local copy keeps the function and all that it captured alive until the call returns.
      const auto survivor = reaction;
      survivor();
   }
   std::function<void()> reaction;
};

class NotificationTest : public PlatformTest {
protected:
   // Attaches watcher `id`, which records that it was called and then does `then`.
   void watch(
      char id, const std::function<void()>& then = [] {}) {
      // `then` is captured by value because the caller's function may be a temporary. The id is
      // recorded before `then` runs, so a reaction that throws or destroys its watcher still
      // leaves its letter in `calls`.
      watchers[id] = std::make_unique<MtuWatcher>(*owner, status, [this, id, then] {
         calls += id;
         then();
      });
   }
   std::string change() {
      // Clearing first limits the result to this change. Changes that a handler makes meanwhile
      // append to the same string, so nested rounds show up in the order in which they ran.
      calls.clear();
      status->mtuInc();
      return calls;
   }

   Vask::Ptr<Vask::Entity> owner = Vask::make<Vask::Entity>("owner");
   Vask::Ptr<Interface::EthLagIntfStatus> status = Vask::make<Interface::EthLagIntfStatus>(po1);
   std::map<char, std::unique_ptr<MtuWatcher>> watchers;
   std::string calls;
};

TEST_F(NotificationTest, WatchersSeeTheStoredChangeInTheOrderInWhichTheyAttached) {
   // Reading 1 inside the handler shows that the new value is stored before anybody is told.
   watch('b', [&] { EXPECT_EQ(status->mtu(), 1); });
   watch('a');
   EXPECT_EQ(change(), "ba");
   // The MTU is already 1 after the one increment, so storing 1 again must call nobody.
   status->mtuIs(1);
   // These belong to a derived type, of which the watchers know nothing.
   status->membersAreActiveIs(true);
   status->linkStatusIs(Interface::LinkStatus::linkUp);
   EXPECT_EQ(calls, "ba");
}

TEST_F(NotificationTest, AHandlerMayDestroyAnyWatcher) {
   // Each row holds the watchers that 'b' destroys, the calls of that change, and the calls of the
   // next one. With "a" the victim has already been called, so the first round is still "abcd" and
   // the second "bcd". With "dc" both victims are still to come, so neither is called even in the
   // first round.
   for (const auto& [victims, first, second] : {std::tuple{"a", "abcd", "bcd"},
                                                {"b", "abcd", "acd"},
                                                {"c", "abd", "abd"},
                                                {"d", "abc", "abc"},
                                                {"dc", "ab", "ab"},
                                                {"abcd", "ab", ""}}) {
      watchers.clear();
      watch('a');
      // For "b" and "abcd" the handler destroys its own watcher in the middle of this loop. The
      // loop can go on because `victims` belongs to the copied function that onMtu is running.
      watch('b', [&, victims = std::string(victims)] {
         for (const char victim : victims) {
            watchers.erase(victim);
         }
      });
      watch('c');
      watch('d');
      EXPECT_EQ(change(), first) << victims;
      EXPECT_EQ(change(), second) << victims;
   }
}

TEST_F(NotificationTest, AWatcherAttachedMeanwhileHearsOnlyLaterChanges) {
   watch('a', [&] {
      // The nested change raises the MTU to 2, so this condition also keeps the handler from
      // recursing without end.
      if (status->mtu() == 1) {
         watch('n');
         watchers.erase('c');
         status->mtuInc();
      }
   });
   watch('b');
   watch('c');
   // The outer round calls 'a', which attaches 'n', destroys 'c' and changes the MTU again. The
   // nested round runs to its end first and gives "abn". Then the outer round resumes with 'b'; it
   // skips 'n', which was attached after its change, and 'c', which is gone.
   EXPECT_EQ(change(), "a"
                       "abn"
                       "b");
}

TEST_F(NotificationTest, AnExceptionStopsOnlyTheWatcherThatThrew) {
   watch('a', [] { throw std::runtime_error("first"); });
   watch('b', [&] {
      // The watcher is gone before it throws, yet the log must still be able to name its owner.
      watchers.erase('b');
      throw std::runtime_error("second");
   });
   watch('c');
   EXPECT_EQ(change(), "abc");
   EXPECT_THAT(logged("exception"), ElementsAre("0.000 exception in a handler of owner: first",
                                                "0.000 exception in a handler of owner: second"));
}

TEST_F(NotificationTest, AHandlerMayDropTheLastReferencesToTheNotifierAndToItsOwner) {
   // Plain references are taken beforehand, since the handler sets both pointers to null.
   Interface::EthLagIntfStatus& notifier = *status;
   Vask::Entity& watching = *owner;
   watch('a', [&] {
      watchers.clear();
      status = nullptr;
      owner = nullptr;
      // The fixture has given up its references by now, but both objects must still answer with
      // their names until the handler returns.
      calls += notifier.name() + watching.name();
   });
   notifier.mtuInc();
   EXPECT_EQ(calls, "aPort-Channel1owner");
}

TEST_F(NotificationTest, AChildThatLeavesIsOrphanedAndSilencedBeforeAnybodyIsTold) {
   struct DirWatcher : Vask::Watcher<Lag::Input::Status, Vask::PtrInterface> {
      using Watcher::Watcher;
      // Records the parent as it stands at the moment of the notice, which a check after the
      // deletion could not tell.
      void onPhyIntf(Brix::IntfId) override { parents.push_back(child->parent()); }
      Vask::Ptr<Vask::Entity> child;
      std::vector<const Vask::PtrInterface*> parents;
   };
   auto dir = Vask::make<Lag::Input::Status>("dir");
   // The child takes the place of the fixture's owner, so that watch() attaches 'a' in the name of
   // an object that the directory can delete.
   owner = dir->phyIntfIs(et1);
   const auto survivor = dir->phyIntfIs(et2);
   watch('a');
   EXPECT_EQ(change(), "a");
   {
      DirWatcher watcher(*status, dir);
      watcher.child = owner;
      // Asking for an entry that exists returns the same object and announces nothing, so
      // `parents` below holds just the one null from the deletion.
      EXPECT_EQ(dir->phyIntfIs(et1), owner);
      dir->phyIntfDel(et1);
      EXPECT_THAT(watcher.parents, ElementsAre(nullptr));
   }
   // The test still holds the child and its watcher, so the silence comes from leaving the
   // directory and not from destruction.
   EXPECT_EQ(change(), "");

   EXPECT_EQ(survivor->parent(), dir.get());
   dir = nullptr;
   EXPECT_EQ(survivor->parent(), nullptr);
}

TEST(CollectionTest, AWalkIsInNaturalOrderAndSurvivesEveryChange) {
   const auto port = [](int number) { return Brix::IntfId("Ethernet" + std::to_string(number)); };
   const auto cause = Vask::make<Errdisable::CauseStatus>("cause");
   // The numbers are stored out of order, and 10 must come after 2 and 3, where a comparison of
   // plain text would put it before them.
   for (const int number : {10, 2, 1, 3, 20}) {
      cause->intfStatusIs(port(number), number);
   }
   std::vector<double> seen;
   // At 2 the walk loses its current entry and the next one, 3. The new 0 lies behind it and is
   // not visited, while the new 5 lies ahead and is. At 10 everything is deleted, so 20 is not
   // reached.
   for (const auto& [id, value] : cause->intfStatus()) {
      seen.push_back(value);
      if (id == port(2)) {
         cause->intfStatusDel(port(2));
         cause->intfStatusDel(port(3));
         cause->intfStatusIs(port(0), 0);
         cause->intfStatusIs(port(5), 5);
      } else if (id == port(10)) {
         cause->intfStatusDelAll();
      }
   }
   EXPECT_THAT(seen, ElementsAre(1, 2, 5, 10));
}

// The place of an entry that leaves is kept for the next, but not what it held.
TEST(CollectionTest, AnErasedValueDiesWithItsEntry) {
   struct Probe : Vask::PtrInterface {
      explicit Probe(bool& gone) : gone(gone) {}
      ~Probe() override { gone = true; }
      bool& gone;
   };
   // Both flags are declared before `probes` and so outlive it, as the destructor of a probe
   // writes to its flag.
   bool firstGone = false;
   bool secondGone = false;
   Vask::Collection<int, Vask::Ptr<Probe>> probes;
   probes.store(1, Vask::make<Probe>(firstGone));
   EXPECT_TRUE(probes.erase(1));
   EXPECT_TRUE(firstGone);
   EXPECT_FALSE(probes.erase(1));

   probes.store(3, Vask::make<Probe>(secondGone));
   // A null reference is an ordinary value here. Storing key 2 after key 3 must keep the walk
   // sorted and leave the probe under 3 alive.
   probes.store(2, nullptr);
   std::vector<int> keys;
   for (const auto& [key, probe] : probes) {
      keys.push_back(key);
   }
   EXPECT_THAT(keys, ElementsAre(2, 3));
   EXPECT_FALSE(secondGone);
}

TEST(CollectionTest, BothEndsOfALoopedCableAreTwoKeysThoughTheyAreEquivalent) {
   const Lacp::LagPortId a{.key = 1};
   const Lacp::LagPortId b{.key = 2};
   const Lacp::LagId there{a, b};
   const Lacp::LagId back{b, a};
   EXPECT_FALSE(there < back || back < there);
   // The order of the ends does not count: keys 1 and 2 come before keys 1 and 3. Comparing the
   // first ends alone would set 2 against 1 and answer false.
   EXPECT_TRUE((Lacp::LagId{b, a} < Lacp::LagId{a, {.key = 3}}));

   const auto status = Vask::make<Lacp::LacpStatus>("status");
   EXPECT_NE(status->aggStatusIs(there), status->aggStatusIs(back));
}

TEST(CollectionTest, AnEmptyTextIsAnEntryButAnEmptyReferenceIsRefused) {
   const auto internal = Vask::make<Lag::EthLagIntfInternalStatus>(po1);
   internal->unselectedReasonsIs(et1, "");
   EXPECT_TRUE(internal->unselectedReasons().contains(et1));

   const auto config = Vask::make<Lag::Config>("config");
   EXPECT_THAT([&] { config->phyIntfIs(nullptr); },
               testing::ThrowsMessage<Vask::RangeException>(
                  "null _phyIntf parameter to mutator for Lag::Config::phyIntf not allowed\""));
   // The refused call must leave no entry behind.
   EXPECT_TRUE(config->phyIntf().empty());
}

} // namespace
