// KeptName: a new object's name in a gone object's kept string storage
// (RecycledStorage<std::string>), with room for any of the game's prefab and model node
// names. The objects a match makes and ends every few frames (shots, impacts, pick-ups,
// notices) take and keep that storage in turn; with one room for all of them, a kept
// string taken for a longer name than its last one is not made again each time.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/engine/recycled_blocks.h"

namespace ht {

inline constexpr std::size_t kKeptNameRoom = 40;

inline std::string KeptName(std::string_view name) {
  std::string kept = RecycledStorage<std::string>::Take();
  // A name that fits a string's own room stays there.
  if (name.size() > kept.capacity()) kept.reserve(std::max(name.size(), kKeptNameRoom));
  kept.assign(name);
  return kept;
}

}  // namespace ht
