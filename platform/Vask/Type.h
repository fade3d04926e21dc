// The type registry, and what the generic interface knows of a type. With these a host builds and
// reaches objects whose headers it has never seen; Path is the comfortable way to use them.
#pragma once

#include <any>
#include <functional>
#include <map>
#include <vector>

#include "Vask/Ptr.h"

namespace Vask {

// A value of any type, or nothing. Every reference is held as a Ptr<PtrInterface>.
class Value {
public:
   Value() = default;
   template <class T>
   requires(!std::is_same_v<T, Value>) Value(T value) {
      if constexpr (IsPtr<T>) {
         const PtrInterface* object = value.get();
         held_ = Ptr<PtrInterface>(const_cast<PtrInterface*>(object));
      } else {
         held_ = std::move(value);
      }
   }

   explicit operator bool() const { return held_.has_value(); }

   // Raises a RangeException unless the value is a T.
   template <class T>
   T as() const {
      if constexpr (IsPtr<T>) {
         if (const auto* object = std::any_cast<Ptr<PtrInterface>>(&held_)) {
            T wanted = downcast<typename T::Element>(*object);
            if (wanted || !*object) {
               return wanted;
            }
         }
      } else if (const T* value = std::any_cast<T>(&held_)) {
         return *value;
      }
      throw RangeException("a value of the wrong type");
   }

private:
   std::any held_;
};

// Constructor inputs by name. One that is left out stays empty.
using Arguments = std::map<std::string, Value>;

using TypeGetter = const Type& (*)();

// An attribute of an object, or a field of a compound value. What it can't do is left empty. The
// key is nothing unless the attribute is a collection.
struct Attribute {
   std::string name{};
   TypeGetter type = nullptr;
   TypeGetter keyType = nullptr;
   bool isWiring = false; // A component's watched object: no text may empty it.
   std::function<Value(const Value& holder, const Value& key)> get{};
   std::function<std::vector<Value>(const Value& holder)> keys{};
   std::function<void(Value& holder, const Value& key, const Value& value)> set{};
   std::function<Value(const Value& holder, const Value& key, const Arguments&)> instantiate{};
   std::function<void(const Value& holder, const Value& key)> remove{};
};

struct Type {
   using Function = std::function<Value(PtrInterface& object, const std::vector<Value>& arguments)>;

   std::string name{};
   bool isObject = false;
   const Type* base = nullptr;
   std::vector<Attribute> attributes{};

   // For values.
   Value initial{};
   std::string (*print)(const Value& value) = nullptr;
   Value (*read)(std::string_view text) = nullptr;

   // For objects.
   std::map<std::string, Function, std::less<>> functions{};
   std::map<std::string, std::function<void(void* inputs, const Value& value)>> inputs{};
   Ptr<PtrInterface> (*create)(const Arguments& arguments) = nullptr;

   // Null unless this type or a base has the attribute.
   const Attribute* attribute(std::string_view attributeName) const;
   bool derivesFrom(const Type& other) const;
};

// Every registered type, by its qualified name. A library's types appear when it is loaded.
const std::map<std::string, const Type*, std::less<>>& registeredTypes();
bool registerType(const Type& type);

// Builds a component from its inputs, or an entity from the one argument "name".
Ptr<PtrInterface> create(std::string_view typeName, const Arguments& arguments);

// The values of the attributes that `type`, the object's type or a base, declares itself.
Arguments argumentsFrom(const Ptr<PtrInterface>& object, const Type& type);

// Calls a registered function.
Value call(PtrInterface& object, std::string_view function,
           const std::vector<Value>& arguments = {});

std::string typeName(const std::type_info& type);

} // namespace Vask
