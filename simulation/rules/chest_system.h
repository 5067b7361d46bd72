// ChestSystem: the chest lottery at the start of a match, and the shuffle
// every start-of-match draw uses.
//
// A map is authored with more chests than a match uses. Zone by zone, the
// lottery keeps the zone's percentage of its chests (rounded to the nearest,
// halves up) and puts the zone's costume pieces into kept chests. A hideout
// that loses stays on the map (it can still be looted and hidden in); any
// other losing chest goes, with its static colliders. A zone the map's
// catalogue record lacks keeps all its chests and gets no pieces.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/simengine/frame.h"
#include "platform/simengine/system.h"

namespace ht {

class ChestSystem : public SystemBase {
 public:
  ChestSystem() : SystemBase("ChestSystem") {}
  void OnInit(Frame& f) override;
  void Update(Frame& f) override;

  static void ChestLotery(Frame& f);
  // The zone record's percentChests and percentPieces for the match's map;
  // 100 and 0 for a zone the record lacks.
  static int32_t GetChestPercet(int32_t zoneIndex);
  static int32_t GetCustomePercet(int32_t zoneIndex);

  // Chests kept of `count` at `percent`, and the pieces a zone gets: the
  // nearest whole numbers of the fixed-point products (0.01 is raw 655).
  static int32_t KeptCount(int32_t count, int32_t percent);
  static int32_t PieceCount(FP piecesHorrorPlayerMap, int32_t percentPieces);

  // In place: for i from the count down to 2, swap element i - 1 with one
  // drawn in [0, i). Lists of 0 or 1 elements draw nothing.
  template <class T>
  static void Shuffle(Frame& f, std::vector<T>& list) {
    for (int32_t i = int32_t(list.size()); i >= 2; --i) {
      const int32_t j = f.RNG().Next(0, i);
      std::swap(list[size_t(j)], list[size_t(i - 1)]);
    }
  }
};

}  // namespace ht
