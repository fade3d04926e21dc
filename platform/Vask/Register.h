// Turns a class's attribute list into its entry in the type registry. Only the one source file
// that registers a class pays for compiling this.
#pragma once

#include "Vask/Entity.h"
#include "Vask/Type.h"

// Written once for each class that has an attribute list, inside its namespace.
#define VASK_REGISTER(Class) \
   const ::Vask::Type& Class::staticType() { \
      static const ::Vask::Type type = ::Vask::Description<Class>::build(); \
      return type; \
   } \
   const ::Vask::Type& Class::fwkType() const { \
      return staticType(); \
   } \
   [[maybe_unused]] static const bool VASK_FLAG_(__LINE__) = \
      ::Vask::registerType(Class::staticType())
#define VASK_FLAG_(line) VASK_FLAG_AT_(line)
#define VASK_FLAG_AT_(line) vaskRegisteredAt##line

namespace Vask {

template <class T>
const Type& typeOf();

template <class T, std::size_t index>
using FieldOf = std::remove_cvref_t<decltype(std::get<index>(T().fields()))>;

template <class T, std::size_t index>
requires IsSet<FieldOf<T, index>> Attribute describeField(std::string_view name) {
   using Key = typename FieldOf<T, index>::key_type;
   return {
      .name = std::string(name),
      .type = &typeOf<bool>,
      .keyType = &typeOf<Key>,
      .get =
         [](const Value& holder, const Value& key) {
            return std::get<index>(holder.as<T>().fields()).contains(key.as<Key>()) ? Value(true)
                                                                                    : Value();
         },
      .keys =
         [](const Value& holder) {
            const auto keys = std::get<index>(holder.as<T>().fields());
            return std::vector<Value>(keys.begin(), keys.end());
         },
   };
}

template <class T, std::size_t index>
Attribute describeField(std::string_view name) {
   using Field = FieldOf<T, index>;
   return {
      .name = std::string(name),
      .type = &typeOf<Field>,
      .get = [](const Value& holder, const Value&) -> Value {
         return Field(std::get<index>(holder.as<T>().fields()));
      },
      .set =
         [](Value& holder, const Value&, const Value& value) {
            T whole = holder.as<T>();
            std::get<index>(whole.fields()) = value.as<Field>();
            holder = whole;
         },
   };
}

template <class T>
Type describeValue() {
   Type type{
      .name = typeName(typeid(T)),
      .initial = T{},
      .print = [](const Value& value) { return valueToStrep(value.as<T>()); },
      .read = [](std::string_view text) { return Value(strepToValue<T>(text)); },
   };
   if constexpr (HasFields<T>) {
      const auto names = split(T::fieldNames, ',');
      const auto describe = [&]<std::size_t... index>(std::index_sequence<index...>) {
         type.attributes = {describeField<T, index>(names[index])...};
      };
      describe(std::make_index_sequence<std::tuple_size_v<decltype(T().fields())>>());
   }
   return type;
}

template <class T>
const Type& typeOf() {
   if constexpr (IsPtr<T>) {
      return T::Element::staticType();
   } else {
      static const Type type = describeValue<T>();
      return type;
   }
}

// Whether the generic interface can gather T's inputs: T itself declares them, or it is an entity
// that is built from its name.
template <class T>
concept BuiltFromInputs = requires {
   typename T::Inputs;
   requires std::is_same_v<typename T::Self, T>;
   requires std::is_constructible_v<T, typename T::Inputs>;
};

template <BuiltFromInputs T>
typename T::Inputs inputsFrom(const Arguments& arguments) {
   typename T::Inputs inputs{};
   for (const auto& [name, value] : arguments) {
      if constexpr (std::is_same_v<typename T::Inputs, Name>) {
         if (name != "name") {
            refuse(name, "an input of an entity, which takes its name");
         }
         inputs = value.template as<Name>();
      } else {
         const auto input = T::staticType().inputs.find(name);
         if (input == T::staticType().inputs.end()) {
            refuse(name, "an input of " + T::staticType().name);
         }
         input->second(&inputs, value);
      }
   }
   return inputs;
}

// What a class's generated vaskDescribe() talks to: one method for each kind of attribute.
template <class C>
class Description {
public:
   static Type build() {
      Description description;
      Type& type = description.type_;
      if constexpr (BuiltFromInputs<C>) {
         type.create = [](const Arguments& arguments) -> Ptr<PtrInterface> {
            return make<C>(inputsFrom<C>(arguments));
         };
      }
      if constexpr (std::is_same_v<C, Entity>) {
         description.fixed("name", &C::name);
      }
      C::vaskDescribe(description);
      return std::move(type);
   }

   template <class Inputs, class T>
   void input(const char* name, T Inputs::*field) {
      if constexpr (!std::is_pointer_v<T>) {
         type_.inputs[name] = [field](void* inputs, const Value& value) {
            static_cast<Inputs*>(inputs)->*field = value.as<T>();
         };
      }
   }

   template <class R>
   void fixed(const char* name, R (C::*get)() const) {
      if constexpr (!std::is_pointer_v<R>) {
         add<std::decay_t<R>>(name).get = [get](const Value& holder, const Value&) -> Value {
            return (self(holder).*get)();
         };
      }
   }

   template <class R, class T>
   void value(const char* name, R (C::*get)() const, void (C::*set)(T)) {
      fixed(name, get);
      last().set = [set](Value& holder, const Value&, const Value& value) {
         (self(holder).*set)(value.as<T>());
      };
   }

   template <class T>
   void watched(const char* name, T (C::*get)() const, void (C::*set)(T)) {
      value(name, get, set);
      last().isWiring = true;
   }

   template <class T, class Is>
   void child(const char* name, Ptr<T> (C::*get)() const, Ptr<T> (C::*del)(), Is is) {
      fixed(name, get);
      last().remove = [del](const Value& holder, const Value&) { (self(holder).*del)(); };
      if constexpr (BuiltFromInputs<T>) {
         last().instantiate = [is](const Value& holder, const Value&, const Arguments& arguments) {
            return Value(is(self(holder), inputsFrom<T>(arguments)));
         };
      }
   }

   template <class Storage, class Key, class Del>
   void collection(const char* name, Storage C::*storage, std::type_identity<Key>, Del del) {
      Attribute& attribute = add<decltype(std::declval<Storage>().value(Key()))>(name);
      attribute.keyType = &typeOf<Key>;
      attribute.get = [storage](const Value& holder, const Value& key) {
         const Storage& entries = self(holder).*storage;
         return entries.contains(key.as<Key>()) ? Value(entries.value(key.as<Key>())) : Value();
      };
      attribute.keys = [storage](const Value& holder) {
         std::vector<Value> keys;
         for (const Key& key : (self(holder).*storage).keys()) {
            keys.emplace_back(key);
         }
         return keys;
      };
      attribute.remove = [del](const Value& holder, const Value& key) {
         (self(holder).*del)(key.as<Key>());
      };
   }

   template <class Key, class T, class Del, class Is>
   void map(const char* name, Collection<Key, T> C::*storage, std::type_identity<Key> keyType,
            Del del, Is is) {
      collection(name, storage, keyType, del);
      last().isWiring = IsPtr<T>;
      last().set = [is](Value& holder, const Value& key, const Value& value) {
         is(self(holder), key.as<Key>(), value.as<T>());
      };
   }

   template <class Key, class T, class Del, class Is>
   void children(const char* name, Children<Key, T> C::*storage, std::type_identity<Key> keyType,
                 Del del, Is is) {
      collection(name, storage, keyType, del);
      if constexpr (std::is_constructible_v<T, Key> && std::derived_from<T, Entity>) {
         last().instantiate = [is](const Value& holder, const Value& key, const Arguments&) {
            return Value(is(self(holder), key.as<Key>()));
         };
      } else if constexpr (BuiltFromInputs<T>) {
         last().instantiate = [is](const Value& holder, const Value& key, const Arguments& inputs) {
            return Value(is(self(holder), key.as<Key>(), inputsFrom<T>(inputs)));
         };
      }
   }

   template <class R, class B, class... Params>
   void function(const char* name, R (B::*method)(Params...)) {
      addFunction<R, Params...>(name, method, std::index_sequence_for<Params...>());
   }
   template <class R, class B, class... Params>
   void function(const char* name, R (B::*method)(Params...) const) {
      addFunction<R, Params...>(name, method, std::index_sequence_for<Params...>());
   }

private:
   static C& self(const Value& holder) { return static_cast<C&>(*holder.as<Ptr<PtrInterface>>()); }

   Attribute& last() { return type_.attributes.back(); }

   template <class T>
   Attribute& add(const char* name) {
      return type_.attributes.emplace_back(Attribute{.name = name, .type = &typeOf<T>});
   }

   template <class R, class... Params, class Method, std::size_t... index>
   void addFunction(const char* name, Method method, std::index_sequence<index...>) {
      type_.functions[name] = [method](PtrInterface& object, const std::vector<Value>& arguments) {
         if (arguments.size() != sizeof...(Params)) {
            throw RangeException("the wrong number of arguments");
         }
         const auto call = [&] {
            return (static_cast<C&>(object).*
                    method)(arguments[index].as<std::decay_t<Params>>()...);
         };
         if constexpr (std::is_void_v<R>) {
            call();
            return Value();
         } else {
            return Value(call());
         }
      };
   }

   Type type_{.name = typeName(typeid(C)), .isObject = true, .base = &C::Base::staticType()};
};

} // namespace Vask
