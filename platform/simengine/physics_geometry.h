// Fixed-point geometry of the physics layer: shapes placed in the world,
// bounding boxes, ray and swept-sphere casts, closest points, overlap and
// penetration tests. Pure functions, integer arithmetic only.
//
// Rays are given as an origin, a unit direction and a length; a cast that
// starts inside a shape hits it at distance 0 with the normal facing back
// along the ray. Long rays are first clipped to the shape's bounding box, so
// products stay far from the 64-bit range.
#pragma once

#include <array>
#include <utility>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/fixed_point.h"

namespace ht {

struct AABB3D {
  FPVector3 min, max;

  bool Overlaps(const AABB3D& o) const {
    return min.X <= o.max.X && max.X >= o.min.X && min.Y <= o.max.Y && max.Y >= o.min.Y &&
           min.Z <= o.max.Z && max.Z >= o.min.Z;
  }
  // `inner` lies wholly within this box (touching its faces counts).
  bool Contains(const AABB3D& inner) const {
    return min.X <= inner.min.X && min.Y <= inner.min.Y && min.Z <= inner.min.Z && max.X >= inner.max.X &&
           max.Y >= inner.max.Y && max.Z >= inner.max.Z;
  }
  AABB3D Union(const AABB3D& o) const {
    return {{FPMath::Min(min.X, o.min.X), FPMath::Min(min.Y, o.min.Y), FPMath::Min(min.Z, o.min.Z)},
            {FPMath::Max(max.X, o.max.X), FPMath::Max(max.Y, o.max.Y), FPMath::Max(max.Z, o.max.Z)}};
  }
  AABB3D Expanded(FP by) const {
    const FPVector3 v{by, by, by};
    return {min - v, max + v};
  }
  FPVector3 Center() const { return (min + max) * fp::Half; }
  FP SurfaceHalf() const;  // half the surface area, for the tree's cost
  // Entry distance of a ray into the box (0 when the origin is inside); false on a miss.
  bool RayEnter(FPVector3 origin, FPVector3 dir, FP length, FP& tEnter) const;
  bool OverlapsSphere(FPVector3 c, FP r) const;
};

// A ray set up for the many boxes one query tries (the static tree's nodes
// and items, the entity colliders' loose boxes): Enters(box, inflate, length,
// t) gives what box.Expanded(inflate).RayEnter(origin, dir, length, t) gives,
// exactly, without making the widened box, its centre and half size as
// vectors, or a call per box.
struct RayProbe {
  FPVector3 origin, dir;

  bool Enters(const AABB3D& box, FP inflate, FP length, FP& tEnter) const {
    FP tmin = fp::MinValue, tmax = length;
    // One axis of the slab test. The centre and half size are the box's
    // (min + max) * Half and (max - min) * Half: a product by one half is an
    // arithmetic shift of the raw value.
    auto slab = [&](FP lo, FP hi, FP o, FP d) {
      lo = lo - inflate;
      hi = hi + inflate;
      const FP e = FP::FromRaw((hi - lo).raw >> 1);
      const FP oc = o - FP::FromRaw((lo + hi).raw >> 1);
      if (d.raw == 0) return !(oc < -e || oc > e);
      FP t1 = (-e - oc) / d, t2 = (e - oc) / d;
      if (t1 > t2) std::swap(t1, t2);
      if (t1 > tmin) tmin = t1;
      if (t2 < tmax) tmax = t2;
      return !(tmin > tmax);
    };
    if (!slab(box.min.X, box.max.X, origin.X, dir.X) || !slab(box.min.Y, box.max.Y, origin.Y, dir.Y) ||
        !slab(box.min.Z, box.max.Z, origin.Z, dir.Z) || tmax < fp::Zero)
      return false;
    tEnter = tmin <= fp::Zero ? fp::Zero : tmin;
    return true;
  }
  // Enters' sums wrap nowhere for boxes of sane size (corners below 2^30
  // raw, 16,384 units): the origin and the widening below that too, the
  // widening not negative, the direction about unit. Then a box inside
  // another, as Enters sees them, is entered only if the other one is.
  static constexpr int64_t kSaneRange = int64_t{1} << 30;
  bool SaneForImpliedNodes(FP inflate) const {
    auto in = [](FP v, int64_t range) { return v.raw > -range && v.raw < range; };
    return inflate.raw >= 0 && in(inflate, kSaneRange) && in(origin.X, kSaneRange) && in(origin.Y, kSaneRange) &&
           in(origin.Z, kSaneRange) && in(dir.X, int64_t{1} << 17) && in(dir.Y, int64_t{1} << 17) &&
           in(dir.Z, int64_t{1} << 17);
  }
};

// A line test for the many boxes one ray walk tries, exact in integers:
// Misses(box) is true only when the whole line through the origin along the
// direction passes the box, widened by the inflate and a margin, on one of
// the three axes across the direction and a box axis. Enters' rounding (its
// quotients truncate, a raw unit of distance) lets it take a box only where
// that line comes within two raw units of the widened box, so a box the
// line misses by the margin (16 raw units) is one Enters refuses. For rays
// and boxes of sane size alone (RayProbe::SaneForImpliedNodes, corners
// below kSaneRange, min <= max): then every product and sum fits 64 bits,
// and only then may one be made (a far-out origin from a restored state
// would overflow its doubling).
struct LineGap {
  int64_t ox2 = 0, oy2 = 0, oz2 = 0;  // twice the origin, so a box's centre is whole
  int64_t dx = 0, dy = 0, dz = 0, adx = 0, ady = 0, adz = 0;
  int64_t widen2 = 0;  // twice the widening

  static constexpr int64_t kMargin = 16;
  LineGap() = default;  // for no ray: Misses is not to be asked
  LineGap(FPVector3 origin, FPVector3 dir, FP inflate)
      : ox2(2 * origin.X.raw), oy2(2 * origin.Y.raw), oz2(2 * origin.Z.raw), dx(dir.X.raw), dy(dir.Y.raw),
        dz(dir.Z.raw), adx(dx < 0 ? -dx : dx), ady(dy < 0 ? -dy : dy), adz(dz < 0 ? -dz : dz),
        widen2(2 * (inflate.raw + kMargin)) {}
  bool Misses(const AABB3D& b) const {
    const int64_t wx = ox2 - (b.min.X.raw + b.max.X.raw), wy = oy2 - (b.min.Y.raw + b.max.Y.raw),
                  wz = oz2 - (b.min.Z.raw + b.max.Z.raw);
    const int64_t hx = b.max.X.raw - b.min.X.raw + widen2, hy = b.max.Y.raw - b.min.Y.raw + widen2,
                  hz = b.max.Z.raw - b.min.Z.raw + widen2;
    auto abs = [](int64_t v) { return v < 0 ? -v : v; };
    return abs(dy * wz - dz * wy) > hy * adz + hz * ady || abs(dz * wx - dx * wz) > hz * adx + hx * adz ||
           abs(dx * wy - dy * wx) > hx * ady + hy * adx;
  }
};

// The box around a ray (origin, unit direction, length) widened by
// `inflate` and a slack of 1/64: a box away from it is one the ray cannot
// enter, so it filters boxes before a slab test without changing answers.
AABB3D SegmentBounds(FPVector3 origin, FPVector3 dir, FP length, FP inflate);

// A shape in world space.
struct WorldShape {
  ShapeType3D type = ShapeType3D::None;
  FPVector3 center;
  FPQuaternion rotation;
  FPVector3 extents;  // box half extents; capsule: extents.Y is the half height
  FP radius;

  static WorldShape Place(const Shape3D& local, FPVector3 position, FPQuaternion rotation);
  AABB3D Bounds() const;
  // The same, with the rotation's matrix already made (`m` of `rotation`):
  // the same values for less work when a placement needs several of them.
  static WorldShape Place(const Shape3D& local, FPVector3 position, FPQuaternion rotation,
                          const FPRotationMatrix& m);
  AABB3D Bounds(const FPRotationMatrix& m) const;
  // Capsule core segment end points.
  void Segment(FPVector3& a, FPVector3& b) const;
  // A vector turned into the shape's frame and out of it: exactly
  // rotation.Conjugate() * v and rotation * v, with less work for the
  // rotations boxes mostly have (none, or a turn about y alone).
  FPVector3 ToLocal(FPVector3 v) const;
  FPVector3 ToWorld(FPVector3 v) const;
};

struct CastHit {
  FP distance;
  FPVector3 point;   // contact point on the shape
  FPVector3 normal;  // unit, away from the shape
};

bool RayCast(const WorldShape& s, FPVector3 origin, FPVector3 dir, FP length, CastHit& hit);
bool SphereCast(const WorldShape& s, FPVector3 origin, FP radius, FPVector3 dir, FP length,
                CastHit& hit);
// The same with the shape's bounds (s.Bounds()) already found, as a static
// collider keeps them: the casts' first step clips the ray to them.
bool RayCast(const WorldShape& s, const AABB3D& bounds, FPVector3 origin, FPVector3 dir, FP length,
             CastHit& hit);
bool SphereCast(const WorldShape& s, const AABB3D& bounds, FPVector3 origin, FP radius, FPVector3 dir,
                FP length, CastHit& hit);
// Closest point of the shape (its solid) to p; p itself when inside.
FPVector3 ClosestPoint(const WorldShape& s, FPVector3 p);
bool SphereOverlap(const WorldShape& s, FPVector3 c, FP r);
// Penetration of a sphere by a shape: normal pushes the sphere out; depth
// may be negative (a gap smaller than `skin`). False when farther than skin.
bool SpherePenetration(const WorldShape& s, FPVector3 c, FP r, FP skin, FPVector3& normal,
                       FP& depth);
// Whether two shapes overlap (touching counts).
bool ShapesOverlap(const WorldShape& a, const WorldShape& b);
// A shape's rotation applied to x, y and z, found once for the many overlap
// tests one shape takes part in; the overload gives ShapesOverlap's answer.
struct BoxAxes {
  std::array<FPVector3, 3> axis;
  // The box's reach along each of its own axes (its extents over them).
  std::array<FP, 3> faceReach;
};
BoxAxes AxesOf(const WorldShape& s);
BoxAxes AxesOf(const WorldShape& s, const FPRotationMatrix& m);  // m of s.rotation
bool ShapesOverlap(const WorldShape& a, const BoxAxes& axesA, const WorldShape& b,
                   const BoxAxes& axesB);
// A box holding everything an entity collider can cover when placed at
// (position, rotation), found without rotating anything: queries pass over
// far colliders without placing them. Inlined, as every query's walk over
// the entity colliders asks it of each collider on its layers.
[[gnu::always_inline]] inline AABB3D LooseBounds(const Shape3D& s, FPVector3 position, FPQuaternion rotation) {
  FP extent;
  switch (s.type) {
    case ShapeType3D::Sphere: extent = FPMath::Abs(s.radius); break;
    case ShapeType3D::Capsule:
      extent = FPMath::Max(fp::Zero, s.extents.Y - s.radius) + FPMath::Abs(s.radius);
      break;
    case ShapeType3D::Box:
      extent = FPMath::Abs(s.extents.X) + FPMath::Abs(s.extents.Y) + FPMath::Abs(s.extents.Z);
      break;
    default: extent = fp::Zero; break;
  }
  // Sums of absolute values bound the lengths; a unit rotation keeps them.
  FP reach = extent + FPMath::Abs(s.center.X) + FPMath::Abs(s.center.Y) + FPMath::Abs(s.center.Z);
  FP n = rotation.X * rotation.X + rotation.Y * rotation.Y + rotation.Z * rotation.Z +
         rotation.W * rotation.W;
  const FP near = FP::FromRaw(FP::kOneRaw / 64);
  if (FPMath::Abs(n - fp::One) <= near) {
    // reach / 8 in fixed point truncates the raw value's eighth, as this does.
    reach = reach + FP::FromRaw(reach.raw / 8);
  } else {
    // Not a unit quaternion: each entry of its matrix is at most 1 + 2n.
    reach = reach * FP(3) * (fp::One + n + n);
  }
  reach = reach + FP::FromRaw(FP::kOneRaw / 256);
  FPVector3 r{reach, reach, reach};
  return {position - r, position + r};
}

FPVector3 ClosestPointOnSegment(FPVector3 a, FPVector3 b, FPVector3 p);
FP SegmentSegmentSqrDistance(FPVector3 p1, FPVector3 q1, FPVector3 p2, FPVector3 q2);

}  // namespace ht
