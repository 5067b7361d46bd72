#include "platform/simengine/collider_placement.h"

namespace ht {
namespace {

FPVector3 Abs3(FPVector3 v) { return {FPMath::Abs(v.X), FPMath::Abs(v.Y), FPMath::Abs(v.Z)}; }

// The world shape and bounds of a box turned about y alone.
[[gnu::always_inline]] inline void PlaceTurnedBoxShape(const Shape3D& shape, const Transform3D& t,
                                                      const FPYawTurn& turn, WorldShape& w, AABB3D& bounds) {
  w.type = shape.type;
  w.rotation = t.rotation;
  w.center = t.position + turn.Rotate(shape.center);
  w.extents = shape.extents;
  w.radius = shape.radius;

  // Bounds: the sum of the turned extents' sizes, whose y is |ey| alone.
  const FPVector3 ax = Abs3(turn.AxisX(w.extents.X)), az = Abs3(turn.AxisZ(w.extents.Z));
  const FPVector3 h{ax.X + az.X, FPMath::Abs(w.extents.Y), ax.Z + az.Z};
  bounds = {w.center - h, w.center + h};
}

// Whether FPYawTurn gives the matrix's own values for this box: turned
// about y alone, of a sane size.
bool TurnedBoxFits(const Shape3D& shape, const Transform3D& t) {
  return FPYawTurn::Fits(t.rotation) && fp_detail::NarrowVector(shape.extents) &&
         fp_detail::NarrowVector(shape.center);
}

void PlaceTurnedBox(const Shape3D& shape, const Transform3D& t, const FPYawTurn& turn, ColliderPlacement& p) {
  PlaceTurnedBoxShape(shape, t, turn, p.world, p.bounds);
  const WorldShape& w = p.world;
  const FP ex = w.extents.X, ey = w.extents.Y, ez = w.extents.Z;

  // AxesOf's sums over the axes (x, 0, z), (0, 1, 0), (x', 0, z'): the dot
  // products of the up axis with the others are 0, its own is 1.
  p.axes.axis = {turn.AxisX(fp::One), FPVector3::Up(), turn.AxisZ(fp::One)};
  const FPVector3 &a0 = p.axes.axis[0], &a2 = p.axes.axis[2];
  const FP d00 = FPMath::Abs(a0.X * a0.X + a0.Z * a0.Z), d22 = FPMath::Abs(a2.X * a2.X + a2.Z * a2.Z),
           d02 = FPMath::Abs(a0.X * a2.X + a0.Z * a2.Z);
  p.axes.faceReach[0] = ex * d00 + ez * d02;
  p.axes.faceReach[1] = ey;
  p.axes.faceReach[2] = ex * d02 + ez * d22;
}

// The axes of an upright box: x and z level, y straight up.
bool Upright(const BoxAxes& axes) {
  const FPVector3& up = axes.axis[1];
  return axes.axis[0].Y.raw == 0 && axes.axis[2].Y.raw == 0 && up.X.raw == 0 && up.Z.raw == 0 &&
         up.Y == fp::One;
}

// The box-box separating-axis test of physics_geometry.cpp for two upright
// boxes. Every axis there is level (0 in y) or straight up, so its dot and
// cross products keep only the terms below: the others are products with 0
// (which are 0) and with 1 (the other factor), added where a sum adds 0.
// The values compared are therefore the test's own, and so is the answer.
bool UprightBoxesOverlap(const WorldShape& a, const BoxAxes& axesA, const WorldShape& b,
                         const BoxAxes& axesB) {
  const std::array<FPVector3, 3>& A = axesA.axis;
  const std::array<FPVector3, 3>& B = axesB.axis;
  const FPVector3 T = b.center - a.center;
  const FPVector3 ea = a.extents, eb = b.extents;
  // A dot product of any vector with a level one.
  auto level = [](FPVector3 v, FPVector3 l) { return v.X * l.X + v.Z * l.Z; };

  const FP margin = FP::FromRaw(64);
  auto centreInside = [&](const std::array<FPVector3, 3>& axes, FPVector3 extents, FPVector3 d) {
    return FPMath::Abs(level(d, axes[0])) < extents.X - margin && FPMath::Abs(d.Y) < extents.Y - margin &&
           FPMath::Abs(level(d, axes[2])) < extents.Z - margin;
  };
  if (centreInside(B, eb, -T) || centreInside(A, ea, T)) return true;

  // cross[i][k] = B[k] . A[i]: 0 between the up axis and a level one, 1
  // between the two up axes.
  const FP c00 = FPMath::Abs(level(B[0], A[0])), c02 = FPMath::Abs(level(B[2], A[0])),
           c20 = FPMath::Abs(level(B[0], A[2])), c22 = FPMath::Abs(level(B[2], A[2]));
  if (FPMath::Abs(level(T, A[0])) > axesA.faceReach[0] + (eb.X * c00 + eb.Z * c02)) return false;
  if (FPMath::Abs(level(T, B[0])) > (ea.X * c00 + ea.Z * c20) + axesB.faceReach[0]) return false;
  if (FPMath::Abs(T.Y) > axesA.faceReach[1] + eb.Y) return false;
  if (FPMath::Abs(T.Y) > ea.Y + axesB.faceReach[1]) return false;
  if (FPMath::Abs(level(T, A[2])) > axesA.faceReach[2] + (eb.X * c20 + eb.Z * c22)) return false;
  if (FPMath::Abs(level(T, B[2])) > (ea.X * c02 + ea.Z * c22) + axesB.faceReach[2]) return false;

  const FP parallel = FP::FromRaw(64);
  // An edge axis (lx, 0, lz): a level cross product with an up axis.
  auto separatedLevel = [&](FP lx, FP lz) {
    const FPVector3 L{lx, fp::Zero, lz};
    if (lx * lx + lz * lz < parallel) return false;
    const FP ra = ea.X * FPMath::Abs(level(A[0], L)) + ea.Z * FPMath::Abs(level(A[2], L));
    const FP rb = eb.X * FPMath::Abs(level(B[0], L)) + eb.Z * FPMath::Abs(level(B[2], L));
    return FPMath::Abs(level(T, L)) > ra + rb;
  };
  // An edge axis (0, ly, 0): the cross product of two level axes.
  auto separatedUp = [&](FPVector3 l0, FPVector3 l1) {
    const FP ly = l0.Z * l1.X - l0.X * l1.Z;
    if (ly * ly < parallel) return false;
    const FP r = ea.Y * FPMath::Abs(ly) + eb.Y * FPMath::Abs(ly);
    return FPMath::Abs(T.Y * ly) > r;
  };
  for (int i = 0; i < 3; i += 2) {
    for (int j = 0; j < 3; j += 2)
      if (separatedUp(A[size_t(i)], B[size_t(j)])) return false;      // A[i] x B[j]
    if (separatedLevel(-A[size_t(i)].Z, A[size_t(i)].X)) return false;  // A[i] x up
    if (separatedLevel(B[size_t(i)].Z, -B[size_t(i)].X)) return false;  // up x B[i]
  }
  return true;
}

}  // namespace

void PlaceEntityCollider(const Shape3D& shape, const Transform3D& t, ColliderPlacement& into) {
  if (shape.type != ShapeType3D::Box) {
    into.world = WorldShape::Place(shape, t.position, t.rotation);
    into.bounds = into.world.Bounds();
    into.axes = BoxAxes{};
    return;
  }
  // A box turned about y alone, of a sane size: FPYawTurn gives the matrix's
  // own values with fewer products.
  if (TurnedBoxFits(shape, t)) return PlaceTurnedBox(shape, t, FPYawTurn(t.rotation), into);
  // One rotation matrix for the centre, the bounds and the axes.
  const FPRotationMatrix m(t.rotation);
  into.world = WorldShape::Place(shape, t.position, t.rotation, m);
  into.bounds = into.world.Bounds(m);
  into.axes = AxesOf(into.world, m);
}

void PlaceEntityShape(const Shape3D& shape, const Transform3D& t, WorldShape& world, AABB3D& bounds) {
  if (shape.type != ShapeType3D::Box) {
    world = WorldShape::Place(shape, t.position, t.rotation);
    bounds = world.Bounds();
    return;
  }
  if (TurnedBoxFits(shape, t)) return PlaceTurnedBoxShape(shape, t, FPYawTurn(t.rotation), world, bounds);
  const FPRotationMatrix m(t.rotation);
  world = WorldShape::Place(shape, t.position, t.rotation, m);
  bounds = world.Bounds(m);
}

ColliderPlacement PlaceEntityCollider(const Shape3D& shape, const Transform3D& t) {
  ColliderPlacement p{};
  PlaceEntityCollider(shape, t, p);
  return p;
}

bool PlacedShapesOverlap(const WorldShape& a, const BoxAxes& axesA, const WorldShape& b,
                         const BoxAxes& axesB) {
  if (a.type == ShapeType3D::Box && b.type == ShapeType3D::Box && Upright(axesA) && Upright(axesB))
    return UprightBoxesOverlap(a, axesA, b, axesB);
  return ShapesOverlap(a, axesA, b, axesB);
}

}  // namespace ht
