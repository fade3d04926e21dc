// Ownership: the holders behind child attributes.
//
// Asking for a child that exists with the very same inputs keeps it. Otherwise the new child is
// built while the old one still runs, and only then does the old one go. A child that leaves loses
// its parent and is silenced, before anybody is told.
#pragma once

#include <typeinfo>

#include "Vask/Collection.h"

namespace Vask {

struct Parenthood {
   template <class T>
   static Ptr<T> keptFor(const Ptr<PtrInterface>& child, const typename T::Inputs& inputs) {
      const PtrInterface* object = child.get();
      if (!object || typeid(*object) != typeid(T)) {
         return nullptr;
      }
      const Ptr<T> kept = static_cast<T*>(child.get());
      return kept->inputs() == inputs ? kept : nullptr;
   }
   static void adopt(PtrInterface& parent, PtrInterface& child) { child.parent_ = &parent; }
   static void release(const Ptr<PtrInterface>& child) {
      if (child) {
         child->parent_ = nullptr;
         child->silenced_ = true;
      }
   }
};

template <class T>
class Child {
public:
   Child() = default;
   Child(const Child&) = delete;
   Child& operator=(const Child&) = delete;
   ~Child() { Parenthood::release(child_); }

   Ptr<T> get() const { return static_cast<T*>(child_.get()); }

   // Stores a newly built child, or none, and returns the one that it displaces.
   Ptr<T> replace(PtrInterface& parent, Ptr<PtrInterface> child) {
      if (child) {
         Parenthood::adopt(parent, *child);
      }
      std::swap(child, child_);
      Parenthood::release(child);
      return static_cast<T*>(child.get());
   }

private:
   Ptr<PtrInterface> child_;
};

template <class Key, class T>
class Children : public Collection<Key, Ptr<T>> {
public:
   ~Children() {
      for (const auto& child : this->values()) {
         Parenthood::release(child);
      }
   }

   Ptr<T> replace(PtrInterface& parent, const Key& key, const Ptr<T>& child) {
      Ptr<T> old = this->value(key);
      Parenthood::release(old);
      if (child) {
         Parenthood::adopt(parent, *child);
         this->store(key, child);
      } else {
         this->erase(key);
      }
      return old;
   }
};

} // namespace Vask
