// An attribute is declared once. That one line gives its storage, its accessor, its mutators, its
// notification in the class's watcher base `Notifiee`, and its entry in the generic interface.
//
//    class PortConfig : public Brix::IntfEntity {
//       VASK_ATTRIBUTES(PortConfig, Brix::IntfEntity,
//          VASK_VALUE(lag, onLag, Vask::Ptr<const LagConfig>)
//          VASK_VALUE(priority, onPriority, std::uint16_t, 32768));
//    };
//
// VASK_ATTRIBUTES is for state entities, which are built from their name or key. VASK_COMPONENT is
// for what is built from inputs: these become the fields of the struct `Inputs`, and the class
// writes the one constructor, `explicit T(Inputs inputs) : inputs_(std::move(inputs))`. Its
// inputsGiven() tells whether every reference among them is there, but for those declared optional:
// a component that its creator builds with one left empty waits until it is built again with it.
// Either needs a VASK_REGISTER (Register.h) in one source file, and leaves the class in public
// access.
// An attribute's storage is the protected member `name_`.
#pragma once

#include "Vask/Child.h"
#include "Vask/Queue.h"
#include "Vask/Watcher.h"

// clang-format off

#define VASK_ATTRIBUTES(Class, BaseClass, ...) \
   VASK_CLASS_(Class, BaseClass) \
   using Base::Base; \
   VASK_BODY_(__VA_ARGS__)

#define VASK_COMPONENT(Class, BaseClass, ...) \
   VASK_CLASS_(Class, BaseClass) \
   struct Inputs { \
      VASK_EACH_(VASK_INPUTS_A_ __VA_ARGS__) \
      bool operator==(const Inputs&) const = default; \
   }; \
   const Inputs& inputs() const { return inputs_; } \
   bool inputsGiven() const { return true VASK_EACH_(VASK_GIVEN_A_ __VA_ARGS__); } \
   VASK_STORAGE_(Inputs inputs_) \
   VASK_BODY_(__VA_ARGS__)

// ---- Values ------------------------------------------------------------------------------------

// A value or a reference, with an optional initial value: name(), nameIs(v), nameInc(n) for
// numbers, and the notification onName(). Writing an equal value tells nobody.
#define VASK_VALUE(name, onName, Type, ...) \
   ((), (virtual void onName(){}), \
    (VASK_VALUE_(name, notify(&Notifiee::onName), Type, __VA_ARGS__)), \
    (type.value(#name, &Self::name, &Self::name##Is);))

// The same, for what nobody watches.
#define VASK_STATE(name, Type, ...) \
   ((), (), (VASK_VALUE_(name, , Type, __VA_ARGS__)), \
    (type.value(#name, &Self::name, &Self::name##Is);))

// A value that is worked out on each reading: name().
#define VASK_DERIVED(name, Type, ...) \
   ((), (), (Type name() const { return __VA_ARGS__; }), (type.fixed(#name, &Self::name);))

// ---- Inputs and watchers -----------------------------------------------------------------------

// An input that is only read or written: name(). A plain pointer is the way back to a parent.
#define VASK_INPUT(name, Type) VASK_INPUT_(name, waited, input, Type)

// The same, for a reference that the component works without: inputsGiven() leaves it out.
#define VASK_OPTIONAL_INPUT(name, Type) VASK_INPUT_(name, optional, input, Type)

// The same, for an input without which the component is never built: the generic interface
// refuses to build it when the input is left out or empty, naming the type and the input.
#define VASK_REQUIRED_INPUT(name, Type) VASK_INPUT_(name, waited, requiredInput, Type)

// The input `name`, for a component that is an entity and is named by its creator.
#define VASK_NAME_INPUT() ((name, waited, ::Vask::Name), (), (), (type.input("name", &Inputs::name);))

// The same for a component that is not an entity, whose name() it gives.
#define VASK_COMPONENT_NAME() \
   ((name, waited, ::Vask::Name), (), \
    (::Vask::Name name() const override { return inputs_.name; }), \
    (type.input("name", &Inputs::name); type.fixed("name", &Self::name);))

// An input that is held through the nested watcher W, which starts out on it and runs nothing:
// name(), and nameIs(object), which makes the watcher follow() another.
#define VASK_WATCHED_INPUT(name, W) VASK_WATCHED_INPUT_(name, waited, input, W)

// The same, for a watched input that the component works without.
#define VASK_OPTIONAL_WATCHED_INPUT(name, W) VASK_WATCHED_INPUT_(name, optional, input, W)

// The same, for a watched input without which the component is never built.
#define VASK_REQUIRED_WATCHED_INPUT(name, W) VASK_WATCHED_INPUT_(name, waited, requiredInput, W)

// The same, for an object that the component finds for itself; none at first.
#define VASK_WATCHED(name, W) \
   ((), (), (VASK_WATCHED_(name, W, nullptr, )), \
    (type.watched(#name, &Self::name, &Self::name##Is);))

// One watcher W for each key: name(), name(key) for the watched object, nameIs(object),
// nameDel(key) and nameDelAll(). nameFollow(key, object) adds, re-points or, for none, drops a
// watcher, and nameFollow(collection) does so for a whole collection.
#define VASK_WATCHERS(name, Key, W) \
   ((), (), \
    (VASK_STORAGE_(::Vask::Watchers<Key, W> name##_) VASK_KEYED_(name, Key, W::Target) \
     void name##Follow(::Vask::Param<Key> key, const W::Target& target) { \
        name##_.follow(*this, key, target); \
     } \
     void name##Follow(const auto& source) { name##_.follow(*this, source); } \
     template <std::convertible_to<W::Target> P> void name##Is(const P& target) { \
        name##Follow(::Vask::nonNull(*this, #name, target).fwkKey(), target); \
     } \
     void name##Del(::Vask::Param<Key> key) { name##Follow(key, nullptr); }), \
    (VASK_DESCRIBE_KEYED_(collection, name, Key);))

// ---- Collections -------------------------------------------------------------------------------
// Each has name() for the whole Collection, name(key), nameDel(key) and nameDelAll(), and notifies
// onName(key) for every entry that comes, changes or goes.

// Values or references by key: nameIs(key, v), or nameIs(v) for one that has its own fwkKey().
// name(key) of a missing key is the default value. An empty reference is refused.
#define VASK_MAP(name, onName, Key, Type) \
   ((), (virtual void onName(::Vask::Param<Key>){}), \
    (VASK_MAP_(name, onName, Key, Type) \
     void name##Is(Key key, Type value) { \
        ::Vask::nonNull(*this, #name, value); \
        if (name##_.store(key, std::move(value))) { notify(&Notifiee::onName, key); } \
     } \
     template <class V = Type> void name##Is(const std::type_identity_t<V>& value) { \
        name##Is(::Vask::nonNull(*this, #name, value).fwkKey(), value); \
     }), \
    (VASK_DESCRIBE_KEYED_(map, name, Key, [](Self& self, const Key& key, const Type& value) { \
        self.name##Is(key, value); \
     });))

// Keys alone: nameIs(key). name(key) tells whether the key is there.
#define VASK_SET(name, onName, Key) \
   ((), (virtual void onName(::Vask::Param<Key>){}), \
    (VASK_MAP_(name, onName, Key, bool) \
     void name##Is(Key key) { \
        if (name##_.store(key, true)) { notify(&Notifiee::onName, key); } \
     }), \
    (VASK_DESCRIBE_KEYED_(map, name, Key, [](Self& self, const Key& key, bool present) { \
        present ? self.name##Is(key) : self.name##Del(key); \
     });))

// First in, first out, by a running index (see Queue.h): nameEnq(v), nameDeq(), name(index),
// nameIs(index, v), nameDel(index), nameDelAll() and nameMetadata(). Nobody watches a queue.
#define VASK_QUEUE(name, Type) \
   ((), (), \
    (VASK_STORAGE_(::Vask::Queue<Type> name##_) \
     const auto& name() const { return name##_; } \
     Type name(std::uint32_t index) const { return name##_.value(index); } \
     ::Vask::QueueMetadata name##Metadata() const { return name##_.metadata(); } \
     void name##Enq(Type value) { name##_.enq(std::move(value)); } \
     Type name##Deq() { return name##_.deq(); } \
     void name##Is(std::uint32_t index, Type value) { name##_.store(index, std::move(value)); } \
     void name##Del(std::uint32_t index) { name##_.erase(index); } \
     void name##DelAll() { name##_.clear(); }), \
    (VASK_DESCRIBE_KEYED_(queue, name, std::uint32_t, \
        [](Self& self, std::uint32_t index, const Type& value) { self.name##Is(index, value); }); \
     type.fixed(#name "Metadata", &Self::name##Metadata);))

// ---- Children (see Child.h) --------------------------------------------------------------------

// One child: name(), nameIs(inputs) and nameDel(). An entity's inputs are its name, and
// nameIs<U>(inputs) builds a class derived from T.
#define VASK_CHILD(name, T) ((), (), (VASK_CHILD_(name, , T)), (VASK_DESCRIBE_CHILD_(name);))

// The same, with the notification onName().
#define VASK_NOTIFYING_CHILD(name, onName, T) \
   ((), (virtual void onName(){}), (VASK_CHILD_(name, notify(&Notifiee::onName), T)), \
    (VASK_DESCRIBE_CHILD_(name);))

// Children by key: nameIs(key) for an entity, nameIs(key, inputs) for a component.
// nameAdopt(key, child) puts in one that was built beforehand.
#define VASK_CHILDREN(name, onName, Key, T) \
   ((), (virtual void onName(::Vask::Param<Key>){}), \
    (VASK_STORAGE_(::Vask::Children<Key, T> name##_) VASK_KEYED_(name, Key, ::Vask::Ptr<T>) \
     template <class U = T> ::Vask::Ptr<T> name##Is(Key key) { \
        if (auto kept = name(key)) { return kept; } \
        return name##Adopt(key, ::Vask::make<U>(key)); \
     } \
     template <class U = T> ::Vask::Ptr<U> name##Is(Key key, typename U::Inputs inputs) { \
        if (auto kept = ::Vask::Parenthood::keptFor<U>(name(key), inputs)) { return kept; } \
        return name##Adopt(key, ::Vask::make<U>(std::move(inputs))); \
     } \
     ::Vask::Ptr<T> name##Del(Key key) { \
        auto old = name##_.replace(*this, key, nullptr); \
        if (old) { notify(&Notifiee::onName, key); } \
        return old; \
     } \
     template <class U> ::Vask::Ptr<U> name##Adopt(Key key, ::Vask::Ptr<U> child) { \
        const auto old = name##_.replace(*this, key, child); \
        notify(&Notifiee::onName, key); \
        return child; \
     }), \
    (VASK_DESCRIBE_KEYED_(children, name, Key, [](Self& self, const Key& key, auto... inputs) { \
        return self.name##Is(key, std::move(inputs)...); \
     });))

// ---- Functions ---------------------------------------------------------------------------------

// Declares a member function that the generic interface can call:
// VASK_FUNCTION(void, handleLag, (Brix::IntfId lag)).
#define VASK_FUNCTION(Result, name, ...) \
   ((), (), (Result name __VA_ARGS__;), \
    (type.function(#name, static_cast<Result(Self::*) __VA_ARGS__>(&Self::name));))

// The same for a function, virtual or inline, that the class declares itself.
#define VASK_CALLABLE(name) ((), (), (), (type.function(#name, &Self::name);))

// ---- How it works ------------------------------------------------------------------------------
// Every attribute macro yields a tuple of four pieces of code: its field of Inputs, its
// notification, its members and its description. The list is a sequence of such tuples, and a pair
// of macros that call each other walks it once for each piece. The field is (name, waited, Type)
// or (name, optional, Type), or nothing: it gives the field itself, and the field's test in
// inputsGiven().

#define VASK_STRIP_(...) __VA_ARGS__
#define VASK_EACH_(...) VASK_END_(__VA_ARGS__)
#define VASK_END_(...) __VA_ARGS__##END_
#define VASK_INPUTS_A_(i, n, m, d) VASK_FIELD_ i VASK_INPUTS_B_
#define VASK_INPUTS_B_(i, n, m, d) VASK_FIELD_ i VASK_INPUTS_A_
#define VASK_INPUTS_A_END_
#define VASK_INPUTS_B_END_
#define VASK_GIVEN_A_(i, n, m, d) VASK_GIVEN_ i VASK_GIVEN_B_
#define VASK_GIVEN_B_(i, n, m, d) VASK_GIVEN_ i VASK_GIVEN_A_
#define VASK_GIVEN_A_END_
#define VASK_GIVEN_B_END_
#define VASK_NOTIFIEE_A_(i, n, m, d) VASK_STRIP_ n VASK_NOTIFIEE_B_
#define VASK_NOTIFIEE_B_(i, n, m, d) VASK_STRIP_ n VASK_NOTIFIEE_A_
#define VASK_NOTIFIEE_A_END_
#define VASK_NOTIFIEE_B_END_
#define VASK_MEMBERS_A_(i, n, m, d) VASK_STRIP_ m VASK_MEMBERS_B_
#define VASK_MEMBERS_B_(i, n, m, d) VASK_STRIP_ m VASK_MEMBERS_A_
#define VASK_MEMBERS_A_END_
#define VASK_MEMBERS_B_END_
#define VASK_DESCRIBE_A_(i, n, m, d) VASK_STRIP_ d VASK_DESCRIBE_B_
#define VASK_DESCRIBE_B_(i, n, m, d) VASK_STRIP_ d VASK_DESCRIBE_A_
#define VASK_DESCRIBE_A_END_
#define VASK_DESCRIBE_B_END_

#define VASK_FIELD_(...) __VA_OPT__(VASK_FIELD_OF_(__VA_ARGS__))
#define VASK_FIELD_OF_(name, test, ...) __VA_ARGS__ name{};
#define VASK_GIVEN_(...) __VA_OPT__(VASK_GIVEN_OF_(__VA_ARGS__))
#define VASK_GIVEN_OF_(name, test, ...) VASK_GIVEN_##test##_(name)
#define VASK_GIVEN_waited_(name) && ::Vask::given(inputs_.name)
#define VASK_GIVEN_optional_(name)

#define VASK_CLASS_(Class, BaseClass) \
   public: \
   using Self = Class; \
   using Base = BaseClass; \
   static const ::Vask::Type& staticType(); \
   const ::Vask::Type& fwkType() const override;

#define VASK_BODY_(...) \
   struct Notifiee : Base::Notifiee { \
      static constexpr int depth = Base::Notifiee::depth + 1; \
      Notifiee(::Vask::PtrInterface& owner, int watched) : Base::Notifiee(owner, watched) {} \
      VASK_EACH_(VASK_NOTIFIEE_A_ __VA_ARGS__) \
   }; \
   VASK_EACH_(VASK_MEMBERS_A_ __VA_ARGS__) \
   static void vaskDescribe([[maybe_unused]] auto& type) { \
      VASK_EACH_(VASK_DESCRIBE_A_ __VA_ARGS__) \
   } \
   static_assert(true)

#define VASK_STORAGE_(...) protected: __VA_ARGS__; public:

#define VASK_VALUE_(name, announce, Type, ...) \
   VASK_STORAGE_(Type name##_{__VA_ARGS__}) \
   ::Vask::Result<Type> name() const { return name##_; } \
   void name##Is(::Vask::Param<Type> value) { \
      if (name##_ == value) { return; } \
      if constexpr (::Vask::IsPtr<Type>) { \
         /* What it displaces dies once the watchers have heard. */ \
         [[maybe_unused]] const Type displaced = std::exchange(name##_, value); \
         announce; \
      } else { \
         name##_ = value; \
         announce; \
      } \
   } \
   template <class N = Type> void name##Inc(std::type_identity_t<N> amount = 1) { \
      name##Is(static_cast<N>(name##_ + amount)); \
   }

#define VASK_INPUT_(name, test, describe, Type) \
   ((name, test, Type), (), (::Vask::Result<Type> name() const { return inputs_.name; }), \
    (type.describe(#name, &Inputs::name); type.fixed(#name, &Self::name);))

#define VASK_WATCHED_INPUT_(name, test, describe, W) \
   ((name, test, W::Target), (), \
    (VASK_WATCHED_(name, W, inputs_.name, inputs_.name = target)), \
    (type.describe(#name, &Inputs::name); type.watched(#name, &Self::name, &Self::name##Is);))

#define VASK_WATCHED_(name, W, initial, remember) \
   VASK_STORAGE_(W name##_{*this, initial}) \
   W::Target name() const { return name##_.target(); } \
   void name##Is(W::Target target) { \
      remember; \
      name##_.follow(target); \
   }

#define VASK_CHILD_(name, announce, T) \
   VASK_STORAGE_(::Vask::Child<T> name##_) \
   ::Vask::Ptr<T> name() const { return name##_.get(); } \
   template <class U = T> ::Vask::Ptr<U> name##Is(typename U::Inputs inputs) { \
      if (auto kept = ::Vask::Parenthood::keptFor<U>(name(), inputs)) { return kept; } \
      auto child = ::Vask::make<U>(std::move(inputs)); \
      const auto old = name##_.replace(*this, child); \
      announce; \
      return child; \
   } \
   ::Vask::Ptr<T> name##Del() { \
      auto old = name##_.replace(*this, nullptr); \
      if (old) { announce; } \
      return old; \
   }

#define VASK_DESCRIBE_CHILD_(name) \
   type.child(#name, &Self::name, &Self::name##Del, \
              [](Self& self, auto inputs) { return self.name##Is(std::move(inputs)); })

#define VASK_KEYED_(name, Key, Type) \
   const auto& name() const { return name##_; } \
   Type name(::Vask::Param<Key> key) const { return name##_.value(key); } \
   void name##DelAll() { \
      for (const Key& key : name##_.keys()) { name##Del(key); } \
   }

#define VASK_MAP_(name, onName, Key, Type) \
   VASK_STORAGE_(::Vask::Collection<Key, Type> name##_) VASK_KEYED_(name, Key, Type) \
   void name##Del(Key key) { \
      if (name##_.erase(key)) { notify(&Notifiee::onName, key); } \
   }

#define VASK_DESCRIBE_KEYED_(kind, name, Key, ...) \
   type.kind(#name, &Self::name##_, std::type_identity<Key>(), \
             &Self::name##Del __VA_OPT__(, ) __VA_ARGS__)

// clang-format on

namespace Vask {

// How a key or a new value is passed: an interface id by value, a name or a compound value by
// reference, so that a mutator copies only what changes.
template <class T>
using Param = std::conditional_t<std::is_trivially_copyable_v<T> && sizeof(T) <= 8, T, const T&>;

// What an accessor returns. A copy stays valid whatever a nested notification does.
template <class T>
using Result = std::conditional_t<std::is_same_v<T, std::string>, const T&, T>;

// Whether a component's input is there: a reference or a way back is there unless it is empty, and
// any other value always is.
template <class T>
constexpr bool given(const T& input) {
   if constexpr (IsPtr<T> || std::is_pointer_v<T>) {
      return static_cast<bool>(input);
   } else {
      return true;
   }
}

[[noreturn]] void refuseNull(const PtrInterface& holder, const char* attribute);

// The object behind a reference, which must not be empty; any other value as it is.
template <class T>
const auto& nonNull(const PtrInterface& holder, const char* attribute, const T& value) {
   if constexpr (IsPtr<T>) {
      if (!value) {
         refuseNull(holder, attribute);
      }
      return *value;
   } else {
      return value;
   }
}

} // namespace Vask
