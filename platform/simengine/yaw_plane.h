// Normalising in the horizontal plane and turning about y alone, the two
// things every character's move does every tick, with the same bits as
// FPVector3::Normalized and FPQuaternion::LerpUnclamped give them.
//
// Those work on three or four components; here two of them are zero, and
// zeros change nothing in their steps (the largest magnitude scaled to 31
// bits, each scaled magnitude over the floor of the root of their squares'
// sum in Q30, truncated toward zero, the sign put back), so the same steps
// run on the other two.
#pragma once

#include <bit>
#include <cstdint>

#include "platform/simengine/fixed_point.h"

namespace ht::YawPlane {

// (a, b) over its length in Q30; false for (0, 0).
inline bool UnitQ30(int64_t a, int64_t b, int64_t& ua, int64_t& ub) {
  uint64_t ma = a < 0 ? 0 - uint64_t(a) : uint64_t(a);
  uint64_t mb = b < 0 ? 0 - uint64_t(b) : uint64_t(b);
  const uint64_t all = ma | mb;
  if (all == 0) return false;
  const int shift = int(std::bit_width(all)) - 31;
  if (shift > 0) {
    ma >>= shift;
    mb >>= shift;
  } else {
    ma <<= -shift;
    mb <<= -shift;
  }
  const uint64_t length = FPMath::FloorSqrt(ma * ma + mb * mb);
  const auto qa = int64_t((ma << 30) / length);
  const auto qb = int64_t((mb << 30) / length);
  ua = a < 0 ? -qa : qa;
  ub = b < 0 ? -qb : qb;
  return true;
}

// FPVector3{x, 0, z}.Normalized().
inline FPVector3 Normalized(FP x, FP z) {
  int64_t ux, uz;
  if (!UnitQ30(x.raw, z.raw, ux, uz)) return FPVector3::Zero();
  constexpr int64_t kQ16 = int64_t{1} << 14;  // Q30 to Q16, truncated toward zero
  return {FP::FromRaw(ux / kQ16), fp::Zero, FP::FromRaw(uz / kQ16)};
}

// FPVector3::ClampMagnitude({x, 0, z}, maxLength); quick when the
// components and the limit are below 2^31 (the squares and their sum fit 64
// bits, and the unit's products with the limit too).
inline FPVector3 ClampMagnitude(FP x, FP z, FP maxLength) {
  constexpr int64_t kNarrow = int64_t{1} << 31;
  auto narrow = [](FP c) { return c.raw < kNarrow && c.raw > -kNarrow; };
  if (!narrow(x) || !narrow(z) || !narrow(maxLength))
    return FPVector3::ClampMagnitude({x, fp::Zero, z}, maxLength);
  const uint64_t sqr = uint64_t(x.raw * x.raw) + uint64_t(z.raw * z.raw);
  if (sqr <= uint64_t(maxLength.raw * maxLength.raw)) return {x, fp::Zero, z};
  int64_t ux = 0, uz = 0;
  UnitQ30(x.raw, z.raw, ux, uz);  // not (0, 0): its square sum fits any limit
  // unit x limit in Q30, rounded, halves away from zero.
  auto scaled = [&](int64_t u) {
    const int64_t v = u * maxLength.raw;
    constexpr int64_t kHalf = int64_t{1} << 29;
    return FP::FromRaw(v >= 0 ? (v + kHalf) >> 30 : -((-v + kHalf) >> 30));
  };
  return {scaled(ux), fp::Zero, scaled(uz)};
}

// FPQuaternion::LerpUnclamped(a, b, t); quick when both turn about y alone.
inline FPQuaternion LerpUnclamped(FPQuaternion a, FPQuaternion b, FP t) {
  constexpr int64_t kSmall = int64_t{1} << 30;
  constexpr int64_t kSmallT = int64_t{1} << 24;
  auto small = [](FP c) { return c.raw < kSmall && c.raw > -kSmall; };
  if (a.X.raw != 0 || a.Z.raw != 0 || b.X.raw != 0 || b.Z.raw != 0 || !small(a.Y) || !small(a.W) ||
      !small(b.Y) || !small(b.W) || t.raw >= kSmallT || t.raw <= -kSmallT)
    return FPQuaternion::LerpUnclamped(a, b, t);
  // Below 2^30 and 2^25 every product and sum fits 64 bits; the dot's sign
  // picks the shorter way round.
  int64_t by = b.Y.raw, bw = b.W.raw;
  if (a.Y.raw * by + a.W.raw * bw < 0) {
    by = -by;
    bw = -bw;
  }
  const int64_t s = FP::kOneRaw - t.raw;
  int64_t uy, uw;
  if (!UnitQ30(s * a.Y.raw + t.raw * by, s * a.W.raw + t.raw * bw, uy, uw))
    return FPQuaternion::Identity();
  // Q30 to Q16, rounded, halves away from zero.
  auto round = [](int64_t v) {
    constexpr int64_t kHalf = int64_t{1} << 13;
    return FP::FromRaw(v >= 0 ? (v + kHalf) >> 14 : -((-v + kHalf) >> 14));
  };
  return {fp::Zero, round(uy), fp::Zero, round(uw)};
}

}  // namespace ht::YawPlane
