// The game's part of the tick-wide global record: one input record per
// player index, and the tutorial's two once-only trigger reports (the heal
// and the kill phase), which are match state like any other: a restored,
// re-simulated or predicted tick must see whether they were made. The
// engine allocates it zero-filled with every tick state, copies it whole
// and serializes it between the tick metadata and the systems' enabled
// flags.
#pragma once

#include <array>

#include "simulation/model/input.h"

namespace ht {

struct GameGlobals {
  static constexpr int kPlayers = 16;
  std::array<Input, kPlayers> input{};
  QBoolean tutorialHealPhaseReported;  // trigger 6 has been reported
  QBoolean tutorialKillPhaseReported;  // trigger 17 has been reported

  void Serialize(ByteWriter& out) const {
    for (const Input& i : input) i.Serialize(out);
    out.Write(tutorialHealPhaseReported);
    out.Write(tutorialKillPhaseReported);
  }
  bool Deserialize(ByteReader& in) {
    for (Input& i : input) i.Deserialize(in);
    tutorialHealPhaseReported = in.Read<QBoolean>();
    tutorialKillPhaseReported = in.Read<QBoolean>();
    return in.Ok();
  }
  uint32_t Hash() const {
    uint32_t h = 1033;
    for (const Input& i : input) h = h * 31u + i.Hash();
    h = h * 31u + uint32_t(tutorialHealPhaseReported.value);
    h = h * 31u + uint32_t(tutorialKillPhaseReported.value);
    return h;
  }
};
static_assert(PlainStateData<GameGlobals>);

}  // namespace ht
