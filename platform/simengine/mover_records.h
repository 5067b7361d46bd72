// Records a match's memos keep for the few entities that move (its
// characters), by entity slot: an index of every slot up to the frame's
// entity capacity, and the records side by side, room for kRoom of them
// made at once. So a match grows its records once, when its characters first
// move, instead of once for each higher slot or for every slot's record.
//
//   Find(slot)            the slot's record, or null
//   Make(slot, capacity)  the slot's record, made empty on first use; null
//                         past kMaxSlots. `capacity` (the frame's entity
//                         capacity) sizes the index when it grows.
//   Count()               the records made so far
//
// A record's address holds until the next one is made.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace ht {

template <class T>
class MoverRecords {
 public:
  // Slots past this index (far more than a match's characters) get none.
  static constexpr int32_t kMaxSlots = 4096;

  T* Find(int32_t slot) {
    if (slot < 0 || size_t(slot) >= where_.size() || where_[size_t(slot)] < 0) return nullptr;
    return &records_[size_t(where_[size_t(slot)])];
  }
  T* Make(int32_t slot, size_t capacity) {
    if (T* found = Find(slot)) return found;
    if (slot < 0 || slot >= kMaxSlots) return nullptr;
    if (size_t(slot) >= where_.size())
      where_.resize(std::min(std::max(size_t(slot) + 1, capacity), size_t(kMaxSlots)), -1);
    if (records_.size() == records_.capacity()) records_.reserve(std::max(kRoom, records_.size() * 2));
    where_[size_t(slot)] = int32_t(records_.size());
    return &records_.emplace_back();
  }
  size_t Count() const { return records_.size(); }

 private:
  static constexpr size_t kRoom = 32;
  std::vector<int32_t> where_;  // by entity slot: the record's place, -1 for none
  std::vector<T> records_;
};

}  // namespace ht
