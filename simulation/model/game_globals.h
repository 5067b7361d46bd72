// The game's part of the tick-wide global record: one input record per
// player index. The engine allocates it zero-filled with every tick state,
// copies it whole and serializes it between the tick metadata and the
// systems' enabled flags.
#pragma once

#include <array>

#include "simulation/model/input.h"

namespace ht {

struct GameGlobals {
  static constexpr int kPlayers = 16;
  std::array<Input, kPlayers> input{};

  void Serialize(ByteWriter& out) const {
    for (const Input& i : input) i.Serialize(out);
  }
  bool Deserialize(ByteReader& in) {
    for (Input& i : input) i.Deserialize(in);
    return in.Ok();
  }
  uint32_t Hash() const {
    uint32_t h = 1033;
    for (const Input& i : input) h = h * 31u + i.Hash();
    return h;
  }
};
static_assert(PlainStateData<GameGlobals>);

}  // namespace ht
