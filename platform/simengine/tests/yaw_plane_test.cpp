#include "platform/simengine/yaw_plane.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace ht {
namespace {

// The same bits as FPVector3::Normalized for any x and z: zeros, one axis,
// either sign, tiny, huge and the most negative raw value.
TEST(YawPlane, NormalizedIsTheVectorsOwn) {
  std::mt19937_64 random(5);
  std::vector<int64_t> raws = {0, 1, -1, 2, 65536, -65536, 46341, INT64_MIN, INT64_MAX, int64_t{1} << 31,
                               -(int64_t{1} << 40)};
  for (int i = 0; i < 40; ++i) raws.push_back(int64_t(random()) >> (random() % 64));
  for (int64_t x : raws) {
    for (int64_t z : raws) {
      const FPVector3 quick = YawPlane::Normalized(FP::FromRaw(x), FP::FromRaw(z));
      const FPVector3 own = FPVector3{FP::FromRaw(x), fp::Zero, FP::FromRaw(z)}.Normalized();
      ASSERT_EQ(quick, own) << x << " " << z;
    }
  }
}

// The same bits as FPVector3::ClampMagnitude: inside, on and past the limit,
// a negative or zero limit, one axis, and values past the quick range.
TEST(YawPlane, ClampMagnitudeIsTheVectorsOwn) {
  std::mt19937_64 random(9);
  std::vector<int64_t> raws = {0, 1, -1, 65536, -65536, 262144, (int64_t{1} << 31) - 1, int64_t{1} << 31,
                               -(int64_t{1} << 31) + 1, int64_t{1} << 40};
  for (int i = 0; i < 30; ++i) raws.push_back(int64_t(random() % 600000) - 300000);
  std::vector<int64_t> limits = {0, 1, -5, 65536, 262144, 300000, (int64_t{1} << 31) - 1, int64_t{1} << 31};
  for (int64_t x : raws) {
    for (int64_t z : raws) {
      // The limit at the vector's own length too, where the square sums meet.
      limits.push_back(int64_t(FPMath::FloorSqrt(uint64_t(x % 300000 * (x % 300000) + z % 300000 * (z % 300000)))));
      for (int64_t limit : limits) {
        const FPVector3 quick = YawPlane::ClampMagnitude(FP::FromRaw(x), FP::FromRaw(z), FP::FromRaw(limit));
        const FPVector3 own =
            FPVector3::ClampMagnitude({FP::FromRaw(x), fp::Zero, FP::FromRaw(z)}, FP::FromRaw(limit));
        ASSERT_EQ(quick, own) << x << " " << z << " limit " << limit;
      }
      limits.pop_back();
    }
  }
}

// The same bits as FPQuaternion::LerpUnclamped: turns about y at any yaw,
// either way round, unnormalised, zero, and the t a turn uses and beyond;
// rotations off the y axis and out of the quick range go to it.
TEST(YawPlane, LerpUnclampedIsTheQuaternionsOwn) {
  std::mt19937_64 random(7);
  std::vector<FPQuaternion> turns = {
      FPQuaternion::Identity(),
      {fp::Zero, fp::Zero, fp::Zero, fp::Zero},
      {fp::Zero, FP::FromRaw(-65536), fp::Zero, fp::Zero},
      {fp::Zero, FP::FromRaw(200000), fp::Zero, FP::FromRaw(-3)},
      {fp::Zero, FP::FromRaw((int64_t{1} << 30) - 1), fp::Zero, FP::FromRaw(5)},
      {fp::Zero, FP::FromRaw(int64_t{1} << 30), fp::Zero, FP::FromRaw(5)},
      {FP::FromRaw(1), FP::FromRaw(46341), fp::Zero, FP::FromRaw(46341)},
      FPQuaternion::Euler(FP(20), FP(40), fp::Zero),
  };
  for (int i = 0; i < 60; ++i)
    turns.push_back(FPQuaternion::Euler(fp::Zero, FP::FromRaw(int64_t(random() % (720u << 16)) - (360 << 16)),
                                        fp::Zero));
  const FP ts[] = {fp::Zero, fp::One, FP::FromRaw(10922), FP::FromRaw(-40000), FP::FromRaw(131072),
                   FP::FromRaw((int64_t{1} << 24) - 1), FP::FromRaw(int64_t{1} << 24)};
  for (const FPQuaternion& a : turns) {
    for (const FPQuaternion& b : turns) {
      for (FP t : ts) {
        const FPQuaternion quick = YawPlane::LerpUnclamped(a, b, t);
        const FPQuaternion own = FPQuaternion::LerpUnclamped(a, b, t);
        ASSERT_TRUE(quick.X == own.X && quick.Y == own.Y && quick.Z == own.Z && quick.W == own.W)
            << a.Y.raw << "," << a.W.raw << " -> " << b.Y.raw << "," << b.W.raw << " t " << t.raw;
      }
    }
  }
}

}  // namespace
}  // namespace ht
