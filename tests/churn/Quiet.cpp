// Once the last event has been played, nothing changes but by a timer. Each timer that can change
// what the promises read is armed by a change that they read, or is re-armed by LACPDUs, which stop
// only upon such a change at the other end of the cable, or upon an event:
//
//  - the receive machine times out 90 s after the last LACPDU at the slow rate, 3 s at the fast;
//  - an expired partner is dropped 3 s later;
//  - a fallback period runs from the last LACPDU, and again from its own end while a partner is
//    current, so it ends no later than one fallback time-out after the last partner stopped being
//    current;
//  - the aggregate wait (2 s), a LACPDU's period at the fast rate (1 s) and deferred work (a tick)
//    may lie unseen between two changes.
//
// So each change follows the one before within the longest time-out and those short steps, and a
// network in which nothing read has changed for longer than that has settled, however long its
// chain of time-outs. The other long timers change nothing read: churn detection (60 s) only marks
// the churn states, the counters are published once a minute while fallback follows the engine's
// own, and a fallback mismatch with an MLAG peer is logged after 120 s, nothing more.
//
// Two kinds of network go on changing for ever, and are read between turns (Turns):
//
//  - A fallback time-out no longer than the partner's period flips the port-channel in and out of
//    fallback once a period. Where the two are as long, the time-out and the LACPDU that ends it
//    fall due together, and the state is read only once all that was due has run, so the flip is
//    not seen; what it sets off may be, since for that tick it takes its group's place from
//    another port-channel. Where the time-out is shorter, the flip is seen.
//  - Two port-channels of one switch that are cabled to each other, and held to one place of a
//    hardware group that both have ports in, take turns at it. A turn may last a few ticks.
//
// What shows either kind may thus last less than a stride, and is noted as it happens rather than
// sampled (Moments): each entry into fallback and exit from it, and each change of a port's LACP
// state. The turns reach the ports of the port-channels that take them, their partners one cable
// on, and the partners' port-channels. Of those port-channels, a port whose link is down hears
// nothing, but keeps the partner that it heard last, and so stays in the aggregator: its mux state
// follows the aggregator's, which the turns move. Nothing else is reached.
//
// A network that goes on changing in any other way that can be seen, such as two switches whose
// port-channels take their groups' places from each other for ever, never settles.
#include "Quiet.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "Promises.h"
#include "Vask/Path.h"

namespace Churn {
namespace {

using Interface::LagFallbackType;

constexpr double slowTimeout = 90;
// The aggregate wait, a fast period, and a stride to spare.
constexpr double shortSteps = 2 + 1 + 2;
// A change later than this after the check began breaks the promise to settle. It leaves room for
// a chain of six slow time-outs.
constexpr double cap = 600;
// What the promises read is compared this often: often enough that a state which holds for half a
// second is seen, seldom enough to cost little beside the network itself.
constexpr double stride = 0.5;
constexpr double tickSeconds = 0.01;
constexpr int maxWaitTicks = 100;

enum class What : std::uint8_t {
   channel,
   fallback,
   reason,
   lacp,
   mux,
   link,
   errdisabled,
   leftovers
};

// One piece of what the promises read.
struct Item {
   const Host::Switch* sw;
   Brix::IntfId intfId;
   What what;
   auto operator<=>(const Item&) const = default;
};

std::string nameOf(const Item& item) {
   static const char* const whats[] = {"final status", "fallback", "reason",         "LACP status",
                                       "mux state",    "link",     "error-disabled", "leftovers"};
   return item.sw->name() + ' ' + (item.intfId ? item.intfId.stringValue() + ' ' : "") +
          whats[int(item.what)];
}

// What the promises read, as bytes, item by item; built anew at every stride, so it stays cheap.
class Fingerprint {
public:
   void take(const std::vector<Host::Switch*>& switches) {
      bytes_.clear();
      items_.clear();
      for (Host::Switch* sw : switches) {
         take(*sw);
      }
   }

   bool operator==(const Fingerprint& other) const { return bytes_ == other.bytes_; }

   // The items that differ, or that only one of the two has.
   std::set<Item> changed(const Fingerprint& other) const {
      const auto mine = slices();
      const auto theirs = other.slices();
      std::set<Item> items;
      for (const auto& [item, bytes] : mine) {
         const auto found = theirs.find(item);
         if (found == theirs.end() || found->second != bytes) {
            items.insert(item);
         }
      }
      for (const auto& [item, bytes] : theirs) {
         if (!mine.contains(item)) {
            items.insert(item);
         }
      }
      return items;
   }

private:
   void take(Host::Switch& sw) {
      for (const auto& [lag, status] : sw.finalEthLagIntfStatusDir()->intfStatus()) {
         begin(sw, lag, What::channel);
         for (const auto& [member, memberStatus] : status->member()) {
            add(member);
            add(reinterpret_cast<std::uintptr_t>(memberStatus.object()));
         }
         add(status->membersAreActive());
         add(status->linkStatus());
         add(status->operStatus());
         add(status->speed());
         begin(sw, lag, What::fallback);
         add(status->fallbackEnabled());
      }
      for (const auto& [port, status] : sw.status()->phyIntf()) {
         begin(sw, port, What::reason);
         add(status->reason());
      }
      for (const auto& [port, status] : sw.lacpStatus()->portStatus()) {
         begin(sw, port, What::lacp);
         add(status->rxSmState());
         add(status->partnerPort());
         add(status->actorPort());
         add(status->heardByPartner());
         begin(sw, port, What::mux);
         add(status->muxSmState());
      }
      for (const auto& [port, status] : sw.ethPhyIntfStatusDir()->intfStatus()) {
         begin(sw, port, What::link);
         add(status->linkStatus());
         add(status->speed());
         add(status->duplex());
         add(reinterpret_cast<std::uintptr_t>(sw.port(port).peer()));
      }
      for (const auto port : sw.lagDisabledIntfDir()->intfStatus().keys()) {
         begin(sw, port, What::errdisabled);
      }
      begin(sw, {}, What::leftovers);
      add(sw.lacpStatus()->aggStatus().size());
      add(sw.status()->lagStatus().size());
   }

   void begin(const Host::Switch& sw, Brix::IntfId intfId, What what) {
      items_.push_back({{&sw, intfId, what}, bytes_.size()});
      add(intfId);
   }

   template <class T>
   requires std::is_arithmetic_v<T> || std::is_enum_v<T>
   void add(T value) { bytes_.append(reinterpret_cast<const char*>(&value), sizeof value); }
   void add(Brix::IntfId intfId) {
      add(intfId.kind());
      add(intfId.number());
   }
   void add(const std::string& text) {
      add(text.size());
      bytes_ += text;
   }
   void add(const Lacp::LagPortId& id) {
      add(id.systemPriority);
      for (const auto octet : id.system.octets) {
         add(octet);
      }
      add(id.key);
      add(id.portPriority);
      add(id.port);
   }

   std::map<Item, std::string_view> slices() const {
      std::map<Item, std::string_view> slices;
      for (std::size_t i = 0; i < items_.size(); ++i) {
         const std::size_t end = i + 1 < items_.size() ? items_[i + 1].second : bytes_.size();
         slices[items_[i].first] =
            std::string_view(bytes_).substr(items_[i].second, end - items_[i].second);
      }
      return slices;
   }

   std::string bytes_;
   std::vector<std::pair<Item, std::size_t>> items_;
};

// Notes the moment of each change that shows a turn, as it happens: a port-channel entering or
// leaving fallback, and a port's LACP state. A flip may begin and end within one tick, which no
// sample sees.
class Moments {
public:
   explicit Moments(const std::vector<Host::Switch*>& switches) {
      for (Host::Switch* sw : switches) {
         for (const auto& [lag, status] : sw->finalEthLagIntfStatusDir()->intfStatus()) {
            watches_.push_back(std::make_unique<FallbackWatch>(*sw, status, *this));
         }
         for (const auto& [port, status] : sw->lacpStatus()->portStatus()) {
            watches_.push_back(std::make_unique<LacpWatch>(*sw, status, *this));
         }
      }
   }

   // The watchers hold this very object.
   Moments(const Moments&) = delete;
   Moments& operator=(const Moments&) = delete;

   // What has changed since the time given. A port-channel counts only once it has gone into
   // fallback and out again, or out and in: a flip.
   std::set<Item> since(double time) const {
      std::set<Item> items;
      for (const auto& [item, last] : last_) {
         if (last.back() > time && (item.what != What::fallback || last.front() > time)) {
            items.insert(item);
         }
      }
      return items;
   }

private:
   template <class T>
   struct Watch : Vask::Watcher<const T, Host::Switch> {
      Watch(Host::Switch& sw, const Vask::Ptr<const T>& status, Moments& moments) :
         Vask::Watcher<const T, Host::Switch>(sw, status), moments(moments) {}
      void changed(What what) {
         auto& last = moments.last_[{&this->owner(), this->notifier().intfId(), what}];
         last = {last.back(), Vask::now()};
      }
      Moments& moments;
   };

   struct FallbackWatch : Watch<Interface::EthLagIntfStatus> {
      using Watch::Watch;
      void onFallbackEnabled() override { changed(What::fallback); }
   };

   // What the fingerprint reads of a port's LACP status.
   struct LacpWatch : Watch<Lacp::LacpIntfStatus> {
      using Watch::Watch;
      void onRxSmState() override { changed(What::lacp); }
      void onPartnerPort() override { changed(What::lacp); }
      void onActorPort() override { changed(What::lacp); }
      void onHeardByPartner() override { changed(What::lacp); }
      void onMuxSmState() override { changed(What::mux); }
   };

   std::vector<std::unique_ptr<Vask::Notifiee>> watches_;
   // The last two moments of each change, the later last.
   std::map<Item, std::array<double, 2>> last_;
};

// The longest time-out that can still end, and the short steps that may follow it unseen.
double quietTime(const std::vector<Host::Switch*>& switches) {
   double longest = slowTimeout;
   for (const Host::Switch* sw : switches) {
      for (const auto& [lag, config] : sw->ethLagIntfConfigDir()->intfConfig()) {
         if (config->fallback() != LagFallbackType::fallbackNone) {
            longest = std::max(longest, config->fallbackTimeout());
         }
      }
   }
   return longest + shortSteps;
}

// The agent's deferred work: its queues, and member selection's own.
bool hasQueuedWork(Host::Switch* sw) {
   for (const char* busy : {"lag.agent.setMembersSm.setMembersInProgress",
                            "lag.agent.setMembersSm.dwHandleMember.inProgress",
                            "lag.agent.setMembersSm.dwHandleActiveSubset.inProgress",
                            "lag.agent.lagActivateMembersSm.dwHandleAgg.inProgress",
                            "lag.agent.lagActivateMembersSm.dwFinalizeMembers.inProgress",
                            "lacp.agent.lacpSm.dwLacpPduRx.inProgress",
                            "lacp.agent.lacpSm.dwHandleSelection.inProgress"}) {
      if (Vask::Path(sw, busy).text() == "true") {
         return true;
      }
   }
   return false;
}

void runPastQueuedWork(const std::vector<Host::Switch*>& switches) {
   for (int tick = 0; tick < maxWaitTicks && std::ranges::any_of(switches, hasQueuedWork); ++tick) {
      Vask::activityManager().run(tickSeconds);
   }
}

// An interface of one switch.
using Place = std::pair<const Host::Switch*, Brix::IntfId>;

// A port-channel takes turns when it flips in and out of fallback, or when it is one of two of a
// switch that are cabled to each other, by ports of one group or, where each has ports in a group
// that they share, of two, and that group has fewer places than port-channels with ports in it.
// Two such port-channels need two places of the group to form; with one left, whichever has it
// waits for the other, which is silent until it has the place, and gives it up once that silence
// times out; then the other does the same. Nothing short of a place held for good by a port-channel
// that cannot form would end it. A port-channel that takes turns gives and takes the places of its
// groups, and so the others of each group without room for all take turns with it. The turns reach
// the ports of the port-channels that take them and, one cable on, their partners and the partners'
// port-channels, with the ports of those that hear nothing, and nothing else.
class Turns {
public:
   explicit Turns(const std::vector<Host::Switch*>& switches) {
      for (Host::Switch* sw : switches) {
         for (const auto port : sw->ethPhyIntfStatusDir()->intfStatus().keys()) {
            ports_[{sw, port}] = &sw->port(port);
            ends_[&sw->port(port)] = {sw, port};
         }
      }
      findContended();
   }

   // Whether the changes are those of such turns alone.
   bool explain(const std::set<Item>& changes) {
      for (const Item& item : changes) {
         if (item.what == What::lacp || item.what == What::mux) {
            findLoop(*item.sw, item.intfId);
         } else if (item.what == What::fallback) {
            turning_.insert({item.sw, item.intfId});
         }
      }
      if (turning_.empty()) {
         return false;
      }
      addGroupMates();
      for (const auto& [sw, lag] : turning_) {
         reached_.insert({sw, lag});
         for (const auto& [end, port] : ports_) {
            if (end.first == sw && channelOf(*sw, end.second) == lag && port->peer()) {
               const auto& far = ends_.at(port->peer());
               reached_.insert(far);
               reached_.insert({far.first, channelOf(*far.first, far.second)});
            }
         }
      }
      addUnheard();
      return std::ranges::all_of(changes, [&](const Item& item) { return reaches(item); });
   }

private:
   void findLoop(const Host::Switch& sw, Brix::IntfId port) {
      const auto near = ports_.find({&sw, port});
      if (near == ports_.end() || !near->second->peer()) {
         return;
      }
      const auto& [farSw, farPort] = ends_.at(near->second->peer());
      const auto nearLag = channelOf(sw, port);
      const auto farLag = channelOf(sw, farPort);
      if (farSw == &sw && nearLag && farLag && nearLag != farLag &&
          shareGroup(sw, nearLag, farLag)) {
         turning_.insert({&sw, nearLag});
         turning_.insert({&sw, farLag});
      }
   }

   // A hardware group of one switch.
   using Group = std::pair<const Host::Switch*, const Hardware::Lag::EthLagGroup*>;

   // The groups in which more port-channels have ports than there are places: only there does a
   // port-channel wait for a place that another gives up.
   void findContended() {
      std::map<Group, std::set<Brix::IntfId>> channels;
      for (const auto& [place, port] : ports_) {
         const auto lag = channelOf(*place.first, place.second);
         const auto group = groupOf(*place.first, place.second);
         if (lag && group) {
            channels[{place.first, group.get()}].insert(lag);
         }
      }
      for (const auto& [group, lags] : channels) {
         if (lags.size() > group.second->maxPortChannels()) {
            contended_.insert(group);
         }
      }
   }

   // The port's group, if it is contended.
   std::optional<Group> contendedGroup(const Place& port) const {
      const Group group{port.first, groupOf(*port.first, port.second).get()};
      return contended_.contains(group) ? std::optional(group) : std::nullopt;
   }

   // Whether both port-channels have ports in one contended group.
   bool shareGroup(const Host::Switch& sw, Brix::IntfId one, Brix::IntfId other) const {
      std::set<Group> groups;
      for (const auto& [place, port] : ports_) {
         const auto group = contendedGroup(place);
         if (group && place.first == &sw && channelOf(sw, place.second) == one) {
            groups.insert(*group);
         }
      }
      return std::ranges::any_of(ports_, [&](const auto& entry) {
         const auto group = contendedGroup(entry.first);
         return group && entry.first.first == &sw && channelOf(sw, entry.first.second) == other &&
                groups.contains(*group);
      });
   }

   void addGroupMates() {
      std::set<Group> groups;
      for (const auto& [place, port] : ports_) {
         const auto group = contendedGroup(place);
         if (group && turning_.contains({place.first, channelOf(*place.first, place.second)})) {
            groups.insert(*group);
         }
      }
      for (const auto& [place, port] : ports_) {
         const auto group = contendedGroup(place);
         const auto lag = channelOf(*place.first, place.second);
         if (lag && group && groups.contains(*group)) {
            turning_.insert({place.first, lag});
         }
      }
   }

   // A port whose link is down hears nothing, and keeps the partner that it heard last; so it stays
   // in its aggregator, and its mux state follows the aggregator's. Where the turns reach its
   // port-channel, they reach its mux state too, and nothing else of it.
   void addUnheard() {
      for (const auto& [place, port] : ports_) {
         const auto& [sw, intfId] = place;
         if (port->status()->linkStatus() != Interface::LinkStatus::linkUp &&
             reached_.contains({sw, channelOf(*sw, intfId)})) {
            unheard_.insert(place);
         }
      }
   }

   bool reaches(const Item& item) const {
      switch (item.what) {
      case What::leftovers:
         return std::ranges::any_of(reached_,
                                    [&](const auto& end) { return end.first == item.sw; });
      case What::channel:
      case What::fallback: return reached_.contains({item.sw, item.intfId});
      case What::mux:
         if (unheard_.contains({item.sw, item.intfId})) {
            return true;
         }
         [[fallthrough]];
      case What::reason:
      case What::lacp:
         return reached_.contains({item.sw, item.intfId}) ||
                turning_.contains({item.sw, channelOf(*item.sw, item.intfId)});
      default: return false;
      }
   }

   std::map<Place, Host::Port*> ports_;
   std::map<const Host::Port*, Place> ends_;
   // Port-channels that take turns, the ports and port-channels that the turns reach, and the ports
   // of those port-channels that hear nothing.
   std::set<Place> turning_;
   std::set<Place> reached_;
   std::set<Place> unheard_;
   std::set<Group> contended_;
};

// Names the first interface that changes, or else the first switch, and lists all that change.
[[noreturn]] void neverSettles(const std::set<Item>& changes) {
   const auto named =
      std::ranges::find_if(changes, [](const Item& item) { return bool(item.intfId); });
   const Item& first = named != changes.end() ? *named : *changes.begin();
   std::string what = first.sw->name() + ' ' + first.intfId.stringValue() +
                      ": never settles\nstill changing after " + std::to_string(int(cap)) + " s:";
   for (const Item& item : changes) {
      what += "\n   " + nameOf(item);
   }
   throw Violation(what);
}

} // namespace

void settle(const std::vector<Host::Switch*>& switches) {
   const double quiet = quietTime(switches);
   const double start = Vask::now();
   Fingerprint last;
   Fingerprint next;
   runPastQueuedWork(switches);
   last.take(switches);
   Moments moments(switches);
   // The last event counts as a change: one that changes nothing read, such as muting a port, may
   // still set off a time-out.
   double lastChange = start;
   // What has changed in the last quiet time before a change past the cap: all that keeps changing.
   std::set<Item> changes;
   while (Vask::now() - lastChange <= quiet) {
      Vask::activityManager().run(stride);
      next.take(switches);
      if (next == last) {
         continue;
      }
      // A change that deferred work is about to undo is not taken for one.
      runPastQueuedWork(switches);
      next.take(switches);
      if (next == last) {
         continue;
      }
      if (Vask::now() - start > cap - quiet) {
         changes.merge(next.changed(last));
      }
      if (Vask::now() - start > cap) {
         // Here what changed for a moment counts too, whatever undid it.
         changes.merge(moments.since(start + cap - quiet));
         if (!Turns(switches).explain(changes)) {
            neverSettles(changes);
         }
         break;
      }
      std::swap(last, next);
      lastChange = Vask::now();
   }
   runPastQueuedWork(switches);
}

} // namespace Churn
