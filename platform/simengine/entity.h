// Entity and player references, and the engine's 32-bit boolean.
//
// An entity is addressed by its slot index and a version that grows each time
// the slot is reused, so a reference to a destroyed entity never names the
// entity that later takes its slot. Versions start at 1; the all-zero
// reference is "none".
#pragma once

#include <cstdint>
#include <functional>

namespace ht {

struct EntityRef {
  int32_t index = 0;
  int32_t version = 0;

  static constexpr EntityRef None() { return {}; }
  constexpr bool IsValid() const { return version != 0; }
  explicit constexpr operator bool() const { return IsValid(); }
  friend constexpr bool operator==(EntityRef, EntityRef) = default;
  friend constexpr bool operator<(EntityRef a, EntityRef b) {
    return a.index != b.index ? a.index < b.index : a.version < b.version;
  }
  constexpr uint64_t Raw() const {
    return (uint64_t(uint32_t(index)) << 32) | uint32_t(version);
  }
};

// Players are numbered from 1; 0 is "no player". Input slot = player - 1.
struct PlayerRef {
  int32_t value = 0;

  static constexpr PlayerRef None() { return {}; }
  static constexpr PlayerRef FromIndex(int index) { return {index + 1}; }
  constexpr bool IsValid() const { return value > 0; }
  constexpr int Index() const { return value - 1; }
  friend constexpr bool operator==(PlayerRef, PlayerRef) = default;
};

// The state stores booleans as 32-bit values so records have no padding and
// hash the same everywhere.
struct QBoolean {
  int32_t value = 0;

  constexpr QBoolean() = default;
  constexpr QBoolean(bool b) : value(b ? 1 : 0) {}
  constexpr operator bool() const { return value != 0; }
  friend constexpr bool operator==(QBoolean a, QBoolean b) { return bool(a) == bool(b); }
};

}  // namespace ht

template <>
struct std::hash<ht::EntityRef> {
  size_t operator()(ht::EntityRef e) const noexcept { return std::hash<uint64_t>{}(e.Raw()); }
};
