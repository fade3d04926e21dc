// Reference-counted objects and the notifications that they send.
//
// Everything happens on the host's one thread. An object is built by make() and goes with its last
// Ptr. A mutator stores its change and then calls the object's watchers at once, in the order in
// which they attached. During a delivery
//  - a handler may attach or destroy any watcher, its own included. One destroyed meanwhile is
//    skipped; one attached meanwhile is not told of this change;
//  - the watched object and the watcher's owner are kept alive;
//  - an exception goes to the hook of the watcher that threw it, and the delivery goes on.
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <iosfwd>
#include <string>
#include <utility>

#include "Vask/Error.h"

namespace Vask {

using Name = std::string;
using String8 = std::string;

class PtrInterface;
class Notifiee;
struct Type;

// The part of a Ptr that needs no complete T, so that a Ptr to a declared class can be a member.
class PtrBase {
public:
   PtrInterface* object() const { return object_; }
   explicit operator bool() const { return object_ != nullptr; }
   friend bool operator==(const PtrBase&, const PtrBase&) = default;
   friend bool operator==(const PtrBase& ptr, std::nullptr_t) { return !ptr; }
   // Prints the object's name, or "none".
   friend std::ostream& operator<<(std::ostream& out, const PtrBase& ptr);

protected:
   PtrBase() = default;
   explicit PtrBase(const PtrInterface* object);
   PtrBase(const PtrBase& other) : PtrBase(other.object_) {}
   PtrBase(PtrBase&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
   // The old object is released last, when this pointer already has its new value.
   PtrBase& operator=(const PtrBase& other) { // NOLINT(*-self-assignment): safe through the copy
      *this = PtrBase(other);
      return *this;
   }
   PtrBase& operator=(PtrBase&& other) noexcept {
      PtrBase old(std::move(other));
      std::swap(object_, old.object_);
      return *this;
   }
   ~PtrBase();

   PtrInterface* object_ = nullptr;
};

template <class T>
class Ptr : public PtrBase {
public:
   using Element = T;

   Ptr() = default;
   Ptr(std::nullptr_t) {}
   Ptr(T* object) : PtrBase(object) {}
   template <class U>
   requires std::convertible_to<U*, T*> Ptr(Ptr<U> other) : PtrBase(std::move(other)) {}

   T* get() const { return static_cast<T*>(object_); }
   T& operator*() const { return *get(); }
   T* operator->() const { return get(); }

private:
   template <class U, class... Args>
   friend Ptr<U> make(Args&&... args);
};

template <class T>
concept IsPtr = std::derived_from<T, PtrBase>;

// An object is born with one reference, which passes to the result: it can't be destroyed by a Ptr
// taken and dropped inside its own constructor.
template <class T, class... Args>
Ptr<T> make(Args&&... args) {
   Ptr<T> ptr;
   ptr.object_ = new T(std::forward<Args>(args)...);
   return ptr;
}

// Empty unless the object is a T.
template <class T, class U>
Ptr<T> downcast(const Ptr<U>& ptr) {
   return dynamic_cast<T*>(ptr.get());
}

// The base of every entity and state machine.
class PtrInterface {
public:
   using Notifiee = Vask::Notifiee;

   PtrInterface() = default;
   PtrInterface(const PtrInterface&) = delete;
   PtrInterface& operator=(const PtrInterface&) = delete;
   virtual ~PtrInterface() = default;

   static const Type& staticType();
   virtual const Type& fwkType() const;
   // An object without a name of its own goes by that of its type.
   virtual Name name() const;

   // The object whose child attribute holds this one; null while it is built and once it has left.
   PtrInterface* parent() const { return parent_; }

   // True once this object or an ancestor is dying or has been removed from its parent. From then
   // on its watchers and timers call nothing.
   bool silenced() const {
      for (const PtrInterface* object = this; object; object = object->parent_) {
         if (object->silenced_) {
            return true;
         }
      }
      return false;
   }

protected:
   // Calls a notification of the watcher base N on every watcher that has it.
   template <class N, class... Params, class... Args>
   void notify(void (N::*notification)(Params...), const Args&... args) const;

private:
   friend class PtrBase;
   friend class Vask::Notifiee;
   friend struct Parenthood;
   class Delivery;

   void destroy();

   PtrInterface* parent_ = nullptr;
   mutable Notifiee* firstWatcher_ = nullptr;
   mutable Notifiee* lastWatcher_ = nullptr;
   mutable Delivery* delivery_ = nullptr; // The innermost one under way.
   std::uint32_t references_ = 1;
   bool silenced_ = false;
};

// The root of the generated watcher bases. See Watcher, which is what components derive from.
class Notifiee {
public:
   // How far down the hierarchy the watched type is. A watcher of a base type is not sent the
   // notifications that a derived type adds.
   static constexpr int depth = 0;

   Notifiee(const Notifiee&) = delete;
   Notifiee& operator=(const Notifiee&) = delete;
   virtual ~Notifiee() { unlink(); }

   // Reports the exception on the diagnostic output.
   virtual void onNotificationException(const std::exception& exception);

protected:
   Notifiee(PtrInterface& owner, int watchedDepth) : owner_(&owner), depth_(watchedDepth) {}

   PtrInterface& ownerObject() const { return *owner_; }
   const Ptr<PtrInterface>& notifierObject() const { return notifier_; }
   void notifierObjectIs(const PtrInterface* notifier);

private:
   friend class PtrInterface;

   void unlink();

   PtrInterface* owner_;
   Ptr<PtrInterface> notifier_;
   Notifiee* previous_ = nullptr;
   Notifiee* next_ = nullptr;
   int depth_;
};

// One walk over an object's watchers. It lives on the stack, and a watcher that leaves the list
// steps out of every walk under way, so nothing is copied or allocated.
class PtrInterface::Delivery {
public:
   using Call = void (*)(Notifiee& watcher, const void* context);
   static void run(const PtrInterface& notifier, int depth, Call call, const void* context);

private:
   friend class Vask::Notifiee;

   Notifiee* next_ = nullptr;
   Notifiee* last_ = nullptr;
   Notifiee* current_ = nullptr; // Null once it has left.
   Delivery* outer_ = nullptr;
};

template <class N, class... Params, class... Args>
void PtrInterface::notify(void (N::*notification)(Params...), const Args&... args) const {
   if (!firstWatcher_) {
      return;
   }
   const auto call = [&](Notifiee& watcher) { (static_cast<N&>(watcher).*notification)(args...); };
   const auto thunk = [](Notifiee& watcher, const void* context) {
      (*static_cast<decltype(&call)>(context))(watcher);
   };
   Delivery::run(*this, N::depth, thunk, &call);
}

inline PtrBase::PtrBase(const PtrInterface* object) : object_(const_cast<PtrInterface*>(object)) {
   if (object_) {
      ++object_->references_;
   }
}

inline PtrBase::~PtrBase() {
   if (object_ && --object_->references_ == 0) {
      object_->destroy();
   }
}

} // namespace Vask
