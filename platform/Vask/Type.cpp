// The type registry.
#include "Vask/Type.h"

#include <cxxabi.h>

#include <cstdlib>
#include <deque>
#include <memory>

#include "Vask/Text.h"

namespace Vask {
namespace {

// Describes types at run time, so that objects can be built, called and inspected by name.
// ofObjects() enters a type here, the add functions fill its tables, and create() and call() then
// work from those tables. Arguments and results travel as Value, and searches for attributes and
// functions go from a type up through its bases.
auto& registry() {
   static std::map<std::string, const Type*, std::less<>> types;
   return types;
}

} // namespace

Value::Value() = default;
// Whatever its static type, a reference is stored as Ptr<PtrInterface>, so object() and
// isEmptyReference() have a single held type to test for; as() casts down from there.
Value::Value(const PtrBase& reference) : held_(Ptr<PtrInterface>(reference.object())) {}
Value::Value(const Value& other) = default;
Value& Value::operator=(const Value& other) = default;
Value::~Value() = default;

PtrInterface* Value::object() const {
   const auto* reference = std::any_cast<Ptr<PtrInterface>>(&held_);
   require(reference != nullptr);
   return reference->get();
}

bool Value::isEmptyReference() const {
   const auto* reference = std::any_cast<Ptr<PtrInterface>>(&held_);
   return reference && !*reference;
}

void Value::require(bool rightType) {
   if (!rightType) {
      throw RangeException("a value of the wrong type");
   }
}

Type& Type::ofValues(const std::type_info& type) {
   // A deque that grows at its end leaves its elements in place, so the references returned here
   // and the pointers in the registry and in base stay valid.
   static std::deque<Type> types;
   return types.emplace_back(Type{.name = typeName(type)});
}

Type& Type::ofObjects(const std::type_info& type, const Type* base) {
   Type& added = ofValues(type);
   added.isObject = true;
   added.base = base;
   // emplace() keeps the entry that is already there, so the first type registered under a name is
   // the one found by it.
   registry().emplace(added.name, &added);
   return added;
}

Attribute& Type::addAttribute(std::string_view attributeName, TypeGetter type) {
   // The vector may move its elements as it grows, so the returned reference holds only until the
   // next attribute is added.
   return attributes.emplace_back(Attribute{.name = std::string(attributeName), .type = type});
}

void Type::addInput(const char* inputName, Input input) {
   inputs[inputName] = input;
}

void Type::addFunction(const char* functionName, std::size_t arity, Function function) {
   functions[functionName][arity] = function;
}

void Type::gatherInputs(const Arguments& arguments, void* gathered) const {
   for (const auto& inputName : required) {
      const auto given = arguments.find(inputName);
      // An input counts as missing if it is absent, holds nothing or is a null reference.
      if (given == arguments.end() || !given->second || given->second.isEmptyReference()) {
         refuse(inputName, "given, and " + name + " is not built without it");
      }
   }
   // Arguments are stored in name order, and an unknown name is refused only when its turn comes,
   // so those before it are already in gathered.
   for (const auto& [inputName, value] : arguments) {
      const auto input = inputs.find(inputName);
      if (input == inputs.end()) {
         refuse(inputName, "an input of " + name);
      }
      input->second(gathered, value);
   }
}

const Attribute* Type::attribute(std::string_view attributeName) const {
   // The nearest type wins: an attribute declared here hides one of the same name in a base.
   for (const Type* type = this; type; type = type->base) {
      for (const auto& attribute : type->attributes) {
         if (attribute.name == attributeName) {
            return &attribute;
         }
      }
   }
   return nullptr;
}

bool Type::derivesFrom(const Type& other) const {
   const Type* type = this;
   while (type && type != &other) {
      type = type->base;
   }
   return type != nullptr;
}

const std::map<std::string, const Type*, std::less<>>& registeredTypes() {
   return registry();
}

Ptr<PtrInterface> create(std::string_view typeName, const Arguments& arguments) {
   const auto found = registry().find(typeName);
   if (found == registry().end() || !found->second->create) {
      refuse(typeName, "a type that can be created");
   }
   return found->second->create(arguments);
}

Arguments argumentsFrom(const Ptr<PtrInterface>& object, const Type& type) {
   Arguments arguments;
   for (const auto& attribute : type.attributes) {
      arguments[attribute.name] = attribute.get(object, {});
   }
   return arguments;
}

Value call(PtrInterface& object, std::string_view function, const std::vector<Value>& arguments) {
   for (const Type* type = &object.fwkType(); type; type = type->base) {
      // The first type that has the name decides, and its bases are not tried for another arity.
      // If a type has f with one argument and its base f with two, a call with two throws.
      if (const auto found = type->functions.find(function); found != type->functions.end()) {
         const auto overload = found->second.find(arguments.size());
         if (overload == found->second.end()) {
            throw RangeException("the wrong number of arguments");
         }
         return overload->second(object, arguments);
      }
   }
   refuse(function, "a function of " + object.fwkType().name);
}

std::string typeName(const std::type_info& type) {
   // The demangled name is allocated with malloc, hence std::free. It is null on failure, and the
   // mangled name then serves instead.
   const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr), std::free);
   return name ? name.get() : type.name();
}

} // namespace Vask
