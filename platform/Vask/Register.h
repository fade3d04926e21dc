// Turns a class's attribute list into its entry in the type registry. Only the one source file
// that registers a class pays for compiling this.
#pragma once

#include "Vask/Entity.h"
#include "Vask/Type.h"

// Written once for each class that has an attribute list, inside its namespace.
#define VASK_REGISTER(Class) \
   const ::Vask::Type& Class::staticType() { \
      static const ::Vask::Type& type = ::Vask::Description<Class>::build(); \
      return type; \
   } \
   const ::Vask::Type& Class::fwkType() const { \
      return staticType(); \
   } \
   [[maybe_unused]] static const ::Vask::Type& VASK_FLAG_(__LINE__) = Class::staticType()
#define VASK_FLAG_(line) VASK_FLAG_AT_(line)
#define VASK_FLAG_AT_(line) vaskRegisteredAt##line

namespace Vask {

template <class T>
const Type& typeOf();

// Describes a value: its text form, its fields, and what its vaskDescribe() has beside them.
template <class T>
class ValueDescription {
public:
   static const Type& build() {
      ValueDescription description;
      Type& type = description.type_;
      type.initial = T{};
      type.print = [](const Value& value) { return valueToStrep(value.as<T>()); };
      type.read = [](std::string_view text) { return Value(strepToValue<T>(text)); };
      if constexpr (HasFields<T>) {
         description.fields(std::make_index_sequence<std::tuple_size_v<decltype(T().fields())>>());
      }
      if constexpr (requires { T::vaskDescribe(description); }) {
         T::vaskDescribe(description);
      }
      return type;
   }

   template <class R>
   void constant(const char* name, R value) {
      add<R>(name).get = [value](const Value&, const Value&) -> Value { return value; };
   }

   template <class R, class Struct>
   void fixed(const char* name, R (Struct::*get)() const) {
      add<R>(name).get = [get](const Value& holder, const Value&) -> Value {
         return (holder.as<T>().*get)();
      };
   }

   template <class R, class Struct>
   void value(const char* name, R (Struct::*get)() const, void (Struct::*set)(R)) {
      fixed(name, get);
      type_.attributes.back().set = [set](Value& holder, const Value&, const Value& value) {
         T whole = holder.as<T>();
         (whole.*set)(value.as<R>());
         holder = whole;
      };
   }

private:
   template <class R>
   Attribute& add(std::string_view name) {
      return type_.addAttribute(name, &typeOf<R>);
   }

   template <std::size_t... index>
   void fields(std::index_sequence<index...>) {
      const auto names = split(T::fieldNames, ',');
      (field<index>(names[index]), ...);
   }

   template <std::size_t index>
   static auto fieldOf(const Value& holder) {
      return std::get<index>(holder.as<T>().fields());
   }

   template <std::size_t index, class Field = decltype(fieldOf<index>({}))>
   void field(std::string_view name) {
      if constexpr (IsSet<Field>) {
         setField<index, typename Field::key_type>(add<bool>(name));
      } else {
         Attribute& attribute = add<Field>(name);
         attribute.get = [](const Value& holder, const Value&) -> Value {
            return fieldOf<index>(holder);
         };
         attribute.set = [](Value& holder, const Value&, const Value& value) {
            T whole = holder.as<T>();
            std::get<index>(whole.fields()) = value.as<Field>();
            holder = whole;
         };
      }
   }

   template <std::size_t index, class Key>
   static void setField(Attribute& attribute) {
      attribute.keyType = &typeOf<Key>;
      attribute.get = [](const Value& holder, const Value& key) {
         return fieldOf<index>(holder).contains(key.as<Key>()) ? Value(true) : Value();
      };
      attribute.keys = [](const Value& holder) {
         const auto keys = fieldOf<index>(holder);
         return std::vector<Value>(keys.begin(), keys.end());
      };
   }

   Type& type_ = Type::ofValues(typeid(T));
};

template <class T>
const Type& typeOf() {
   if constexpr (IsPtr<T>) {
      return T::Element::staticType();
   } else {
      static const Type& type = ValueDescription<T>::build();
      return type;
   }
}

// Nearly every class has these, so they are compiled once.
extern template const Type& typeOf<bool>();
extern template const Type& typeOf<std::uint16_t>();
extern template const Type& typeOf<std::uint32_t>();
extern template const Type& typeOf<std::uint64_t>();
extern template const Type& typeOf<double>();
extern template const Type& typeOf<std::string>();

// The one argument of an entity.
Name nameFrom(const Arguments& arguments);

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
   if constexpr (std::is_same_v<typename T::Inputs, Name>) {
      return nameFrom(arguments);
   } else {
      typename T::Inputs inputs{};
      T::staticType().gatherInputs(arguments, &inputs);
      return inputs;
   }
}

// A class that only adds behaviour to its base, and is built from the same inputs.
template <class T>
concept InheritsInputs = requires {
   typename T::Base::Inputs;
}
&&std::is_same_v<typename T::Inputs, typename T::Base::Inputs>;

// What a class's generated vaskDescribe() talks to: one method for each kind of attribute.
template <class C>
class Description {
public:
   static const Type& build() {
      Description description;
      Type& type = description.type_;
      if constexpr (BuiltFromInputs<C>) {
         type.create = [](const Arguments& arguments) -> Ptr<PtrInterface> {
            return make<C>(inputsFrom<C>(arguments));
         };
         if constexpr (InheritsInputs<C>) {
            type.inputs = C::Base::staticType().inputs;
            type.required = C::Base::staticType().required;
         }
      }
      if constexpr (std::is_same_v<C, Entity>) {
         description.fixed("name", &C::name);
      }
      C::vaskDescribe(description);
      return type;
   }

   // For attributes that a class describes in a way of its own.
   void attributes(const std::vector<Attribute>& more) {
      type_.attributes.insert(type_.attributes.end(), more.begin(), more.end());
   }

   template <class Inputs, class T>
   void input(const char* name, T Inputs::*field) {
      if constexpr (!std::is_pointer_v<T>) {
         type_.addInput(name, [field](void* inputs, const Value& value) {
            static_cast<Inputs*>(inputs)->*field = value.as<T>();
         });
      }
   }

   // An input that can't be given, such as a way back to a parent, is refused whatever is given.
   template <class Inputs, class T>
   void requiredInput(const char* name, T Inputs::*field) {
      input(name, field);
      type_.required.emplace_back(name);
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
         (self(holder).*set)(value.as<std::remove_cvref_t<T>>());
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

   template <class T, class Del, class Is>
   void queue(const char* name, Queue<T> C::*storage, std::type_identity<std::uint32_t> indexType,
              Del del, Is is) {
      collection(name, storage, indexType, del);
      last().set = [is](Value& holder, const Value& index, const Value& value) {
         is(self(holder), index.as<std::uint32_t>(), value.as<T>());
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
   static C& self(const Value& holder) { return static_cast<C&>(*holder.object()); }

   Attribute& last() { return type_.attributes.back(); }

   template <class T>
   Attribute& add(const char* name) {
      return type_.addAttribute(name, &typeOf<T>);
   }

   template <class R, class... Params, class Method, std::size_t... index>
   void addFunction(const char* name, Method method, std::index_sequence<index...>) {
      const auto function = [method](PtrInterface& object, const std::vector<Value>& arguments) {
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
      type_.addFunction(name, sizeof...(Params), function);
   }

   Type& type_ = Type::ofObjects(typeid(C), &C::Base::staticType());
};

} // namespace Vask
