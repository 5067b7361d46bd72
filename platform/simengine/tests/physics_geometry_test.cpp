#include <gtest/gtest.h>

#include <random>
#include <utility>

#include "platform/simengine/physics_geometry.h"

namespace ht {
namespace {

// The slab test written out the long way: the widened box, its centre and
// half size as vectors, and a division per slab. The queries' fast form
// must give the same answer and the same entry distance to the raw unit,
// or the hits of a cast (and so the match) would change.
bool ReferenceEnter(const AABB3D& box, FP inflate, FPVector3 origin, FPVector3 dir, FP length,
                    FP& t) {
  const AABB3D b = box.Expanded(inflate);
  const FPVector3 o = origin - b.Center();
  const FPVector3 e = (b.max - b.min) * fp::Half;
  const FP os[3] = {o.X, o.Y, o.Z}, ds[3] = {dir.X, dir.Y, dir.Z}, es[3] = {e.X, e.Y, e.Z};
  FP tmin = fp::MinValue, tmax = length;
  for (int i = 0; i < 3; ++i) {
    if (ds[i].raw == 0) {
      if (os[i] < -es[i] || os[i] > es[i]) return false;
      continue;
    }
    FP t1 = (-es[i] - os[i]) / ds[i], t2 = (es[i] - os[i]) / ds[i];
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > tmin) tmin = t1;
    if (t2 < tmax) tmax = t2;
    if (tmin > tmax) return false;
  }
  if (tmax < fp::Zero) return false;
  t = tmin <= fp::Zero ? fp::Zero : tmin;
  return true;
}

TEST(PhysicsGeometry, RayProbeEntersExactlyAsTheWidenedBoxSlabTest) {
  std::mt19937_64 rng(7);
  auto coord = [&](int64_t range) {
    return FP::FromRaw(int64_t(rng() % (2 * uint64_t(range) + 1)) - range);
  };
  int entered = 0, missed = 0;
  for (int n = 0; n < 20000; ++n) {
    // Mostly map-sized values; now and then huge ones whose sums wrap, and
    // rays along an axis (zero direction components).
    const int64_t range = n % 50 == 0 ? (int64_t{1} << 62) : (int64_t{64} << 16);
    FPVector3 a{coord(range), coord(range), coord(range)};
    FPVector3 size{FPMath::Abs(coord(range / 4)), FPMath::Abs(coord(range / 4)),
                   FPMath::Abs(coord(range / 4))};
    const AABB3D box{a, a + size};
    const FPVector3 origin{coord(range), coord(range), coord(range)};
    // Half the rays aim near the box, the rest anywhere.
    FPVector3 dir = n % 2 == 0 ? (box.Center() + FPVector3{coord(1 << 16), coord(1 << 16), fp::Zero} - origin)
                               : FPVector3{coord(1 << 16), coord(1 << 16), coord(1 << 16)};
    if (n % 7 == 0) dir.Y = fp::Zero;
    dir = dir.Normalized();
    if (n % 11 == 0) dir = FPVector3{fp::Zero, fp::Zero, -fp::One};
    const FP inflate = n % 3 == 0 ? fp::Zero : FPMath::Abs(coord(2 << 16));
    const FP length = n % 13 == 0 ? -fp::One : FPMath::Abs(coord(range > INT64_MAX / 2 ? INT64_MAX / 2 : range * 2));
    FP want = FP::FromRaw(-77), got = FP::FromRaw(-77);
    const bool expect = ReferenceEnter(box, inflate, origin, dir, length, want);
    const RayProbe probe{origin, dir};
    ASSERT_EQ(probe.Enters(box, inflate, length, got), expect) << n;
    if (expect) {
      ASSERT_EQ(got.raw, want.raw) << n;
      ++entered;
    } else {
      ++missed;
    }
    FP viaBox = FP::FromRaw(-77);
    ASSERT_EQ(box.Expanded(inflate).RayEnter(origin, dir, length, viaBox), expect) << n;
    if (expect) ASSERT_EQ(viaBox.raw, want.raw) << n;
  }
  // Both answers are well represented, so the comparison means something.
  EXPECT_GT(entered, 1000);
  EXPECT_GT(missed, 1000);
}

}  // namespace
}  // namespace ht
