// The tick heap: lists and dictionaries that components reference by a
// 32-bit handle (0 = none). The heap is part of the tick state: it is copied,
// checksummed and serialized with it, so a rollback restores every collection.
//
// - Handles are given out in allocation order (1, 2, 3, ...) and a
//   collection is never released during a match; dropping a handle only
//   forgets it.
// - Adding to a full collection doubles its capacity (to at least 2).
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
#include <type_traits>
#include <vector>

#include "platform/simengine/byte_stream.h"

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
  struct Collection {
    uint32_t keySize = 0;   // 0 for a list
    uint32_t valueSize = 0;
    uint32_t count = 0;
    uint32_t capacity = 0;
    std::vector<uint64_t> keys;    // capacity * keySize bytes, 8-byte aligned
    std::vector<uint64_t> values;  // capacity * valueSize bytes

    Collection() = default;
    Collection(const Collection&) = default;
    Collection(Collection&&) noexcept = default;
    Collection& operator=(Collection&&) noexcept = default;
    // Copies only the elements in use; the bytes past them stay zero, as
    // everywhere in a collection.
    Collection& operator=(const Collection& o);
  };

  // Allocates an empty collection and returns its handle (never 0).
  uint32_t Allocate(uint32_t keySize, uint32_t valueSize, uint32_t capacity);
  bool Contains(uint32_t handle) const { return handle != 0 && handle <= collections_.size(); }
  Collection* Get(uint32_t handle) {
    return Contains(handle) ? &collections_[handle - 1] : nullptr;
  }
  const Collection* Get(uint32_t handle) const {
    return Contains(handle) ? &collections_[handle - 1] : nullptr;
  }
  // Makes room for one more element, doubling the capacity when full.
  void Reserve(Collection& c, uint32_t needed);
  size_t Size() const { return collections_.size(); }
  void Clear() { collections_.clear(); }

  void Serialize(ByteWriter& out) const;
  bool Deserialize(ByteReader& in);
  void Hash(StateHasher& h) const;

 private:
  std::vector<Collection> collections_;
};

namespace detail {
template <class T>
T* At(std::vector<uint64_t>& words, uint32_t i) {
  return std::launder(reinterpret_cast<T*>(reinterpret_cast<uint8_t*>(words.data()) + i * sizeof(T)));
}
template <class T>
const T* At(const std::vector<uint64_t>& words, uint32_t i) {
  return std::launder(
      reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(words.data()) + i * sizeof(T)));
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
  T& operator[](int32_t i) { return *detail::At<T>(C()->values, uint32_t(i)); }
  const T& operator[](int32_t i) const { return *detail::At<T>(C()->values, uint32_t(i)); }
  bool InRange(int32_t i) const { return i >= 0 && i < Count(); }
  void Add(const T& v) {
    if (!IsValid()) return;
    auto* c = C();
    heap_->Reserve(*c, c->count + 1);
    *detail::At<T>(c->values, c->count++) = v;
  }
  void Insert(int32_t i, const T& v) {
    if (!IsValid() || i < 0 || i > Count()) return;
    auto* c = C();
    heap_->Reserve(*c, c->count + 1);
    auto* base = reinterpret_cast<uint8_t*>(c->values.data());
    std::memmove(base + (i + 1) * sizeof(T), base + i * sizeof(T), (c->count - i) * sizeof(T));
    c->count++;
    *detail::At<T>(c->values, uint32_t(i)) = v;
  }
  void RemoveAt(int32_t i) {
    if (!InRange(i)) return;
    auto* c = C();
    auto* base = reinterpret_cast<uint8_t*>(c->values.data());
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
    auto* c = C();
    if (c->count > 0) std::memset(c->values.data(), 0, c->count * sizeof(T));
    c->count = 0;
  }
  T* begin() { return IsValid() ? detail::At<T>(C()->values, 0) : nullptr; }
  T* end() { return IsValid() ? detail::At<T>(C()->values, 0) + C()->count : nullptr; }

 private:
  TickHeap::Collection* C() const { return heap_->Get(handle_); }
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
    auto* c = C();
    heap_->Reserve(*c, c->count + 1);
    *detail::At<K>(c->keys, c->count) = key;
    *detail::At<V>(c->values, c->count) = value;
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
    auto* c = C();
    auto* kb = reinterpret_cast<uint8_t*>(c->keys.data());
    auto* vb = reinterpret_cast<uint8_t*>(c->values.data());
    std::memmove(kb + i * sizeof(K), kb + (i + 1) * sizeof(K), (c->count - i - 1) * sizeof(K));
    std::memmove(vb + i * sizeof(V), vb + (i + 1) * sizeof(V), (c->count - i - 1) * sizeof(V));
    c->count--;
    std::memset(kb + c->count * sizeof(K), 0, sizeof(K));
    std::memset(vb + c->count * sizeof(V), 0, sizeof(V));
    return true;
  }
  void Clear() {
    if (!IsValid()) return;
    auto* c = C();
    if (c->count > 0) {
      std::memset(c->keys.data(), 0, c->count * sizeof(K));
      std::memset(c->values.data(), 0, c->count * sizeof(V));
    }
    c->count = 0;
  }
  const K& KeyAt(int32_t i) const { return *detail::At<K>(C()->keys, uint32_t(i)); }
  V& ValueAt(int32_t i) const { return *detail::At<V>(const_cast<TickHeap::Collection*>(C())->values, uint32_t(i)); }

 private:
  TickHeap::Collection* C() const { return heap_->Get(handle_); }
  TickHeap* heap_;
  uint32_t handle_;
};

}  // namespace ht
