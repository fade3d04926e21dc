// A component's subscription to one object: a table of "on this, do that".
//
//    struct VaskPhyIntf : Vask::Watcher<const Lag::EthPhyIntfLagConfig, ExampleSm> {
//       using Watcher::Watcher;
//       void onLag() override { owner().handleLag(notifier().intfId()); }
//    };
//
// A watcher is live from its construction to its destruction and keeps the object alive.
//
// While a handler runs, the delivery holds the object that notifies and the watcher's owner, so
// that neither dies under it. It does not hold the watcher. A watcher that its owner keeps in a map
// of watchers (Watchers, VASK_WATCHERS), or one inside such a watcher, is destroyed when the owner
// stops following that key; any watcher is re-pointed by follow(). A handler may make several
// calls, but after one that may drop or re-point its watcher it reads nothing of that watcher any
// more: not notifier(), target() or owner(), nor a field of its own. So it takes what it needs
// first:
//
//    void onLinkStatus() override {
//       const auto port = notifier().intfId();
//       ExampleSm& sm = owner();
//       sm.handleLinkStatus(port); // May drop this watcher.
//       sm.handleSlots(port);
//    }
//
// A watcher that is a member of its owner itself (VASK_WATCHED_INPUT, VASK_WATCHED) outlives its
// handlers, since the owner does; it can only be re-pointed.
#pragma once

#include <memory>

#include "Vask/Collection.h"

namespace Vask {

template <class T, class Owner>
class Watcher : public T::Notifiee {
public:
   using Target = Ptr<T>;

   explicit Watcher(Owner& owner, const Target& target = nullptr) :
      T::Notifiee(owner, T::Notifiee::depth) {
      notifierIs(target);
   }

   Owner& owner() const { return static_cast<Owner&>(this->ownerObject()); }
   T& notifier() const { return static_cast<T&>(*this->notifierObject()); }
   Target target() const { return static_cast<T*>(this->notifierObject().get()); }

   // Points the watcher at another object, or none, and runs nothing.
   void notifierIs(const Target& target) { this->notifierObjectIs(target.get()); }

   // The same, followed by the component's reaction to the new object, if it has one.
   void follow(const Target& target) {
      const Target old = this->target();
      notifierIs(target);
      if (!target || target == old || this->ownerObject().silenced()) {
         return;
      }
      const Ptr<PtrInterface> keepOwner(&this->ownerObject());
      old ? onRetarget() : onAttach();
   }

protected:
   // follow() has moved the watcher from one object to another.
   virtual void onRetarget() {}
   // follow() has given an object to a watcher that had none.
   virtual void onAttach() { onRetarget(); }
};

// One watcher for each key.
template <class Key, class W>
class Watchers {
public:
   using Target = typename W::Target;

   bool contains(const Key& key) const { return watchers_.contains(key); }
   auto keys() const { return watchers_.keys(); }
   // The watcher itself, for one that keeps state of its own; null for a missing key.
   W* watcher(const Key& key) const {
      const auto* found = watchers_.find(key);
      return found ? found->get() : nullptr;
   }
   // The watched object.
   Target value(const Key& key) const {
      const W* found = watcher(key);
      return found ? found->target() : nullptr;
   }

   template <class Owner>
   void follow(Owner& owner, const Key& key, const Target& target) {
      if (!target) {
         watchers_.erase(key);
         return;
      }
      if (!contains(key)) {
         watchers_.store(key, std::make_unique<W>(owner));
      }
      watcher(key)->follow(target);
   }

   // Follows every entry of the collection, then drops the watchers of the keys that it lacks.
   template <class Owner, class Source>
   void follow(Owner& owner, const Source& source) {
      for (const auto& [key, target] : source) {
         follow(owner, key, target);
      }
      for (const Key& key : keys()) {
         if (!source.contains(key)) {
            watchers_.erase(key);
         }
      }
   }

private:
   Collection<Key, std::unique_ptr<W>> watchers_;
};

} // namespace Vask
