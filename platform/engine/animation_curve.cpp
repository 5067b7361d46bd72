/*
 * Evaluates keyed curves by clamping outside the keys and blending the two keys around a time
 * inside them.
 */
#include "platform/engine/animation_curve.h"

#include <cstddef>

namespace ht {

float AnimationCurve::Evaluate(float t) const {
  if (keys.empty()) return 0;
  if (!(t > keys.front().time)) return keys.front().value;  // NaN reads as the start
  if (t >= keys.back().time) return keys.back().value;
  // The returns above leave t strictly between the first and last times, so the search stops at a
  // valid key.
  std::size_t i = 1;
  while (i < keys.size() && keys[i].time < t) ++i;
  const AnimationCurveKey& a = keys[i - 1];
  const AnimationCurveKey& b = keys[i];
  const float span = b.time - a.time;
  if (span <= 0) return b.value;
  const float s = (t - a.time) / span, s2 = s * s, s3 = s2 * s;
  const float h00 = 2 * s3 - 3 * s2 + 1, h10 = s3 - 2 * s2 + s, h01 = -2 * s3 + 3 * s2, h11 = s3 - s2;
  // Tangents are slopes over time, hence the span factor: Linear(0, 0, 2, 4) at 1 gives 0.5 + 2 -
  // 0.5 = 2.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  const float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return AnimationCurve{{{t0, v0, slope, slope}, {t1, v1, slope, slope}}};
}

}  // namespace ht
