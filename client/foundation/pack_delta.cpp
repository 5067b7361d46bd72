/*
 * Direction and length are rounded to separate levels and combined as base-6 digits, and Unpack
 * takes the digits apart again. Update runs either step on request.
 */
#include "client/foundation/pack_delta.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/log.h"

namespace ht {

namespace {
constexpr int kLevels = 6;

// -1..1 to a level 0..5, nearest.
int Level(float v) { return std::clamp(int(std::lround((std::clamp(v, -1.0f, 1.0f) + 1) * 2.5f)), 0, kLevels - 1); }
float FromLevel(int level) { return float(level) / 2.5f - 1; }
}  // namespace

uint8_t PackDelta::Pack(Vector2 d) {
  const float length = std::sqrt(d.x * d.x + d.y * d.y);
  const float x = length > 0 ? d.x / length : 0, y = length > 0 ? d.y / length : 0;
  const int l = std::clamp(int(std::lround(std::min(length, 1.0f) * (kLevels - 1))), 0, kLevels - 1);
  // (1, 0) gives levels 5, 3 and 5, so 5 + 18 + 180 = 203. The largest result is 215, which fits
  // the byte.
  return static_cast<uint8_t>(Level(x) + kLevels * Level(y) + kLevels * kLevels * l);
}

Vector2 PackDelta::Unpack(uint8_t packed) {
  // Bytes from 216 up would give a length level of 6 or 7; the min holds it at 5.
  const int x = packed % kLevels, y = packed / kLevels % kLevels, l = std::min(packed / (kLevels * kLevels), kLevels - 1);
  const float dx = FromLevel(x), dy = FromLevel(y);
  const float length = std::sqrt(dx * dx + dy * dy);
  if (length == 0) return {0, 0};
  // Rounded directions are rarely unit length, so they are normalised again: 203 unpacks to about
  // (0.98, 0.20).
  const float scale = float(l) / float(kLevels - 1) / length;
  return {dx * scale, dy * scale};
}

void PackDelta::Update() {
  if (pack) {
    b = Pack(delta);
    EngineLog::Info("Packed!");
    pack = false;
  }
  if (unpack) {
    delta = Unpack(b);
    EngineLog::Info("UNPacked!");
    unpack = false;
  }
}

}  // namespace ht
