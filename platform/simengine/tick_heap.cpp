#include "platform/simengine/tick_heap.h"

#include <algorithm>

namespace ht {

namespace {
size_t WordsFor(uint32_t elementSize, uint32_t capacity) {
  return (size_t(elementSize) * capacity + 7) / 8;
}
}  // namespace

TickHeap::Collection& TickHeap::Collection::operator=(const Collection& o) {
  if (this == &o) return *this;
  const uint32_t oldCount = count;
  const uint32_t oldKeySize = keySize, oldValueSize = valueSize;
  keySize = o.keySize;
  valueSize = o.valueSize;
  count = o.count;
  capacity = o.capacity;
  if (keySize != oldKeySize || valueSize != oldValueSize) {
    keys.assign(WordsFor(keySize, capacity), 0);
    values.assign(WordsFor(valueSize, capacity), 0);
  } else {
    // What was in use here beyond the copied elements goes back to zero.
    if (oldCount > count) {
      if (keySize > 0)
        std::memset(reinterpret_cast<uint8_t*>(keys.data()) + size_t(keySize) * count, 0,
                    size_t(keySize) * (oldCount - count));
      if (valueSize > 0)
        std::memset(reinterpret_cast<uint8_t*>(values.data()) + size_t(valueSize) * count, 0,
                    size_t(valueSize) * (oldCount - count));
    }
    keys.resize(WordsFor(keySize, capacity), 0);
    values.resize(WordsFor(valueSize, capacity), 0);
  }
  if (count > 0 && keySize > 0) std::memcpy(keys.data(), o.keys.data(), size_t(keySize) * count);
  if (count > 0 && valueSize > 0)
    std::memcpy(values.data(), o.values.data(), size_t(valueSize) * count);
  return *this;
}

uint32_t TickHeap::Allocate(uint32_t keySize, uint32_t valueSize, uint32_t capacity) {
  Collection c;
  c.keySize = keySize;
  c.valueSize = valueSize;
  c.capacity = capacity;
  c.keys.assign(WordsFor(keySize, capacity), 0);
  c.values.assign(WordsFor(valueSize, capacity), 0);
  collections_.push_back(std::move(c));
  return uint32_t(collections_.size());
}

void TickHeap::Reserve(Collection& c, uint32_t needed) {
  if (needed <= c.capacity) return;
  uint32_t cap = std::max<uint32_t>(c.capacity * 2, 2);
  while (cap < needed) cap *= 2;
  c.capacity = cap;
  c.keys.resize(WordsFor(c.keySize, cap), 0);
  c.values.resize(WordsFor(c.valueSize, cap), 0);
}

// Only the used elements take part: capacity is an allocation detail that a
// snapshot restores, but two states with equal contents hash alike.
void TickHeap::Serialize(ByteWriter& out) const {
  out.Write(uint32_t(collections_.size()));
  for (const auto& c : collections_) {
    out.Write(c.keySize);
    out.Write(c.valueSize);
    out.Write(c.count);
    out.Write(c.capacity);
    out.WriteBytes(c.keys.data(), size_t(c.keySize) * c.count);
    out.WriteBytes(c.values.data(), size_t(c.valueSize) * c.count);
  }
}

bool TickHeap::Deserialize(ByteReader& in) {
  std::vector<Collection> loaded;
  uint32_t n = in.Read<uint32_t>();
  // Every collection takes at least 16 bytes, which bounds a corrupt count.
  if (!in.Ok() || n > in.Remaining() / 16) {
    in.Fail("tick heap: bad collection count");
    return false;
  }
  loaded.reserve(n);
  // Capacities are restored as written, so a corrupt snapshot could ask for any
  // amount of memory: the whole heap is bounded, not just each collection.
  uint64_t totalBytes = 0;
  for (uint32_t i = 0; i < n && in.Ok(); ++i) {
    Collection c;
    c.keySize = in.Read<uint32_t>();
    c.valueSize = in.Read<uint32_t>();
    c.count = in.Read<uint32_t>();
    c.capacity = in.Read<uint32_t>();
    if (!in.Ok() || c.count > c.capacity || c.keySize > 4096 || c.valueSize > 4096 ||
        uint64_t(c.keySize + c.valueSize) * c.count > in.Remaining() ||
        (totalBytes += uint64_t(c.keySize + c.valueSize) * c.capacity) > (uint64_t{64} << 20)) {
      in.Fail("tick heap: bad collection header");
      return false;
    }
    c.keys.assign(WordsFor(c.keySize, c.capacity), 0);
    c.values.assign(WordsFor(c.valueSize, c.capacity), 0);
    in.ReadBytes(c.keys.data(), size_t(c.keySize) * c.count);
    in.ReadBytes(c.values.data(), size_t(c.valueSize) * c.count);
    loaded.push_back(std::move(c));
  }
  if (!in.Ok()) return false;
  collections_ = std::move(loaded);
  return true;
}

void TickHeap::Hash(StateHasher& h) const {
  h.Add(uint32_t(collections_.size()));
  for (const auto& c : collections_) {
    const uint32_t head[3] = {c.keySize, c.valueSize, c.count};
    h.Add(head);
    if (c.count == 0) continue;
    h.AddBytes(c.keys.data(), size_t(c.keySize) * c.count);
    h.AddBytes(c.values.data(), size_t(c.valueSize) * c.count);
  }
}

}  // namespace ht
