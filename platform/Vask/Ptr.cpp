// The delivery of notifications and the end of an object's life.
#include "Vask/Ptr.h"

#include <cstdlib>
#include <iostream>

#include "Vask/Log.h"
#include "Vask/Type.h"

namespace Vask {

void assertionFailed(std::string_view what, const char* file, int line) {
   std::cerr << file << ':' << line << ": consistency check failed: " << what << std::endl;
   std::abort();
}

std::ostream& operator<<(std::ostream& out, const PtrBase& ptr) {
   return out << (ptr ? ptr.object_->name() : "none");
}

const Type& PtrInterface::staticType() {
   static const Type& type = Type::ofObjects(typeid(PtrInterface), nullptr);
   return type;
}

const Type& PtrInterface::fwkType() const {
   return staticType();
}

Name PtrInterface::name() const {
   return fwkType().name;
}

void PtrInterface::destroy() {
   silenced_ = true;
   references_ = 1; // A Ptr taken and dropped inside a destructor must not come back here.
   delete this;
}

void PtrInterface::Delivery::run(const PtrInterface& notifier, int depth, Call call,
                                 const void* context) {
   const Ptr<const PtrInterface> keepNotifier(&notifier);
   Delivery delivery;
   delivery.next_ = notifier.firstWatcher_;
   delivery.last_ = notifier.lastWatcher_;
   delivery.outer_ = std::exchange(notifier.delivery_, &delivery);
   while (Notifiee* watcher = delivery.next_) {
      delivery.next_ = watcher == delivery.last_ ? nullptr : watcher->next_;
      if (watcher->depth_ < depth || watcher->owner_->silenced()) {
         continue;
      }
      const Ptr<PtrInterface> keepOwner(watcher->owner_);
      delivery.current_ = watcher;
      try {
         call(*watcher, context);
      } catch (const std::exception& exception) {
         if (delivery.current_) {
            watcher->onNotificationException(exception);
         } else {
            reportException(*keepOwner, exception);
         }
      }
   }
   notifier.delivery_ = delivery.outer_;
}

void Notifiee::onNotificationException(const std::exception& exception) {
   reportException(*owner_, exception);
}

void Notifiee::notifierObjectIs(const PtrInterface* notifier) {
   if (notifier == notifier_.get()) {
      return;
   }
   unlink();
   if (notifier) {
      previous_ = std::exchange(notifier->lastWatcher_, this);
      (previous_ ? previous_->next_ : notifier->firstWatcher_) = this;
   }
   notifier_ = const_cast<PtrInterface*>(notifier);
}

void Notifiee::unlink() {
   if (!notifier_) {
      return;
   }
   for (auto* delivery = notifier_->delivery_; delivery; delivery = delivery->outer_) {
      if (delivery->next_ == this) {
         delivery->next_ = delivery->last_ == this ? nullptr : next_;
      }
      if (delivery->last_ == this) {
         delivery->last_ = previous_;
      }
      if (delivery->current_ == this) {
         delivery->current_ = nullptr;
      }
   }
   (previous_ ? previous_->next_ : notifier_->firstWatcher_) = next_;
   (next_ ? next_->previous_ : notifier_->lastWatcher_) = previous_;
   previous_ = next_ = nullptr;
}

} // namespace Vask
