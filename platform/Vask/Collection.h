// The keyed collection behind every collection attribute.
//
// It iterates in ascending key order, so a run is repeatable, and it may be changed while it is
// walked: a walk goes on at the first key above the one in hand. Entries are handed out as copies,
// so the one in hand outlives its removal.
#pragma once

#include <iterator>
#include <map>
#include <utility>

#include "Vask/Text.h"

namespace Vask {

// Compound keys compare field by field, whatever order of its own their type may have.
struct KeyLess {
   template <class Key>
   bool operator()(const Key& a, const Key& b) const {
      if constexpr (HasFields<Key>) {
         return a.fields() < b.fields();
      } else {
         return a < b;
      }
   }
};

template <class K, class V>
class Collection {
   using Entries = std::map<K, V, KeyLess>;

   // Shows each entry through Project, which takes the key and the value.
   template <class Project>
   class Iterator {
   public:
      using value_type = std::invoke_result_t<Project, K, V>;
      using difference_type = std::ptrdiff_t;

      Iterator() = default;
      explicit Iterator(const Collection& collection) : collection_(&collection) {
         moveTo(collection.entries_.begin());
      }

      value_type operator*() const { return Project()(position_->first, position_->second); }
      Iterator& operator++() {
         const bool valid = removals_ == collection_->removals_;
         moveTo(valid ? std::next(position_) : collection_->entries_.upper_bound(key_));
         return *this;
      }
      void operator++(int) { ++*this; }
      bool operator==(std::default_sentinel_t) const { return atEnd_; }

   private:
      void moveTo(typename Entries::const_iterator position) {
         position_ = position;
         removals_ = collection_->removals_;
         atEnd_ = position == collection_->entries_.end();
         if (!atEnd_) {
            key_ = position->first;
         }
      }

      const Collection* collection_ = nullptr;
      typename Entries::const_iterator position_{};
      K key_{};
      std::uint64_t removals_ = 0;
      bool atEnd_ = true;
   };

   struct ToEntry {
      std::pair<K, V> operator()(const K& key, const V& value) const { return {key, value}; }
   };
   struct ToKey {
      K operator()(const K& key, const V&) const { return key; }
   };
   struct ToValue {
      V operator()(const K&, const V& value) const { return value; }
   };

   template <class Project>
   struct View {
      const Collection* collection;
      auto begin() const { return Iterator<Project>(*collection); }
      auto end() const { return std::default_sentinel; }
   };

public:
   Collection() = default;
   Collection(const Collection&) = delete;
   Collection& operator=(const Collection&) = delete;

   bool empty() const { return entries_.empty(); }
   std::size_t size() const { return entries_.size(); }
   bool contains(const K& key) const { return find(key) != nullptr; }
   // Null for a missing key.
   const V* find(const K& key) const {
      const auto found = entries_.find(key);
      return found == entries_.end() ? nullptr : &found->second;
   }
   // The default value for a missing key.
   V value(const K& key) const {
      const V* found = find(key);
      return found ? *found : V{};
   }

   auto begin() const { return Iterator<ToEntry>(*this); }
   auto end() const { return std::default_sentinel; }
   View<ToKey> keys() const { return {this}; }
   View<ToValue> values() const { return {this}; }

   // Both tell whether anything changed. What they displace dies once the collection is whole.
   bool store(const K& key, V value) {
      const auto position = entries_.lower_bound(key);
      if (position != entries_.end() && !entries_.key_comp()(key, position->first)) {
         if (position->second == value) {
            return false;
         }
         std::swap(position->second, value);
         return true;
      }
      if (spare_) {
         spare_.key() = key;
         std::swap(spare_.mapped(), value);
         entries_.insert(position, std::move(spare_));
      } else {
         entries_.emplace_hint(position, key, std::move(value));
      }
      return true;
   }
   bool erase(const K& key) {
      auto node = entries_.extract(key);
      if (!node) {
         return false;
      }
      ++removals_;
      [[maybe_unused]] const V displaced = std::exchange(node.mapped(), V{});
      spare_ = std::move(node);
      return true;
   }

private:
   Entries entries_;
   // The entry last erased, emptied, for the next key: sets of pending work come and go on every
   // frame's path.
   typename Entries::node_type spare_;
   std::uint64_t removals_ = 0;
};

} // namespace Vask
