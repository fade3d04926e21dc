// What neighbours do beyond the host's commands.
#include "World.h"

#include "Events.h"
#include "Promises.h"
#include "Quiet.h"
#include "Vask/Log.h"
#include "Vask/Type.h"
#include "Words.h"

namespace Churn {
namespace {

// Turns a null into a RangeException, which play() answers with false, so a replace that names an
// absent object counts as a line that makes no sense.
template <class T>
Vask::Ptr<T> existing(Vask::Ptr<T> object) {
   if (!object) {
      throw Vask::RangeException("there is nothing to replace");
   }
   return object;
}

// A new object with every writable value of the old one.
template <class T>
Vask::Ptr<T> copyOf(const Vask::Ptr<T>& old) {
   auto copy = Vask::make<T>(old->intfId());
   Vask::Value holder = copy;
   // The walk goes on through the base types, since inherited values are listed there and not in
   // the type itself.
   for (const Vask::Type* type = &T::staticType(); type; type = type->base) {
      for (const auto& attribute : type->attributes) {
         // Attributes without a setter and those with a key are passed over, so in the copy they
         // stay as the constructor left them.
         if (attribute.set && !attribute.keyType) {
            attribute.set(holder, {}, attribute.get(old, {}));
         }
      }
   }
   return copy;
}

// Directory, channel status and members each refer to the config, so all three are moved to the
// new object. Members are found by comparing with the old one, which the local pointer still
// holds.
void replaceChannelConfig(Host::Switch& sw, Brix::IntfId lag) {
   const auto old = existing(sw.ethLagIntfConfigDir()->intfConfig(lag));
   const auto config = copyOf(old);
   sw.ethLagIntfConfigDir()->intfConfigIs(config);
   sw.ethLagIntfStatusDir()->intfStatus(lag)->intfConfigIs(config);
   for (const auto& member : sw.memberProducer().phyIntf().values()) {
      if (member->lag() == old) {
         member->lagIs(config);
      }
   }
}

// Only the generation, the config and the counter are carried over; anything else starts afresh in
// the new object.
void replaceChannelStatus(Host::Switch& sw, Brix::IntfId lag) {
   const auto old = existing(sw.ethLagIntfStatusDir()->intfStatus(lag));
   const auto status = Vask::make<Interface::EthLagIntfStatus>(lag);
   status->genIdIs(old->genId());
   status->intfConfigIs(old->intfConfig());
   status->counterIs(old->counter());
   sw.ethLagIntfStatusDir()->intfStatusDel(lag);
   sw.ethLagIntfStatusDir()->intfStatusAdopt(lag, status);
   sw.allIntfStatusDir()->intfStatusIs(status);
}

// The input entry goes first and comes back last, so the debug entry is there whenever the input
// entry is. If there was no input entry, the throw comes before the debug entry is touched.
void replacePortEntries(Host::Switch& sw, Brix::IntfId port) {
   existing(sw.inputStatusDir()->phyIntfDel(port));
   sw.lagDebugDir()->phyIntfDel(port);
   sw.lagDebugDir()->phyIntfIs(port);
   sw.inputStatusDir()->phyIntfIs(port);
}

} // namespace

struct World::Mirror : Vask::Watcher<Interface::EthPhyIntfStatus, Host::Switch> {
   using Watcher::Watcher;
   // The driver goes on writing to the old object, so without these four handlers the published
   // copy would keep the values it had when it was made.
   void onLinkStatus() override { copy->linkStatusIs(notifier().linkStatus()); }
   void onOperStatus() override { copy->operStatusIs(notifier().operStatus()); }
   void onSpeed() override { copy->speedIs(notifier().speed()); }
   void onDuplex() override { copy->duplexIs(notifier().duplex()); }
   const Target copy = copyOf(target());
};

World::World() {
   Vask::diagnosticSinkIs([this](const std::string& line) {
      if (line.find("exception in a handler") != std::string::npos) {
         exception_ = line;
      }
   });
}

World::~World() {
   // The sink holds a pointer to this world and must not outlive it.
   Vask::diagnosticSinkIs(nullptr);
}

bool World::play(const std::string& line) {
   try {
      Host::Words words(line);
      if (words.skip("recable")) {
         recable(words);
      } else if (words.skip("replace")) {
         replace(words);
      } else if (words.skip("check")) {
         check(words);
      } else {
         script_.execute(line);
      }
   } catch (const Vask::RangeException&) {
      return false;
   }
   if (!exception_.empty()) {
      throw Violation(exception_);
   }
   return true;
}

std::string World::show() {
   for (const auto& name : switchNames) {
      play("switch " + name);
      play("show");
   }
   return out_.str();
}

void World::recable(Host::Words& words) {
   Host::Port& near = script_.current().port(words.port());
   Host::Switch& other = script_.named(words.name());
   Host::Port& far = other.port(words.port());
   if (near.peer() == &far) {
      return;
   }
   // Either end may be cabled to a third port. With a1-b1 and c1-b2 joined, recabling a1 to c1
   // cuts both cables and leaves b1 and b2 free.
   for (Host::Port* end : {&near, &far}) {
      if (end->peer()) {
         end->disconnect();
      }
   }
   near.connect(far);
}

void World::replace(Host::Words& words) {
   Host::Switch& sw = script_.current();
   if (words.skip("member-config")) {
      sw.memberProducer().phyIntfIs(copyOf(existing(sw.memberProducer().phyIntf(words.port()))));
   } else if (words.skip("port-status")) {
      replacePortStatus(words.port());
   } else if (words.skip("port-entries")) {
      replacePortEntries(sw, words.port());
   } else if (words.skip("channel-config")) {
      replaceChannelConfig(sw, words.channel());
   } else if (words.skip("channel-status")) {
      replaceChannelStatus(sw, words.channel());
   }
}

void World::replacePortStatus(Brix::IntfId port) {
   Host::Switch& sw = script_.current();
   // The source is the port's own status, not an earlier copy, so a second replacement follows the
   // driver directly.
   auto mirror = std::make_unique<Mirror>(sw, sw.port(port).status());
   const auto status = mirror->copy;
   // Storing the mirror destroys the port's previous one, and the copy published before stops
   // following.
   mirrors_[{sw.name(), port}] = std::move(mirror);
   sw.ethPhyIntfStatusDir()->intfStatusIs(status);
   sw.ethIntfStatusDir()->intfStatusIs(status);
   sw.allIntfStatusDir()->intfStatusIs(status);
}

void World::check(Host::Words& words) {
   const std::string stage = words.next();
   std::vector<Host::Switch*> switches;
   for (const auto& name : switchNames) {
      switches.push_back(&script_.named(name));
      // A history may leave an agent stopped.
      if (!switches.back()->lag()) {
         switches.back()->startAgent();
      }
   }
   // All switches settle together, because a change on one can reach another over a cable.
   settle(switches);
   checkCables(switches);
   for (Host::Switch* sw : switches) {
      checkSettled(*sw);
      if (stage == "healed") {
         checkFullyUp(*sw);
      } else if (stage == "empty") {
         checkNothingLeft(*sw);
      }
   }
}

} // namespace Churn
