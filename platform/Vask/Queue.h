// The first-in first-out queue behind every queue attribute.
//
// Each element carries a running 32-bit index that the queue gives it on arrival, so the generic
// interface can name it. Indices wrap; the queue orders them by their distance from the head.
#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <vector>

#include "Vask/Text.h"

namespace Vask {

struct QueueMetadata {
   std::uint32_t head = 0; // The head element's index; the next index while the queue is empty.
   std::uint32_t next = 0; // The index that the next arrival gets.

   VASK_FIELDS(QueueMetadata, head, next);
};

template <class T>
class Queue {
public:
   Queue() = default;
   Queue(const Queue&) = delete;
   Queue& operator=(const Queue&) = delete;

   bool empty() const { return elements_.empty(); }
   std::size_t size() const { return elements_.size(); }
   QueueMetadata metadata() const { return {head(), next_}; }

   void enq(T value) { elements_.push_back({next_++, std::move(value)}); }
   // The default value when the queue is empty.
   T deq() {
      if (elements_.empty()) {
         return T{};
      }
      T value = std::move(elements_.front().value);
      elements_.pop_front();
      return value;
   }

   bool contains(std::uint32_t index) const { return find(index) != elements_.end(); }
   // The default value for an index that is not there.
   T value(std::uint32_t index) const {
      const auto found = find(index);
      return found == elements_.end() ? T{} : found->value;
   }
   // From the head to the tail.
   std::vector<std::uint32_t> keys() const {
      std::vector<std::uint32_t> indices;
      indices.reserve(elements_.size());
      for (const Element& element : elements_) {
         indices.push_back(element.index);
      }
      return indices;
   }

   // Sets the element of that index, or puts a new one in its place in the order of indices. As
   // with sequence numbers, an index less than half the range behind the head is taken to be
   // behind it, and becomes the head; one at or beyond the next index moves that past it.
   void store(std::uint32_t index, T value) {
      if (const auto found = find(index); found != elements_.end()) {
         found->value = std::move(value);
         return;
      }
      const std::uint32_t first = head();
      const std::uint32_t distance = index - first;
      if (distance >= halfRange) {
         elements_.push_front({index, std::move(value)});
         return;
      }
      auto position = elements_.begin();
      while (position != elements_.end() && position->index - first < distance) {
         ++position;
      }
      elements_.insert(position, {index, std::move(value)});
      if (distance >= next_ - first) {
         next_ = index + 1;
      }
   }
   void erase(std::uint32_t index) {
      if (const auto found = find(index); found != elements_.end()) {
         elements_.erase(found);
      }
   }
   void clear() { elements_.clear(); }

private:
   static constexpr std::uint32_t halfRange = 1U << 31;

   struct Element {
      std::uint32_t index;
      T value;
   };

   std::uint32_t head() const { return elements_.empty() ? next_ : elements_.front().index; }

   auto find(std::uint32_t index) const {
      return std::find_if(elements_.begin(), elements_.end(),
                          [index](const Element& element) { return element.index == index; });
   }
   auto find(std::uint32_t index) {
      return std::find_if(elements_.begin(), elements_.end(),
                          [index](const Element& element) { return element.index == index; });
   }

   std::deque<Element> elements_;
   std::uint32_t next_ = 0;
};

} // namespace Vask
