/*
 * Keeps the table of collection records and moves their elements between storage blocks. Allocate
 * appends a record, and Reserve swaps its block for a bigger one when the count outgrows the
 * capacity. Saving and hashing treat the records as raw bytes, while loading checks each record
 * against its block before the table is replaced.
 */
#include "platform/simengine/tick_heap.h"

#include <algorithm>

namespace ht {

namespace {
// Keys and values are rounded up to whole words separately, so values start on a word boundary.
// Three entries with 4-byte keys and 12-byte values take 2 + 5 = 7 words.
uint64_t BlockWords(uint32_t keySize, uint32_t valueSize, uint32_t capacity) {
  return TickHeap::KeyWords(keySize, capacity) + TickHeap::KeyWords(valueSize, capacity);
}
// Records are written and hashed byte for byte, so padding would let equal records differ.
static_assert(sizeof(TickHeap::Collection) == 24 &&
              std::has_unique_object_representations_v<TickHeap::Collection>);
}  // namespace

uint32_t TickHeap::Allocate(uint32_t keySize, uint32_t valueSize, uint32_t capacity) {
  Collection c;
  c.keySize = keySize;
  c.valueSize = valueSize;
  if (capacity > 0) {
    const uint64_t words = BlockWords(keySize, valueSize, capacity);
    const uint32_t cls = FrameStorage::ClassFor(words);
    const FrameStorage::Ref block = storage_.Allocate(cls);
    if (block != FrameStorage::kNoBlock) {  // else it starts empty and grows on first use
      c.capacity = capacity;
      c.block = block;
      c.blockClass = cls;
    }
  }
  // The handle is the size after the push: the first record, at index 0, gets handle 1.
  collections_.push_back(c);
  return uint32_t(collections_.size());
}

bool TickHeap::Reserve(Collection& c, uint32_t needed) {
  if (needed <= c.capacity) return true;
  // Counted in 64 bits so doubling cannot wrap. From capacity 0, a need of 5 goes 2, 4, 8.
  uint64_t cap = std::max<uint64_t>(uint64_t(c.capacity) * 2, 2);
  while (cap < needed) cap *= 2;
  const uint64_t words = BlockWords(c.keySize, c.valueSize, uint32_t(std::min<uint64_t>(cap, UINT32_MAX)));
  if (cap > UINT32_MAX) return false;
  const uint32_t cls = FrameStorage::ClassFor(words);
  // The collection may live in this heap's table, which Allocate does not
  // touch; the storage's pages never move, so old and new blocks are both
  // reachable while the elements move over.
  const FrameStorage::Ref block = storage_.Allocate(cls);
  if (block == FrameStorage::kNoBlock) return false;
  // The copy has its own capacity, which decides where its values start. With 4-byte keys, growing
  // from 2 to 4 moves that start from word 1 to word 2, hence separate copies of keys and values.
  Collection grown = c;
  grown.capacity = uint32_t(cap);
  grown.block = block;
  grown.blockClass = cls;
  if (c.count > 0) {
    if (c.keySize > 0) std::memcpy(Keys(grown), Keys(c), size_t(c.keySize) * c.count);
    if (c.valueSize > 0) std::memcpy(Values(grown), Values(c), size_t(c.valueSize) * c.count);
  }
  storage_.Free(c.block, c.blockClass);
  c = grown;
  return true;
}

void TickHeap::Serialize(ByteWriter& out) const {
  out.Write(uint32_t(collections_.size()));
  out.WriteBytes(collections_.data(), collections_.size() * sizeof(Collection));
}

bool TickHeap::Deserialize(ByteReader& in, FrameStorage::Claims& claims) {
  const uint32_t n = in.Read<uint32_t>();
  // Dividing avoids overflow and keeps a bad count from sizing the vector: 50 remaining bytes
  // allow at most 2 records.
  if (!in.Ok() || n > in.Remaining() / sizeof(Collection)) {
    in.Fail("tick heap: bad collection count");
    return false;
  }
  std::vector<Collection> loaded(n);
  in.ReadBytes(loaded.data(), n * sizeof(Collection));
  if (!in.Ok()) return false;
  for (const Collection& c : loaded) {
    // The order matters: the class is checked before ClassWords uses it, and a block is claimed
    // only once the rest of its record holds. The size limits also keep the word count far from
    // overflowing.
    const bool fits = c.count <= c.capacity && c.keySize <= 4096 && c.valueSize <= 4096 &&
                      (c.capacity == 0
                           ? c.block == FrameStorage::kNoBlock
                           : c.blockClass < uint32_t(FrameStorage::kClasses) &&
                                 BlockWords(c.keySize, c.valueSize, c.capacity) <= FrameStorage::ClassWords(c.blockClass) &&
                                 claims.Claim(c.block, FrameStorage::ClassWords(c.blockClass)));
    if (!fits) {
      in.Fail("tick heap: bad collection");
      return false;
    }
  }
  // Reached only when every record passed, so a failed load leaves the old table in place.
  collections_.Assign(std::move(loaded));
  return true;
}

void TickHeap::Hash(StateHasher& h) const {
  h.Add(uint32_t(collections_.size()));
  // Block references and classes are hashed too, so equal elements stored in different blocks give
  // different input to the hash.
  h.AddBytes(collections_.data(), collections_.size() * sizeof(Collection));
}

}  // namespace ht
