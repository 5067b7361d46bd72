/*
 * Reads yaw, pitch and roll off a quaternion's rotation matrix, measures angles between
 * directions, and turns unit axes by a transform's rotation. SignedAngle takes its size from Angle
 * and its sign from a cross product.
 */
#include "platform/engine/orientation.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/engine/transform.h"

namespace ht {

namespace {

glm::vec3 ToGlm(Vector3 v) { return {v.x, v.y, v.z}; }
constexpr float kTiny = 1e-6f;
constexpr float kDegrees = 57.29577951308232f;

// fmod keeps the sign, so -90 becomes 270. A tiny negative plus 360 can round to 360 itself, which
// comes back as 0.
float Wrap360(float degrees) {
  float d = std::fmod(degrees, 360.f);
  if (d < 0) d += 360.f;
  return d >= 360.f ? 0.f : d;
}

}  // namespace

Vector3 EulerAngles(Quaternion r) {
  // The columns of R = Ry * Rx * Rz.
  glm::mat3 m = glm::mat3_cast(glm::quat(r.w, r.x, r.y, r.z));
  // m[col][row]
  float sinX = std::clamp(-m[2][1], -1.f, 1.f);
  float x = std::asin(sinX);
  float y, z;
  if (std::abs(sinX) < 0.99999f) {
    y = std::atan2(m[2][0], m[2][2]);
    z = std::atan2(m[0][1], m[1][1]);
  } else {
    // Gimbal lock: put the whole turn about the vertical into y.
    y = std::atan2(-m[0][2], m[0][0]);
    z = 0;
  }
  return {Wrap360(x * kDegrees), Wrap360(y * kDegrees), Wrap360(z * kDegrees)};
}

float Angle(Vector3 from, Vector3 to) {
  glm::vec3 a = ToGlm(from), b = ToGlm(to);
  float la = glm::length(a), lb = glm::length(b);
  if (la < kTiny || lb < kTiny) return 0;
  // Rounding can push the quotient just past 1, where acos would give NaN.
  return std::acos(std::clamp(glm::dot(a, b) / (la * lb), -1.f, 1.f)) * kDegrees;
}

float SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  float angle = Angle(from, to);
  float side = glm::dot(ToGlm(axis), glm::cross(ToGlm(from), ToGlm(to)));
  // A side of zero keeps the angle positive.
  return side < 0 ? -angle : angle;
}

Vector3 Up(const Transform& t) { return t.rotation() * Vector3{0, 1, 0}; }
Vector3 Forward(const Transform& t) { return t.rotation() * Vector3{0, 0, 1}; }

}  // namespace ht
