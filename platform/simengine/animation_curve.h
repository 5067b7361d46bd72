// Fixed-point animation curves: keys of (time, value, in and out tangents)
// joined by cubic Hermite segments. Evaluating before the first key gives the
// first value, after the last the last value, so a curve authored on [0, 1]
// can be read at any fraction.
#pragma once

#include <vector>

#include "platform/simengine/fixed_point.h"

namespace ht {

struct FPAnimationCurveKey {
  FP time;
  FP value;
  FP inTangent;
  FP outTangent;
};

struct FPAnimationCurve {
  std::vector<FPAnimationCurveKey> keys;  // ascending time

  FP Evaluate(FP t) const;
};

}  // namespace ht
