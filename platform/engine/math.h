// Small value types of the 3D engine: vectors, rotations and colours (float, as the
// renderer works in floats; the simulation has its own fixed-point types).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace ht {

struct Vector2 {
  float x = 0, y = 0;
  friend bool operator==(const Vector2&, const Vector2&) = default;
};

struct Vector4 {
  float x = 0, y = 0, z = 0, w = 0;
  friend bool operator==(const Vector4&, const Vector4&) = default;
};

// A screen or UI rectangle: x, y its lower left corner.
struct Rect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
  float xMax() const { return x + width; }
  float yMax() const { return y + height; }
  bool Contains(Vector2 p) const { return p.x >= x && p.x < xMax() && p.y >= y && p.y < yMax(); }
};

struct Vector3 {
  float x = 0, y = 0, z = 0;
  friend bool operator==(const Vector3&, const Vector3&) = default;
  friend Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static Vector3 Lerp(Vector3 a, Vector3 b, float t) { return a + (b - a) * t; }
  static float Distance(Vector3 a, Vector3 b);
  static constexpr Vector3 Zero() { return {0, 0, 0}; }
  static constexpr Vector3 One() { return {1, 1, 1}; }
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
  friend bool operator==(const Quaternion&, const Quaternion&) = default;
  friend Quaternion operator*(Quaternion a, Quaternion b);
  friend Vector3 operator*(Quaternion q, Vector3 v);
  Quaternion Inverse() const { return {-x, -y, -z, w}; }  // unit quaternions only
  // Degrees; applied as yaw (y), then pitch (x), then roll (z).
  static Quaternion Euler(float pitchX, float yawY, float rollZ);
  // The rotation whose forward (+z) is `forward` and whose up is `up` made square to it;
  // with `up` along `forward` the turn from +z to `forward`; identity for a zero forward.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = {0, 1, 0});
  static constexpr Quaternion Identity() { return {0, 0, 0, 1}; }
};

struct Color {
  float r = 0, g = 0, b = 0, a = 1;
  friend bool operator==(const Color&, const Color&) = default;
  static constexpr Color White() { return {1, 1, 1, 1}; }
  // "#rrggbb" or "#rrggbbaa" (case-insensitive); nothing for any other text.
  static std::optional<Color> ParseHtml(std::string_view text);
  // Component-wise blend, t clamped to 0..1.
  static Color Lerp(Color a, Color b, float t);
};

// A colour gradient: keys at times 0..1, blended linearly between them; before the first
// key its colour, after the last key its colour, and white without keys.
struct Gradient {
  struct Key {
    float time;
    Color color;
  };
  std::vector<Key> keys;  // ascending times
  Color Evaluate(float t) const;
};

bool ApproxEqual(Vector3 a, Vector3 b, float tolerance = 1e-4f);

}  // namespace ht
