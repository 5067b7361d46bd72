// References to assets of the asset database by 64-bit id (0 = none).
// Typed references say what the id must resolve to.
#pragma once

#include <cstdint>

namespace ht {

struct AssetRef {
  uint64_t id = 0;
  constexpr bool IsNull() const { return id == 0; }
  friend constexpr bool operator==(AssetRef, AssetRef) = default;
};

template <class T>
struct AssetRefT {
  uint64_t id = 0;
  constexpr bool IsNull() const { return id == 0; }
  constexpr AssetRef Untyped() const { return {id}; }
  friend constexpr bool operator==(AssetRefT, AssetRefT) = default;
};

}  // namespace ht
