/*
 * Blends colours, evaluates gradients, parses colour texts and builds rotations. Rotations are
 * computed with glm and converted to the plain Quaternion at the end, while products and vector
 * rotation are passed on to the rotation helpers.
 */
#include "platform/engine/math.h"
#include "platform/engine/rotation_products.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

namespace ht {

Color Color::Lerp(Color a, Color b, float t) {
  t = t < 0 ? 0 : (t > 1 ? 1 : t);
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Color Gradient::Evaluate(float t) const {
  if (keys.empty()) return Color::White();
  if (t <= keys.front().time) return keys.front().color;
  for (size_t i = 1; i < keys.size(); ++i) {
    const Key& a = keys[i - 1];
    const Key& b = keys[i];
    // The first key at or after t closes the segment: with keys at 0.2 and 0.6, t = 0.3 blends by
    // 0.1 / 0.4 = 0.25. Two keys at one time make a step, the first one's colour holding at that
    // time itself.
    if (t <= b.time) {
      float span = b.time - a.time;
      return span <= 0 ? b.color : Color::Lerp(a.color, b.color, (t - a.time) / span);
    }
  }
  return keys.back().color;
}

float Vector3::Distance(Vector3 a, Vector3 b) {
  Vector3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Rotation maths goes through glm; our value types stay plain structs so headers need no glm.
namespace {
Quaternion FromGlm(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
}  // namespace

Quaternion operator*(Quaternion a, Quaternion b) { return rotation::Product(a, b); }

Vector3 operator*(Quaternion q, Vector3 v) { return rotation::Rotate(q, v); }

Quaternion Quaternion::Euler(float pitchX, float yawY, float rollZ) {
  auto axis = [](float degrees, glm::vec3 around) { return glm::angleAxis(glm::radians(degrees), around); };
  // The right factor turns a vector first: roll, pitch, yaw about fixed axes, which equals yaw,
  // pitch, roll about the object's own axes.
  return FromGlm(axis(yawY, {0, 1, 0}) * axis(pitchX, {1, 0, 0}) * axis(rollZ, {0, 0, 1}));
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  glm::vec3 z(forward.x, forward.y, forward.z);
  const float length = glm::length(z);
  if (length < 1e-6f) return Identity();
  z /= length;
  glm::vec3 x = glm::cross(glm::vec3(up.x, up.y, up.z), z);
  if (glm::length(x) < 1e-6f) {
    // No usable up: the shortest turn from +z.
    const glm::vec3 from(0, 0, 1);
    const glm::vec3 axis = glm::cross(from, z);
    // Parallel to +z there is no turn axis: the same direction needs no turn, the opposite one a
    // half turn about y.
    if (glm::length(axis) < 1e-6f)
      return glm::dot(from, z) > 0 ? Identity() : FromGlm(glm::angleAxis(glm::pi<float>(), glm::vec3(0, 1, 0)));
    // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp.
    return FromGlm(glm::angleAxis(std::acos(std::clamp(glm::dot(from, z), -1.f, 1.f)), glm::normalize(axis)));
  }
  // The columns are right, up and forward: forward (1, 0, 0) with up (0, 1, 0) gives right (0, 0,
  // -1), a 90 degree yaw.
  x = glm::normalize(x);
  const glm::vec3 y = glm::cross(z, x);
  return FromGlm(glm::normalize(glm::quat_cast(glm::mat3(x, y, z))));
}

std::optional<Color> Color::ParseHtml(std::string_view text) {
  if (text.size() != 7 && text.size() != 9) return std::nullopt;
  if (text[0] != '#') return std::nullopt;
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Alpha starts at 1 and is overwritten only by a fourth pair: "#ff8000" gives 1, 128/255, 0, 1.
  float channels[4] = {0, 0, 0, 1};
  for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    int hi = hex(text[1 + i * 2]), lo = hex(text[2 + i * 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    channels[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Color{channels[0], channels[1], channels[2], channels[3]};
}

bool ApproxEqual(Vector3 a, Vector3 b, float tolerance) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance &&
         std::fabs(a.z - b.z) <= tolerance;
}

}  // namespace ht
