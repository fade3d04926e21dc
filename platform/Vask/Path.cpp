// Follows paths through the descriptions of the types that they pass.
#include "Vask/Path.h"

#include "Vask/Text.h"

namespace Vask {
namespace {

// Reads and writes values by dotted paths from a root object. The constructor splits the text into
// steps, and follow() walks them through the type descriptions, giving one Place per step with its
// holder, attribute, key and value. The other operations call follow() anew and work on the last
// Place, so they see the state of the moment; valueIs() also works back through the earlier ones.
constexpr std::string_view none = "none";

Ptr<PtrInterface> objectIn(const Value& value) {
   return value ? value.object() : nullptr;
}

// Behind an empty reference the object's own type is unknown, so a derived type's attributes count.
const Attribute& findAttribute(const Type& type, bool exact, const std::string& name) {
   if (const Attribute* attribute = type.attribute(name)) {
      return *attribute;
   }
   // With `exact` set, no derived type is asked. Otherwise the first registered one that has the
   // attribute decides, even if others declare the same name differently.
   for (const auto& [typeName, derived] : registeredTypes()) {
      if (!exact && derived->derivesFrom(type) && derived->attribute(name)) {
         return *derived->attribute(name);
      }
   }
   std::vector<std::string> known;
   for (const Type* declaring = &type; declaring; declaring = declaring->base) {
      for (const auto& attribute : declaring->attributes) {
         known.push_back(attribute.name);
      }
   }
   refuse(name, known.empty()
                   ? "an attribute: a plain value has none"
                   : "an attribute of " + type.name + ", which has " + join(known, ", "));
}

// A name that serves as a key is written without quotes.
bool isText(const Type& type) {
   return type.name == typeName(typeid(std::string));
}

Value readKey(const Type& type, std::string_view text) {
   // A leading double quote selects the type's own reader, so a key can also be given in quotes.
   return isText(type) && !text.starts_with('"') ? Value(std::string(text)) : type.read(text);
}

std::string printKey(const Type& type, const Value& key) {
   return isText(type) ? key.as<std::string>() : type.print(key);
}

std::string printKeys(const Type& type, const std::vector<Value>& keys) {
   std::vector<std::string> texts;
   texts.reserve(keys.size());
   for (const auto& key : keys) {
      texts.push_back(printKey(type, key));
   }
   return keys.empty() ? std::string(none) : join(texts, " ");
}

} // namespace

Path::Path(Ptr<PtrInterface> root, std::string_view text) : root_(std::move(root)) {
   for (const auto step : split(text, '.')) {
      const auto bracket = step.find('[');
      if (step.empty() || (bracket != std::string_view::npos && !step.ends_with(']'))) {
         refuse(text, "a path such as attribute.collection[key].attribute");
      }
      steps_.push_back({std::string(step.substr(0, bracket)), std::nullopt});
      if (bracket != std::string_view::npos) {
         // For "ports[eth0]" the bracket is at 5 and the size is 11, so the key is the 11 - 5 - 2
         // = 4 characters from 6 on: "eth0".
         steps_.back().key = step.substr(bracket + 1, step.size() - bracket - 2);
      }
   }
}

std::vector<Path::Place> Path::follow() const {
   std::vector<Place> places;
   Value holder = root_;
   const Type* type = &PtrInterface::staticType();
   for (const auto& step : steps_) {
      // Only the last step may name a collection without a key, since there is no single value to
      // go on from.
      if (!places.empty() && places.back().isWholeCollection()) {
         refuse(places.back().attribute->name, "a single value: it is a collection, give a [key]");
      }
      // The object's own type replaces the declared one, so attributes of a derived type are
      // found. A null reference becomes an empty Value, so that testing `holder` tells whether the
      // place exists.
      if (type->isObject) {
         const auto object = objectIn(holder);
         holder = object ? holder : Value();
         type = object ? &object->fwkType() : type;
      }
      const Attribute& attribute = findAttribute(*type, bool(holder), step.attribute);
      if (step.key && !attribute.keyType) {
         refuse(attribute.name, "a collection, and takes no [key]");
      }
      Place place{
         holder, &attribute, step.key ? readKey(attribute.keyType(), *step.key) : Value(), {}};
      // Without a holder nothing is read, but the walk goes on by type alone. That lets
      // normalForm() work, and text() answer "none", for a path whose objects don't exist yet.
      if (holder && !place.isWholeCollection()) {
         place.value = attribute.get(holder, place.key);
      }
      holder = place.value;
      type = &attribute.type();
      places.push_back(std::move(place));
   }
   return places;
}

std::string Path::text() const {
   const Place place = follow().back();
   const Attribute& attribute = *place.attribute;
   if (place.holder && place.isWholeCollection()) {
      return printKeys(attribute.keyType(), attribute.keys(place.holder));
   }
   if (!place.value) {
      return std::string(none);
   }
   return attribute.type().isObject ? valueToStrep(objectIn(place.value))
                                    : attribute.type().print(place.value);
}

std::string Path::normalForm(std::string_view given) const {
   const Place place = follow().back();
   const Attribute& attribute = *place.attribute;
   // Reading and printing each key gives the spelling that text() uses. The keys stay in the order
   // given; they are not sorted here.
   if (place.isWholeCollection() && given != none) {
      std::vector<Value> keys;
      for (const auto key : split(given, ' ')) {
         keys.push_back(readKey(attribute.keyType(), key));
      }
      return printKeys(attribute.keyType(), keys);
   }
   if (given == none || attribute.type().isObject) {
      return std::string(given);
   }
   return attribute.type().print(attribute.type().read(given));
}

void Path::textIs(std::string_view given) const {
   const Place place = follow().back();
   const Attribute& attribute = *place.attribute;
   // Wiring is refused here alone: valueIs() doesn't test for it.
   if (!attribute.set || attribute.isWiring || place.isWholeCollection()) {
      refuse(attribute.name, "something that a text can set");
   }
   // References are handled before "none" is looked at, so "none" for a keyed reference goes to
   // strepToValue() and doesn't remove the entry. For a keyed plain value it does remove it.
   if (attribute.type().isObject) {
      valueIs(strepToValue<Ptr<PtrInterface>>(given));
   } else if (place.key && given == none) {
      remove();
   } else {
      valueIs(attribute.type().read(given));
   }
}

// A field is written by writing the value around it, up to the attribute of an object.
void Path::valueIs(const Value& value) const {
   auto places = follow();
   Value written = value;
   // Goes from the last place outwards. If `b` is a plain value in an object and `c` its field,
   // writing b.c first sets c in a local holder, then pops that place and sets the object's b to
   // the whole holder.
   for (;; places.pop_back()) {
      Place& place = places.back();
      const Attribute* outer = places.size() > 1 ? places[places.size() - 2].attribute : nullptr;
      const bool isField = outer && !outer->type().isObject;
      if (!place.attribute->set || place.isWholeCollection()) {
         refuse(place.attribute->name, "writable");
      }
      // A field may lack its holder, but an object's attribute may not. Past this test an empty
      // holder therefore implies that `outer` isn't null, which the next statement relies on.
      if (!place.holder && !isField) {
         refuse(place.attribute->name,
                "there: the path passes a missing key or an empty reference");
      }
      // A missing value starts from its type's initial one, so writing one field of a new key
      // gives the other fields their initial values.
      Value holder = place.holder ? place.holder : outer->type().initial;
      place.attribute->set(holder, place.key, written);
      if (!isField) {
         return;
      }
      // The changed holder is what the next place out has to store.
      written = holder;
   }
}

Ptr<PtrInterface> Path::object() const {
   return objectIn(follow().back().value);
}

Path::Place Path::reachable() const {
   Place place = follow().back();
   // Only the holder must exist. The value may be empty, as it is for a key whose child is still
   // to be created.
   if (!place.holder || place.isWholeCollection()) {
      refuse(place.attribute->name, "one place that exists");
   }
   return place;
}

Ptr<PtrInterface> Path::instantiate(const Arguments& arguments) const {
   const Place place = reachable();
   if (!place.attribute->instantiate) {
      refuse(place.attribute->name, "a child that can be created");
   }
   return objectIn(place.attribute->instantiate(place.holder, place.key, arguments));
}

void Path::remove() const {
   const Place place = reachable();
   if (!place.attribute->remove) {
      refuse(place.attribute->name, "something that can be removed");
   }
   place.attribute->remove(place.holder, place.key);
}

} // namespace Vask
