// The fixed-point library takes 64-bit roads where the operands are small
// enough for 64-bit arithmetic to give the same integers as 128-bit. These
// tests hold every such road to the plain wide arithmetic, written out here
// once more, over random operands of every size (so both roads and their
// borders are crossed) and the extremes.
#include "platform/simengine/fixed_point.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ht {
namespace {

using i128 = __int128;
using u128 = unsigned __int128;

// ------------------------------------------------- the wide arithmetic --

u128 UAbs(i128 v) { return v < 0 ? u128{0} - u128(v) : u128(v); }

int BitLength(u128 v) {
  int n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

// The floor of the square root, bit by bit.
u128 FloorSqrt(u128 n) {
  u128 root = 0;
  for (int bit = 63; bit >= 0; --bit) {
    const u128 candidate = root | (u128{1} << bit);
    if (candidate * candidate <= n) root = candidate;
  }
  return root;
}

i128 RoundShift(i128 v, int shift) {
  const i128 half = i128{1} << (shift - 1);
  if (v >= 0) return (v + half) >> shift;
  // The magnitude in unsigned arithmetic: the most negative value has none
  // as a signed one.
  return -i128((u128{0} - u128(v) + u128(half)) >> shift);
}

int64_t Saturate(i128 v) {
  if (v > INT64_MAX) return INT64_MAX;
  if (v < INT64_MIN) return INT64_MIN;
  return int64_t(v);
}

FP Rounded(i128 v, int shift) { return FP::FromRaw(Saturate(RoundShift(v, shift))); }

// Each component over the length in Q30, on a copy scaled to 31 bits.
bool WideNormalizeQ30(const i128* in, int count, int64_t* out) {
  u128 largest = 0;
  for (int i = 0; i < count; ++i)
    if (UAbs(in[i]) > largest) largest = UAbs(in[i]);
  if (largest == 0) return false;
  const int shift = BitLength(largest) - 31;
  int64_t scaled[4];
  uint64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    const u128 a = UAbs(in[i]);
    const auto m = int64_t(shift > 0 ? a >> shift : a << -shift);
    scaled[i] = in[i] < 0 ? -m : m;
    sum += uint64_t(scaled[i] * scaled[i]);
  }
  const auto length = int64_t(FloorSqrt(sum));
  for (int i = 0; i < count; ++i) out[i] = (scaled[i] << 30) / length;
  return true;
}

FP WideMagnitude(const i128* in, int count) {
  u128 largest = 0;
  for (int i = 0; i < count; ++i)
    if (UAbs(in[i]) > largest) largest = UAbs(in[i]);
  const int shift = BitLength(largest) > 62 ? BitLength(largest) - 62 : 0;
  u128 sum = 0;
  for (int i = 0; i < count; ++i) {
    const u128 a = UAbs(in[i]) >> shift;
    sum += a * a;
  }
  return FP::FromRaw(Saturate(i128(FloorSqrt(sum) << shift)));
}

FP WideMagnitude(FPVector3 v) {
  const i128 c[3] = {v.X.raw, v.Y.raw, v.Z.raw};
  return WideMagnitude(c, 3);
}

FPVector3 WideNormalized(FPVector3 v) {
  const i128 c[3] = {v.X.raw, v.Y.raw, v.Z.raw};
  int64_t u[3];
  if (!WideNormalizeQ30(c, 3, u)) return FPVector3::Zero();
  auto trunc = [](int64_t q30) { return FP::FromRaw(q30 / (int64_t{1} << 14)); };
  return {trunc(u[0]), trunc(u[1]), trunc(u[2])};
}

FPVector2 WideNormalized(FPVector2 v) {
  const i128 c[2] = {v.X.raw, v.Y.raw};
  int64_t u[2];
  if (!WideNormalizeQ30(c, 2, u)) return FPVector2::Zero();
  auto trunc = [](int64_t q30) { return FP::FromRaw(q30 / (int64_t{1} << 14)); };
  return {trunc(u[0]), trunc(u[1])};
}

FPQuaternion WideFromComponents(const i128 c[4]) {
  int64_t u[4];
  if (!WideNormalizeQ30(c, 4, u)) return FPQuaternion::Identity();
  return {Rounded(u[0], 14), Rounded(u[1], 14), Rounded(u[2], 14), Rounded(u[3], 14)};
}

FPQuaternion WideLerpUnclamped(FPQuaternion a, FPQuaternion b, FP t) {
  const i128 dot = i128{a.X.raw} * b.X.raw + i128{a.Y.raw} * b.Y.raw + i128{a.Z.raw} * b.Z.raw +
                   i128{a.W.raw} * b.W.raw;
  if (Saturate(dot >> 16) < 0) b = {-b.X, -b.Y, -b.Z, -b.W};
  const i128 s = FP::kOneRaw - i128{t.raw};
  const i128 c[4] = {s * a.X.raw + i128{t.raw} * b.X.raw, s * a.Y.raw + i128{t.raw} * b.Y.raw,
                     s * a.Z.raw + i128{t.raw} * b.Z.raw, s * a.W.raw + i128{t.raw} * b.W.raw};
  return WideFromComponents(c);
}

// q * v through the rotation matrix in Q32, summed in (wrapping) 128 bits.
FPVector3 WideRotate(FPQuaternion q, FPVector3 v) {
  auto w = [](FP c) { return u128(i128(c.raw)); };
  const u128 x = w(q.X), y = w(q.Y), z = w(q.Z), s = w(q.W);
  const u128 one = u128{1} << 32;
  const u128 xx = x * x, yy = y * y, zz = z * z;
  const u128 xy = x * y, xz = x * z, yz = y * z, sx = s * x, sy = s * y, sz = s * z;
  const u128 vx = w(v.X), vy = w(v.Y), vz = w(v.Z);
  return {Rounded(i128((one - 2 * (yy + zz)) * vx + 2 * (xy - sz) * vy + 2 * (xz + sy) * vz), 32),
          Rounded(i128(2 * (xy + sz) * vx + (one - 2 * (xx + zz)) * vy + 2 * (yz - sx) * vz), 32),
          Rounded(i128(2 * (xz - sy) * vx + 2 * (yz + sx) * vy + (one - 2 * (xx + yy)) * vz), 32)};
}

FPVector3 WideAddScaledUnit(FPVector3 v, const int64_t unit[3], FP length) {
  auto step = [&](int i) { return Rounded(i128{unit[i]} * length.raw, 30); };
  return {v.X + step(0), v.Y + step(1), v.Z + step(2)};
}

bool WideUnit(FPVector3 v, int64_t out[3]) {
  const i128 c[3] = {v.X.raw, v.Y.raw, v.Z.raw};
  return WideNormalizeQ30(c, 3, out);
}

FPVector3 WideClampMagnitude(FPVector3 v, FP maxLength) {
  const u128 sqr = u128(i128{v.X.raw} * v.X.raw) + u128(i128{v.Y.raw} * v.Y.raw) +
                   u128(i128{v.Z.raw} * v.Z.raw);
  if (sqr <= u128(i128{maxLength.raw} * maxLength.raw)) return v;
  int64_t unit[3];
  WideUnit(v, unit);
  return WideAddScaledUnit(FPVector3::Zero(), unit, maxLength);
}

FPVector3 WideMoveTowards(FPVector3 current, FPVector3 target, FP maxDelta) {
  const FPVector3 toTarget = target - current;
  const FP distance = WideMagnitude(toTarget);
  if (distance == fp::Zero || (maxDelta >= fp::Zero && distance <= maxDelta)) return target;
  int64_t unit[3];
  WideUnit(toTarget, unit);
  return WideAddScaledUnit(current, unit, maxDelta);
}

// Angle of (x, y) in Q30 radians: 16 CORDIC steps on 128-bit inputs
// scaled to 60 bits, then the rest as y / x.
int64_t WideAtan2Q30(i128 y, i128 x) {
  static constexpr int64_t kAtan[16] = {843314857, 497837829, 263043837, 133525159, 67021687, 33543516,
                                        16775851,  8388437,   4194283,   2097149,   1048576,  524288,
                                        262144,    131072,    65536,     32768};
  if (x == 0 && y == 0) return 0;
  const int shift = BitLength(UAbs(x) > UAbs(y) ? UAbs(x) : UAbs(y)) - 60;
  auto X = int64_t(shift > 0 ? x >> shift : x << -shift);
  auto Y = int64_t(shift > 0 ? y >> shift : y << -shift);
  int64_t angle = 0;
  if (X < 0) {
    angle = Y >= 0 ? 3373259426 : -3373259426;
    X = -X;
    Y = -Y;
  }
  for (int i = 0; i < 16; ++i) {
    const int64_t dx = X >> i, dy = Y >> i;
    if (Y > 0) {
      X += dy, Y -= dx, angle += kAtan[i];
    } else {
      X -= dy, Y += dx, angle -= kAtan[i];
    }
  }
  return angle + Y / (X >> 30);
}

// Q30 radians to degrees in [0, 360).
FP WideDegrees(int64_t q30) {
  constexpr int64_t kFull = int64_t{360} << 16;
  auto d = int64_t(RoundShift(i128{q30} * 246083499208, 46));
  if (d < 0) d += kFull;
  if (d >= kFull) d -= kFull;
  return FP::FromRaw(d);
}

// Euler angles from the unit quaternion's matrix in Q60; looking straight
// up or down (the pitch's cosine, the floor root of m10^2 + m11^2, below
// 2^44) the yaw takes the roll's part.
FPVector3 WideToEuler(FPQuaternion q) {
  const i128 c[4] = {q.X.raw, q.Y.raw, q.Z.raw, q.W.raw};
  int64_t u[4];
  if (!WideNormalizeQ30(c, 4, u)) u[0] = u[1] = u[2] = 0, u[3] = int64_t{1} << 30;
  const i128 x = u[0], y = u[1], z = u[2], w = u[3], one = i128{1} << 60;
  const i128 m02 = 2 * (x * z + w * y), m22 = one - 2 * (x * x + y * y);
  const i128 m10 = 2 * (x * y + w * z), m11 = one - 2 * (x * x + z * z);
  const i128 m12 = 2 * (y * z - w * x), m00 = one - 2 * (y * y + z * z), m20 = 2 * (x * z - w * y);
  const auto cosPitch = i128(FloorSqrt(u128(m10 * m10 + m11 * m11)));
  const bool gimbal = cosPitch < (i128{1} << 44);
  return {WideDegrees(WideAtan2Q30(-m12, cosPitch)),
          WideDegrees(gimbal ? WideAtan2Q30(-m20, m00) : WideAtan2Q30(m02, m22)),
          WideDegrees(gimbal ? 0 : WideAtan2Q30(m10, m11))};
}

// The rotation whose forward is `forward` and whose up is nearest `up`,
// through its matrix's columns in Q30, all in 128 bits.
FPQuaternion WideLookRotation(FPVector3 forward, FPVector3 up) {
  int64_t f[3];
  if (!WideUnit(forward, f)) return FPQuaternion::Identity();
  auto cross = [](const i128 a[3], const i128 b[3], i128 out[3]) {
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
  };
  const i128 fw[3] = {f[0], f[1], f[2]}, upWide[3] = {up.X.raw, up.Y.raw, up.Z.raw};
  i128 side[3];
  cross(upWide, fw, side);
  int64_t r[3];
  if (!WideNormalizeQ30(side, 3, r)) {
    const i128 rightSquare[3] = {(i128{1} << 60) - fw[0] * fw[0], -fw[1] * fw[0], -fw[2] * fw[0]};
    if (!WideNormalizeQ30(rightSquare, 3, r)) {
      const i128 worldUp[3] = {0, 1, 0};
      cross(worldUp, fw, side);
      WideNormalizeQ30(side, 3, r);
    }
  }
  const i128 rw[3] = {r[0], r[1], r[2]};
  i128 u[3];
  cross(fw, rw, u);
  for (i128& c : u) c >>= 30;
  const i128 m00 = r[0], m01 = u[0], m02 = f[0], m10 = r[1], m11 = u[1], m12 = f[1];
  const i128 m20 = r[2], m21 = u[2], m22 = f[2], one = i128{1} << 30;
  auto twiceRoot = [](i128 v) { return 2 * i128(FloorSqrt(u128(v) << 30)); };
  i128 q[4];
  if (m00 + m11 + m22 > 0) {
    const i128 s = twiceRoot(one + m00 + m11 + m22);
    q[0] = ((m21 - m12) << 30) / s, q[1] = ((m02 - m20) << 30) / s, q[2] = ((m10 - m01) << 30) / s, q[3] = s / 4;
  } else if (m00 > m11 && m00 > m22) {
    const i128 s = twiceRoot(one + m00 - m11 - m22);
    q[0] = s / 4, q[1] = ((m01 + m10) << 30) / s, q[2] = ((m02 + m20) << 30) / s, q[3] = ((m21 - m12) << 30) / s;
  } else if (m11 > m22) {
    const i128 s = twiceRoot(one + m11 - m00 - m22);
    q[0] = ((m01 + m10) << 30) / s, q[1] = s / 4, q[2] = ((m12 + m21) << 30) / s, q[3] = ((m02 - m20) << 30) / s;
  } else {
    const i128 s = twiceRoot(one + m22 - m00 - m11);
    q[0] = ((m02 + m20) << 30) / s, q[1] = ((m12 + m21) << 30) / s, q[2] = s / 4, q[3] = ((m10 - m01) << 30) / s;
  }
  return WideFromComponents(q);
}

// ------------------------------------------------------------- operands --

// Raw values of a random size from 1 to 63 bits and either sign, with the
// extremes now and then, so both sides of every size border come up.
class Operands {
 public:
  explicit Operands(uint64_t seed) : state_(seed) {}
  uint64_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return state_;
  }
  FP Bits(int bits) { return FP::FromRaw(int64_t(Next()) >> (64 - bits)); }
  FP Any() {
    const uint64_t pick = Next() % 64;
    if (pick == 0) return fp::MaxValue;
    if (pick == 1) return fp::MinValue;
    if (pick == 2) return fp::Zero;
    return Bits(1 + int(Next() % 63));
  }
  // Vectors share one size (as a position's components do) or mix sizes.
  FPVector3 Vector() {
    if (Next() % 2) return {Any(), Any(), Any()};
    const int bits = 1 + int(Next() % 63);
    return {Bits(bits), Bits(bits), Bits(bits)};
  }
  FPQuaternion Rotation() {
    switch (Next() % 7) {
      case 4:
        return FPQuaternion::Identity();  // inline in the header, a road of its own
      case 5:
        return FPQuaternion::Euler({fp::Zero, Bits(26), fp::Zero});  // a turn about y alone
      case 6: {
        const int bits = 14 + int(Next() % 6);  // about y alone, of any size around unit
        return {fp::Zero, Bits(bits), fp::Zero, Bits(bits)};
      }
      case 0:
        return FPQuaternion::Euler({Bits(26), Bits(26), Bits(26)});
      case 1: {
        const int bits = 14 + int(Next() % 6);  // around unit size, both sides of 2^17
        return {Bits(bits), Bits(bits), Bits(bits), Bits(bits)};
      }
      case 2: {
        const int bits = 28 + int(Next() % 5);  // both sides of 2^30
        return {Bits(bits), Bits(bits), Bits(bits), Bits(bits)};
      }
      default:
        return {Any(), Any(), Any(), Any()};
    }
  }

 private:
  uint64_t state_;
};

constexpr int kSweep = 20000;

// ---------------------------------------------------------------- tests --

TEST(FPNarrowRoadsTest, LengthsAndUnitVectorsAgreeWithTheWideArithmetic) {
  Operands ops(0x2545f4914f6cdd1du);
  for (int i = 0; i < kSweep; ++i) {
    const FPVector3 v = ops.Vector();
    ASSERT_EQ(v.Magnitude(), WideMagnitude(v)) << i;
    ASSERT_EQ(v.Normalized(), WideNormalized(v)) << i;
    const FPVector2 p{v.X, v.Z};
    const i128 c2[2] = {p.X.raw, p.Y.raw};
    ASSERT_EQ(p.Magnitude(), WideMagnitude(c2, 2)) << i;
    ASSERT_EQ(p.Normalized(), WideNormalized(p)) << i;
  }
}

TEST(FPNarrowRoadsTest, RotatingAVectorAgreesWithTheWideArithmetic) {
  Operands ops(0x9e3779b97f4a7c15u);
  for (int i = 0; i < kSweep; ++i) {
    const FPQuaternion q = ops.Rotation();
    const FPVector3 v = ops.Vector();
    ASSERT_EQ(q * v, WideRotate(q, v)) << i;
    const FPRotationMatrix m(q);
    ASSERT_EQ(m.Rotate(v), WideRotate(q, v)) << i;
    ASSERT_EQ(m.Axis(0, v.X), WideRotate(q, {v.X, fp::Zero, fp::Zero})) << i;
    ASSERT_EQ(m.Axis(1, v.Y), WideRotate(q, {fp::Zero, v.Y, fp::Zero})) << i;
    ASSERT_EQ(m.Axis(2, v.Z), WideRotate(q, {fp::Zero, fp::Zero, v.Z})) << i;
  }
}

TEST(FPNarrowRoadsTest, InterpolatingAndNormalisingRotationsAgreeWithTheWideArithmetic) {
  Operands ops(0xd1b54a32d192ed03u);
  for (int i = 0; i < kSweep; ++i) {
    const FPQuaternion a = ops.Rotation();
    const FPQuaternion b = ops.Rotation();
    // Mostly turn fractions as a tick takes them, sometimes any value.
    const FP t = ops.Next() % 4 ? ops.Bits(18) : ops.Any();
    ASSERT_EQ(FPQuaternion::LerpUnclamped(a, b, t), WideLerpUnclamped(a, b, t)) << i;
    const i128 c[4] = {a.X.raw, a.Y.raw, a.Z.raw, a.W.raw};
    ASSERT_EQ(a.Normalized(), WideFromComponents(c)) << i;
  }
}

TEST(FPNarrowRoadsTest, ClampingAndMovingTowardsAgreeWithTheWideArithmetic) {
  Operands ops(0x94d049bb133111ebu);
  for (int i = 0; i < kSweep; ++i) {
    const FPVector3 v = ops.Vector();
    const FPVector3 target = ops.Vector();
    const FP limit = ops.Next() % 2 ? ops.Bits(1 + int(ops.Next() % 40)) : ops.Any();
    ASSERT_EQ(FPVector3::ClampMagnitude(v, limit), WideClampMagnitude(v, limit)) << i;
    ASSERT_EQ(FPVector3::MoveTowards(v, target, limit), WideMoveTowards(v, target, limit)) << i;
  }
}

// The root's first guess comes from a table of the top bits; every guess
// must lie above the root, or Newton's steps (which only come down) would
// stop below the floor. The borders that matter: every square and its
// neighbours, each bit length, the top of the range, and random values.
TEST(FPNarrowRoadsTest, TheIntegerRootIsTheFloorEverywhere) {
  auto check = [](uint64_t n) {
    ASSERT_EQ(FPMath::FloorSqrt(n), uint64_t(FloorSqrt(n))) << n;
  };
  for (uint64_t n = 0; n < (uint64_t{1} << 18); ++n) check(n);
  Operands ops(0x6a09e667f3bcc909u);
  for (int i = 0; i < kSweep * 5; ++i) {
    // A root of any size up to 32 bits, with its square's neighbours.
    const uint64_t r = ops.Next() >> (32 + ops.Next() % 32);
    const uint64_t square = r * r;
    for (uint64_t n : {square - 1, square, square + 1, square + 2 * r, square + 2 * r + 1}) check(n);
    check(ops.Next() >> (ops.Next() % 64));
  }
  for (int bits = 1; bits <= 64; ++bits) {
    const uint64_t top = bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1;
    check(top);
    check(top >> 1 | (uint64_t{1} << (bits - 1)));
  }
  check(uint64_t{0xFFFFFFFF} * 0xFFFFFFFF);
  check(uint64_t{0xFFFFFFFF} * 0xFFFFFFFF - 1);
  // The horizontal plane's lengths (yaw_plane.h) take it too: the sums of
  // two squares of 31 bits, up to just below 2^63.
  for (uint64_t n : {(uint64_t{1} << 62) - 1, uint64_t{1} << 62, (uint64_t{1} << 63) - 1})
    check(n);
  for (uint64_t r : {uint64_t{3}, uint64_t{65535}, uint64_t{1} << 30, uint64_t{3037000499}})
    for (uint64_t n : {r * r - 1, r * r, r * r + 1}) check(n);
}

// The 64-bit rounding shift (one arithmetic shift for either sign) against
// the wide one, over operands of every size it takes.
TEST(FPNarrowRoadsTest, TheNarrowRoundingShiftAgreesWithTheWideOne) {
  Operands ops(0xbb67ae8584caa73bu);
  for (int i = 0; i < kSweep * 5; ++i) {
    const int shift = 1 + int(ops.Next() % 61);
    // Below 2^63 - 2^(shift - 1) in size, as every caller keeps it.
    const int64_t v = int64_t(ops.Next()) >> (1 + ops.Next() % 63);
    ASSERT_EQ(fp_detail::RoundShift64(v, shift), int64_t(RoundShift(v, shift))) << v << " " << shift;
    const int64_t half = int64_t{1} << (shift - 1);
    for (int64_t near : {half, -half, half - 1, 1 - half, half + 1, -half - 1, 3 * half, -3 * half}) {
      ASSERT_EQ(fp_detail::RoundShift64(near, shift), int64_t(RoundShift(near, shift))) << near;
    }
  }
}

// Every yaw-only shortcut (q * v's, a box's frame, a collider's placement, a
// walker's axes) is FPYawTurn: its turn, the turn back and the two level
// axes are the wide product's, for yaws on both sides of where it applies
// (raw parts at 2^17; vectors at 2^25) and where its roundings end on exact
// halves.
TEST(FPNarrowRoadsTest, AYawTurnIsTheWideProduct) {
  auto yaw = [](int64_t y, int64_t w) { return FPQuaternion{fp::Zero, FP::FromRaw(y), fp::Zero, FP::FromRaw(w)}; };
  const int64_t edge = int64_t{1} << 17, wide = int64_t{1} << 25;
  struct Case {
    FPQuaternion q;
    bool fits;
  };
  std::vector<Case> cases = {
      {FPQuaternion::Identity(), true},
      {yaw(65536, 0), true},                      // half a turn
      {yaw(-46341, -46341), true},                // w < 0
      {yaw(edge - 1, -(edge - 1)), true},         // the largest parts it takes
      {yaw(-(edge - 1), 1), true},
      {yaw(edge, 3), false},                      // past them
      {yaw(5, -edge), false},
      {yaw(int64_t{40000} << 16, int64_t{-7} << 16), false},
      // y = 1/2: the entry 2^32 - 2y^2 is 2^31, so an odd part times it ends
      // on an exact half, which rounds away from zero.
      {yaw(32768, 56756), true},
      {{FP::FromRaw(1), FP::FromRaw(46341), fp::Zero, FP::FromRaw(46341)}, false},  // a hair of pitch
      {{fp::Zero, FP::FromRaw(46341), FP::FromRaw(-1), FP::FromRaw(46341)}, false},
  };
  for (int degrees = -720; degrees <= 720; degrees += 7)
    cases.push_back({FPQuaternion::Euler(fp::Zero, FP(degrees) + FP::FromRaw(19661), fp::Zero), true});
  Operands ops(0x3c6ef372fe94f82bu);
  auto rawIn = [&](int64_t limit) { return int64_t(ops.Next() % uint64_t(2 * limit - 1)) - (limit - 1); };
  for (int i = 0; i < 200; ++i) cases.push_back({yaw(rawIn(edge), rawIn(edge)), true});

  std::vector<FPVector3> vectors = {{FP::FromRaw(wide - 1), FP::FromRaw(-(wide - 1)), FP::FromRaw(wide - 1)},
                                    {FP::FromRaw(-(wide - 1)), FP::FromRaw(wide - 1), FP::FromRaw(-(wide - 1))},
                                    {FP::FromRaw(1), fp::Zero, fp::Zero},
                                    {FP::FromRaw(-3), FP::FromRaw(7), FP::FromRaw(1)},
                                    {fp::One, fp::One, fp::One}};
  for (int i = 0; i < 40; ++i) {
    const int64_t limit = i % 2 ? wide : int64_t{64} << 16;
    vectors.push_back({FP::FromRaw(rawIn(limit)), FP::FromRaw(rawIn(limit)), FP::FromRaw(rawIn(limit))});
  }
  for (const Case& c : cases) {
    const FPQuaternion& q = c.q;
    SCOPED_TRACE(testing::Message() << q.X.raw << " " << q.Y.raw << " " << q.Z.raw << " " << q.W.raw);
    ASSERT_EQ(FPYawTurn::Fits(q), c.fits);
    if (!c.fits) continue;
    const FPYawTurn turn(q);
    for (const FPVector3& v : vectors) {
      ASSERT_EQ(turn.Rotate(v), WideRotate(q, v)) << v.X.raw << " " << v.Y.raw << " " << v.Z.raw;
      ASSERT_EQ(turn.Inverse().Rotate(v), WideRotate(q.Conjugate(), v)) << v.X.raw << " " << v.Y.raw << " " << v.Z.raw;
      ASSERT_EQ(turn.AxisX(v.X), WideRotate(q, {v.X, fp::Zero, fp::Zero})) << v.X.raw;
      ASSERT_EQ(turn.AxisZ(v.Z), WideRotate(q, {fp::Zero, fp::Zero, v.Z})) << v.Z.raw;
    }
  }
}

// A turn about one axis alone is AngleAxis about that axis: the other
// half-angles' sines are 0 and cosines exactly 1, so Euler's sums come down
// to the one angle's sine and cosine as AngleAxis scales them. Euler takes
// both from one reading of the quarter wave (and a turn about y alone has a
// road of its own); AngleAxis reads each apart. Angles of every size, and
// each quadrant's borders (where the sine and cosine swap and change sign).
TEST(FPNarrowRoadsTest, ATurnAboutOneAxisAloneAgreesWithTheAngleAxisRotation) {
  Operands ops(0xbf58476d1ce4e5b9u);
  std::vector<FP> angles;
  for (int i = 0; i < kSweep; ++i) angles.push_back(ops.Next() % 2 ? ops.Bits(26) : ops.Any());
  for (int quarter = -8; quarter <= 8; ++quarter)
    for (int64_t near = -2; near <= 2; ++near) angles.push_back(FP::FromRaw(int64_t{90 * 65536} * quarter + near));
  for (const FP degrees : angles) {
    ASSERT_EQ(FPQuaternion::Euler(fp::Zero, degrees, fp::Zero), FPQuaternion::AngleAxis(degrees, FPVector3::Up()))
        << degrees.raw;
    ASSERT_EQ(FPQuaternion::Euler(degrees, fp::Zero, fp::Zero), FPQuaternion::AngleAxis(degrees, FPVector3::Right()))
        << degrees.raw;
    ASSERT_EQ(FPQuaternion::Euler(fp::Zero, fp::Zero, degrees),
              FPQuaternion::AngleAxis(degrees, FPVector3::Forward()))
        << degrees.raw;
  }
}

// The Euler angles' roads (64-bit matrix entries, the gimbal told by the
// squares, the arctangent's steps written out) and the look rotation's
// (64-bit products for an up below 2^32) against the plain wide forms. The
// borders that matter: the pitch's cosine on either side of 2^44 (scaled
// rotations a hair from straight up, found offline on each side of it), an
// up on either side of 2^32, forwards along up (the fallback frames), and
// turns about y alone (a road of their own) of every size.
TEST(FPNarrowRoadsTest, EulerAnglesAndLookRotationsAgreeWithTheWideArithmetic) {
  auto checkEuler = [](FPQuaternion q) {
    const FPVector3 wide = WideToEuler(q);
    ASSERT_EQ(q.ToEuler(), wide) << q.X.raw << " " << q.Y.raw << " " << q.Z.raw << " " << q.W.raw;
    ASSERT_EQ(q.EulerYaw(), wide.Y) << q.X.raw << " " << q.Y.raw << " " << q.Z.raw << " " << q.W.raw;
  };
  auto raw = [](int64_t x, int64_t y, int64_t z, int64_t w) {
    return FPQuaternion{FP::FromRaw(x), FP::FromRaw(y), FP::FromRaw(z), FP::FromRaw(w)};
  };
  checkEuler(raw(1073761473, 1681, -16135, 1073753759));  // the cosine 2^44 - 1.0e8
  checkEuler(raw(268435682, -2150, 4859, 268438754));     // the cosine 2^44 + 0.9e8
  checkEuler(raw(46341, 0, 0, 46341));
  checkEuler(raw(0, 0, 0, 0));
  Operands ops(0x243f6a8885a308d3u);
  for (int i = 0; i < kSweep; ++i) {
    checkEuler(ops.Rotation());
    // A turn about y alone of any size (its unit components come from the
    // (y, w) pair alone).
    checkEuler(raw(0, ops.Any().raw, 0, ops.Any().raw));
    // About a quarter turn of pitch, any yaw and roll, nudged.
    const FPQuaternion nearUp = FPQuaternion::Euler(
        FP::FromRaw(5902540 * (ops.Next() % 2 ? 1 : 3) + ops.Bits(10).raw), ops.Bits(26), ops.Bits(26));
    checkEuler(raw(nearUp.X.raw + ops.Bits(2).raw, nearUp.Y.raw, nearUp.Z.raw, nearUp.W.raw + ops.Bits(2).raw));

    const FPVector3 forward = ops.Next() % 8 ? ops.Vector() : FPVector3{fp::Zero, ops.Any(), fp::Zero};
    FPVector3 up = FPVector3::Up();
    switch (ops.Next() % 4) {
      case 0: up = ops.Vector(); break;
      case 1: up = {ops.Bits(33), ops.Bits(33), ops.Bits(33)}; break;  // both sides of 2^32
      case 2: up = forward; break;
      default: break;
    }
    ASSERT_EQ(FPQuaternion::LookRotation(forward, up), WideLookRotation(forward, up))
        << i << ": " << forward.X.raw << " " << forward.Y.raw << " " << forward.Z.raw << " / " << up.X.raw << " "
        << up.Y.raw << " " << up.Z.raw;
  }
}

}  // namespace
}  // namespace ht
