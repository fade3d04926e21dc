// The generic interface by text: a place reached from an object by ".attribute" and "[key]",
// through references and into the fields of values, as in "portStatus[Ethernet1].partnerPort.key".
//
// A path is followed anew by every operation. Whatever is wrong with it, or with a value, raises a
// RangeException that says what would be right, and changes nothing.
#pragma once

#include <optional>

#include "Vask/Type.h"

namespace Vask {

class Path {
public:
   Path(Ptr<PtrInterface> root, std::string_view text);

   // A value's text form, an object's name or a collection's keys. Anything empty, or behind a
   // missing key or an empty reference, is "none".
   std::string text() const;
   // What text() would be if the place held the value that `given` spells.
   std::string normalForm(std::string_view given) const;
   // Writes an attribute, one field of it or an entry of a collection of values, which "none"
   // removes.
   void textIs(std::string_view given) const;

   Ptr<PtrInterface> object() const;
   void valueIs(const Value& value) const;
   // Creates a child, or keeps one that has the same inputs.
   Ptr<PtrInterface> instantiate(const Arguments& arguments = {}) const;
   // Removes a child or an entry.
   void remove() const;

private:
   struct Step {
      std::string attribute;
      std::optional<std::string> key;
   };

   // Where a step leads. The value is nothing if it is missing, and for a whole collection.
   struct Place {
      Value holder;
      const Attribute* attribute = nullptr;
      Value key;
      Value value;

      bool isWholeCollection() const { return attribute->keyType && !key; }
   };

   std::vector<Place> follow() const;
   Place reachable() const;

   Ptr<PtrInterface> root_;
   std::vector<Step> steps_;
};

} // namespace Vask
