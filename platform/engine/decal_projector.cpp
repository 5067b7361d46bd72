/*
 * Tests a world point by moving it into the projector's local space, so position, rotation and
 * scale are accounted for before the plain box comparison, borders included.
 */
#include "platform/engine/decal_projector.h"

#include <cmath>

#include "platform/engine/transform.h"

namespace ht {

bool DecalProjector::Covers(Vector3 world) const {
  if (!isActiveAndEnabled() || material == nullptr) return false;
  Vector3 local = transform().InverseTransformPoint(world);
  float halfHeight = orthographicSize;
  float halfWidth = orthographicSize * aspectRatio;
  return std::abs(local.x) <= halfWidth && std::abs(local.y) <= halfHeight && local.z >= nearClipPlane &&
         local.z <= farClipPlane;
}

}  // namespace ht
