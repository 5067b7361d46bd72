#include "platform/simengine/animation_curve.h"

#include <gtest/gtest.h>

namespace ht {
namespace {

TEST(AnimationCurve, HermiteSegmentsClampedOutsideTheKeys) {
  // A jump profile: 0 at both ends, 1 in the middle, flat tangents.
  FPAnimationCurve c;
  c.keys = {{FP(0), FP(0), FP(0), FP(0)}, {fp::Half, FP(1), FP(0), FP(0)}, {FP(1), FP(0), FP(0), FP(0)}};
  EXPECT_EQ(c.Evaluate(FP(0)), FP(0));
  EXPECT_EQ(c.Evaluate(fp::Half), FP(1));
  EXPECT_EQ(c.Evaluate(FP(1)), FP(0));
  EXPECT_EQ(c.Evaluate(FP(-1)), FP(0));
  EXPECT_EQ(c.Evaluate(FP(2)), FP(0));
  EXPECT_EQ(c.Evaluate(FP::FromRaw(FP::kOneRaw / 4)), fp::Half);  // smoothstep midpoint
  // A straight line with matching tangents is reproduced exactly at quarters.
  FPAnimationCurve line;
  line.keys = {{FP(0), FP(0), FP(2), FP(2)}, {FP(1), FP(2), FP(2), FP(2)}};
  EXPECT_EQ(line.Evaluate(FP::FromRaw(FP::kOneRaw / 4)), fp::Half);
  EXPECT_EQ(FPAnimationCurve{}.Evaluate(fp::Half), FP(0));
}

}  // namespace
}  // namespace ht
