// The match simulation's random-number generator.
//
// Algorithm: PCG32 (O'Neill's permuted congruential generator, variant
// XSH-RR: 64-bit LCG state, 32-bit output) on its single default stream
// (multiplier 6364136223846793005, increment 1442695040888963407).
// Seeding from a 64-bit seed follows the reference pcg32 seeding: state = 0,
// one step, state += seed, one step.
//
// The generator lives inside the tick state, which is copied, serialized and
// checksummed byte for byte, so it is one plain 64-bit field: no padding, no
// pointers, trivially copyable.
//
// Mapping of a raw 32-bit draw u to a range:
//   - Next(int a, int b): [a, b) with n = b - a values, by Lemire's
//     multiply-shift (a + (u * n) >> 32); the few low products that would bias
//     the result are rejected and drawn again, so one call usually draws once
//     and occasionally more, always the same way for the same state.
//     a == b returns a and draws nothing; a > b draws from [b, a).
//   - Next(FP a, FP b): [a, b) in raw units as a.raw + (u * (b.raw - a.raw)) >> 32;
//     exactly one draw, even when a == b; a > b draws from [b, a).
//   - Next(): [0, 1), the top 16 bits of u as the raw fraction; one draw.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/simengine/fixed_point.h"

namespace ht {

struct RNGSession {
  uint64_t state = 0;

  RNGSession() = default;
  explicit RNGSession(uint64_t seed);

  // One raw 32-bit draw.
  uint32_t NextUInt();
  // A whole number in [a, b); see the mapping above.
  int32_t Next(int32_t a, int32_t b);
  // A fixed-point number in [a, b); always draws once.
  FP Next(FP a, FP b);
  // A fixed-point number in [0, 1); always draws once.
  FP Next();

  friend bool operator==(const RNGSession&, const RNGSession&) = default;
};

static_assert(std::is_trivially_copyable_v<RNGSession>);
static_assert(std::has_unique_object_representations_v<RNGSession>);
static_assert(sizeof(RNGSession) == 8);

}  // namespace ht
