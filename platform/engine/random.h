// Random: the engine's random numbers for presentation (effect offsets, jitter), one
// generator per engine. Tests seed it with InitState to get the same draws every run;
// nothing of the match may depend on it (the simulation has its own generator).
#pragma once

#include <cstdint>

#include "platform/engine/math.h"

namespace ht {

class Random {
 public:
  static void InitState(uint32_t seed);
  static float Value();             // in [0, 1)
  static float Range(float min, float max);  // in [min, max)
  static Vector3 InsideUnitSphere();  // a point of the solid unit ball, uniformly
};

}  // namespace ht
