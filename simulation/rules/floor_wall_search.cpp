/*
 * Both searches cast a single line and derive their answer from its hit, with a fallback when
 * nothing is hit.
 */
#include "simulation/rules/floor_wall_search.h"

#include "platform/simengine/physics_queries.h"

namespace ht {

FP FindFloor(Frame& f, FP x, FP y, FP z, int32_t layerMask) {
  auto hit = Physics3D::LineCast(f, {x, y + fp::One, z}, {x, y - FP(99), z}, layerMask, kHitAll);
  return hit ? hit->point.Y : y;
}

FPVector3 FindWall(Frame& f, FPVector3 characterPos, FPVector3 itemPos, int32_t layerMask) {
  FPVector3 c = characterPos + FPVector3{fp::Zero, fp::Half, fp::Zero};
  FPVector3 t{itemPos.X, c.Y, itemPos.Z};
  auto hit = Physics3D::LineCast(f, c, t, layerMask, kHitAll);
  if (!hit) return t;
  FPVector3 toward = (hit->point - c).Normalized();
  // Steps back along the line: a wall 3 units away puts the item at 2.75.
  return hit->point - toward * FP::FromRaw(FP::kOneRaw / 4);
}

}  // namespace ht
