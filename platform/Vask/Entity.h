// Named state, and the directories through which agents find each other's.
#pragma once

#include "Vask/Attributes.h"

namespace Vask {

class Entity : public PtrInterface {
   VASK_ATTRIBUTES(Entity, PtrInterface);

   // A plain entity is built from its name, and filed under it.
   using Inputs = Name;
   explicit Entity(Name name) : name_(std::move(name)) {}
   const Name& inputs() const { return name_; }
   Name fwkKey() const { return name_; }
   Name name() const final { return name_; }

private:
   Name name_;
};

class Dir : public Entity {
   VASK_ATTRIBUTES(Dir, Entity,
      VASK_MAP(entityPtr, onEntityPtr, Name, Ptr<Entity>));

   // Empty unless there is an entity of that name and type.
   template <class T>
   Ptr<T> entity(const Name& name) const {
      return downcast<T>(entityPtr(name));
   }

   // The entities of one type, in the order of their names.
   template <class T>
   std::vector<Ptr<T>> entities() const {
      std::vector<Ptr<T>> found;
      for (const auto& entity : entityPtr().values()) {
         if (auto wanted = downcast<T>(entity)) {
            found.push_back(std::move(wanted));
         }
      }
      return found;
   }
};

// The process's one directory of systems.
Ptr<Dir> globalDir();

} // namespace Vask
