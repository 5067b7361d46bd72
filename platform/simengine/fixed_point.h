// Fixed-point numbers, vectors and quaternions for the match simulation.
//
// FP is a signed 64-bit raw value with 16 fractional bits (1.0 == 65536).
// Every operation is integer arithmetic, so every platform computes the same
// bits. Products multiply the raw values in 128 bits and shift right by 16
// keeping the sign (an arithmetic shift, so negative results round toward
// minus infinity); quotients shift the dividend left by 16 in 128 bits and
// divide truncating toward zero.
//
// Overflow wraps as two's complement, the same bits on every machine and never
// undefined behaviour: +, -, unary -, * (the low 64 bits of the shifted
// product), /, % and FromInt all compute in unsigned or 128-bit arithmetic.
// Numbers from outside (content files, scripts) go through Parse or
// TryFromInt, which refuse what does not fit instead of wrapping.
//
// Degenerate cases are defined, never a crash:
//   - x / 0 == 0 (for FP and for every vector divided by an FP),
//   - Sqrt of a negative number == 0,
//   - normalising the zero vector gives the zero vector,
//   - LookRotation with a zero forward vector gives the identity,
//   - Asin / Acos clamp their argument to [-1, 1],
//   - Tan at an exact pole (cosine 0) == 0, like a division by zero,
//   - the inverse of the zero quaternion is the identity.
//
// Angles: trigonometric functions take and return radians. Euler angles
// follow the engine's convention: yaw about y, pitch about x, roll about z,
// and the rotation applies roll first, then pitch, then yaw (q = y * x * z).
// Euler() and ToEuler() work in degrees; EulerRadians() in radians.
#pragma once

#include <array>
#include <bit>
#include <compare>
#include <cstdint>
#include <string>

namespace ht {

struct FP {
  static constexpr int kFractionBits = 16;
  static constexpr int64_t kOneRaw = int64_t{1} << kFractionBits;

  int64_t raw = 0;

  constexpr FP() = default;
  // Whole numbers convert implicitly: FP x = 3;
  constexpr FP(int value) : raw(int64_t{value} * kOneRaw) {}

  static constexpr FP FromRaw(int64_t raw_value) {
    FP r;
    r.raw = raw_value;
    return r;
  }
  // Wraps when |value| >= 2^47; outside numbers use TryFromInt.
  static constexpr FP FromInt(int64_t value) {
    return FromRaw(static_cast<int64_t>(static_cast<uint64_t>(value) << kFractionBits));
  }
  // False (out untouched) when value is outside the representable whole range.
  static constexpr bool TryFromInt(int64_t value, FP& out) {
    if (value > kMaxWhole || value < -kMaxWhole - 1) return false;
    out = FromInt(value);
    return true;
  }
  static constexpr int64_t kMaxWhole = INT64_MAX >> kFractionBits;
  // numerator / denominator, computed in fixed point (denominator 0 gives 0).
  static constexpr FP FromRatio(int64_t numerator, int64_t denominator) {
    if (denominator == 0) return FP{};
    return FromRaw(static_cast<int64_t>(
        static_cast<unsigned __int128>((static_cast<__int128>(numerator) * kOneRaw) / denominator)));
  }
  // Parses a decimal text such as "-12.375" exactly (outside the tick: data and tests).
  // Returns false on malformed text.
  static bool Parse(const std::string& text, FP& out);

  // Whole part (floor, an arithmetic shift of the raw value).
  constexpr int64_t AsLong() const { return raw >> kFractionBits; }
  constexpr int32_t AsInt() const { return static_cast<int32_t>(raw >> kFractionBits); }
  // Whole part plus 1 when bit 15 of the raw value is set (halves round up).
  constexpr int32_t AsRoundedInt() const {
    return static_cast<int32_t>((raw >> kFractionBits) + ((raw >> 15) & 1));
  }
  // For diagnostics and tests only; never used by the simulation.
  std::string ToString() const;

  constexpr FP operator-() const { return FromRaw(static_cast<int64_t>(0 - static_cast<uint64_t>(raw))); }
  constexpr FP operator+() const { return *this; }
  friend constexpr FP operator+(FP a, FP b) {
    return FromRaw(static_cast<int64_t>(static_cast<uint64_t>(a.raw) + static_cast<uint64_t>(b.raw)));
  }
  friend constexpr FP operator-(FP a, FP b) {
    return FromRaw(static_cast<int64_t>(static_cast<uint64_t>(a.raw) - static_cast<uint64_t>(b.raw)));
  }
  // The 128-bit product cannot overflow; the shift is arithmetic and the narrowing
  // keeps the low 64 bits (modular since C++20).
  friend constexpr FP operator*(FP a, FP b) {
    return FromRaw(static_cast<int64_t>((static_cast<__int128>(a.raw) * b.raw) >> kFractionBits));
  }
  friend constexpr FP operator/(FP a, FP b) {
    if (b.raw == 0) return FP{};
    // A dividend below 2^47 in size keeps the scaled dividend in 64 bits: the
    // same quotient as the wide form, without a 128-bit division.
    constexpr int64_t kNarrow = int64_t{1} << 47;
    if (a.raw > -kNarrow && a.raw < kNarrow) return FromRaw((a.raw * kOneRaw) / b.raw);
    return FromRaw(static_cast<int64_t>((static_cast<__int128>(a.raw) * kOneRaw) / b.raw));
  }
  // Remainder with the sign of the dividend (x % 0 == 0; MinValue % -epsilon == 0).
  friend constexpr FP operator%(FP a, FP b) {
    if (b.raw == 0 || b.raw == -1) return FP{};
    return FromRaw(a.raw % b.raw);
  }
  constexpr FP& operator+=(FP o) { return *this = *this + o; }
  constexpr FP& operator-=(FP o) { return *this = *this - o; }
  constexpr FP& operator*=(FP o) { return *this = *this * o; }
  constexpr FP& operator/=(FP o) { return *this = *this / o; }
  friend constexpr bool operator==(FP a, FP b) = default;
  friend constexpr auto operator<=>(FP a, FP b) { return a.raw <=> b.raw; }
};
static_assert(sizeof(FP) == 8);

namespace fp {
inline constexpr FP Zero = FP::FromRaw(0);
inline constexpr FP One = FP::FromRaw(FP::kOneRaw);
inline constexpr FP Half = FP::FromRaw(FP::kOneRaw / 2);
inline constexpr FP Two = FP::FromRaw(2 * FP::kOneRaw);
inline constexpr FP Pi = FP::FromRaw(205887);        // 3.14159...
inline constexpr FP PiTimes2 = FP::FromRaw(411775);  // 6.28318...
inline constexpr FP PiOver2 = FP::FromRaw(102944);   // 1.57079...
inline constexpr FP Deg2Rad = FP::FromRaw(1143);     // 0.017441 (the engine's factor)
inline constexpr FP Rad2Deg = FP::FromRaw(3754936);  // 57.2957...
inline constexpr FP Epsilon = FP::FromRaw(1);
inline constexpr FP MaxValue = FP::FromRaw(INT64_MAX);
inline constexpr FP MinValue = FP::FromRaw(INT64_MIN);
// One hundredth as the rules take it: raw 655, slightly below 0.01.
inline constexpr FP Hundredth = FP::FromRaw(655);
}  // namespace fp

// Scalar functions.
namespace FPMath {
constexpr FP Abs(FP x) { return x.raw < 0 ? -x : x; }  // Abs(MinValue) == MinValue (wraps)
constexpr FP Min(FP a, FP b) { return a < b ? a : b; }
constexpr FP Max(FP a, FP b) { return a > b ? a : b; }
constexpr FP Clamp(FP x, FP lo, FP hi) { return x < lo ? lo : (x > hi ? hi : x); }
constexpr FP Clamp01(FP x) { return Clamp(x, fp::Zero, fp::One); }
constexpr int Sign(FP x) { return x.raw < 0 ? -1 : 1; }  // 0 counts as positive
constexpr FP Floor(FP x) { return FP::FromRaw(x.raw & ~(FP::kOneRaw - 1)); }
constexpr FP Ceiling(FP x) { return Floor(x + FP::FromRaw(FP::kOneRaw - 1)); }
constexpr FP Lerp(FP a, FP b, FP t) { return a + (b - a) * Clamp01(t); }
constexpr FP LerpUnclamped(FP a, FP b, FP t) { return a + (b - a) * t; }
// t such that Lerp(a, b, t) == value, clamped to [0, 1]; 0 when a == b.
FP InverseLerp(FP a, FP b, FP value);
FP Sqrt(FP x);
// The integer root: the largest r with r * r <= n (every length's root).
inline uint64_t FloorSqrt(uint64_t n);
FP Sin(FP radians);
FP Cos(FP radians);
FP Tan(FP radians);
FP Asin(FP x);
FP Acos(FP x);
FP Atan(FP x);
FP Atan2(FP y, FP x);  // in (-Pi, Pi]; Atan2(0, 0) == 0
// Wraps an angle in radians into (-Pi, Pi].
FP NormalizeRadians(FP radians);
// Smallest difference between two angles in degrees, in (-180, 180].
FP DeltaAngleDegrees(FP from, FP to);
// Integer division with a defined result for a zero divisor (0).
constexpr int32_t DivOrZero(int32_t a, int32_t b) {
  return b == 0 || (a == INT32_MIN && b == -1) ? 0 : a / b;
}
}  // namespace FPMath

struct FPVector2 {
  FP X, Y;

  static constexpr FPVector2 Zero() { return {}; }
  static constexpr FPVector2 Up() { return {fp::Zero, fp::One}; }
  static constexpr FPVector2 Right() { return {fp::One, fp::Zero}; }

  friend constexpr FPVector2 operator+(FPVector2 a, FPVector2 b) { return {a.X + b.X, a.Y + b.Y}; }
  friend constexpr FPVector2 operator-(FPVector2 a, FPVector2 b) { return {a.X - b.X, a.Y - b.Y}; }
  constexpr FPVector2 operator-() const { return {-X, -Y}; }
  friend constexpr FPVector2 operator*(FPVector2 a, FP s) { return {a.X * s, a.Y * s}; }
  friend constexpr FPVector2 operator*(FP s, FPVector2 a) { return {a.X * s, a.Y * s}; }
  friend constexpr FPVector2 operator/(FPVector2 a, FP s) { return {a.X / s, a.Y / s}; }
  constexpr FPVector2& operator+=(FPVector2 o) { return *this = *this + o; }
  constexpr FPVector2& operator-=(FPVector2 o) { return *this = *this - o; }
  friend constexpr bool operator==(FPVector2, FPVector2) = default;

  static constexpr FP Dot(FPVector2 a, FPVector2 b) { return a.X * b.X + a.Y * b.Y; }
  // z of the 3D cross product: positive when b is counter-clockwise of a.
  static constexpr FP Cross(FPVector2 a, FPVector2 b) { return a.X * b.Y - a.Y * b.X; }
  constexpr FP SqrMagnitude() const { return Dot(*this, *this); }
  FP Magnitude() const;
  FPVector2 Normalized() const;
  static FP Distance(FPVector2 a, FPVector2 b);
  // Signed angle in radians from a to b, counter-clockwise positive, in (-Pi, Pi].
  static FP SignedAngleRadians(FPVector2 a, FPVector2 b);
  // Rotates v counter-clockwise by the given radians.
  static FPVector2 Rotate(FPVector2 v, FP radians);
  static FPVector2 Lerp(FPVector2 a, FPVector2 b, FP t);
  static FPVector2 LerpUnclamped(FPVector2 a, FPVector2 b, FP t);
};

struct FPVector3 {
  FP X, Y, Z;

  static constexpr FPVector3 Zero() { return {}; }
  static constexpr FPVector3 One() { return {fp::One, fp::One, fp::One}; }
  static constexpr FPVector3 Up() { return {fp::Zero, fp::One, fp::Zero}; }
  static constexpr FPVector3 Down() { return {fp::Zero, -fp::One, fp::Zero}; }
  static constexpr FPVector3 Forward() { return {fp::Zero, fp::Zero, fp::One}; }
  static constexpr FPVector3 Back() { return {fp::Zero, fp::Zero, -fp::One}; }
  static constexpr FPVector3 Right() { return {fp::One, fp::Zero, fp::Zero}; }
  static constexpr FPVector3 Left() { return {-fp::One, fp::Zero, fp::Zero}; }

  friend constexpr FPVector3 operator+(FPVector3 a, FPVector3 b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
  }
  friend constexpr FPVector3 operator-(FPVector3 a, FPVector3 b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
  }
  constexpr FPVector3 operator-() const { return {-X, -Y, -Z}; }
  friend constexpr FPVector3 operator*(FPVector3 a, FP s) { return {a.X * s, a.Y * s, a.Z * s}; }
  friend constexpr FPVector3 operator*(FP s, FPVector3 a) { return {a.X * s, a.Y * s, a.Z * s}; }
  friend constexpr FPVector3 operator/(FPVector3 a, FP s) { return {a.X / s, a.Y / s, a.Z / s}; }
  constexpr FPVector3& operator+=(FPVector3 o) { return *this = *this + o; }
  constexpr FPVector3& operator-=(FPVector3 o) { return *this = *this - o; }
  constexpr FPVector3& operator*=(FP s) { return *this = *this * s; }
  friend constexpr bool operator==(FPVector3, FPVector3) = default;

  static constexpr FP Dot(FPVector3 a, FPVector3 b) { return a.X * b.X + a.Y * b.Y + a.Z * b.Z; }
  static constexpr FPVector3 Cross(FPVector3 a, FPVector3 b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
  }
  static constexpr FPVector3 Scale(FPVector3 a, FPVector3 b) {
    return {a.X * b.X, a.Y * b.Y, a.Z * b.Z};
  }
  constexpr FP SqrMagnitude() const { return Dot(*this, *this); }
  FP Magnitude() const;
  FPVector3 Normalized() const;
  static FP Distance(FPVector3 a, FPVector3 b);
  static FP SqrDistance(FPVector3 a, FPVector3 b) { return (a - b).SqrMagnitude(); }
  static FPVector3 Lerp(FPVector3 a, FPVector3 b, FP t);
  static FPVector3 LerpUnclamped(FPVector3 a, FPVector3 b, FP t);
  static FPVector3 MoveTowards(FPVector3 current, FPVector3 target, FP maxDistanceDelta);
  static FPVector3 ClampMagnitude(FPVector3 v, FP maxLength);
  static FPVector3 Project(FPVector3 v, FPVector3 onNormal);
  static FPVector3 ProjectOnPlane(FPVector3 v, FPVector3 planeNormal);
  // Unsigned angle between two vectors in degrees, in [0, 180]; 0 when either is zero.
  static FP Angle(FPVector3 from, FPVector3 to);
  // Angle in degrees from `from` to `to`, signed by the side of `axis`.
  static FP SignedAngle(FPVector3 from, FPVector3 to, FPVector3 axis);
  // Drops the y component.
  constexpr FPVector2 XZ() const { return {X, Z}; }
};

struct FPQuaternion {
  FP X, Y, Z;
  FP W = fp::One;

  static constexpr FPQuaternion Identity() { return {}; }
  friend constexpr bool operator==(FPQuaternion, FPQuaternion) = default;

  // Composition: (a * b) rotates by b first, then by a.
  friend FPQuaternion operator*(FPQuaternion a, FPQuaternion b);
  // Rotates a vector.
  friend FPVector3 operator*(FPQuaternion q, FPVector3 v);

  static FPQuaternion EulerRadians(FP pitchX, FP yawY, FP rollZ);
  // Euler angles in degrees (x pitch, y yaw, z roll), converted with fp::Deg2Rad.
  static FPQuaternion Euler(FPVector3 degrees);
  static FPQuaternion Euler(FP x, FP y, FP z) { return Euler(FPVector3{x, y, z}); }
  // Euler angles in degrees, each in [0, 360).
  FPVector3 ToEuler() const;
  // Exactly ToEuler().Y, without working out the pitch and the roll.
  FP EulerYaw() const;
  // Degrees converted with fp::Deg2Rad, as Euler does; a zero axis gives the identity.
  static FPQuaternion AngleAxis(FP degrees, FPVector3 axis);
  // Rotation whose forward (+z) looks along `forward` with its up near `up`.
  // A zero forward gives the identity; a forward parallel to up picks a stable frame.
  static FPQuaternion LookRotation(FPVector3 forward, FPVector3 up = FPVector3::Up());
  static FP Dot(FPQuaternion a, FPQuaternion b);
  // Angle in degrees between two rotations, in [0, 180].
  static FP Angle(FPQuaternion a, FPQuaternion b);
  // Rotates from `from` toward `to` by at most maxDegreesDelta degrees.
  static FPQuaternion RotateTowards(FPQuaternion from, FPQuaternion to, FP maxDegreesDelta);
  static FPQuaternion Slerp(FPQuaternion a, FPQuaternion b, FP t);
  static FPQuaternion Lerp(FPQuaternion a, FPQuaternion b, FP t);  // normalised
  static FPQuaternion LerpUnclamped(FPQuaternion a, FPQuaternion b, FP t);
  FPQuaternion Normalized() const;  // zero quaternion gives the identity
  FPQuaternion Inverse() const;
  FPQuaternion Conjugate() const { return {-X, -Y, -Z, W}; }
};

// Inline helpers of the rotations' 64-bit roads (not an interface).
namespace fp_detail {
// |c| < 2^bits.
constexpr bool Within(FP c, int bits) { return c.raw < (int64_t{1} << bits) && c.raw > -(int64_t{1} << bits); }
// Components below 2^17 (a unit rotation is below 2^16 + 1) make every
// entry of the rotation matrix below 2^36; times a component below 2^25,
// three products sum below 2^63, so the dot and its rounding fit 64 bits.
inline constexpr int kNarrowComponentBits = 25;
constexpr bool NarrowRotation(FPQuaternion q) {
  return Within(q.X, 17) && Within(q.Y, 17) && Within(q.Z, 17) && Within(q.W, 17);
}
constexpr bool NarrowVector(FPVector3 v) {
  return Within(v.X, kNarrowComponentBits) && Within(v.Y, kNarrowComponentBits) &&
         Within(v.Z, kNarrowComponentBits);
}
// v / 2^shift rounded to nearest, halves away from zero, for |v| below
// 2^63 - 2^(shift - 1). For v < 0 that is -((half - v) >> shift), which is
// ceil((v - half) / 2^shift) == floor((v + half - 1) / 2^shift): adding the
// sign (0 or -1) gives one arithmetic shift for either sign, no branch.
constexpr int64_t RoundShift64(int64_t v, int shift) {
  return (v + (int64_t{1} << (shift - 1)) + (v >> 63)) >> shift;
}
// q * v for a rotation other than the identity.
FPVector3 RotateByNonIdentity(FPQuaternion q, FPVector3 v);
// kRootAbove[t] = the ceiling of 256 sqrt(t + 1), for the top 8 or 9 bits t
// of a number (t below 512): scaled back, it lies above the number's root by
// at most about 1/256 of it.
extern const std::array<uint16_t, 512> kRootAbove;
}  // namespace fp_detail

// Inline where lengths are taken every tick (the horizontal plane's unit
// vectors). From the table's guess above the root, two of Newton's steps
// (each a division) come down to within one of the floor, and a third at
// most lands on it: a step from any x above zero lands at or above the floor
// (the mean of x and n / x is at least the root), and from above the floor
// it falls while x * x exceeds n, so the first x whose square fits is the
// floor, found with a product rather than one more division. The first two
// steps are taken unasked: from this guess they are always needed but for
// tiny n, where they cost nothing wrong.
inline uint64_t FPMath::FloorSqrt(uint64_t n) {
  if (n < 2) return n;
  // n < (t + 1) << shift with an even shift, so kRootAbove[t] << (shift / 2)
  // is above 256 sqrt(n); divided by 256 rounding up it still is.
  const int bits = int(std::bit_width(n));
  const int shift = bits > 9 ? (bits - 8) & ~1 : 0;
  uint64_t x = ((uint64_t{fp_detail::kRootAbove[size_t(n >> shift)]} << (shift / 2)) + 255) >> 8;
  x = (x + n / x) >> 1;
  x = (x + n / x) >> 1;
  while (x > 0xFFFFFFFFu || x * x > n) x = (x + n / x) >> 1;
  return x;
}

// A rotation about y alone, (0, y, 0, w) with y and w below 2^17 in size: a
// character's facing, most turned boxes. Its matrix in Q32 is the general
// one's with the terms that are products with zero left out:
//   [c 0 s; 0 2^32 0; -s 0 c]   with c = 2^32 - 2y^2 and s = 2wy,
// so the y row and column pass y through (2^32 times it, rounded by 32 bits)
// and each other row keeps two products. The entries stay below 2^36 in
// size and, times components below 2^25 (fp_detail::NarrowVector), each
// row's sum below 2^62: the sums and their rounding (halves away from zero)
// are q * v's own integers in 64 bits. Every yaw-only shortcut (the product
// itself, a box's frame, a collider's placement, a walker's axes) is this.
struct FPYawTurn {
  int64_t c = int64_t{1} << 32;
  int64_t s = 0;

  // Whether q is such a turn (the vectors' sizes are the caller's to check).
  static constexpr bool Fits(FPQuaternion q) {
    return q.X.raw == 0 && q.Z.raw == 0 && fp_detail::Within(q.Y, 17) && fp_detail::Within(q.W, 17);
  }
  constexpr FPYawTurn() = default;
  // For a q that Fits.
  constexpr explicit FPYawTurn(FPQuaternion q)
      : c((int64_t{1} << 32) - 2 * (q.Y.raw * q.Y.raw)), s(2 * (q.W.raw * q.Y.raw)) {}
  // The turn back, q.Conjugate(): the matrix's transpose.
  constexpr FPYawTurn Inverse() const { return FPYawTurn(c, -s); }

  // q * v, for v with components below 2^25.
  constexpr FPVector3 Rotate(FPVector3 v) const {
    return {FP::FromRaw(fp_detail::RoundShift64(c * v.X.raw + s * v.Z.raw, 32)), v.Y,
            FP::FromRaw(fp_detail::RoundShift64(c * v.Z.raw - s * v.X.raw, 32))};
  }
  // q * (e, 0, 0) and q * (0, 0, e), for e below 2^25; q * (0, e, 0) is itself.
  constexpr FPVector3 AxisX(FP e) const { return {Scaled(c, e), fp::Zero, Scaled(-s, e)}; }
  constexpr FPVector3 AxisZ(FP e) const { return {Scaled(s, e), fp::Zero, Scaled(c, e)}; }

 private:
  constexpr FPYawTurn(int64_t cos2, int64_t sin2) : c(cos2), s(sin2) {}
  static constexpr FP Scaled(int64_t entry, FP e) { return FP::FromRaw(fp_detail::RoundShift64(entry * e.raw, 32)); }
};

// The identity (most of a map's colliders) turns nothing and a turn about y
// alone (a character's facing) is FPYawTurn's few products: both inline,
// the other rotations go through the full arithmetic.
inline FPVector3 operator*(FPQuaternion q, FPVector3 v) {
  if (q.X.raw == 0 && q.Z.raw == 0) {
    if (q.Y.raw == 0 && q.W.raw == FP::kOneRaw) return v;
    if (FPYawTurn::Fits(q) && fp_detail::NarrowVector(v)) return FPYawTurn(q).Rotate(v);
  }
  return fp_detail::RotateByNonIdentity(q, v);
}

// A rotation's matrix, found once for the several vectors one rotation
// turns (a box's three axes): Rotate(v) and Axis(i, s) are q * v and
// q * (s along axis i), exactly. The common case (a rotation of unit size
// and vectors of a map's size) is inline: each entry times a component is
// one 64-bit product.
class FPRotationMatrix {
 public:
  explicit FPRotationMatrix(FPQuaternion q) : q_(q) {
    // Components below 2^30: the entries (in Q32) fit 64 bits.
    small_ = fp_detail::Within(q.X, 30) && fp_detail::Within(q.Y, 30) && fp_detail::Within(q.Z, 30) &&
             fp_detail::Within(q.W, 30);
    if (!small_) return;
    narrow_ = fp_detail::NarrowRotation(q);
    const int64_t x = q.X.raw, y = q.Y.raw, z = q.Z.raw, w = q.W.raw;
    constexpr int64_t kOne = int64_t{1} << 32;
    const int64_t xx = x * x, yy = y * y, zz = z * z;
    const int64_t xy = x * y, xz = x * z, yz = y * z, wx = w * x, wy = w * y, wz = w * z;
    m_[0][0] = kOne - 2 * (yy + zz);
    m_[0][1] = 2 * (xy - wz);
    m_[0][2] = 2 * (xz + wy);
    m_[1][0] = 2 * (xy + wz);
    m_[1][1] = kOne - 2 * (xx + zz);
    m_[1][2] = 2 * (yz - wx);
    m_[2][0] = 2 * (xz - wy);
    m_[2][1] = 2 * (yz + wx);
    m_[2][2] = kOne - 2 * (xx + yy);
  }
  FPVector3 Rotate(FPVector3 v) const {
    if (narrow_ && fp_detail::NarrowVector(v)) {
      auto row = [&](int i) {
        return FP::FromRaw(fp_detail::RoundShift64(m_[i][0] * v.X.raw + m_[i][1] * v.Y.raw + m_[i][2] * v.Z.raw, 32));
      };
      return {row(0), row(1), row(2)};
    }
    return RotateWide(v);
  }
  FPVector3 Axis(int i, FP s) const {  // i: 0 = x, 1 = y, 2 = z
    // The other two products of the sum are zero.
    if (narrow_ && fp_detail::Within(s, fp_detail::kNarrowComponentBits)) {
      return {FP::FromRaw(fp_detail::RoundShift64(m_[0][i] * s.raw, 32)),
              FP::FromRaw(fp_detail::RoundShift64(m_[1][i] * s.raw, 32)),
              FP::FromRaw(fp_detail::RoundShift64(m_[2][i] * s.raw, 32))};
    }
    return AxisWide(i, s);
  }

 private:
  FPVector3 RotateWide(FPVector3 v) const;
  FPVector3 AxisWide(int i, FP s) const;

  FPQuaternion q_;
  bool small_ = false;  // the entries below hold; else each product goes through q_
  bool narrow_ = false;  // and each row's dot with a vector of sane size fits 64 bits
  int64_t m_[3][3] = {};
};

}  // namespace ht
