/*
 * Pins the exact numbers the seeded generator gives and how many raw draws each kind of call uses
 * up. Every ranged or unit draw is built on the 32-bit NextUInt stream, so a change in scaling or
 * in draw count shifts all later values. Most tests compare a generator with a copy or a twin of
 * the same seed, relying on copies being independent.
 */
#include "platform/simengine/random.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace ht {
namespace {

TEST(RNGSessionTest, MatchesReferencePcg32Sequence) {
  // First outputs of the reference pcg32 (single default stream) seeded with 42.
  RNGSession rng(42);
  const std::array<uint32_t, 6> expected = {3270867926u, 1795671209u, 1924641435u,
                                            1143034755u, 4121910957u, 1757328946u};
  for (uint32_t value : expected) EXPECT_EQ(rng.NextUInt(), value);
}

TEST(RNGSessionTest, SameSeedSameSequenceAndCopiesContinueIdentically) {
  RNGSession a(123456789), b(123456789), other(123456790);
  bool differs = false;
  for (int i = 0; i < 100; ++i) {
    const uint32_t x = a.NextUInt();
    EXPECT_EQ(x, b.NextUInt());
    // One differing draw is enough, since two seeds may agree on single values.
    differs |= x != other.NextUInt();
  }
  EXPECT_TRUE(differs);

  // The tick state copies the generator byte for byte.
  RNGSession copy;
  // Works only while the type stays trivially copyable, with its whole state inside its own bytes.
  std::memcpy(&copy, &a, sizeof a);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(copy.Next(0, 1000), a.Next(0, 1000));
}

TEST(RNGSessionTest, WholeNumberWithEqualEndsDoesNotDraw) {
  RNGSession rng(7);
  const RNGSession before = rng;
  EXPECT_EQ(rng.Next(5, 5), 5);
  EXPECT_EQ(rng.Next(-3, -3), -3);
  EXPECT_EQ(rng, before);
}

TEST(RNGSessionTest, FixedPointDrawAlwaysAdvances) {
  RNGSession rng(7);
  RNGSession before = rng;
  // Unlike the whole-number overload, equal ends still use up a draw here.
  EXPECT_EQ(rng.Next(FP(2), FP(2)), FP(2));
  EXPECT_NE(rng, before);

  before = rng;
  rng.Next();
  EXPECT_NE(rng, before);
  // Exactly one raw draw each.
  before.NextUInt();
  EXPECT_EQ(rng, before);
}

TEST(RNGSessionTest, SwappedEndsDrawFromTheSameRange) {
  for (uint64_t seed = 1; seed < 50; ++seed) {
    RNGSession forward(seed), reversed(seed);
    const int32_t a = forward.Next(5, 10);
    EXPECT_EQ(a, reversed.Next(10, 5));
    EXPECT_GE(a, 5);
    EXPECT_LT(a, 10);

    // Also shows that both generators are still in step after the whole-number draws.
    const FP f = forward.Next(FP(-3), FP(4));
    EXPECT_EQ(f, reversed.Next(FP(4), FP(-3)));
    EXPECT_GE(f, FP(-3));
    EXPECT_LT(f, FP(4));
  }
}

TEST(RNGSessionTest, WholeNumbersCoverTheRangeEvenly) {
  RNGSession rng(2024);
  std::array<int, 6> counts{};
  constexpr int kDraws = 60000;
  for (int i = 0; i < kDraws; ++i) {
    const int32_t v = rng.Next(-2, 4);
    ASSERT_GE(v, -2);
    ASSERT_LT(v, 4);
    // Shifts -2..3 to slots 0..5; the upper end 4 is never drawn.
    ++counts[static_cast<size_t>(v + 2)];
  }
  for (int c : counts) {
    // Each slot expects 10000 of the 60000 draws, and the fixed seed makes the counts repeatable.
    EXPECT_GT(c, kDraws / 6 - 600);
    EXPECT_LT(c, kDraws / 6 + 600);
  }
}

TEST(RNGSessionTest, ExtremeRangesStayInside) {
  RNGSession rng(99);
  for (int i = 0; i < 1000; ++i) {
    // The width, 4294967295, does not fit in int32_t.
    const int32_t v = rng.Next(INT32_MIN, INT32_MAX);
    EXPECT_LT(v, INT32_MAX);
    EXPECT_EQ(rng.Next(INT32_MAX - 1, INT32_MAX), INT32_MAX - 1);
    const FP f = rng.Next(fp::MinValue, fp::MaxValue);
    EXPECT_LT(f, fp::MaxValue);
  }
}

TEST(RNGSessionTest, UnitDrawUsesTheTopBitsAndStaysBelowOne) {
  RNGSession rng(5);
  bool sawLow = false, sawHigh = false;
  for (int i = 0; i < 2000; ++i) {
    // The copy, taken before the draw, replays the raw value behind it.
    RNGSession peek = rng;
    const FP v = rng.Next();
    EXPECT_EQ(v.raw, static_cast<int64_t>(peek.NextUInt() >> 16));
    EXPECT_GE(v, fp::Zero);
    EXPECT_LT(v, fp::One);
    sawLow |= v < FP::FromRatio(1, 10);
    sawHigh |= v > FP::FromRatio(9, 10);
  }
  EXPECT_TRUE(sawLow && sawHigh);
}

TEST(RNGSessionTest, FixedPointRangeMapsTheRawDrawLinearly) {
  RNGSession rng(11);
  const FP lo = FP(10), hi = FP(30);
  for (int i = 0; i < 200; ++i) {
    RNGSession peek = rng;
    const FP v = rng.Next(lo, hi);
    const uint64_t u = peek.NextUInt();
    // A raw draw of 2^31 lands halfway, at 20; u stays below 2^32, so hi is never reached.
    EXPECT_EQ(v.raw, lo.raw + static_cast<int64_t>((u * static_cast<uint64_t>((hi - lo).raw)) >> 32));
  }
}

}  // namespace
}  // namespace ht
