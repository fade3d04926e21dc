// The type registry.
#include "Vask/Type.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

#include "Vask/Text.h"

namespace Vask {
namespace {

auto& registry() {
   static std::map<std::string, const Type*, std::less<>> types;
   return types;
}

} // namespace

const Attribute* Type::attribute(std::string_view attributeName) const {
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

bool registerType(const Type& type) {
   return registry().emplace(type.name, &type).second;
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
      if (const auto found = type->functions.find(function); found != type->functions.end()) {
         return found->second(object, arguments);
      }
   }
   refuse(function, "a function of " + object.fwkType().name);
}

std::string typeName(const std::type_info& type) {
   const std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, nullptr), std::free);
   return name ? name.get() : type.name();
}

} // namespace Vask
