// The type registry, and what the generic interface knows of a type. With these a host builds and
// reaches objects whose headers it has never seen; Path is the comfortable way to use them.
#pragma once

#include <any>
#include <map>
#include <vector>

#include "Vask/Closure.h"
#include "Vask/Ptr.h"

namespace Vask {

// A value of any type, a reference to any object, or nothing.
class Value {
public:
   Value();
   Value(const PtrBase& reference);
   template <class T>
   requires(!IsPtr<T> && !std::is_same_v<T, Value>) Value(T value) : held_(std::move(value)) {}
   Value(const Value& other);
   Value& operator=(const Value& other);
   ~Value();

   explicit operator bool() const { return held_.has_value(); }
   // Whether this is a reference to no object.
   bool isEmptyReference() const;

   // Both raise a RangeException unless the value is of that kind.
   PtrInterface* object() const;
   template <class T>
   T as() const {
      if constexpr (IsPtr<T>) {
         auto* wanted = dynamic_cast<typename T::Element*>(object());
         require(wanted || !object());
         return T(Ptr<typename T::Element>(wanted));
      } else {
         const T* wanted = std::any_cast<T>(&held_);
         require(wanted != nullptr);
         return *wanted;
      }
   }

private:
   static void require(bool rightType);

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
   Closure<Value(const Value& holder, const Value& key)> get{};
   Closure<std::vector<Value>(const Value& holder)> keys{};
   Closure<void(Value& holder, const Value& key, const Value& value)> set{};
   Closure<Value(const Value& holder, const Value& key, const Arguments&)> instantiate{};
   Closure<void(const Value& holder, const Value& key)> remove{};
};

struct Type {
   using Function = Closure<Value(PtrInterface& object, const std::vector<Value>& arguments)>;
   using Input = Closure<void(void* inputs, const Value& value)>;

   // A type lasts as long as the process. One of objects is registered.
   static Type& ofValues(const std::type_info& type);
   static Type& ofObjects(const std::type_info& type, const Type* base);

   std::string name{};
   bool isObject = false;
   const Type* base = nullptr;
   std::vector<Attribute> attributes{};

   // For values.
   Value initial{};
   std::string (*print)(const Value& value) = nullptr;
   Value (*read)(std::string_view text) = nullptr;

   // For objects.
   // By name, then by the number of arguments: a name may stand for one function of each.
   std::map<std::string, std::map<std::size_t, Function>, std::less<>> functions{};
   std::map<std::string, Input> inputs{};
   // The inputs without which an object of this type is not built.
   std::vector<std::string> required{};
   Ptr<PtrInterface> (*create)(const Arguments& arguments) = nullptr;

   Attribute& addAttribute(std::string_view attributeName, TypeGetter type);
   void addInput(const char* inputName, Input input);
   void addFunction(const char* functionName, std::size_t arity, Function function);

   // Stores the arguments in this type's struct Inputs. A required input that is left out, or is
   // an empty reference, is refused.
   void gatherInputs(const Arguments& arguments, void* gathered) const;
   // Null unless this type or a base has the attribute.
   const Attribute* attribute(std::string_view attributeName) const;
   bool derivesFrom(const Type& other) const;
};

// Every registered type, by its qualified name. A library's types appear when it is loaded.
const std::map<std::string, const Type*, std::less<>>& registeredTypes();

// Builds a component from its inputs, or an entity from the one argument "name".
Ptr<PtrInterface> create(std::string_view typeName, const Arguments& arguments);

// The values of the attributes that `type`, the object's type or a base, declares itself.
Arguments argumentsFrom(const Ptr<PtrInterface>& object, const Type& type);

// Calls a registered function.
Value call(PtrInterface& object, std::string_view function,
           const std::vector<Value>& arguments = {});

std::string typeName(const std::type_info& type);

} // namespace Vask
