// AnimationCurve: a float curve of keys (time, value, in and out tangents) joined by
// cubic Hermite segments, as effect assets author their fades. Before the first key it
// gives the first value, after the last the last value; with no keys it gives 0.
#pragma once

#include <vector>

namespace ht {

struct AnimationCurveKey {
  float time = 0;
  float value = 0;
  float inTangent = 0;
  float outTangent = 0;
};

struct AnimationCurve {
  std::vector<AnimationCurveKey> keys;  // ascending time

  float Evaluate(float t) const;
  // A straight line from (t0, v0) to (t1, v1).
  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
};

}  // namespace ht
