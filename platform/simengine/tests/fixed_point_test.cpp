/*
 * Pins the fixed-point number FP, and the math, vectors, quaternions and rotation matrix built on
 * it, to results counted in raw units of 1/65536. The expected side is a literal table, a value
 * worked out in doubles or 128-bit integers, or a second route through the same library that has
 * to agree. Small helpers at the top turn raw integers and decimal text into FP and compare within
 * a raw tolerance, and the later sections build on them. The tests share no mutable state, so
 * their order does not matter. Pseudo-random inputs start from fixed seeds, so a failing sample
 * comes back on the next run of the same build.
 */
#include "platform/simengine/fixed_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace ht {
namespace {

// A power of two, so scaling a double by it changes only the exponent and adds no rounding.
constexpr double kRawUnit = 1.0 / 65536.0;

// Exact while the raw value fits a double's 53 bits of precision; larger ones round in the cast,
// so use it for tolerance checks and not for bit-exact ones.
double D(FP x) { return static_cast<double>(x.raw) * kRawUnit; }
// Takes the raw value, not the number: R(1) is 1/65536, while FP(1) has the raw value 65536.
FP R(int64_t raw) { return FP::FromRaw(raw); }
// A literal that does not parse fails the running test but does not stop it, because EXPECT_TRUE
// is not fatal and v is still returned.
FP Dec(const char* text) {
  FP v;
  EXPECT_TRUE(FP::Parse(text, v)) << text;
  return v;
}

// Returns an AssertionResult rather than a bool, so that EXPECT_TRUE prints the raw value and its
// distance on failure. The tolerance is inclusive: with 1, an expected 65536 accepts 65535 to
// 65537.
testing::AssertionResult RawNear(int64_t actual, int64_t expected, int64_t tolerance) {
  const int64_t diff = actual > expected ? actual - expected : expected - actual;
  if (diff <= tolerance) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "raw " << actual << " is " << diff << " from " << expected
                                     << " (tolerance " << tolerance << ")";
}

// The tolerance bounds each component by itself, not the length of the difference, so a vector off
// by the full tolerance on three axes still passes.
void ExpectNear(FPVector3 actual, FPVector3 expected, int64_t rawTolerance) {
  EXPECT_TRUE(RawNear(actual.X.raw, expected.X.raw, rawTolerance));
  EXPECT_TRUE(RawNear(actual.Y.raw, expected.Y.raw, rawTolerance));
  EXPECT_TRUE(RawNear(actual.Z.raw, expected.Z.raw, rawTolerance));
}

// Two quaternions are the same rotation when they move the axes alike.
void ExpectSameRotation(FPQuaternion a, FPQuaternion b, int64_t rawTolerance) {
  // Three axes are enough to fix a rotation. Comparing turned vectors instead of components lets q
  // and -q pass as equal, since the sign cancels when a vector is turned.
  for (FPVector3 axis : {FPVector3::Right(), FPVector3::Up(), FPVector3::Forward()}) {
    ExpectNear(a * axis, b * axis, rawTolerance);
  }
}

// ------------------------------------------------------------- arithmetic --

TEST(FPArithmeticTest, ProductsShiftArithmeticallyAndQuotientsTruncate) {
  // Operands and results are raw values. The product is a * b / 65536 rounded down, the quotient a
  // * 65536 / b rounded toward zero, so the two differ for negative inexact results.
  struct Case {
    int64_t a, b, product, quotient;
  };
  // In the last row the unshifted product is 2^64 and the scaled dividend 2^47 * 2^16 is 2^63.
  // Neither fits int64_t, though the results 2^48 and 2^46 do, so an intermediate held in 64 bits
  // would lose them.
  const Case cases[] = {
      {-98304, 32768, -49152, -196608},  // -1.5 * 0.5 = -0.75; -1.5 / 0.5 = -3
      {98304, -32768, -49152, -196608},
      {-98304, -32768, 49152, 196608},
      {-1, 1, -1, -65536},     // a negative product below one raw unit floors to -1
      {1, 1, 0, 65536},        // a positive one truncates to 0
      {-3, 32768, -2, -6},     // -1.5 raw floors to -2
      {3, 32768, 1, 6},
      {-1, 131072, -2, 0},     // -1 raw / 2 truncates toward zero
      {int64_t{1} << 47, int64_t{1} << 17, int64_t{1} << 48, int64_t{1} << 46},  // needs 128 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " op " << c.b);
    EXPECT_EQ((R(c.a) * R(c.b)).raw, c.product);
    EXPECT_EQ((R(c.a) / R(c.b)).raw, c.quotient);
  }
  // The remainder takes the sign of the dividend, as with C++ integers: -7 is -2 * 3 - 1.
  EXPECT_EQ((FP(7) % FP(3)), FP(1));
  EXPECT_EQ((FP(-7) % FP(3)), FP(-1));
}

// Small dividends take a 64-bit road, large ones the 128-bit one: both give
// the wide quotient (truncated toward zero, wrapped), on either side of the
// border between them and for every sign.
TEST(FPArithmeticTest, DivisionAgreesWithTheWideQuotientAcrossItsTwoRoads) {
  // 2^47 * 65536 is 2^63, the first positive scaled dividend that no longer fits int64_t. The
  // neighbours on both sides of it and of its negative are in the list.
  const int64_t border = int64_t{1} << 47;
  const int64_t dividends[] = {0,          1,           -1,         65536 * 7,   -65536 * 7,
                               border - 1, -border + 1, border,     -border,     border + 1,
                               INT64_MAX,  INT64_MIN,   INT64_MIN + 1};
  // Zero is left out because the reference division below cannot take it; division by zero has a
  // test of its own.
  const int64_t divisors[] = {1, -1, 3, -3, 65536, -65536, 1000003, INT64_MAX, INT64_MIN};
  for (int64_t a : dividends)
    for (int64_t b : divisors) {
      // Even INT64_MIN * 65536 is only -2^79, so the 128-bit product cannot overflow. The cast
      // keeps the low 64 bits, which is the wrap asked of FP: INT64_MAX / 1 raw gives 2^79 -
      // 65536, which wraps to -65536.
      const auto wide = static_cast<int64_t>((static_cast<__int128>(a) * 65536) / b);
      EXPECT_EQ((FP::FromRaw(a) / FP::FromRaw(b)).raw, wide) << a << " / " << b;
    }
}

// Zero is the defined answer for a zero divisor in scalars, remainders, ratios and vectors, so
// callers get a value and not a trap.
TEST(FPArithmeticTest, DivisionByZeroGivesZero) {
  EXPECT_EQ(FP(5) / fp::Zero, fp::Zero);
  EXPECT_EQ(FP(-5) % fp::Zero, fp::Zero);
  EXPECT_EQ(FP::FromRatio(3, 0), fp::Zero);
  EXPECT_EQ((FPVector3{1, 2, 3} / fp::Zero), FPVector3::Zero());
  EXPECT_EQ(FPMath::DivOrZero(7, 0), 0);
  // The true quotient 2147483648 does not fit int32_t, so this pair gets the same zero as a zero
  // divisor.
  EXPECT_EQ(FPMath::DivOrZero(INT32_MIN, -1), 0);
  EXPECT_EQ(FPMath::DivOrZero(-7, 2), -3);
}

// Overflow is defined: every operation wraps as two's complement on the raw value, so a
// snapshot with wild values gives the same bits everywhere (and no undefined behaviour,
// which the sanitizer build checks).
TEST(FPArithmeticTest, OverflowWrapsAsTwosComplement) {
  const FP max = fp::MaxValue, min = fp::MinValue;
  struct Case {
    const char* what;
    FP actual;
    int64_t expectedRaw;
  };
  // Two rows traced: max * 2 is (2^63 - 1) * 2 = 2^64 - 2, which wraps to -2. FromInt(-2^47 - 1)
  // is -2^63 - 65536 raw, which wraps to 2^63 - 65536, or INT64_MAX - 65535. The rows dividing the
  // minimum by -1 matter because the plain int64_t operation is undefined in C++.
  const Case cases[] = {
      {"max + epsilon", max + fp::Epsilon, INT64_MIN},
      {"min - epsilon", min - fp::Epsilon, INT64_MAX},
      {"-min", -min, INT64_MIN},
      {"abs(min)", FPMath::Abs(min), INT64_MIN},
      {"max * 2", max * FP(2), -2},
      {"min * -1", min * FP(-1), INT64_MIN},
      {"min / -1", min / FP(-1), INT64_MIN},
      {"min % -epsilon", min % -fp::Epsilon, 0},
      {"FromInt(2^47)", FP::FromInt(int64_t{1} << 47), INT64_MIN},
      {"FromInt(-2^47 - 1)", FP::FromInt(-(int64_t{1} << 47) - 1), INT64_MAX - FP::kOneRaw + 1},
      {"Ceiling(max)", FPMath::Ceiling(max), INT64_MIN},
  };
  for (const Case& c : cases) EXPECT_EQ(c.actual.raw, c.expectedRaw) << c.what;
  // Vector addition wraps in the same way component by component: max + max is 2^64 - 2, so -2.
  FPVector3 wild{max, min, max};
  EXPECT_EQ((wild + wild).X.raw, -2);
}

// TryFromInt reports what FromInt would wrap. The range is lopsided as in two's complement:
// kMaxWhole is 2^47 - 1, while -2^47 still fits because it is the raw minimum.
TEST(FPArithmeticTest, OutsideWholeNumbersThatDoNotFitAreRefused) {
  FP out = FP(5);
  EXPECT_TRUE(FP::TryFromInt(FP::kMaxWhole, out));
  EXPECT_EQ(out.raw, FP::kMaxWhole << 16);
  EXPECT_TRUE(FP::TryFromInt(-FP::kMaxWhole - 1, out));
  EXPECT_EQ(out, fp::MinValue);
  // Set afresh because the accepted calls above overwrote it; the check after the refusals needs a
  // known value.
  out = FP(5);
  EXPECT_FALSE(FP::TryFromInt(FP::kMaxWhole + 1, out));
  EXPECT_FALSE(FP::TryFromInt(-FP::kMaxWhole - 2, out));
  EXPECT_FALSE(FP::TryFromInt(INT64_MIN, out));
  EXPECT_EQ(out, FP(5));  // untouched on refusal
}

TEST(FPArithmeticTest, WholePartsAndHalfRounding) {
  struct Case {
    const char* value;
    int32_t asInt, rounded;
  };
  // AsInt rounds down, and AsRoundedInt adds bit 15 to that, so halves go up and not away from
  // zero. For -2.5 the raw value -163840 is -3 * 65536 + 32768: the floor is -3, bit 15 is set,
  // and the result is -2. The text -0.00002 parses to raw -1, whose floor is -1 and whose rounded
  // value is 0.
  const Case cases[] = {{"2.5", 2, 3},   {"2.49998", 2, 2}, {"-2.5", -3, -2}, {"-2.25", -3, -2},
                        {"-2.75", -3, -3}, {"0", 0, 0},     {"-0.00002", -1, 0}, {"7", 7, 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const FP v = Dec(c.value);
    EXPECT_EQ(v.AsInt(), c.asInt);
    EXPECT_EQ(v.AsRoundedInt(), c.rounded);
  }
  // Bit 15 decides, whatever the lower bits.
  EXPECT_EQ(R(0x8000).AsRoundedInt(), 1);
  EXPECT_EQ(R(0x7FFF).AsRoundedInt(), 0);
}

TEST(FPArithmeticTest, LerpClampsAndLerpUnclampedExtrapolates) {
  EXPECT_EQ(FPMath::Lerp(FP(10), FP(20), FP(2)), FP(20));
  EXPECT_EQ(FPMath::Lerp(FP(10), FP(20), FP(-1)), FP(10));
  EXPECT_EQ(FPMath::LerpUnclamped(FP(10), FP(20), FP(2)), FP(30));
  EXPECT_EQ(FPMath::LerpUnclamped(FP(10), FP(20), FP(-1)), FP(0));
  EXPECT_EQ(FPMath::InverseLerp(FP(10), FP(20), FP(15)), fp::Half);
  EXPECT_EQ(FPMath::InverseLerp(FP(10), FP(20), FP(25)), fp::One);
  // A falling range works too: (25 - 20) / (10 - 20) is -0.5, which clamps to zero. Equal ends, in
  // the next line, leave nothing to divide by and also give zero.
  EXPECT_EQ(FPMath::InverseLerp(FP(20), FP(10), FP(25)), fp::Zero);
  EXPECT_EQ(FPMath::InverseLerp(FP(10), FP(10), FP(10)), fp::Zero);
  EXPECT_EQ(FPVector3::Lerp({0, 0, 0}, {10, 20, 30}, FP(3)), (FPVector3{10, 20, 30}));
  EXPECT_EQ(FPVector3::LerpUnclamped({0, 0, 0}, {10, 20, 30}, FP(2)), (FPVector3{20, 40, 60}));
  EXPECT_EQ(FPVector2::Lerp({0, 0}, {4, 8}, fp::Half), (FPVector2{2, 4}));
}

// ------------------------------------------------------------------- text --

TEST(FPTextTest, ParseRoundsToTheNearestRawUnit) {
  struct Case {
    const char* text;
    int64_t raw;
  };
  // The long rows need digits beyond double precision: read as a double, 0.00000762939453124999...
  // becomes exactly half a unit and would round to 1 instead of 0. In the row for INT64_MAX,
  // 0.99998 * 65536 is 65534.69, which rounds to 65535 and fills the fraction without carrying
  // into the whole part.
  const Case cases[] = {
      {"-12.375", -811008},
      {"0.1", 6554},  // 6553.6
      {"-0.1", -6554},
      {".5", 32768},
      {"5.", 327680},
      {"+2", 131072},
      {"0.00000762939453125", 1},  // exactly half a raw unit: away from zero
      {"-0.00000762939453125", -1},
      {"0.0000076293945312", 0},  // just below the half
      {"0.000007629394531250000000000000000000001", 1},
      {"0.0000076293945312499999999999999999999999999", 0},
      {"140737488355327.99998", INT64_MAX},
      {"-140737488355328", INT64_MIN},
      {"007.25", 475136},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    FP v;
    // Fatal, since the comparison of v below means nothing after a refused parse.
    ASSERT_TRUE(FP::Parse(c.text, v));
    EXPECT_EQ(v.raw, c.raw);
  }
}

TEST(FPTextTest, ParseRejectsMalformedOrOutOfRangeText) {
  // At least one digit and at most one sign and one point are required, with no exponent, blank or
  // other trailing character. 140737488355328 is 2^47, one past the largest whole part; Parse
  // refuses it where arithmetic would wrap, although its negative is accepted.
  for (const char* text : {"", "-", "+", ".", "-.", "1.2.3", "1e3", "12a", " 1", "1 ", "0x10",
                           "140737488355328", "99999999999999999999999", "--1", "1,5"}) {
    FP v = FP(42);
    EXPECT_FALSE(FP::Parse(text, v)) << text;
    EXPECT_EQ(v, FP(42)) << "left untouched on failure: " << text;
  }
}

TEST(FPTextTest, ToStringIsTheShortestTextThatParsesBack) {
  EXPECT_EQ(R(0).ToString(), "0");
  EXPECT_EQ(FP(3).ToString(), "3");
  EXPECT_EQ(R(-811008).ToString(), "-12.375");
  EXPECT_EQ(R(6554).ToString(), "0.1");
  // The exact value is 0.0000152587890625. Both 0.00001 and 0.00002 parse back to raw 1 (0.66 and
  // 1.31 units), so of two texts equally short the nearer one is expected.
  EXPECT_EQ(R(1).ToString(), "0.00002");
  EXPECT_EQ(R(-1).ToString(), "-0.00002");
  EXPECT_EQ(fp::Pi.ToString(), "3.14159");
  EXPECT_EQ(fp::MinValue.ToString(), "-140737488355328");
  for (int64_t raw : {int64_t{0}, int64_t{1}, int64_t{65535}, int64_t{-65537}, int64_t{123456789},
                      INT64_MAX, INT64_MIN, int64_t{-5}}) {
    FP back;
    ASSERT_TRUE(FP::Parse(R(raw).ToString(), back)) << R(raw).ToString();
    EXPECT_EQ(back.raw, raw);
  }
  // Covers about -4.58 to 4.58. The step is odd, so it shares no factor with 65536 and the samples
  // do not keep hitting the same few fractions.
  for (int64_t raw = -300000; raw <= 300000; raw += 37) {
    FP back;
    ASSERT_TRUE(FP::Parse(R(raw).ToString(), back));
    ASSERT_EQ(back.raw, raw) << R(raw).ToString();
  }
}

// ------------------------------------------------------------------- sqrt --

TEST(FPSqrtTest, IsTheFloorOfTheExactRoot) {
  // For x = raw / 2^16 the raw root is the square root of raw * 2^16, so r is its floor exactly
  // when r * r <= n < (r + 1) * (r + 1). For 4.0, n is 2^34 and r is 131072, which is 2.0. The
  // argument must not be negative, as the unsigned cast would turn it into a huge n.
  auto check = [](int64_t raw) {
    const auto n = static_cast<unsigned __int128>(raw) << 16;
    const auto r = static_cast<unsigned __int128>(FPMath::Sqrt(R(raw)).raw);
    EXPECT_TRUE(r * r <= n && (r + 1) * (r + 1) > n) << raw;
  };
  for (int64_t raw = 0; raw < 200000; ++raw) check(raw);
  // State of a xorshift generator, which must not be zero: shifts and exclusive ors would keep it
  // at zero for good.
  uint64_t x = 0x9E3779B97F4A7C15ULL;
  for (int i = 0; i < 20000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // The shift runs from 1 to 63, so the samples range from 63 bits down to one, and the cleared
    // top bit keeps them non-negative as check requires.
    check(static_cast<int64_t>(x >> (i % 63 + 1)));
  }
  // Scaled by 2^16, 2^48 becomes 2^64, the first radicand that needs more than 64 bits, and 2^48 -
  // 1 is the last one below it.
  for (int64_t raw : {INT64_MAX, INT64_MAX - 1, int64_t{1} << 48, (int64_t{1} << 48) - 1,
                      int64_t{1} << 62}) {
    check(raw);
  }
  EXPECT_EQ(FPMath::Sqrt(FP(4)), FP(2));
  // A negative input has no real root and gives zero instead of an error.
  EXPECT_EQ(FPMath::Sqrt(FP(-4)), fp::Zero);
  EXPECT_EQ(FPMath::Sqrt(fp::MinValue), fp::Zero);
}

// ------------------------------------------------------------------- trig --

TEST(FPTrigTest, SinCosMatchKnownValuesIncludingHugeAngles) {
  // Raw radians: 205887 is Pi and 102944 is half of Pi, to the nearest unit. A full turn is
  // 411774.83 units, so 411775 lies 0.17 past it, where the sine rounds to 0, and 411774 lies 0.83
  // short of it, where the sine rounds to -1.
  struct Case {
    int64_t angle;
    int64_t sin, cos;
  };
  // Expected values computed offline to 80 digits and rounded to the raw unit.
  const Case cases[] = {
      {0LL, 0, 65536},
      {1LL, 1, 65536},
      {-1LL, -1, 65536},
      {32768LL, 31420, 57513},
      {65536LL, 55147, 35409},
      {-65536LL, -55147, 35409},
      {102944LL, 65536, 0},
      {205887LL, 0, -65536},
      {-205887LL, 0, -65536},
      {411775LL, 0, 65536},
      {411774LL, -1, 65536},
      {1000000LL, 28457, -59035},
      {-7777777LL, 42273, 50080},
      {65536000LL, 54190, 36856},
      {6553600003LL, 2340, -65494},
      {1099511627781LL, -51086, 41051},
      {9007199254740993LL, 21884, -61774},
      {4611686018427400249LL, 63944, -14355},
      {INT64_MAX, -4251, -65398},
      {INT64_MIN, 4252, -65398},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_TRUE(RawNear(FPMath::Sin(R(c.angle)).raw, c.sin, 1));
    EXPECT_TRUE(RawNear(FPMath::Cos(R(c.angle)).raw, c.cos, 1));
  }
}

TEST(FPTrigTest, SinCosTanStayWithinARawUnitOverAWideSweep) {
  // long long because std::llabs and std::llround return it and std::max needs both arguments of
  // one type.
  long long worstSin = 0, worstCos = 0;
  double worstTan = 0;
  // About 610 radians to either side, or 97 turns, so the sweep tests the reduction of the angle
  // as well as the curve itself.
  for (int64_t raw = -40000000; raw <= 40000000; raw += 613) {
    const double x = static_cast<double>(raw) * kRawUnit;
    worstSin = std::max(worstSin, std::llabs(FPMath::Sin(R(raw)).raw -
                                             std::llround(std::sin(x) * 65536.0)));
    worstCos = std::max(worstCos, std::llabs(FPMath::Cos(R(raw)).raw -
                                             std::llround(std::cos(x) * 65536.0)));
    // The tangent grows without bound near its poles, so samples with a cosine of 0.1 or less in
    // size are skipped; in the rest its magnitude stays below 10.
    if (std::fabs(std::cos(x)) > 0.1) {
      worstTan = std::max(worstTan, std::fabs(D(FPMath::Tan(R(raw))) - std::tan(x)) * 65536.0);
    }
  }
  EXPECT_LE(worstSin, 1);
  EXPECT_LE(worstCos, 1);
  EXPECT_LE(worstTan, 2.0);
}

TEST(FPTrigTest, Atan2CoversEveryQuadrantAndTheAxes) {
  struct Case {
    int64_t y, x, expected;
  };
  // Only the ratio of the raw values and their signs matter, so operands may go to the extremes:
  // (INT64_MIN, INT64_MAX) is still -Pi/4, although the magnitude 2^63 does not fit int64_t. The
  // origin has no direction and gives zero.
  const Case cases[] = {
      {0, 65536, 0},
      {65536, 0, 102944},
      {0, -65536, 205887},  // the negative x axis is +Pi, never -Pi
      {-65536, 0, -102944},
      {65536, 65536, 51472},
      {65536, -65536, 154416},
      {-65536, -65536, -154416},
      {-65536, 65536, -51472},
      {196608, 262144, 42172},
      {-196608, 262144, -42172},
      {196608, -262144, 163715},
      {-196608, -262144, -163715},
      {65536, -1000000, 201599},
      {-65536, -1000000, -201599},
      {4611686018427387904LL, 4611686018427387905LL, 51472},
      {1LL, 3LL, 21086},
      {INT64_MIN, INT64_MAX, -51472},
      {7LL, INT64_MIN, 205887},
      {0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << ", " << c.x);
    EXPECT_TRUE(RawNear(FPMath::Atan2(R(c.y), R(c.x)).raw, c.expected, 1));
  }
  EXPECT_EQ(FPMath::Atan2(fp::Zero, FP(-3)), fp::Pi);
  // The exact angle rounds to raw -205887, which is -Pi itself. The result has to stay above that,
  // which keeps the range open at -Pi and closed at +Pi.
  EXPECT_GT(FPMath::Atan2(R(-1), FP(-3000)), -fp::Pi);

  long long worst = 0;
  // Neither step divides 200000, so no sample has a zero coordinate; the axes are left to the
  // table above.
  for (int64_t y = -200000; y <= 200000; y += 1999) {
    for (int64_t x = -200000; x <= 200000; x += 2011) {
      const double expected = std::atan2(static_cast<double>(y), static_cast<double>(x));
      worst = std::max(worst, std::llabs(FPMath::Atan2(R(y), R(x)).raw -
                                         std::llround(expected * 65536.0)));
    }
  }
  EXPECT_LE(worst, 1);
}

TEST(FPTrigTest, InverseFunctionsMatchKnownValuesAndClamp) {
  struct Case {
    int64_t x, asin, acos;
  };
  // The curves are steepest at the ends: one raw unit below 1 the arccosine is already 362 units,
  // about sqrt(2 / 65536). Inputs beyond 1 or -1, such as 100000, count as the nearer end. 46341
  // is the root of one half, where both functions give Pi/4.
  const Case cases[] = {
      {0, 0, 102944},          {32768, 34315, 68629},    {-32768, -34315, 137258},
      {65536, 102944, 0},      {-65536, -102944, 205887}, {65535, 102582, 362},
      {-65535, -102582, 205525}, {46341, 51472, 51472},    {1, 1, 102943},
      {100000, 102944, 0},     {-100000, -102944, 205887},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_TRUE(RawNear(FPMath::Asin(R(c.x)).raw, c.asin, 1));
    EXPECT_TRUE(RawNear(FPMath::Acos(R(c.x)).raw, c.acos, 1));
  }
  long long worst = 0;
  // Tries the whole domain from -1 to 1, raw value by raw value, so no input between the table
  // rows is left to chance.
  for (int64_t raw = -65536; raw <= 65536; ++raw) {
    const double x = static_cast<double>(raw) * kRawUnit;
    worst = std::max(worst, std::llabs(FPMath::Asin(R(raw)).raw - std::llround(std::asin(x) * 65536)));
    worst = std::max(worst, std::llabs(FPMath::Acos(R(raw)).raw - std::llround(std::acos(x) * 65536)));
  }
  EXPECT_LE(worst, 1);

  const std::pair<int64_t, int64_t> atans[] = {{0, 0},           {65536, 51472},  {-65536, -51472},
                                               {131072, 72558},  {6553600, 102288}, {-1, -1},
                                               {int64_t{1} << 40, 102944}};
  for (auto [x, expected] : atans) EXPECT_TRUE(RawNear(FPMath::Atan(R(x)).raw, expected, 1)) << x;
}

TEST(FPTrigTest, AngleWrapping) {
  // In-range angles come back unchanged; the border -Pi belongs to +Pi.
  for (int64_t raw : {int64_t{0}, int64_t{12345}, int64_t{-205886}, int64_t{205887}}) {
    EXPECT_EQ(FPMath::NormalizeRadians(R(raw)).raw, raw);
  }
  EXPECT_EQ(FPMath::NormalizeRadians(-fp::Pi), fp::Pi);
  // Whole turns are removed with the exact 2 pi, not the rounded constant.
  for (int64_t turns : {1, -1, 1000, -1000, 1000000}) {
    // A turn taken as the rounded 411775 would be 0.17 units too long, so after 1000 turns the
    // result would be about 170 units off and fail the tolerance of 1.
    const double angle = 0.5 + 2.0 * M_PI * static_cast<double>(turns);
    const FP wrapped = FPMath::NormalizeRadians(R(std::llround(angle * 65536.0)));
    EXPECT_TRUE(RawNear(wrapped.raw, 32768, 1)) << turns;
  }
  const FP big = FPMath::NormalizeRadians(fp::MaxValue);
  EXPECT_GT(big, -fp::Pi);
  EXPECT_LE(big, fp::Pi);

  struct Case {
    int from, to, delta;
  };
  // The result is to - from brought into the range above -180 and up to 180, so opposite
  // directions give +180 whichever way they are written. In the last row, 1 - 100000 is -99999,
  // and adding 278 turns (100080) leaves 81.
  const Case deltas[] = {{10, 350, -20}, {350, 10, 20},  {0, 180, 180}, {0, -180, 180},
                         {0, 540, 180},  {720, 0, 0},    {-90, 90, 180}, {45, -45, -90},
                         {0, 181, -179}, {100000, 1, 81}};
  for (const Case& c : deltas) {
    EXPECT_EQ(FPMath::DeltaAngleDegrees(FP(c.from), FP(c.to)), FP(c.delta)) << c.from << " " << c.to;
  }
}

// ---------------------------------------------------------------- vectors --

TEST(FPVectorTest, MagnitudeIsExactAndNormalisingKeepsTinyAndHugeVectors) {
  EXPECT_EQ((FPVector3{3, 4, 0}).Magnitude(), FP(5));
  EXPECT_EQ((FPVector3{R(1), R(0), R(0)}).Magnitude(), R(1));
  // In FP products such small components vanish, since 3 * 3 raw shifts down to 0. The raw squares
  // have to be summed at full width: 9 + 16 + 144 = 169, with root 13.
  EXPECT_EQ((FPVector3{R(3), R(4), R(12)}).Magnitude(), R(13));
  EXPECT_EQ(FPVector3::Distance({1, 1, 1}, {4, 5, 1}), FP(5));
  EXPECT_EQ((FPVector2{-6, 8}).Magnitude(), FP(10));

  EXPECT_EQ(FPVector3::Zero().Normalized(), FPVector3::Zero());
  EXPECT_EQ(FPVector2::Zero().Normalized(), FPVector2::Zero());
  EXPECT_EQ((FPVector3{0, 0, -7}).Normalized(), FPVector3::Back());

  for (FPVector3 v : {FPVector3{R(1), R(1), R(0)}, FPVector3{FP(1000000), FP(1000000), FP(0)},
                      FPVector3{fp::MaxValue, fp::MaxValue, fp::Zero}}) {
    const FPVector3 n = v.Normalized();
    EXPECT_TRUE(RawNear(n.X.raw, 46341, 1));
    EXPECT_TRUE(RawNear(n.Y.raw, 46341, 1));
    // 46341 squared and shifted is 32768, so two such components add up to exactly 65536; rounding
    // must not push them higher.
    EXPECT_LE(n.SqrMagnitude(), fp::One);  // never longer than one
  }
  const FPVector2 n2 = (FPVector2{R(-3), R(4)}).Normalized();
  EXPECT_TRUE(RawNear(n2.X.raw, -39322, 1));
  EXPECT_TRUE(RawNear(n2.Y.raw, 52429, 1));
}

// A rotation matrix turns vectors exactly as its quaternion does: unit and
// near-unit rotations, the identity, and quaternions far too large to be
// rotations (a wild restored state), on vectors of every scale.
TEST(FPRotationMatrixTest, TurnsVectorsExactlyAsItsQuaternion) {
  uint64_t state = 0x2545f4914f6cdd1du;
  auto next = [&] {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // The arithmetic shift keeps the sign and leaves values from -2^(bits-1) up to 2^(bits-1) - 1.
  // So scaled(26) as degrees spans about 512 either way, scaled(18) gives quaternion components up
  // to about 2, and scaled(40) up to about 8 million.
  auto scaled = [&](int bits) { return FP::FromRaw(int64_t(next()) >> (64 - bits)); };
  std::vector<FPQuaternion> rotations = {FPQuaternion::Identity(),
                                         FPQuaternion::Euler({FP(30), FP(-45), FP(10)}),
                                         FPQuaternion{fp::MaxValue, fp::MinValue, FP(3), FP(-2)}};
  for (int i = 0; i < 200; ++i) {
    rotations.push_back(FPQuaternion::Euler({scaled(26), scaled(26), scaled(26)}));
    rotations.push_back({scaled(18), scaled(18), scaled(18), scaled(18)});
    rotations.push_back({scaled(40), scaled(40), scaled(40), scaled(40)});
  }
  for (const FPQuaternion& q : rotations) {
    const FPRotationMatrix m(q);
    for (int k = 0; k < 4; ++k) {
      const int bits = 8 + int(next() % 50);
      const FPVector3 v{scaled(bits), scaled(bits), scaled(bits)};
      ASSERT_EQ(m.Rotate(v), q * v);
      // Axis(i, s) stands for turning a vector whose only component is s on axis i. It is compared
      // bit for bit, so the matrix must round and wrap just as the quaternion product does.
      ASSERT_EQ(m.Axis(0, v.X), q * (FPVector3{v.X, fp::Zero, fp::Zero}));
      ASSERT_EQ(m.Axis(1, v.Y), q * (FPVector3{fp::Zero, v.Y, fp::Zero}));
      ASSERT_EQ(m.Axis(2, v.Z), q * (FPVector3{fp::Zero, fp::Zero, v.Z}));
    }
  }
}

// Three-component vectors normalise on 64-bit integers and two-component
// ones on 128-bit: a vector in a plane of two axes must come out the same
// both ways, from the smallest raw values to the extremes.
TEST(FPVectorTest, NormalisingInThreeDimensionsAgreesWithTwoOnEveryScale) {
  uint64_t state = 0x9e3779b97f4a7c15u;
  auto next = [&] {
    // Unsigned, so the product wraps modulo 2^64 by definition.
    state = state * 6364136223846793005u + 1442695040888963407u;
    return state;
  };
  // Holds the minimum, whose magnitude does not fit int64_t, and the values around 2^31, whose
  // square is 2^62.
  const int64_t edges[] = {INT64_MIN, INT64_MIN + 1, INT64_MAX, -1, 1, 0, int64_t{1} << 31,
                           -(int64_t{1} << 31), (int64_t{1} << 31) - 1};
  auto check = [](int64_t a, int64_t b) {
    const FPVector2 n2 = FPVector2{FP::FromRaw(a), FP::FromRaw(b)}.Normalized();
    const FPVector3 xy = FPVector3{FP::FromRaw(a), FP::FromRaw(b), fp::Zero}.Normalized();
    // Puts the same pair on other axes in another order, so z carries a and x carries b. The
    // result must not depend on which axis holds the larger or the zero component.
    const FPVector3 zx = FPVector3{FP::FromRaw(b), fp::Zero, FP::FromRaw(a)}.Normalized();
    EXPECT_EQ(xy, (FPVector3{n2.X, n2.Y, fp::Zero})) << a << ", " << b;
    EXPECT_EQ(zx, (FPVector3{n2.Y, fp::Zero, n2.X})) << a << ", " << b;
  };
  for (int64_t a : edges)
    for (int64_t b : edges) check(a, b);
  for (int i = 0; i < 4000; ++i) {
    const int bits = 1 + int(next() % 63);
    // The two shifts are drawn separately, each from 1 to 63, so a and b often differ widely in
    // size and the smaller one may normalise to almost nothing.
    const int64_t a = int64_t(next()) >> (64 - bits), b = int64_t(next()) >> (64 - 1 - int(next() % 63));
    check(a, b);
  }
}

TEST(FPVectorTest, AnglesBetweenVectors) {
  struct Case {
    FPVector3 from, to;
    double degrees;
  };
  const Case cases[] = {
      {FPVector3::Forward(), FPVector3::Right(), 90},
      {FPVector3::Forward(), FPVector3::Forward(), 0},
      {FPVector3::Forward(), FPVector3::Back(), 180},
      {FPVector3::Right(), {1, 1, 0}, 45},
      {{R(1), R(0), R(0)}, {R(0), R(1), R(0)}, 90},
      {{1, 2, 3}, {-2, 1, 7}, 40.2029664},  // acos(21 / sqrt(14 * 54))
      {FPVector3::Zero(), FPVector3::Up(), 0},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(D(FPVector3::Angle(c.from, c.to)), c.degrees, 0.001);
  }
  // Small angles do not collapse to zero as an arccosine of the dot would.
  EXPECT_NEAR(D(FPVector3::Angle(FPVector3::Forward(), {Dec("0.001"), 0, 1})), 0.0572958, 0.0005);

  // The axis decides the sign: the same pair gives 90 about Up and -90 about Down.
  EXPECT_NEAR(D(FPVector3::SignedAngle(FPVector3::Forward(), FPVector3::Right(), FPVector3::Up())),
              90, 0.001);
  EXPECT_NEAR(D(FPVector3::SignedAngle(FPVector3::Forward(), FPVector3::Right(), FPVector3::Down())),
              -90, 0.001);
  EXPECT_NEAR(D(FPVector3::SignedAngle(FPVector3::Forward(), FPVector3::Left(), FPVector3::Up())),
              -90, 0.001);

  // In two dimensions the result is in radians and a turn from Right to Up is positive. Opposite
  // vectors give +Pi, and a zero vector gives zero.
  EXPECT_TRUE(RawNear(FPVector2::SignedAngleRadians(FPVector2::Right(), FPVector2::Up()).raw, 102944, 1));
  EXPECT_TRUE(RawNear(FPVector2::SignedAngleRadians(FPVector2::Up(), FPVector2::Right()).raw, -102944, 1));
  EXPECT_EQ(FPVector2::SignedAngleRadians(FPVector2::Right(), {-1, 0}), fp::Pi);
  EXPECT_EQ(FPVector2::SignedAngleRadians(FPVector2::Zero(), FPVector2::Up()), fp::Zero);

  // At length 2, a one-unit error in the sine or cosine becomes two units in the result.
  const FPVector2 turned = FPVector2::Rotate({2, 0}, fp::PiOver2);
  EXPECT_TRUE(RawNear(turned.X.raw, 0, 2));
  EXPECT_TRUE(RawNear(turned.Y.raw, 131072, 2));
}

TEST(FPVectorTest, MovingClampingAndProjecting) {
  EXPECT_EQ(FPVector3::MoveTowards({0, 0, 0}, {3, 4, 0}, FP(10)), (FPVector3{3, 4, 0}));
  ExpectNear(FPVector3::MoveTowards({0, 0, 0}, {3, 4, 0}, FP(1)), {Dec("0.6"), Dec("0.8"), 0}, 1);
  // A negative step moves away from the target: the direction is (0.6, 0.8), so a step of -1 ends
  // at (-0.6, -0.8).
  ExpectNear(FPVector3::MoveTowards({0, 0, 0}, {3, 4, 0}, FP(-1)), {Dec("-0.6"), Dec("-0.8"), 0}, 1);
  EXPECT_EQ(FPVector3::MoveTowards({1, 1, 1}, {1, 1, 1}, FP(1)), (FPVector3{1, 1, 1}));

  EXPECT_EQ(FPVector3::ClampMagnitude({3, 4, 0}, FP(5)), (FPVector3{3, 4, 0}));
  ExpectNear(FPVector3::ClampMagnitude({30, 40, 0}, FP(5)), {3, 4, 0}, 1);

  ExpectNear(FPVector3::Project({3, 4, 5}, {0, 2, 0}), {0, 4, 0}, 1);
  // The normal is one raw unit per component, so its squared length would be zero in FP products;
  // the projection must still find its direction.
  ExpectNear(FPVector3::Project({1, 1, 0}, {R(1), R(1), R(0)}), {1, 1, 0}, 1);
  // A zero normal has no direction, so the projection onto it is zero, and ProjectOnPlane, which
  // removes that part, returns the vector unchanged.
  EXPECT_EQ(FPVector3::Project({3, 4, 5}, FPVector3::Zero()), FPVector3::Zero());
  ExpectNear(FPVector3::ProjectOnPlane({3, 4, 5}, {0, 7, 0}), {3, 0, 5}, 1);
  EXPECT_EQ(FPVector3::ProjectOnPlane({3, 4, 5}, FPVector3::Zero()), (FPVector3{3, 4, 5}));
}

// ------------------------------------------------------------ quaternions --

TEST(FPQuaternionTest, YawOfNinetyTurnsForwardToRight) {
  ExpectNear(FPQuaternion::EulerRadians(0, fp::PiOver2, 0) * FPVector3::Forward(),
             FPVector3::Right(), 2);
  // Degrees go through the engine's factor (raw 1143), so 90 degrees is 89.93.
  const FPVector3 v = FPQuaternion::Euler(0, 90, 0) * FPVector3::Forward();
  // 90 * 1143 is 102870 raw radians, 74 short of the 102944 of a quarter turn. The vector
  // therefore stops about 74 units before Right, which the tolerance of 80 admits and the positive
  // Z below confirms.
  ExpectNear(v, FPVector3::Right(), 80);
  EXPECT_GT(v.Z, fp::Zero);
  ExpectNear(FPQuaternion::Euler(90, 0, 0) * FPVector3::Forward(), FPVector3::Down(), 80);
  ExpectNear(FPQuaternion::Euler(0, 0, 90) * FPVector3::Right(), FPVector3::Up(), 80);
}

TEST(FPQuaternionTest, EulerAppliesRollThenPitchThenYaw) {
  const FP x = 25, y = -140, z = 70;
  // In a product the right-hand quaternion acts first, so the turns are read from right to left.
  const FPQuaternion composed = FPQuaternion::AngleAxis(y, FPVector3::Up()) *
                                FPQuaternion::AngleAxis(x, FPVector3::Right()) *
                                FPQuaternion::AngleAxis(z, FPVector3::Forward());
  ExpectSameRotation(FPQuaternion::Euler(x, y, z), composed, 3);
}

TEST(FPQuaternionTest, ToEulerRoundTrips) {
  struct Case {
    double x, y, z;  // degrees
    double tolerance;  // near straight up or down a raw quaternion pins yaw and roll less tightly
  };
  const Case cases[] = {{0, 0, 0, 0.005},       {30, 45, 60, 0.005},  {-30, 200, 10, 0.005},
                        {80, -170, -100, 0.005}, {-85, 359, 1, 0.02}, {10, 90, 270, 0.005},
                        {0, 180, 0, 0.005},      {45, 0, 180, 0.005}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z);
    // Converts with the true Pi and skips the engine's degree factor, so ToEuler should give back
    // the table's own angles.
    auto rad = [](double d) { return R(std::llround(d * M_PI / 180.0 * 65536.0)); };
    const FPVector3 e = FPQuaternion::EulerRadians(rad(c.x), rad(c.y), rad(c.z)).ToEuler();
    // std::fmod keeps the sign of its argument, so a turn is added and the remainder taken again:
    // -30 becomes 330, and 360 becomes 0.
    auto wrap = [](double d) { return std::fmod(std::fmod(d, 360.0) + 360.0, 360.0); };
    // Measures the distance around the circle, so 359.999 and 0 are 0.001 apart, and also checks
    // that ToEuler stays from 0 up to but not including 360.
    auto near = [&](FP actual, double expected) {
      double diff = std::fabs(D(actual) - wrap(expected));
      diff = std::min(diff, 360.0 - diff);
      EXPECT_LT(diff, c.tolerance);
      EXPECT_GE(actual, fp::Zero);
      EXPECT_LT(actual, FP(360));
    };
    near(e.X, c.x);
    near(e.Y, c.y);
    near(e.Z, c.z);
    // Through degrees the same holds, scaled by the engine's factor.
    const double factor = 1143.0 / 65536.0 * 180.0 / M_PI;
    // The factor is about 0.99928, so 200 degrees should come back as about 199.857. The table
    // holds whole degrees, so the casts to int lose nothing.
    const FPVector3 e2 = FPQuaternion::Euler(FP(static_cast<int>(c.x)), FP(static_cast<int>(c.y)),
                                             FP(static_cast<int>(c.z)))
                             .ToEuler();
    near(e2.X, c.x * factor);
    near(e2.Y, c.y * factor);
    near(e2.Z, c.z * factor);
  }
  // Beyond 90 degrees of pitch the angles differ but the rotation is the same.
  for (FPVector3 d : {FPVector3{120, 30, 40}, FPVector3{90, 30, 0}, FPVector3{-90, 10, 20}}) {
    // A pitch of 120 with yaw 30 and roll 40 is the same turn as about (60, 210, 220). At a pitch
    // of 90, yaw and roll turn about one line and only their combination is fixed, so rotations
    // are compared and not angles.
    const FPQuaternion q = FPQuaternion::Euler(d);
    const FPVector3 e = q.ToEuler();
    auto rad = [](FP degrees) { return R(std::llround(D(degrees) * M_PI / 180.0 * 65536.0)); };
    ExpectSameRotation(FPQuaternion::EulerRadians(rad(e.X), rad(e.Y), rad(e.Z)), q, 4);
  }
}

TEST(FPQuaternionTest, ToEulerOfTurnsWithoutRollSideKeepsItsAngles) {
  // A turn about y alone takes ToEuler's short road (one arctangent), and one
  // whose matrix has m10 == 0 skips the root; the raw angles here are what the
  // general road gives for the same quaternions: yaws through every quadrant,
  // raw unnormalised ones, the zero quaternion, pitches and the gimbal case.
  struct Case {
    int64_t x, y, z, w;  // the quaternion, raw
    int64_t pitch, yaw, roll;  // ToEuler, raw degrees
  };
  // In raw degrees 5898240 is 90 and 11796480 is 180. The quaternion need not have unit length, as
  // only the ratio counts: (0, 3, 0, 5) gives 2 * atan(3/5), or 61.93 degrees. The zero quaternion
  // gives zero angles.
  const Case cases[] = {
      {0, 0, 0, 65536, 0, 0, 0},
      {0, 571, 0, 65533, 0, 65433, 0},
      {0, 3998, 0, 65414, 0, 458421, 0},
      {0, 25063, 0, 60554, 0, 2947078, 0},
      {0, 45909, 0, 46769, 0, 5828555, 0},
      {0, 46315, 0, 46367, 0, 5894027, 0},
      {0, 46717, 0, 45961, 0, 5959499, 0},
      {0, 60526, 0, 25131, 0, 8840975, 0},
      {0, 65533, 0, 645, 0, 11722567, 0},
      {0, 65536, 0, 74, 0, 11788000, 0},
      {0, 65534, 0, -498, 0, 11853547, 0},
      {0, 46821, 0, -45856, 0, 17616526, 0},
      {0, 46419, 0, -46263, 0, 17682080, 0},
      {0, 32874, 0, -56694, 0, 19646737, 0},
      {0, 719, 0, -65532, 0, 23510567, 0},
      {0, -571, 0, 65533, 0, 23527527, 0},
      {0, -46315, 0, 46367, 0, 17698933, 0},
      {0, -65533, 0, 645, 0, 11870393, 0},
      {0, 3, 0, 5, 0, 4058482, 0},
      {0, -70000, 0, 2, 0, 11796695, 0},
      {0, 1, 0, 0, 0, 11796480, 0},
      {0, 0, 0, -9, 0, 0, 0},
      {0, 123456789, 0, -987654, 0, 11856558, 0},
      {0, 0, 0, 0, 0, 0, 0},
      {40000, 0, 0, 50000, 5067218, 0, 0},
      {-65536, 0, 0, 1, 23592845, 11796480, 11796480},
      {3000, 0, 0, -70000, 23271305, 0, 0},
      {1, 0, 0, 1, 5898240, 0, 0},
      {20000, 30000, 0, 50000, 2081218, 4469463, 1428777},
      {0, 0, 1000, 65000, 0, 0, 115527},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << " " << c.y << " " << c.z << " " << c.w);
    const FPVector3 e = FPQuaternion{R(c.x), R(c.y), R(c.z), R(c.w)}.ToEuler();
    // Equality without a tolerance: the short roads must match the general one to the last bit.
    EXPECT_EQ(e.X.raw, c.pitch);
    EXPECT_EQ(e.Y.raw, c.yaw);
    EXPECT_EQ(e.Z.raw, c.roll);
    EXPECT_EQ((FPQuaternion{R(c.x), R(c.y), R(c.z), R(c.w)}.EulerYaw().raw), c.yaw);
  }
}

// EulerYaw leaves the pitch and the roll out and must give ToEuler's yaw
// exactly: random rotations of every kind (yaw alone, any three angles, near
// the gimbal, aims made by LookRotation, unnormalised raw quaternions).
TEST(FPQuaternionTest, EulerYawIsToEulersYaw) {
  std::mt19937 rng(3);
  // Components reach about 1.07 in size and are drawn independently, so these quaternions are
  // rarely of unit length. The angles are raw degrees.
  std::uniform_int_distribution<int64_t> raw(-70000, 70000), degrees(-360 * 65536, 360 * 65536),
      nearGimbal(89 * 65536, 91 * 65536);
  auto check = [](FPQuaternion q) {
    // A fatal assertion here leaves only the lambda, so the loop goes on with the next sample; the
    // message prints the raw components needed to repeat the case.
    ASSERT_EQ(q.EulerYaw().raw, q.ToEuler().Y.raw) << q.X.raw << " " << q.Y.raw << " " << q.Z.raw << " " << q.W.raw;
  };
  for (int i = 0; i < 4000; ++i) {
    check(FPQuaternion{R(raw(rng)), R(raw(rng)), R(raw(rng)), R(raw(rng))});
    check(FPQuaternion{fp::Zero, R(raw(rng)), fp::Zero, R(raw(rng))});
    check(FPQuaternion::Euler(R(degrees(rng)), R(degrees(rng)), R(degrees(rng))));
    // The sign alternates with i, so both the downward and the upward gimbal are approached,
    // within a degree on either side.
    check(FPQuaternion::Euler(R(nearGimbal(rng) * (i % 2 ? 1 : -1)), R(degrees(rng)), R(degrees(rng))));
    check(FPQuaternion::Euler(fp::Zero, R(degrees(rng)), fp::Zero));
    check(FPQuaternion::LookRotation(FPVector3{R(raw(rng)), R(raw(rng) / 8), R(raw(rng))}.Normalized()));
  }
  check(FPQuaternion{fp::Zero, fp::Zero, fp::Zero, fp::Zero});
}

TEST(FPQuaternionTest, LookRotation) {
  EXPECT_EQ(FPQuaternion::LookRotation(FPVector3::Zero()), FPQuaternion::Identity());
  EXPECT_EQ(FPQuaternion::LookRotation(FPVector3::Forward()), FPQuaternion::Identity());

  // The directions differ in length down to a few raw units, and one points straight back. None is
  // vertical, because there the turned up vector would be level and the check that its Y is
  // positive would fail.
  for (FPVector3 dir : {FPVector3{1, 0, 0}, FPVector3{-3, 2, -5}, FPVector3{0, 0, -1},
                        FPVector3{R(1), R(2), R(-1)}, FPVector3{1000, -1, 0}}) {
    const FPQuaternion q = FPQuaternion::LookRotation(dir);
    // Together the checks leave one rotation: forward lies on dir, a level right axis leaves two
    // choices, and the positive Y of up picks one of them.
    ExpectNear(q * FPVector3::Forward(), dir.Normalized(), 3);
    const FPVector3 up = q * FPVector3::Up();
    EXPECT_GT(up.Y, fp::Zero);                                  // up stays up
    EXPECT_TRUE(RawNear(FPVector3::Dot(up, dir.Normalized()).raw, 0, 3));  // and square to forward
    EXPECT_TRUE(RawNear((q * FPVector3::Right()).Y.raw, 0, 3));           // no roll
  }
  // Straight up or down: a pure pitch.
  ExpectSameRotation(FPQuaternion::LookRotation(FPVector3::Up()),
                     FPQuaternion::EulerRadians(-fp::PiOver2, 0, 0), 3);
  // A positive pitch sends Forward down, so looking down is +Pi/2 and looking up, above, is -Pi/2.
  ExpectSameRotation(FPQuaternion::LookRotation(FPVector3::Down()),
                     FPQuaternion::EulerRadians(fp::PiOver2, 0, 0), 3);
  // Forward along a custom up.
  const FPQuaternion q = FPQuaternion::LookRotation(FPVector3::Right(), FPVector3::Right());
  // The direction is parallel to the given up, which leaves the roll undetermined, so only the
  // forward axis is checked.
  ExpectNear(q * FPVector3::Forward(), FPVector3::Right(), 3);
}

TEST(FPQuaternionTest, AnglesRotateTowardsAndInterpolation) {
  const FPQuaternion from = FPQuaternion::Identity();
  const FPQuaternion to = FPQuaternion::EulerRadians(0, fp::PiOver2, 0);
  EXPECT_NEAR(D(FPQuaternion::Angle(from, to)), 90, 0.002);
  EXPECT_EQ(FPQuaternion::Angle(to, to), fp::Zero);
  EXPECT_NEAR(D(FPQuaternion::Angle(from, FPQuaternion::EulerRadians(0, fp::Pi, 0))), 180, 0.002);

  // The limit is in degrees, although the rotations are built from radians: 30 of the 90 are
  // covered and 60 remain. A limit beyond the whole angle, below, returns the target bit for bit
  // instead of overshooting.
  const FPQuaternion step = FPQuaternion::RotateTowards(from, to, FP(30));
  EXPECT_NEAR(D(FPQuaternion::Angle(from, step)), 30, 0.005);
  EXPECT_NEAR(D(FPQuaternion::Angle(step, to)), 60, 0.005);
  EXPECT_EQ(FPQuaternion::RotateTowards(from, to, FP(100)), to);
  EXPECT_EQ(FPQuaternion::RotateTowards(to, to, FP(5)), to);

  const FPQuaternion half = FPQuaternion::EulerRadians(0, fp::PiOver2 / FP(2), 0);
  ExpectSameRotation(FPQuaternion::Slerp(from, to, fp::Half), half, 3);
  ExpectSameRotation(FPQuaternion::Slerp(from, to, FP(2)), to, 2);
  ExpectSameRotation(FPQuaternion::Slerp(from, to, FP(-1)), from, 2);
  ExpectSameRotation(FPQuaternion::Lerp(from, to, fp::Half), half, 3);
  EXPECT_EQ(FPQuaternion::LerpUnclamped(from, to, fp::Half), FPQuaternion::Lerp(from, to, fp::Half));
  // With weight 2 the unclamped form goes on past half while Lerp stops there, so the two must
  // differ.
  EXPECT_NE(FPQuaternion::LerpUnclamped(from, half, FP(2)), FPQuaternion::Lerp(from, half, FP(2)));
  // The shorter arc is taken whatever the signs.
  const FPQuaternion negated{-to.X, -to.Y, -to.Z, -to.W};
  // The negated quaternion is the same rotation, but blending toward it without flipping the sign
  // would go the long way round, and its middle would be 135 degrees the other way instead of 45.
  ExpectSameRotation(FPQuaternion::Slerp(from, negated, fp::Half), half, 3);
}

// RotateTowards takes 64-bit roads for rotations below 2^30, limits below
// 2^33 and weights up to 2^31; these turns sit on both sides of each border
// (a turn back by the whole angle weighs the start by about 2, a near-equal
// pair takes the normalised lerp), pinned to the bits the plain 128-bit
// arithmetic gives.
TEST(FPQuaternionTest, RotateTowardsOnEitherSideOfItsNarrowRoads) {
  auto q = [](int64_t x, int64_t y, int64_t z, int64_t w) { return FPQuaternion{R(x), R(y), R(z), R(w)}; };
  const FPQuaternion a = q(0, 38521, 0, 53020), b = q(9000, -30000, 2000, 56000);
  struct Case {
    FPQuaternion from, to;
    int64_t limit;
    FPQuaternion turned;
  };
  // Limits are raw degrees. A limit past the whole angle gives b scaled to unit length, as b is
  // about 0.98 long. Negative limits turn away from b and are not capped: -(2^33) is -131072
  // degrees, 364 whole turns and 32 degrees, so a is turned back by 32. The rows with 2^29 and
  // 2^30 hold the same directions at two scales, so they share one result.
  const Case cases[] = {
      {a, b, (int64_t{1} << 33) - 1, q(9188, -30627, 2042, 57170)},
      {a, b, int64_t{1} << 33, q(9188, -30627, 2042, 57170)},
      {a, b, -(int64_t{1} << 33), q(-2807, 51458, -624, 40482)},
      {a, b, 393216, q(533, 35729, 118, 54938)},
      {a, b, -393216, q(-533, 41208, -118, 50957)},
      {a, b, -11796480, q(-10183, 52344, -2263, -38030)},
      {q(12000, 40000, -3000, 50000), q(12001, 40000, -3000, 50000), 655, q(12060, 40197, -3015, 50246)},
      {q(1 << 29, 0, 0, 1 << 29), q(0, 1 << 29, 0, 1 << 29), 65536, q(46106, 467, 0, 46573)},
      {q(1 << 30, 0, 0, 1 << 30), q(0, 1 << 30, 0, 1 << 30), 65536, q(46106, 467, 0, 46573)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FPQuaternion::RotateTowards(c.from, c.to, R(c.limit)), c.turned) << c.limit;
  }
}

TEST(FPQuaternionTest, CompositionInverseAndNormalisation) {
  const FPQuaternion a = FPQuaternion::EulerRadians(Dec("0.3"), Dec("-1.2"), Dec("2.5"));
  const FPQuaternion b = FPQuaternion::EulerRadians(Dec("-0.7"), Dec("0.4"), Dec("0.1"));
  const FPVector3 v{3, -2, 7};
  ExpectNear((a * b) * v, a * (b * v), 20);  // |v| times the rounding of a * b
  ExpectSameRotation(a * a.Inverse(), FPQuaternion::Identity(), 3);
  // Doubling is exact in raw units, so this has the direction of a at twice the length; Inverse
  // and Normalized must not rely on unit input.
  const FPQuaternion doubled{a.X * FP(2), a.Y * FP(2), a.Z * FP(2), a.W * FP(2)};
  ExpectSameRotation(doubled.Inverse() * FPQuaternion(doubled.Normalized()),
                     FPQuaternion::Identity(), 3);
  ExpectSameRotation(doubled.Normalized(), a, 2);

  // A zero quaternion has no direction to scale, so both operations fall back to the identity, as
  // AngleAxis does for a zero axis.
  const FPQuaternion zero{0, 0, 0, 0};
  EXPECT_EQ(zero.Normalized(), FPQuaternion::Identity());
  EXPECT_EQ(zero.Inverse(), FPQuaternion::Identity());
  EXPECT_EQ(FPQuaternion::Identity() * v, v);
  EXPECT_TRUE(RawNear(FPQuaternion::Dot(a, a).raw, 65536, 3));
  EXPECT_EQ(FPQuaternion::AngleAxis(FP(40), FPVector3::Zero()), FPQuaternion::Identity());
}

}  // namespace
}  // namespace ht
