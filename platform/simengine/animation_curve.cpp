/*
 * Evaluates a curve by clamping outside its keys and joining the two keys around t with the cubic
 * Hermite basis.
 */
#include "platform/simengine/animation_curve.h"

namespace ht {

FP FPAnimationCurve::Evaluate(FP t) const {
  if (keys.empty()) return fp::Zero;
  if (t <= keys.front().time) return keys.front().value;
  if (t >= keys.back().time) return keys.back().value;
  size_t i = 1;
  while (i < keys.size() && keys[i].time < t) ++i;
  const FPAnimationCurveKey& a = keys[i - 1];
  const FPAnimationCurveKey& b = keys[i];
  FP span = b.time - a.time;
  if (span.raw <= 0) return b.value;
  FP s = (t - a.time) / span;
  FP s2 = s * s, s3 = s2 * s;
  FP h00 = FP(2) * s3 - FP(3) * s2 + fp::One;
  FP h10 = s3 - FP(2) * s2 + s;
  FP h01 = FP(-2) * s3 + FP(3) * s2;
  FP h11 = s3 - s2;
  // Tangents are slopes over time, hence the factor span. Halfway, the values weigh 1/2 each and
  // the scaled tangents 1/8 and -1/8.
  return h00 * a.value + h10 * span * a.outTangent + h01 * b.value + h11 * span * b.inTangent;
}

}  // namespace ht
