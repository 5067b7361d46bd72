// The contact a character controller meets most: its lowest sphere over
// the top of an axis-aligned box (a map's floors), answered with the values
// SpherePenetration gives, without its general closest-point and root work.
//
// Over the top face (centre within the box's x and z extents and above its
// top) the closest point is straight below, so the offset lies along y
// alone: its length is the height over the top and the normal is exactly up.
// Any other case (a turned box, another shape, a centre beside the face or
// so near it that the offset's square rounds to zero) is left to
// SpherePenetration.
#pragma once

#include "platform/simengine/physics_geometry.h"

namespace ht::CharacterController {

enum class GroundContact {
  Unknown,  // not this case: ask SpherePenetration
  None,     // SpherePenetration is false
  Touch,    // SpherePenetration is true with the normal and depth given
};

inline GroundContact SphereOverBoxTop(const WorldShape& s, FPVector3 c, FP r, FP skin,
                                      FPVector3& normal, FP& depth) {
  if (s.type != ShapeType3D::Box || s.rotation.X.raw != 0 || s.rotation.Y.raw != 0 ||
      s.rotation.Z.raw != 0 || s.rotation.W.raw != FP::kOneRaw)
    return GroundContact::Unknown;
  const FPVector3 e = s.extents;
  if (e.X.raw < 0 || e.Y.raw < 0 || e.Z.raw < 0) return GroundContact::Unknown;
  const FPVector3 l = c - s.center;
  if (l.X < -e.X || l.X > e.X || l.Z < -e.Z || l.Z > e.Z || l.Y <= e.Y) return GroundContact::Unknown;
  // The closest point is (c.X, top, c.Z): the offset is (0, height, 0),
  // with the same wrapping sums as the point's.
  const FP height = c.Y - (s.center.Y + e.Y);
  const FP limit = r + skin;
  const FP square = height * height;
  if (square > limit * limit) return GroundContact::None;
  // A square that rounds to zero (or wraps) is taken as a centre inside.
  if (square.raw <= 0) return GroundContact::Unknown;
  normal = FPVector3::Up();
  depth = r - height;
  return GroundContact::Touch;
}

}  // namespace ht::CharacterController
