#include <gtest/gtest.h>

#include <random>
#include <utility>
#include <vector>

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

// The ray walk's line test passes over a box only when Enters refuses it:
// never for a box Enters takes, whatever the rounding. Rays through points
// on and just off the widened box's edges and corners (where the line test's
// margin is all that keeps it from refusing what Enters takes), and rays
// anywhere; the test must also refuse boxes, or it would save nothing.
TEST(PhysicsGeometry, LineGapPassesOverOnlyBoxesEntersRefuses) {
  std::mt19937_64 rng(13);
  auto coord = [&](int64_t range) { return FP::FromRaw(int64_t(rng() % (2 * uint64_t(range) + 1)) - range); };
  int entered = 0, passedOver = 0, grazing = 0;
  for (int n = 0; n < 40000; ++n) {
    const int64_t range = int64_t{200} << 16;
    const FPVector3 a{coord(range), coord(range / 8), coord(range)};
    const FPVector3 size{FPMath::Abs(coord(8 << 16)), FPMath::Abs(coord(8 << 16)), FPMath::Abs(coord(8 << 16))};
    const AABB3D box{a, a + size};
    const FP inflate = n % 3 == 0 ? fp::Zero : FPMath::Abs(coord(1 << 16));
    FPVector3 dir = FPVector3{coord(1 << 16), coord(1 << 16), coord(1 << 16)};
    if (n % 5 == 0) dir.Y = fp::Zero;
    if (n % 17 == 0) dir = {fp::Zero, coord(1 << 16), fp::Zero};
    dir = dir.Normalized();
    if (dir == FPVector3::Zero()) continue;
    FPVector3 origin{coord(range), coord(range / 8), coord(range)};
    if (n % 2 == 0) {
      // Through a corner or an edge point of the widened box, or a few raw
      // units off it.
      const AABB3D w = box.Expanded(inflate);
      FPVector3 q{rng() % 2 ? w.min.X : w.max.X, rng() % 2 ? w.min.Y : w.max.Y, rng() % 2 ? w.min.Z : w.max.Z};
      if (n % 4 == 0) q.Y = w.min.Y + FP::FromRaw(int64_t(rng() % uint64_t(size.Y.raw + 1)));
      q = q + FPVector3{coord(40), coord(40), coord(40)} * FP::FromRaw(n % 8 == 0 ? 0 : 1 << 16);
      origin = q - dir * FP::FromRaw(int64_t(rng() % (uint64_t(60) << 16)));
      ++grazing;
    }
    const RayProbe probe{origin, dir};
    ASSERT_TRUE(probe.SaneForImpliedNodes(inflate));
    FP enter;
    const bool enters = probe.Enters(box, inflate, FP(1000), enter);
    const bool misses = LineGap(origin, dir, inflate).Misses(box);
    ASSERT_FALSE(enters && misses) << n;
    entered += enters;
    passedOver += misses;
  }
  EXPECT_GT(grazing, 15000);
  EXPECT_GT(entered, 5000);
  EXPECT_GT(passedOver, 10000);
}

// The rotations boxes have: none, turns about y alone (unit ones from
// Euler, and raw parts on both sides of the 2^17 bound of the shortcut),
// slopes about x or z, any turn, and wild parts from a restored state.
std::vector<FPQuaternion> BoxRotations(std::mt19937_64& rng) {
  std::vector<FPQuaternion> out{FPQuaternion::Identity(), FPQuaternion::AngleAxis(FP(15), FPVector3::Right()),
                                FPQuaternion::AngleAxis(FP(-20), FPVector3::Forward())};
  for (int deg = 0; deg < 360; deg += 7) out.push_back(FPQuaternion::Euler(FP(0), FP(deg), FP(0)));
  auto raw = [&](int64_t range) { return FP::FromRaw(int64_t(rng() % (2 * uint64_t(range) + 1)) - range); };
  const int64_t edge = int64_t{1} << 17;
  for (int n = 0; n < 40; ++n) {
    out.push_back({fp::Zero, raw(edge - 1), fp::Zero, raw(edge - 1)});
    out.push_back({fp::Zero, raw(edge + 2), fp::Zero, raw(edge + 2)});
    out.push_back(FPQuaternion::Euler(raw(180 << 16), raw(180 << 16), raw(180 << 16)));
  }
  out.push_back({fp::Zero, FP::FromRaw(edge - 1), fp::Zero, FP::FromRaw(-(edge - 1))});
  out.push_back({fp::Zero, FP::FromRaw(edge), fp::Zero, FP::FromRaw(1)});
  out.push_back({fp::Zero, raw(int64_t{1} << 40), fp::Zero, raw(int64_t{1} << 40)});
  out.push_back({FP::FromRaw(1), FP::FromRaw(30000), fp::Zero, FP::FromRaw(60000)});
  // y = 1/2: the Q32 entry 2^32 - 2y^2 is 2^31, so an odd part times it ends
  // on an exact half, which rounds away from zero.
  out.push_back({fp::Zero, fp::Half, fp::Zero, FP::FromRaw(56756)});
  return out;
}

TEST(PhysicsGeometry, BoxFrameTurnsGiveTheQuaternionProductsValues) {
  std::mt19937_64 rng(11);
  auto raw = [&](int64_t range) { return FP::FromRaw(int64_t(rng() % (2 * uint64_t(range) + 1)) - range); };
  const int64_t edge = int64_t{1} << 25;  // the shortcut's bound on the vector's parts
  for (const FPQuaternion& q : BoxRotations(rng)) {
    WorldShape s;
    s.type = ShapeType3D::Box;
    s.rotation = q;
    for (int n = 0; n < 60; ++n) {
      const int64_t range = n % 4 == 0 ? edge + 4 : (n % 4 == 1 ? (int64_t{1} << 50) : (int64_t{64} << 16));
      FPVector3 v{raw(range), raw(range), raw(range)};
      if (n == 2) v = {FP::FromRaw(edge - 1), FP::FromRaw(-(edge - 1)), FP::FromRaw(edge - 1)};
      if (n == 3 || n == 7) v = {FP::FromRaw((n == 3 ? 1 : -1) * (2 * int64_t(rng() % 50000) + 1)), v.Y, fp::Zero};
      const FPVector3 local = s.ToLocal(v), world = s.ToWorld(v);
      const FPVector3 wantLocal = q.Conjugate() * v, wantWorld = q * v;
      ASSERT_EQ(local, wantLocal) << q.X.raw << " " << q.Y.raw << " " << q.Z.raw << " " << q.W.raw << " n " << n;
      ASSERT_EQ(world, wantWorld) << q.X.raw << " " << q.Y.raw << " " << q.Z.raw << " " << q.W.raw << " n " << n;
    }
  }
}

// Closest points and sphere penetrations of boxes against their forms
// written with the quaternion products and Normalized, on spheres around
// each box, many right over a face (an offset along one axis).
TEST(PhysicsGeometry, BoxClosestPointsAndPenetrationsKeepTheirValues) {
  std::mt19937_64 rng(5);
  auto unit = [&](int64_t scale) { return FP::FromRaw(int64_t(rng() % (2 * uint64_t(scale) + 1)) - scale); };
  int inside = 0, faces = 0;
  for (const FPQuaternion& q : BoxRotations(rng)) {
    Shape3D local = Shape3D::Box({FP::FromRaw(1 + int64_t(rng() % (3 << 16))), FP::FromRaw(1 + int64_t(rng() % (3 << 16))),
                                  FP::FromRaw(1 + int64_t(rng() % (3 << 16)))});
    const WorldShape s = WorldShape::Place(local, {unit(40 << 16), unit(8 << 16), unit(40 << 16)}, q);
    for (int n = 0; n < 40; ++n) {
      FPVector3 offset{unit(5 << 16), unit(5 << 16), unit(5 << 16)};
      if (n % 3 == 0) {  // over a face, in the box's frame
        FPVector3 l{unit(s.extents.X.raw), unit(s.extents.Y.raw), unit(s.extents.Z.raw)};
        (n % 2 ? l.Y : l.X) = (n % 2 ? s.extents.Y : -s.extents.X) + FP::FromRaw(int64_t(rng() % (1 << 15)));
        offset = q * l;
      }
      const FPVector3 p = s.center + offset;
      // The box's closest point as the quaternion form finds it.
      const FPVector3 l = q.Conjugate() * (p - s.center);
      const FPVector3 e = s.extents;
      const FPVector3 c{FPMath::Clamp(l.X, -e.X, e.X), FPMath::Clamp(l.Y, -e.Y, e.Y), FPMath::Clamp(l.Z, -e.Z, e.Z)};
      const FPVector3 want = c == l ? p : s.center + q * c;
      ASSERT_EQ(ClosestPoint(s, p), want) << n;
      FPVector3 normal;
      FP depth;
      const FP r = FP::FromRaw(1 + int64_t(rng() % (1 << 16)));
      const FPVector3 d = p - want;
      const bool touches = d.SqrMagnitude() <= (r + fp::Half) * (r + fp::Half);
      ASSERT_EQ(SpherePenetration(s, p, r, fp::Half, normal, depth), touches) << n;
      // (A wild box's square sum may wrap below 0: then, as at 0, the centre
      // counts as inside, which leaves by a face.)
      if (!touches || d.SqrMagnitude().raw <= 0) {
        inside += touches;
        continue;
      }
      const FPVector3 n0 = d.Normalized();
      ASSERT_EQ(normal, n0 == FPVector3::Zero() ? FPVector3::Up() : n0) << n;
      faces += (d.X.raw == 0) + (d.Y.raw == 0) + (d.Z.raw == 0) == 2;
    }
  }
  // Spheres right over a face and spheres with their centre inside both occur.
  EXPECT_GT(faces, 100);
  EXPECT_GT(inside, 10);
}

// A sphere cast that starts touching a box meets it at once: distance 0,
// the contact at the start's closest point on the box and the normal from
// there to the start (back along the sweep when the start is inside the
// solid). Starts inside, over a face and off an edge of boxes turned every
// way; a start just out of reach is met later along the sweep instead.
TEST(PhysicsGeometry, SphereCastStartingOnABoxMeetsItAtTheStartsClosestPoint) {
  std::mt19937_64 rng(3);
  auto raw = [&](int64_t range) { return FP::FromRaw(int64_t(rng() % (2 * uint64_t(range) + 1)) - range); };
  int touching = 0, inside = 0, later = 0;
  for (const FPQuaternion& q : BoxRotations(rng)) {
    // Unit rotations only: a wild one does not keep a box's shape.
    const FP norm = q.X * q.X + q.Y * q.Y + q.Z * q.Z + q.W * q.W;
    if (FPMath::Abs(norm - fp::One) > FP::FromRaw(64)) continue;
    const WorldShape s = WorldShape::Place(Shape3D::Box({FP(1), fp::Half, FP(2)}),
                                           {raw(30 << 16), raw(4 << 16), raw(30 << 16)}, q);
    const FP r = FP::FromRaw(20000 + int64_t(rng() % 20000));
    for (int n = 0; n < 12; ++n) {
      // In the box's frame: inside, over the +x face, off the (+x, +y) edge,
      // and over the face just beyond the radius.
      const FP gap = FP::FromRaw(int64_t(rng() % uint64_t(r.raw * 7 / 10)));
      FPVector3 l{raw(1 << 15), raw(1 << 15), raw(1 << 15)};
      if (n % 4 == 1) l.X = FP(1) + gap;
      if (n % 4 == 2) l = {FP(1) + gap * fp::Half, fp::Half + gap * fp::Half, l.Z};
      if (n % 4 == 3) l.X = FP(1) + r + fp::Half;
      const FPVector3 start = s.center + q * l;
      const FPVector3 dir = FPVector3{raw(1 << 16), raw(1 << 16), raw(1 << 16)}.Normalized();
      if (dir == FPVector3::Zero()) continue;
      CastHit hit;
      const bool met = SphereCast(s, start, r, dir, FP(10), hit);
      const FPVector3 closest = ClosestPoint(s, start);
      if (FPVector3::SqrDistance(closest, start) > r * r) {
        // Out of reach at the start: met later, if at all.
        if (met) {
          ASSERT_GT(hit.distance, fp::Zero) << n;
          ++later;
        }
        continue;
      }
      ASSERT_TRUE(met) << n;
      ASSERT_EQ(hit.distance, fp::Zero) << n;
      ASSERT_EQ(hit.point, closest) << n;
      const FPVector3 n0 = (start - closest).Normalized();
      ASSERT_EQ(hit.normal, n0 == FPVector3::Zero() ? -dir : n0) << n;
      ++touching;
      inside += closest == start;
    }
  }
  EXPECT_GT(touching, 300);
  EXPECT_GT(inside, 100);
  EXPECT_GT(later, 10);
}

}  // namespace
}  // namespace ht
