#include "platform/simengine/collider_placement.h"

namespace ht {
namespace {

// Rounds a Q32 product to a raw fixed-point value: to nearest, halves away
// from zero, as the rotation matrix rounds its products.
int64_t RoundQ32(int64_t v) {
  const int64_t half = int64_t{1} << 31;
  return v >= 0 ? (v + half) >> 32 : -((-v + half) >> 32);
}

bool Within(FP v, int bits) {
  const int64_t limit = int64_t{1} << bits;
  return v.raw < limit && v.raw > -limit;
}

// The rotation matrix of a quaternion (0, y, 0, w) in Q32: rows
// (c, 0, s), (0, 1, 0), (-s, 0, c) with c = 1 - 2y² and s = 2wy, made by
// the matrix's own formulas, whose other terms are products with zero.
// With y and w below 2^17 the entries stay below 2^36, and with the
// vectors' components below 2^25 each row's sum of products below 2^62:
// every sum and its rounding fit 64 bits, which is where the matrix gives
// these same values whichever of its paths it takes.
struct YawTurn {
  int64_t c, s;

  static bool Fits(const FPQuaternion& q) {
    return q.X.raw == 0 && q.Z.raw == 0 && Within(q.Y, 17) && Within(q.W, 17);
  }
  explicit YawTurn(const FPQuaternion& q) {
    const int64_t y = q.Y.raw, w = q.W.raw;
    c = (int64_t{1} << 32) - 2 * (y * y);
    s = 2 * (w * y);
  }
  static FP Scaled(int64_t entry, FP v) { return FP::FromRaw(RoundQ32(entry * v.raw)); }
  // The matrix's Axis(0, e), Axis(1, e) and Axis(2, e).
  FPVector3 AxisX(FP e) const { return {Scaled(c, e), fp::Zero, Scaled(-s, e)}; }
  static FPVector3 AxisY(FP e) { return {fp::Zero, e, fp::Zero}; }
  FPVector3 AxisZ(FP e) const { return {Scaled(s, e), fp::Zero, Scaled(c, e)}; }
  FPVector3 Rotate(FPVector3 v) const {
    return {FP::FromRaw(RoundQ32(c * v.X.raw + s * v.Z.raw)), v.Y,
            FP::FromRaw(RoundQ32(-s * v.X.raw + c * v.Z.raw))};
  }
};

bool NarrowVector(FPVector3 v) { return Within(v.X, 25) && Within(v.Y, 25) && Within(v.Z, 25); }

FPVector3 Abs3(FPVector3 v) { return {FPMath::Abs(v.X), FPMath::Abs(v.Y), FPMath::Abs(v.Z)}; }

ColliderPlacement PlaceTurnedBox(const Shape3D& shape, const Transform3D& t, const YawTurn& turn) {
  ColliderPlacement p{};
  WorldShape& w = p.world;
  w.type = shape.type;
  w.rotation = t.rotation;
  w.center = t.position + turn.Rotate(shape.center);
  w.extents = shape.extents;
  w.radius = shape.radius;

  const FPVector3 h = Abs3(turn.AxisX(w.extents.X)) + Abs3(YawTurn::AxisY(w.extents.Y)) +
                      Abs3(turn.AxisZ(w.extents.Z));
  p.bounds = {w.center - h, w.center + h};

  // AxesOf's sums, over the same axes.
  p.axes.axis = {turn.AxisX(fp::One), YawTurn::AxisY(fp::One), turn.AxisZ(fp::One)};
  const FPVector3 &a0 = p.axes.axis[0], &a1 = p.axes.axis[1], &a2 = p.axes.axis[2];
  const FP d00 = FPMath::Abs(FPVector3::Dot(a0, a0)), d11 = FPMath::Abs(FPVector3::Dot(a1, a1)),
           d22 = FPMath::Abs(FPVector3::Dot(a2, a2)), d01 = FPMath::Abs(FPVector3::Dot(a0, a1)),
           d02 = FPMath::Abs(FPVector3::Dot(a0, a2)), d12 = FPMath::Abs(FPVector3::Dot(a1, a2));
  const FP ex = w.extents.X, ey = w.extents.Y, ez = w.extents.Z;
  p.axes.faceReach[0] = ex * d00 + ey * d01 + ez * d02;
  p.axes.faceReach[1] = ex * d01 + ey * d11 + ez * d12;
  p.axes.faceReach[2] = ex * d02 + ey * d12 + ez * d22;
  return p;
}

}  // namespace

ColliderPlacement PlaceEntityCollider(const Shape3D& shape, const Transform3D& t) {
  if (shape.type != ShapeType3D::Box) {
    ColliderPlacement p{};
    p.world = WorldShape::Place(shape, t.position, t.rotation);
    p.bounds = p.world.Bounds();
    return p;
  }
  if (YawTurn::Fits(t.rotation) && NarrowVector(shape.extents) && NarrowVector(shape.center))
    return PlaceTurnedBox(shape, t, YawTurn(t.rotation));
  // One rotation matrix for the centre, the bounds and the axes.
  const FPRotationMatrix m(t.rotation);
  ColliderPlacement p{};
  p.world = WorldShape::Place(shape, t.position, t.rotation, m);
  p.bounds = p.world.Bounds(m);
  p.axes = AxesOf(p.world, m);
  return p;
}

}  // namespace ht
