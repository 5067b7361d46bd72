// Snapshot order and hashes of the state's components and records.
//
// A component or record lists its fields once, in snapshot order, in a
// member template `Stream(v)` that calls `v("name", field)` per field
// (HT_FIELD(name) spells that). From that one list come:
//   - WriteRecord / ReadRecord: the fields in snapshot order; a nested record
//     writes its own fields at its place, a collection handle its 32-bit
//     handle (the collections themselves travel with the tick heap);
//   - HashRecord: start from the type's constant and fold, in ordinal order of
//     the field names (capitals first), hash * 31 + the field's hash.
// Padding fields (`_pad...`) are left out of the list, so they take no part in
// either. Records owned elsewhere take part through their own Serialize,
// Deserialize and Hash members.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <type_traits>
#include <utility>

#include "platform/simengine/byte_stream.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/tick_heap.h"

#define HT_FIELD(name) v(#name, name)

namespace ht::state {

template <class T>
concept HasOwnHash = requires(const T& t) {
  { t.Hash() } -> std::convertible_to<uint32_t>;
};
template <class T>
concept HasOwnSerialize = requires(const T& t, ByteWriter& w) { t.Serialize(w); };
template <class T>
concept HasOwnDeserialize = requires(T& t, ByteReader& r) { t.Deserialize(r); };

// ---- the hash each field contributes ----------------------------------------

inline uint32_t FieldHash(int32_t v) { return uint32_t(v); }
inline uint32_t FieldHash(int16_t v) { return uint32_t(int32_t(v)); }
inline uint32_t FieldHash(uint16_t v) { return uint32_t(v); }
inline uint32_t FieldHash(QBoolean b) { return b ? 1u : 0u; }
inline uint32_t FieldHash(FP x) {
  auto u = uint64_t(x.raw);
  return uint32_t(u) ^ uint32_t(u >> 32);
}
inline uint32_t FieldHash(FPVector2 v) { return FieldHash(v.X) * 31u + FieldHash(v.Y); }
inline uint32_t FieldHash(FPVector3 v) {
  return (FieldHash(v.X) * 31u + FieldHash(v.Y)) * 31u + FieldHash(v.Z);
}
inline uint32_t FieldHash(FPQuaternion q) {
  return ((FieldHash(q.X) * 31u + FieldHash(q.Y)) * 31u + FieldHash(q.Z)) * 31u + FieldHash(q.W);
}
inline uint32_t FieldHash(EntityRef e) { return uint32_t(e.index) * 31u + uint32_t(e.version); }
inline uint32_t FieldHash(PlayerRef p) { return uint32_t(p.value); }
template <class T>
uint32_t FieldHash(ListHandle<T> h) {
  return h.handle;
}
template <class K, class V>
uint32_t FieldHash(DictHandle<K, V> h) {
  return h.handle;
}
template <class E>
  requires std::is_enum_v<E>
uint32_t FieldHash(E e) {
  return FieldHash(static_cast<std::underlying_type_t<E>>(e));
}
template <HasOwnHash R>
uint32_t FieldHash(const R& r) {
  return r.Hash();
}
template <class T, size_t N>
uint32_t FieldHash(const std::array<T, N>& a) {
  uint32_t h = 17;
  for (const T& x : a) h = h * 31u + FieldHash(x);
  return h;
}

// ---- visitors ----------------------------------------------------------------

struct StreamWriter {
  ByteWriter& out;
  template <class T>
  void operator()(const char*, const T& field) const {
    if constexpr (HasOwnSerialize<T>) {
      field.Serialize(out);
    } else if constexpr (requires(const T& t) { t.Stream(std::declval<StreamWriter&>()); }) {
      const_cast<T&>(field).Stream(*this);
    } else {
      out.Write(field);
    }
  }
};

struct StreamReader {
  ByteReader& in;
  template <class T>
  void operator()(const char*, T& field) const {
    if constexpr (HasOwnDeserialize<T>) {
      field.Deserialize(in);
    } else if constexpr (requires(T& t) { t.Stream(std::declval<StreamReader&>()); }) {
      field.Stream(*this);
    } else if constexpr (std::is_same_v<T, QBoolean>) {
      int32_t raw = in.Read<int32_t>();
      if (raw != 0 && raw != 1) in.Fail("state: a boolean that is neither 0 nor 1");
      field.value = raw;
    } else {
      field = in.Read<T>();
    }
  }
};

struct HashCollector {
  // The widest record (CharacterFields) has 133 fields.
  static constexpr int kMaxFields = 192;
  std::array<std::pair<const char*, uint32_t>, kMaxFields> fields{};
  int count = 0;
  template <class T>
  void operator()(const char* name, const T& field) {
    if (count == kMaxFields) throw std::logic_error("state record with too many fields to hash");
    fields[size_t(count++)] = {name, FieldHash(field)};
  }
};

template <class R>
void WriteRecord(ByteWriter& out, const R& record) {
  StreamWriter w{out};
  const_cast<R&>(record).Stream(w);
}

template <class R>
bool ReadRecord(ByteReader& in, R& record) {
  StreamReader r{in};
  record.Stream(r);
  return in.Ok();
}

template <class R>
uint32_t HashRecord(const R& record, uint32_t start) {
  HashCollector c;
  const_cast<R&>(record).Stream(c);
  std::sort(c.fields.begin(), c.fields.begin() + c.count,
            [](const auto& a, const auto& b) { return std::strcmp(a.first, b.first) < 0; });
  uint32_t h = start;
  for (int i = 0; i < c.count; ++i) h = h * 31u + c.fields[size_t(i)].second;
  return h;
}

}  // namespace ht::state

// Declares Serialize / Deserialize / Hash for a type with a Stream list.
#define HT_STATE_RECORD(Type, HashStart)                                                       \
  void Serialize(::ht::ByteWriter& out) const { ::ht::state::WriteRecord(out, *this); }       \
  bool Deserialize(::ht::ByteReader& in) { return ::ht::state::ReadRecord(in, *this); }       \
  uint32_t Hash() const { return ::ht::state::HashRecord(*this, HashStart); }                 \
  static constexpr uint32_t kHashStart = HashStart
