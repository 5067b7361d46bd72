/*
 * Advances a 64-bit state by one multiply-and-add per raw draw, then maps the 32-bit output to
 * integer or fixed-point ranges. The range methods all draw through NextUInt, so the seed and the
 * sequence of calls fix every later result.
 */
#include "platform/simengine/random.h"

namespace ht {
namespace {

constexpr uint64_t kMultiplier = 6364136223846793005ULL;
constexpr uint64_t kIncrement = 1442695040888963407ULL;

void Step(uint64_t& state) { state = state * kMultiplier + kIncrement; }

}  // namespace

RNGSession::RNGSession(uint64_t seed) {
  state = 0;
  Step(state);
  state += seed;
  Step(state);
}

uint32_t RNGSession::NextUInt() {
  const uint64_t old = state;
  Step(state);
  const auto xorshifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  const auto rot = static_cast<uint32_t>(old >> 59);
  // When rot is 0 the mask turns a shift by 32, undefined in C++, into a shift by 0.
  return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

int32_t RNGSession::Next(int32_t a, int32_t b) {
  if (a == b) return a;
  if (a > b) {
    const int32_t t = a;
    a = b;
    b = t;
  }
  // Up to 2^32 - 1 values; the span is computed in 64 bits so INT32_MIN..INT32_MAX fits.
  const auto span = static_cast<uint32_t>(static_cast<int64_t>(b) - a);
  uint64_t product = static_cast<uint64_t>(NextUInt()) * span;
  auto low = static_cast<uint32_t>(product);
  // The threshold is below span, so its division can wait for this test. With span 6 it is 2^32
  // mod 6 = 4, so lows 0 to 3 are redrawn.
  if (low < span) {
    // Values of low below (2^32 mod span) would make some results one more likely.
    const uint32_t threshold = static_cast<uint32_t>(-span) % span;
    while (low < threshold) {
      product = static_cast<uint64_t>(NextUInt()) * span;
      low = static_cast<uint32_t>(product);
    }
  }
  return static_cast<int32_t>(static_cast<int64_t>(a) + static_cast<int64_t>(product >> 32));
}

FP RNGSession::Next(FP a, FP b) {
  if (a > b) {
    const FP t = a;
    a = b;
    b = t;
  }
  // Unsigned wraparound gives the true distance even where b.raw - a.raw would overflow int64_t.
  const uint64_t span = static_cast<uint64_t>(b.raw) - static_cast<uint64_t>(a.raw);
  const unsigned __int128 scaled = static_cast<unsigned __int128>(span) * NextUInt();
  const auto offset = static_cast<uint64_t>(scaled >> 32);
  return FP::FromRaw(static_cast<int64_t>(static_cast<uint64_t>(a.raw) + offset));
}

FP RNGSession::Next() { return FP::FromRaw(static_cast<int64_t>(NextUInt() >> 16)); }

}  // namespace ht
