// Attributes to which their own component reacts. A component can't watch itself, since a watcher
// keeps its object alive; the mutators of these attributes call one of its handlers instead, after
// every real change. The generic interface can read them, but not write them.
#pragma once

#include "Vask/Attributes.h"

// clang-format off

// As VASK_STATE, followed by handler().
#define VASK_HOOKED_STATE(name, handler, Type, ...) \
   ((), (), (VASK_VALUE_(name, handler(), Type, __VA_ARGS__)), (type.fixed(#name, &Self::name);))

// As VASK_WATCHED: first the watcher's own reaction, then handler(), which also runs for none.
#define VASK_HOOKED_WATCHED(name, handler, W) \
   ((), (), (VASK_HOOKED_WATCHED_(name, handler, W, nullptr, )), (type.fixed(#name, &Self::name);))

// The same for an input.
#define VASK_HOOKED_INPUT(name, handler, W) \
   ((name, waited, W::Target), (), \
    (VASK_HOOKED_WATCHED_(name, handler, W, inputs_.name, inputs_.name = target)), \
    (type.input(#name, &Inputs::name); type.fixed(#name, &Self::name);))

// As VASK_MAP, for references that have their own key, followed by handler(key).
#define VASK_HOOKED_MAP(name, handler, Key, Type) \
   ((), (), \
    (VASK_STORAGE_(::Vask::Collection<Key, Type> name##_) VASK_KEYED_(name, Key, Type) \
     void name##Is(const Type& value) { \
        const Key key = ::Vask::nonNull(*this, #name, value).fwkKey(); \
        if (name##_.store(key, value)) { handler(key); } \
     } \
     void name##Del(Key key) { \
        if (name##_.erase(key)) { handler(key); } \
     }), \
    (VASK_DESCRIBE_KEYED_(collection, name, Key);))

// As VASK_SET, followed by handler(key).
#define VASK_HOOKED_SET(name, handler, Key) \
   ((), (), \
    (VASK_STORAGE_(::Vask::Collection<Key, bool> name##_) VASK_KEYED_(name, Key, bool) \
     void name##Is(Key key) { \
        if (name##_.store(key, true)) { handler(key); } \
     } \
     void name##Del(Key key) { \
        if (name##_.erase(key)) { handler(key); } \
     }), \
    (VASK_DESCRIBE_KEYED_(collection, name, Key);))

#define VASK_HOOKED_WATCHED_(name, handler, W, initial, remember) \
   VASK_STORAGE_(W name##_{*this, initial}) \
   W::Target name() const { return name##_.target(); } \
   void name##Is(W::Target target) { \
      if (target == name()) { return; } \
      remember; \
      name##_.follow(target); \
      handler(); \
   }

// clang-format on
