// PackDelta: a test component that packs a 2D vector into one byte and back, driven by
// two flags set from the editor; each flag acts once, in the next frame, and clears
// itself. The byte holds six levels each for the direction's x and y (-1 to 1) and for
// the length (0 to 1, longer vectors count as 1): b = x + 6 * y + 36 * length.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class PackDelta final : public Component {
 public:
  bool pack = false;
  bool unpack = false;
  Vector2 delta{};
  uint8_t b = 0;

  static uint8_t Pack(Vector2 delta);
  static Vector2 Unpack(uint8_t b);

  void Update() override;
};

}  // namespace ht
