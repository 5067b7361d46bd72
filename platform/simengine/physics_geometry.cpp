#include "platform/simengine/physics_geometry.h"

#include <array>
#include <cstdint>

namespace ht {
namespace {

constexpr FP kClipMargin = FP::FromInt(1);

FPVector3 Abs3(FPVector3 v) { return {FPMath::Abs(v.X), FPMath::Abs(v.Y), FPMath::Abs(v.Z)}; }
FP& Axis(FPVector3& v, int i) { return i == 0 ? v.X : (i == 1 ? v.Y : v.Z); }
FP Axis(const FPVector3& v, int i) { return i == 0 ? v.X : (i == 1 ? v.Y : v.Z); }
FPVector3 Unit(int i, FP sign) {
  FPVector3 v;
  Axis(v, i) = sign;
  return v;
}
// The length of d, exact to the raw unit (the floor of the root of the
// exact square sum, as Magnitude gives). Along one axis (a sphere over a
// floor or beside a wall) that is the component itself. The root of the
// rounded square (Sqrt(SqrMagnitude)) reads a raw unit or two short, which
// would count a sphere resting on a surface as sunk into it.
FP LengthOf(FPVector3 d) {
  const int zeros = (d.X.raw == 0) + (d.Y.raw == 0) + (d.Z.raw == 0);
  const int64_t a = d.X.raw | d.Y.raw | d.Z.raw;  // the one nonzero component
  if (zeros == 2 && a != INT64_MIN) return FP::FromRaw(a < 0 ? -a : a);
  return d.Magnitude();
}

// A box's rotation into and out of its own frame, with the values of the
// quaternion product (q * v, and q.Conjugate() * v into the frame).
//
// Nearly every static box of a map is axis-aligned, and the identity's
// product is the vector itself (the product's own first test): inlined, that
// test is all such a box pays. Most turned entity boxes (doors, wall pieces)
// are turned about y alone, which FPYawTurn does in a few products.
[[gnu::always_inline]] inline bool Unrotated(const FPQuaternion& q) {
  return q.X.raw == 0 && q.Y.raw == 0 && q.Z.raw == 0 && q.W.raw == FP::kOneRaw;
}
[[gnu::always_inline]] inline bool YawTurnFits(const FPQuaternion& q, FPVector3 v) {
  return FPYawTurn::Fits(q) && fp_detail::NarrowVector(v);
}
[[gnu::always_inline]] inline FPVector3 ToLocal(const WorldShape& s, FPVector3 v) {
  if (Unrotated(s.rotation)) return v;
  if (YawTurnFits(s.rotation, v)) return FPYawTurn(s.rotation).Inverse().Rotate(v);
  return s.rotation.Conjugate() * v;
}
[[gnu::always_inline]] inline FPVector3 ToWorld(const WorldShape& s, FPVector3 v) {
  if (Unrotated(s.rotation)) return v;
  if (YawTurnFits(s.rotation, v)) return FPYawTurn(s.rotation).Rotate(v);
  return s.rotation * v;
}

// The closest point of a box's solid to p (p itself inside), inlined where
// many boxes are tried (the controller's push passes).
[[gnu::always_inline]] inline FPVector3 BoxClosestPoint(const WorldShape& s, FPVector3 p) {
  FPVector3 l = ToLocal(s, p - s.center);
  FPVector3 e = s.extents;
  FPVector3 q{FPMath::Clamp(l.X, -e.X, e.X), FPMath::Clamp(l.Y, -e.Y, e.Y), FPMath::Clamp(l.Z, -e.Z, e.Z)};
  if (q == l) return p;
  return s.center + ToWorld(s, q);
}

[[gnu::always_inline]] inline FPVector3 NormalOr(FPVector3 v, FPVector3 fallback) {
  // Along one axis (a sphere over a floor or beside a wall, the common
  // case) the unit vector is that axis with v's sign, exactly as Normalized
  // makes it (its own first step), without the call.
  if ((v.X.raw == 0) + (v.Y.raw == 0) + (v.Z.raw == 0) == 2) {
    auto sign = [](FP c) { return c.raw == 0 ? fp::Zero : (c.raw < 0 ? -fp::One : fp::One); };
    return {sign(v.X), sign(v.Y), sign(v.Z)};
  }
  FPVector3 n = v.Normalized();
  return n == FPVector3::Zero() ? fallback : n;
}

// Slab test of a ray against the box [-e, e] in its local space.
// enterAxis is -1 when the origin is inside.
bool Slab(FPVector3 o, FPVector3 d, FPVector3 e, FP length, FP& t, int& enterAxis,
          FP& enterSign) {
  FP tmin = fp::MinValue, tmax = length;
  enterAxis = -1;
  enterSign = fp::One;
  for (int i = 0; i < 3; ++i) {
    FP oi = Axis(o, i), di = Axis(d, i), ei = Axis(e, i);
    if (di.raw == 0) {
      if (oi < -ei || oi > ei) return false;
      continue;
    }
    FP t1 = (-ei - oi) / di, t2 = (ei - oi) / di;
    FP sign = -fp::One;
    if (t1 > t2) {
      std::swap(t1, t2);
      sign = fp::One;
    }
    if (t1 > tmin) {
      tmin = t1;
      enterAxis = i;
      enterSign = sign;
    }
    if (t2 < tmax) tmax = t2;
    if (tmin > tmax) return false;
  }
  if (tmax < fp::Zero) return false;
  if (tmin <= fp::Zero) {
    enterAxis = -1;
    t = fp::Zero;
  } else {
    t = tmin;
  }
  return true;
}

bool RaySphere(FPVector3 o, FPVector3 d, FP length, FPVector3 c, FP r, FP& t) {
  FPVector3 oc = o - c;
  FP b = FPVector3::Dot(oc, d);
  FP cc = FPVector3::Dot(oc, oc) - r * r;
  if (cc <= fp::Zero) {
    t = fp::Zero;
    return true;
  }
  if (b > fp::Zero) return false;
  FP disc = b * b - cc;
  if (disc < fp::Zero) return false;
  t = -b - FPMath::Sqrt(disc);
  if (t < fp::Zero) t = fp::Zero;
  return t <= length;
}

bool RayCapsule(FPVector3 o, FPVector3 d, FP length, FPVector3 a, FPVector3 b, FP r, FP& t) {
  FPVector3 closest = ClosestPointOnSegment(a, b, o);
  if (FPVector3::SqrDistance(o, closest) <= r * r) {
    t = fp::Zero;
    return true;
  }
  bool found = false;
  FP best = length;
  FPVector3 ba = b - a, oa = o - a;
  FP baba = FPVector3::Dot(ba, ba), bard = FPVector3::Dot(ba, d), baoa = FPVector3::Dot(ba, oa);
  FP rdoa = FPVector3::Dot(d, oa), oaoa = FPVector3::Dot(oa, oa);
  FP A = baba - bard * bard;
  if (A > fp::Zero) {
    FP B = baba * rdoa - baoa * bard;
    FP C = baba * oaoa - baoa * baoa - r * r * baba;
    FP h = B * B - A * C;
    if (h >= fp::Zero) {
      FP tb = (-B - FPMath::Sqrt(h)) / A;
      FP y = baoa + tb * bard;
      if (y > fp::Zero && y < baba && tb >= fp::Zero && tb <= best) {
        best = tb;
        found = true;
      }
    }
  }
  FP tc;
  if (RaySphere(o, d, length, a, r, tc) && tc <= best) {
    best = tc;
    found = true;
  }
  if (RaySphere(o, d, length, b, r, tc) && tc <= best) {
    best = tc;
    found = true;
  }
  if (found) t = best;
  return found;
}

// Moves a long ray's origin up to just before the shape's bounds.
bool Clip(const AABB3D& bounds, FPVector3& o, FPVector3 d, FP& length, FP& shift) {
  FP enter;
  if (!RayProbe{o, d}.Enters(bounds, kClipMargin, length, enter)) return false;
  shift = FPMath::Max(fp::Zero, enter - kClipMargin);
  o = o + d * shift;
  length = length - shift;
  return true;
}

FP SegmentBoxSqrDistanceLocal(FPVector3 a, FPVector3 b, FPVector3 e) {
  auto f = [&](FP t) {
    FPVector3 p = a + (b - a) * t;
    FPVector3 q{FPMath::Clamp(p.X, -e.X, e.X), FPMath::Clamp(p.Y, -e.Y, e.Y),
                FPMath::Clamp(p.Z, -e.Z, e.Z)};
    return FPVector3::SqrDistance(p, q);
  };
  FP lo = fp::Zero, hi = fp::One;
  for (int i = 0; i < 24; ++i) {
    FP third = (hi - lo) / FP(3);
    FP m1 = lo + third, m2 = hi - third;
    if (f(m1) <= f(m2)) {
      hi = m2;
    } else {
      lo = m1;
    }
  }
  return FPMath::Min(FPMath::Min(f(lo), f(hi)), FPMath::Min(f(fp::Zero), f(fp::One)));
}

bool BoxBox(const WorldShape& a, const WorldShape& b, const BoxAxes& axesA, const BoxAxes& axesB) {
  const std::array<FPVector3, 3>& A = axesA.axis;
  const std::array<FPVector3, 3>& B = axesB.axis;
  FPVector3 T = b.center - a.center;
  // One box's centre well inside the other (a character in a zone, the
  // common case) is an overlap every axis below would confirm; the margin
  // keeps the answer clear of their rounding.
  const FP margin = FP::FromRaw(64);
  auto centreInside = [&](const std::array<FPVector3, 3>& axes, FPVector3 extents, FPVector3 d) {
    for (int i = 0; i < 3; ++i)
      if (FPMath::Abs(FPVector3::Dot(d, axes[size_t(i)])) >= Axis(extents, i) - margin) return false;
    return true;
  };
  if (centreInside(B, b.extents, -T) || centreInside(A, a.extents, T)) return true;
  auto separated = [&](FPVector3 L) {
    FP ra = fp::Zero, rb = fp::Zero;
    for (int i = 0; i < 3; ++i) {
      ra += Axis(a.extents, i) * FPMath::Abs(FPVector3::Dot(A[size_t(i)], L));
      rb += Axis(b.extents, i) * FPMath::Abs(FPVector3::Dot(B[size_t(i)], L));
    }
    return FPMath::Abs(FPVector3::Dot(T, L)) > ra + rb;
  };
  // The face axes with the products each box gives its own axes found once
  // (faceReach) and those across the two boxes shared: the same sums as
  // separated() makes, as a dot product does not depend on its order.
  FP cross[3][3];  // cross[i][k] = B[k] . A[i]
  for (int i = 0; i < 3; ++i)
    for (int k = 0; k < 3; ++k) cross[i][k] = FPVector3::Dot(B[size_t(k)], A[size_t(i)]);
  for (int i = 0; i < 3; ++i) {
    FP rb = fp::Zero;
    for (int k = 0; k < 3; ++k) rb += Axis(b.extents, k) * FPMath::Abs(cross[i][k]);
    if (FPMath::Abs(FPVector3::Dot(T, A[size_t(i)])) > axesA.faceReach[i] + rb) return false;
    FP ra = fp::Zero;
    for (int k = 0; k < 3; ++k) ra += Axis(a.extents, k) * FPMath::Abs(cross[k][i]);
    if (FPMath::Abs(FPVector3::Dot(T, B[size_t(i)])) > ra + axesB.faceReach[i]) return false;
  }
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      FPVector3 L = FPVector3::Cross(A[size_t(i)], B[size_t(j)]);
      if (L.SqrMagnitude() < FP::FromRaw(64)) continue;  // parallel edges: face axes decide
      if (separated(L)) return false;
    }
  return true;
}

}  // namespace

// ---- bounds -------------------------------------------------------------------

AABB3D SegmentBounds(FPVector3 origin, FPVector3 dir, FP length, FP inflate) {
  // Far-off values (a wild restored state) could wrap: then nothing is filtered.
  const int64_t far = int64_t{1} << 44;
  auto wild = [&](FP v) { return v.raw > far || v.raw < -far; };
  if (wild(length) || wild(inflate) || wild(origin.X) || wild(origin.Y) || wild(origin.Z))
    return {{fp::MinValue, fp::MinValue, fp::MinValue}, {fp::MaxValue, fp::MaxValue, fp::MaxValue}};
  const FPVector3 end = origin + dir * length;
  const AABB3D box{{FPMath::Min(origin.X, end.X), FPMath::Min(origin.Y, end.Y), FPMath::Min(origin.Z, end.Z)},
                   {FPMath::Max(origin.X, end.X), FPMath::Max(origin.Y, end.Y), FPMath::Max(origin.Z, end.Z)}};
  return box.Expanded(FPMath::Abs(inflate) + FP::FromRaw(FP::kOneRaw / 64));
}

FP AABB3D::SurfaceHalf() const {
  FPVector3 d = max - min;
  return d.X * d.Y + d.Y * d.Z + d.Z * d.X;
}

bool AABB3D::RayEnter(FPVector3 origin, FPVector3 dir, FP length, FP& tEnter) const {
  return RayProbe{origin, dir}.Enters(*this, fp::Zero, length, tEnter);
}

bool AABB3D::OverlapsSphere(FPVector3 c, FP r) const {
  FPVector3 q{FPMath::Clamp(c.X, min.X, max.X), FPMath::Clamp(c.Y, min.Y, max.Y),
              FPMath::Clamp(c.Z, min.Z, max.Z)};
  return FPVector3::SqrDistance(c, q) <= r * r;
}

WorldShape WorldShape::Place(const Shape3D& local, FPVector3 position, FPQuaternion rotation,
                             const FPRotationMatrix& m) {
  WorldShape w;
  w.type = local.type;
  w.rotation = rotation;
  w.center = position + m.Rotate(local.center);
  w.extents = local.extents;
  w.radius = local.radius;
  return w;
}

WorldShape WorldShape::Place(const Shape3D& local, FPVector3 position, FPQuaternion rotation) {
  WorldShape w;
  w.type = local.type;
  w.rotation = rotation;
  w.center = position + rotation * local.center;
  w.extents = local.extents;
  w.radius = local.radius;
  return w;
}

FPVector3 WorldShape::ToLocal(FPVector3 v) const { return ht::ToLocal(*this, v); }
FPVector3 WorldShape::ToWorld(FPVector3 v) const { return ht::ToWorld(*this, v); }

void WorldShape::Segment(FPVector3& a, FPVector3& b) const {
  FP half = FPMath::Max(fp::Zero, extents.Y - radius);
  FPVector3 up = ht::ToWorld(*this, FPVector3{fp::Zero, half, fp::Zero});
  a = center - up;
  b = center + up;
}

AABB3D WorldShape::Bounds() const {
  switch (type) {
    case ShapeType3D::Sphere: {
      FPVector3 r{radius, radius, radius};
      return {center - r, center + r};
    }
    case ShapeType3D::Capsule: {
      FPVector3 a, b;
      Segment(a, b);
      FPVector3 r{radius, radius, radius};
      AABB3D box{a, a};
      box = box.Union({b, b});
      return {box.min - r, box.max + r};
    }
    case ShapeType3D::Box:
      return Bounds(FPRotationMatrix(rotation));
    default:
      return {center, center};
  }
}

AABB3D WorldShape::Bounds(const FPRotationMatrix& m) const {
  if (type != ShapeType3D::Box) return Bounds();
  FPVector3 ax = Abs3(m.Axis(0, extents.X));
  FPVector3 ay = Abs3(m.Axis(1, extents.Y));
  FPVector3 az = Abs3(m.Axis(2, extents.Z));
  FPVector3 h = ax + ay + az;
  return {center - h, center + h};
}

// ---- closest points -------------------------------------------------------------

FPVector3 ClosestPointOnSegment(FPVector3 a, FPVector3 b, FPVector3 p) {
  FPVector3 ab = b - a;
  FP len2 = ab.SqrMagnitude();
  if (len2.raw == 0) return a;
  FP t = FPMath::Clamp01(FPVector3::Dot(p - a, ab) / len2);
  return a + ab * t;
}

FP SegmentSegmentSqrDistance(FPVector3 p1, FPVector3 q1, FPVector3 p2, FPVector3 q2) {
  FPVector3 d1 = q1 - p1, d2 = q2 - p2, r = p1 - p2;
  FP a = d1.SqrMagnitude(), e = d2.SqrMagnitude(), f = FPVector3::Dot(d2, r);
  FP s = fp::Zero, t = fp::Zero;
  if (a.raw == 0 && e.raw == 0) return r.SqrMagnitude();
  if (a.raw == 0) {
    t = FPMath::Clamp01(f / e);
  } else {
    FP c = FPVector3::Dot(d1, r);
    if (e.raw == 0) {
      s = FPMath::Clamp01(-c / a);
    } else {
      FP b = FPVector3::Dot(d1, d2);
      FP denom = a * e - b * b;
      s = denom.raw != 0 ? FPMath::Clamp01((b * f - c * e) / denom) : fp::Zero;
      t = (b * s + f) / e;
      if (t < fp::Zero) {
        t = fp::Zero;
        s = FPMath::Clamp01(-c / a);
      } else if (t > fp::One) {
        t = fp::One;
        s = FPMath::Clamp01((b - c) / a);
      }
    }
  }
  return FPVector3::SqrDistance(p1 + d1 * s, p2 + d2 * t);
}

FPVector3 ClosestPoint(const WorldShape& s, FPVector3 p) {
  switch (s.type) {
    case ShapeType3D::Sphere: {
      FPVector3 d = p - s.center;
      if (d.SqrMagnitude() <= s.radius * s.radius) return p;
      return s.center + d.Normalized() * s.radius;
    }
    case ShapeType3D::Capsule: {
      FPVector3 a, b;
      s.Segment(a, b);
      FPVector3 c = ClosestPointOnSegment(a, b, p);
      FPVector3 d = p - c;
      if (d.SqrMagnitude() <= s.radius * s.radius) return p;
      return c + d.Normalized() * s.radius;
    }
    case ShapeType3D::Box:
      return BoxClosestPoint(s, p);
    default:
      return s.center;
  }
}

bool SphereOverlap(const WorldShape& s, FPVector3 c, FP r) {
  return FPVector3::SqrDistance(ClosestPoint(s, c), c) <= r * r;
}

bool SpherePenetration(const WorldShape& s, FPVector3 c, FP r, FP skin, FPVector3& normal,
                       FP& depth) {
  FPVector3 q = s.type == ShapeType3D::Box ? BoxClosestPoint(s, c) : ClosestPoint(s, c);
  FPVector3 d = c - q;
  FP limit = r + skin;
  FP d2 = d.SqrMagnitude();
  if (d2 > limit * limit) return false;
  if (d2.raw > 0) {
    FP dist = LengthOf(d);
    normal = NormalOr(d, FPVector3::Up());
    depth = r - dist;
    return true;
  }
  // The centre is inside the solid: leave by the nearest face.
  switch (s.type) {
    case ShapeType3D::Box: {
      FPVector3 l = ToLocal(s, c - s.center);
      int best = 0;
      FP bestGap = fp::MaxValue;
      for (int i = 0; i < 3; ++i) {
        FP gap = Axis(s.extents, i) - FPMath::Abs(Axis(l, i));
        if (gap < bestGap) {
          bestGap = gap;
          best = i;
        }
      }
      FP sign = Axis(l, best) < fp::Zero ? -fp::One : fp::One;
      normal = ToWorld(s, Unit(best, sign));
      depth = r + bestGap;
      return true;
    }
    case ShapeType3D::Capsule: {
      FPVector3 a, b;
      s.Segment(a, b);
      FPVector3 off = c - ClosestPointOnSegment(a, b, c);
      FP dist = off.Magnitude();
      normal = NormalOr(off, FPVector3::Up());
      depth = r + s.radius - dist;
      return true;
    }
    default: {
      FPVector3 off = c - s.center;
      FP dist = off.Magnitude();
      normal = NormalOr(off, FPVector3::Up());
      depth = r + s.radius - dist;
      return true;
    }
  }
}

bool ShapesOverlap(const WorldShape& a, const WorldShape& b) {
  if (a.type == ShapeType3D::None || b.type == ShapeType3D::None) return false;
  if (a.type == ShapeType3D::Sphere) return SphereOverlap(b, a.center, a.radius);
  if (b.type == ShapeType3D::Sphere) return SphereOverlap(a, b.center, b.radius);
  if (a.type == ShapeType3D::Capsule && b.type == ShapeType3D::Capsule) {
    FPVector3 a0, a1, b0, b1;
    a.Segment(a0, a1);
    b.Segment(b0, b1);
    FP r = a.radius + b.radius;
    return SegmentSegmentSqrDistance(a0, a1, b0, b1) <= r * r;
  }
  if (a.type == ShapeType3D::Box && b.type == ShapeType3D::Box) return BoxBox(a, b, AxesOf(a), AxesOf(b));
  const WorldShape& cap = a.type == ShapeType3D::Capsule ? a : b;
  const WorldShape& box = a.type == ShapeType3D::Capsule ? b : a;
  FPVector3 s0, s1;
  cap.Segment(s0, s1);
  FP d2 = SegmentBoxSqrDistanceLocal(ToLocal(box, s0 - box.center), ToLocal(box, s1 - box.center), box.extents);
  return d2 <= cap.radius * cap.radius;
}

BoxAxes AxesOf(const WorldShape& s) { return AxesOf(s, FPRotationMatrix(s.rotation)); }

BoxAxes AxesOf(const WorldShape& s, const FPRotationMatrix& m) {
  BoxAxes out{{m.Axis(0, fp::One), m.Axis(1, fp::One), m.Axis(2, fp::One)}, {}};
  // faceReach[i] sums extents[k] * |axis[k] . axis[i]| over k = 0, 1, 2. A
  // dot product gives the same value either way round (the same products,
  // added in the same order), so the nine are six.
  const FPVector3 &a0 = out.axis[0], &a1 = out.axis[1], &a2 = out.axis[2];
  const FP d00 = FPMath::Abs(FPVector3::Dot(a0, a0)), d11 = FPMath::Abs(FPVector3::Dot(a1, a1)),
           d22 = FPMath::Abs(FPVector3::Dot(a2, a2)), d01 = FPMath::Abs(FPVector3::Dot(a0, a1)),
           d02 = FPMath::Abs(FPVector3::Dot(a0, a2)), d12 = FPMath::Abs(FPVector3::Dot(a1, a2));
  const FP ex = s.extents.X, ey = s.extents.Y, ez = s.extents.Z;
  out.faceReach[0] = ex * d00 + ey * d01 + ez * d02;
  out.faceReach[1] = ex * d01 + ey * d11 + ez * d12;
  out.faceReach[2] = ex * d02 + ey * d12 + ez * d22;
  return out;
}

bool ShapesOverlap(const WorldShape& a, const BoxAxes& axesA, const WorldShape& b,
                   const BoxAxes& axesB) {
  if (a.type == ShapeType3D::Box && b.type == ShapeType3D::Box) return BoxBox(a, b, axesA, axesB);
  return ShapesOverlap(a, b);
}

// ---- casts ---------------------------------------------------------------------

bool RayCast(const WorldShape& s, FPVector3 origin, FPVector3 dir, FP length, CastHit& hit) {
  return RayCast(s, s.Bounds(), origin, dir, length, hit);
}

bool RayCast(const WorldShape& s, const AABB3D& bounds, FPVector3 origin, FPVector3 dir, FP length,
             CastHit& hit) {
  FP shift;
  FPVector3 o = origin;
  FP len = length;
  if (!Clip(bounds, o, dir, len, shift)) return false;
  FP t;
  FPVector3 normal;
  switch (s.type) {
    case ShapeType3D::Sphere:
      if (!RaySphere(o, dir, len, s.center, s.radius, t)) return false;
      normal = NormalOr(o + dir * t - s.center, -dir);
      break;
    case ShapeType3D::Capsule: {
      FPVector3 a, b;
      s.Segment(a, b);
      if (!RayCapsule(o, dir, len, a, b, s.radius, t)) return false;
      FPVector3 p = o + dir * t;
      normal = NormalOr(p - ClosestPointOnSegment(a, b, p), -dir);
      break;
    }
    case ShapeType3D::Box: {
      int axis;
      FP sign;
      if (!Slab(ToLocal(s, o - s.center), ToLocal(s, dir), s.extents, len, t, axis, sign)) return false;
      normal = axis < 0 ? -dir : ToWorld(s, Unit(axis, sign));
      break;
    }
    default:
      return false;
  }
  if (t.raw == 0 && shift.raw == 0) normal = -dir;
  hit.distance = t + shift;
  hit.point = origin + dir * hit.distance;
  hit.normal = normal;
  return true;
}

bool SphereCast(const WorldShape& s, FPVector3 origin, FP radius, FPVector3 dir, FP length,
                CastHit& hit) {
  return SphereCast(s, s.Bounds(), origin, radius, dir, length, hit);
}

bool SphereCast(const WorldShape& s, const AABB3D& bounds, FPVector3 origin, FP radius, FPVector3 dir,
                FP length, CastHit& hit) {
  FP shift;
  FPVector3 o = origin;
  FP len = length;
  if (!Clip(bounds.Expanded(radius), o, dir, len, shift)) return false;
  FP t;
  switch (s.type) {
    case ShapeType3D::Sphere:
      if (!RaySphere(o, dir, len, s.center, s.radius + radius, t)) return false;
      break;
    case ShapeType3D::Capsule: {
      FPVector3 a, b;
      s.Segment(a, b);
      if (!RayCapsule(o, dir, len, a, b, s.radius + radius, t)) return false;
      break;
    }
    case ShapeType3D::Box: {
      const FPVector3 lo = ToLocal(s, o - s.center);
      const FPVector3 e = s.extents;
      // A sphere already touching the box at the start (a shot's aim sphere
      // around its own shooter, the common case) has its contact at the
      // start's closest point: found once here, as BoxClosestPoint finds it,
      // for the overlap test and the contact both.
      const FPVector3 ql{FPMath::Clamp(lo.X, -e.X, e.X), FPMath::Clamp(lo.Y, -e.Y, e.Y),
                         FPMath::Clamp(lo.Z, -e.Z, e.Z)};
      const FPVector3 near = ql == lo ? o : s.center + ToWorld(s, ql);
      if (FPVector3::SqrDistance(near, o) <= radius * radius) {
        hit.distance = shift;
        hit.point = near;
        hit.normal = NormalOr(o - near, -dir);
        return true;
      }
      const FPVector3 ld = ToLocal(s, dir);
      int axis;
      FP sign;
      if (!Slab(lo, ld, e + FPVector3{radius, radius, radius}, len, t, axis, sign)) return false;
      FPVector3 p = lo + ld * t;
      int outside = 0;
      for (int i = 0; i < 3; ++i)
        if (FPMath::Abs(Axis(p, i)) > Axis(e, i)) ++outside;
      if (outside > 1 || axis < 0) {
        // Near an edge or corner of the rounded box: the exact surface there is
        // the edges swept by the radius.
        bool found = false;
        FP best = len;
        for (int i = 0; i < 3; ++i) {
          int j = (i + 1) % 3, k = (i + 2) % 3;
          for (int sj = -1; sj <= 1; sj += 2)
            for (int sk = -1; sk <= 1; sk += 2) {
              FPVector3 a, b;
              Axis(a, i) = -Axis(e, i);
              Axis(b, i) = Axis(e, i);
              Axis(a, j) = Axis(b, j) = Axis(e, j) * FP(sj);
              Axis(a, k) = Axis(b, k) = Axis(e, k) * FP(sk);
              FP te;
              if (RayCapsule(lo, ld, len, a, b, radius, te) && te <= best) {
                best = te;
                found = true;
              }
            }
        }
        if (!found) return false;
        t = best;
      }
      break;
    }
    default:
      return false;
  }
  FPVector3 c = o + dir * t;
  FPVector3 contact = ClosestPoint(s, c);
  hit.distance = t + shift;
  hit.point = contact;
  hit.normal = NormalOr(c - contact, -dir);
  return true;
}

}  // namespace ht
