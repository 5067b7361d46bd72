// The quaternion product and the rotation of a vector, inline for the engine's own
// transform code (every bone of every character is composed with these several times
// a frame; through math.h's out-of-line operators each was a call into glm's generic
// code). The same terms in the same order as glm's, so the results are the same to the
// bit as the operators' (math.cpp's operators are these).
#pragma once

#include "platform/engine/math.h"

namespace ht::rotation {

inline Quaternion Product(Quaternion p, Quaternion q) {
  return {p.w * q.x + p.x * q.w + p.y * q.z - p.z * q.y, p.w * q.y + p.y * q.w + p.z * q.x - p.x * q.z,
          p.w * q.z + p.z * q.w + p.x * q.y - p.y * q.x, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z};
}

inline Vector3 Rotate(Quaternion q, Vector3 v) {
  const Vector3 uv{q.y * v.z - v.y * q.z, q.z * v.x - v.z * q.x, q.x * v.y - v.x * q.y};
  const Vector3 uuv{q.y * uv.z - uv.y * q.z, q.z * uv.x - uv.z * q.x, q.x * uv.y - uv.x * q.y};
  return {v.x + ((uv.x * q.w) + uuv.x) * 2.0f, v.y + ((uv.y * q.w) + uuv.y) * 2.0f,
          v.z + ((uv.z * q.w) + uuv.z) * 2.0f};
}

}  // namespace ht::rotation
