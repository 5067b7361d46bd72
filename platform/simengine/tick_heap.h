// The tick heap: lists and dictionaries that components reference by a
// 32-bit handle (0 = none). The heap is part of the tick state: it is copied,
// checksummed and serialized with it, so a rollback restores every collection.
//
// - Handles are given out in allocation order (1, 2, 3, ...) and a
//   collection is never released during a match; dropping a handle only
//   forgets it.
// - Adding to a full collection doubles its capacity (to at least 2); the
//   elements move to a bigger block of the frame's storage (frame_storage.h).
// - Lists keep insertion order; removal shifts later elements down.
// - Dictionaries keep their entries in insertion order (which is also their
//   iteration order); keys are unique; lookup is a linear scan, which is
//   fine for the few dozen entries a match holds.
// - Element, key and value types must be trivially copyable without padding,
//   so their bytes are their value. References returned by a view stay valid
//   until that collection grows.
#pragma once

#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <vector>

#include "platform/simengine/byte_stream.h"
#include "platform/simengine/frame_storage.h"
#include "platform/simengine/noted_records.h"

namespace ht {

template <class T>
concept PlainStateData =
    std::is_trivially_copyable_v<T> && std::has_unique_object_representations_v<T>;

template <class T>
struct ListHandle {
  uint32_t handle = 0;
  constexpr bool IsNull() const { return handle == 0; }
  friend constexpr bool operator==(ListHandle, ListHandle) = default;
};

template <class K, class V>
struct DictHandle {
  uint32_t handle = 0;
  constexpr bool IsNull() const { return handle == 0; }
  friend constexpr bool operator==(DictHandle, DictHandle) = default;
};

class TickHeap {
 public:
  // A collection's record; its elements are in one block of the storage:
  // the keys first (capacity * keySize bytes, rounded up to 8), then the
  // values.
  struct Collection {
    uint32_t keySize = 0;  // 0 for a list
    uint32_t valueSize = 0;
    uint32_t count = 0;
    uint32_t capacity = 0;
    FrameStorage::Ref block = FrameStorage::kNoBlock;  // none while the capacity is 0
    uint32_t blockClass = 0;
  };

  // Trades the collections and the storage with o (nothing allocated).
  void swap(TickHeap& o) noexcept {
    collections_.swap(o.collections_);
    storage_.swap(o.storage_);
  }

  // Allocates an empty collection and returns its handle (never 0).
  uint32_t Allocate(uint32_t keySize, uint32_t valueSize, uint32_t capacity);
  bool Contains(uint32_t handle) const { return handle != 0 && handle <= collections_.size(); }
  // A collection's record to change (its count, capacity or block): noted
  // as written, as the storage notes its words. Get only reads.
  Collection* Writable(uint32_t handle) {
    return Contains(handle) ? &collections_.Write(handle - 1) : nullptr;
  }
  const Collection* Get(uint32_t handle) const {
    return Contains(handle) ? &collections_[handle - 1] : nullptr;
  }
  // Makes room for `needed` elements, doubling the capacity until it is
  // enough; false (and nothing changes) when the storage is full.
  bool Reserve(Collection& c, uint32_t needed);
  // A collection's keys and values for writing: their words are noted as
  // written (frame_storage.h); the const forms read.
  uint8_t* Keys(const Collection& c) {
    return c.block == FrameStorage::kNoBlock
               ? nullptr
               : reinterpret_cast<uint8_t*>(storage_.Write(c.block, KeyWords(c.keySize, c.capacity)));
  }
  uint8_t* Values(const Collection& c) {
    return c.block == FrameStorage::kNoBlock
               ? nullptr
               : reinterpret_cast<uint8_t*>(storage_.Write(c.block + FrameStorage::Ref(KeyWords(c.keySize, c.capacity)),
                                                           KeyWords(c.valueSize, c.capacity)));
  }
  // One value for writing (only its words are noted); null past the count.
  uint8_t* Value(const Collection& c, uint32_t i) {
    if (c.block == FrameStorage::kNoBlock || i >= c.count) return nullptr;
    const uint64_t at = KeyWords(c.keySize, c.capacity) * 8 + uint64_t(i) * c.valueSize;
    const FrameStorage::Ref first = c.block + FrameStorage::Ref(at / 8);
    return reinterpret_cast<uint8_t*>(storage_.Write(first, (at % 8 + c.valueSize + 7) / 8)) + at % 8;
  }
  const uint8_t* Keys(const Collection& c) const {
    return c.block == FrameStorage::kNoBlock ? nullptr : reinterpret_cast<const uint8_t*>(storage_.Words(c.block));
  }
  const uint8_t* Values(const Collection& c) const {
    return c.block == FrameStorage::kNoBlock
               ? nullptr
               : reinterpret_cast<const uint8_t*>(storage_.Words(c.block) + KeyWords(c.keySize, c.capacity));
  }
  size_t Size() const { return collections_.size(); }
  static uint64_t KeyWords(uint32_t keySize, uint32_t capacity) {
    return (uint64_t(keySize) * capacity + 7) / 8;
  }

  // The storage area of the frame the heap belongs to (its component pools
  // live there too).
  FrameStorage& Storage() { return storage_; }
  const FrameStorage& Storage() const { return storage_; }

  // The collection table only: the storage is written, read and hashed by
  // the frame, once for everything in it. Deserialize claims each
  // collection's block.
  void Serialize(ByteWriter& out) const;
  bool Deserialize(ByteReader& in, FrameStorage::Claims& claims);
  void Hash(StateHasher& h) const;

 private:
  NotedRecords<Collection, 16> collections_;  // by handle - 1
  FrameStorage storage_;
};

namespace detail {
template <class T>
T* At(uint8_t* base, uint32_t i) {
  return std::launder(reinterpret_cast<T*>(base + size_t(i) * sizeof(T)));
}
template <class T>
const T* At(const uint8_t* base, uint32_t i) {
  return std::launder(reinterpret_cast<const T*>(base + size_t(i) * sizeof(T)));
}
}  // namespace detail

// A view of one list on the heap. An invalid handle gives an empty view
// that refuses to grow (IsValid() false).
template <class T>
class FrameList {
  static_assert(PlainStateData<T>);
  static_assert(alignof(T) <= 8);

 public:
  FrameList(TickHeap& heap, ListHandle<T> h) : heap_(&heap), handle_(h.handle) {}
  bool IsValid() const {
    const auto* c = heap_->Get(handle_);
    return c && c->valueSize == sizeof(T) && c->keySize == 0;
  }
  ListHandle<T> Handle() const { return {handle_}; }
  int32_t Count() const { return IsValid() ? int32_t(C()->count) : 0; }
  T& operator[](int32_t i) { return *detail::At<T>(heap_->Values(*C()), uint32_t(i)); }
  const T& operator[](int32_t i) const { return *detail::At<T>(Reading().Values(*C()), uint32_t(i)); }
  bool InRange(int32_t i) const { return i >= 0 && i < Count(); }
  // Element i for writing, or null when out of range (or the handle is
  // invalid); only that element is noted as written.
  T* At(int32_t i) {
    auto* c = C();
    if (!c || c->valueSize != sizeof(T) || c->keySize != 0 || i < 0) return nullptr;
    return reinterpret_cast<T*>(heap_->Value(*c, uint32_t(i)));
  }
  void Add(const T& v) {
    if (!IsValid()) return;
    auto* c = W();
    if (!heap_->Reserve(*c, c->count + 1)) return;
    *detail::At<T>(heap_->Values(*c), c->count++) = v;
  }
  void Insert(int32_t i, const T& v) {
    if (!IsValid() || i < 0 || i > Count()) return;
    auto* c = W();
    if (!heap_->Reserve(*c, c->count + 1)) return;
    auto* base = heap_->Values(*c);
    std::memmove(base + (i + 1) * sizeof(T), base + i * sizeof(T), (c->count - i) * sizeof(T));
    c->count++;
    *detail::At<T>(heap_->Values(*c), uint32_t(i)) = v;
  }
  void RemoveAt(int32_t i) {
    if (!InRange(i)) return;
    auto* c = W();
    auto* base = heap_->Values(*c);
    std::memmove(base + i * sizeof(T), base + (i + 1) * sizeof(T), (c->count - i - 1) * sizeof(T));
    c->count--;
    std::memset(base + c->count * sizeof(T), 0, sizeof(T));
  }
  int32_t IndexOf(const T& v) const {
    for (int32_t i = 0; i < Count(); ++i)
      if (std::memcmp(&(*this)[i], &v, sizeof(T)) == 0) return i;
    return -1;
  }
  bool Contains(const T& v) const { return IndexOf(v) >= 0; }
  bool Remove(const T& v) {
    int32_t i = IndexOf(v);
    if (i < 0) return false;
    RemoveAt(i);
    return true;
  }
  void Clear() {
    if (!IsValid()) return;
    auto* c = W();
    if (c->count > 0) std::memset(heap_->Values(*c), 0, c->count * sizeof(T));
    c->count = 0;
  }
  T* begin() { return IsValid() ? reinterpret_cast<T*>(heap_->Values(*C())) : nullptr; }
  T* end() { return IsValid() ? begin() + C()->count : nullptr; }
  // The elements, the collection looked up once (every call above looks it
  // up again); empty for an invalid handle.
  std::span<T> Items() {
    auto* c = C();
    if (!c || c->valueSize != sizeof(T) || c->keySize != 0 || c->count == 0) return {};
    return {reinterpret_cast<T*>(heap_->Values(*c)), c->count};
  }

 private:
  const TickHeap::Collection* C() const { return heap_->Get(handle_); }
  // The record itself for a change of its count or block.
  TickHeap::Collection* W() { return heap_->Writable(handle_); }
  // Reads go through the const heap, so they note nothing as written.
  const TickHeap& Reading() const { return *heap_; }
  TickHeap* heap_;
  uint32_t handle_;
};

template <class K, class V>
class FrameDictionary {
  static_assert(PlainStateData<K> && PlainStateData<V>);
  static_assert(alignof(K) <= 8 && alignof(V) <= 8);

 public:
  FrameDictionary(TickHeap& heap, DictHandle<K, V> h) : heap_(&heap), handle_(h.handle) {}
  bool IsValid() const {
    const auto* c = heap_->Get(handle_);
    return c && c->keySize == sizeof(K) && c->valueSize == sizeof(V);
  }
  DictHandle<K, V> Handle() const { return {handle_}; }
  int32_t Count() const { return IsValid() ? int32_t(C()->count) : 0; }
  int32_t Find(const K& key) const {
    for (int32_t i = 0; i < Count(); ++i)
      if (std::memcmp(&KeyAt(i), &key, sizeof(K)) == 0) return i;
    return -1;
  }
  bool ContainsKey(const K& key) const { return Find(key) >= 0; }
  V* TryGet(const K& key) {
    int32_t i = Find(key);
    return i < 0 ? nullptr : &ValueAt(i);
  }
  // Adds a new entry; false (and nothing changes) when the key is present.
  bool Add(const K& key, const V& value) {
    if (!IsValid() || ContainsKey(key)) return false;
    auto* c = W();
    if (!heap_->Reserve(*c, c->count + 1)) return false;
    *detail::At<K>(heap_->Keys(*c), c->count) = key;
    *detail::At<V>(heap_->Values(*c), c->count) = value;
    c->count++;
    return true;
  }
  // Adds or overwrites.
  void Set(const K& key, const V& value) {
    if (V* v = TryGet(key)) {
      *v = value;
    } else {
      Add(key, value);
    }
  }
  bool Remove(const K& key) {
    int32_t i = Find(key);
    if (i < 0) return false;
    auto* c = W();
    auto* kb = heap_->Keys(*c);
    auto* vb = heap_->Values(*c);
    std::memmove(kb + i * sizeof(K), kb + (i + 1) * sizeof(K), (c->count - i - 1) * sizeof(K));
    std::memmove(vb + i * sizeof(V), vb + (i + 1) * sizeof(V), (c->count - i - 1) * sizeof(V));
    c->count--;
    std::memset(kb + c->count * sizeof(K), 0, sizeof(K));
    std::memset(vb + c->count * sizeof(V), 0, sizeof(V));
    return true;
  }
  void Clear() {
    if (!IsValid()) return;
    auto* c = W();
    if (c->count > 0) {
      std::memset(heap_->Keys(*c), 0, c->count * sizeof(K));
      std::memset(heap_->Values(*c), 0, c->count * sizeof(V));
    }
    c->count = 0;
  }
  const K& KeyAt(int32_t i) const { return *detail::At<K>(Reading().Keys(*C()), uint32_t(i)); }
  V& ValueAt(int32_t i) const { return *detail::At<V>(heap_->Values(*C()), uint32_t(i)); }

 private:
  const TickHeap::Collection* C() const { return heap_->Get(handle_); }
  // The record itself for a change of its count or block.
  TickHeap::Collection* W() { return heap_->Writable(handle_); }
  // Reads go through the const heap, so they note nothing as written.
  const TickHeap& Reading() const { return *heap_; }
  TickHeap* heap_;
  uint32_t handle_;
};

}  // namespace ht
