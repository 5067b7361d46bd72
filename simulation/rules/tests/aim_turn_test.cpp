// A bot's aim turn tells whether it goes the long way round without the
// rotation's read-back wherever the read-back's known reach decides it.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/simengine/fixed_point.h"
#include "simulation/rules/ai_aim_system.h"

namespace ht {
namespace {

constexpr int64_t kFullTurnRaw = int64_t{360} << FP::kFractionBits;

FP Raw(int64_t raw) { return FP::FromRaw(raw); }

// The turn as worked out in full: from + 180 - the read-back, outside [0, 360].
bool WrapsWithReadBack(FP from, FP pitch, FP yaw, FP roll) {
  const FP turn = from + FP(180) - FPQuaternion::Euler(pitch, yaw, roll).EulerYaw();
  return turn < fp::Zero || turn > FP(360);
}

// What the shortcut stands on, over every yaw it takes it for.
TEST(AimTurnTest, AYawIsReadBackWithinItsKnownReachBelowIt) {
  int64_t lowest = 0;
  for (int64_t yaw = 0; yaw < kFullTurnRaw; ++yaw) {
    const int64_t back = FPQuaternion::Euler(fp::Zero, Raw(yaw), fp::Zero).EulerYaw().raw;
    ASSERT_LE(back, yaw) << yaw;
    ASSERT_GE(back, yaw - AIAimSystem::kYawReadBackBelowRaw) << yaw;
    if (back - yaw < lowest) lowest = back - yaw;
  }
  // The reach is the least one: a larger one sends more turns the long road.
  EXPECT_EQ(lowest, -AIAimSystem::kYawReadBackBelowRaw);
}

// Turns on both sides of each border (the turn at 0 and at 360, within and
// past the read-back's reach), yaws at the ends of the range, and rotations
// that are not about y alone, which take the read-back itself.
TEST(AimTurnTest, TheLongWayRoundIsTheReadBacksEverywhere) {
  constexpr int64_t kReach = AIAimSystem::kYawReadBackBelowRaw;
  constexpr int64_t kHalf = int64_t{180} << FP::kFractionBits;
  const int64_t nudges[] = {-2 * kReach, -kReach - 1, -kReach, -kReach / 2, -1, 0, 1, kReach / 2, kReach,
                            kReach + 1, 2 * kReach};
  const int64_t froms[] = {0, 1, kReach, kHalf - 1, kHalf, kHalf + 1, kFullTurnRaw - kReach, kFullTurnRaw - 1};
  const FP pitches[] = {fp::Zero, Raw(1), Raw(-65536 * 30)};
  int checked = 0;
  for (const int64_t from : froms)
    for (const int64_t nudge : nudges)
      for (const int64_t border : {int64_t{0}, kFullTurnRaw}) {
        // The yaw whose own turn (with the read-back at its top) is at the border, nudged.
        const int64_t yaw = from + kHalf - border + nudge;
        if (yaw < -kReach || yaw > kFullTurnRaw + kReach) continue;
        for (const FP pitch : pitches)
          for (const FP roll : {fp::Zero, Raw(65536 * 5)}) {
            ASSERT_EQ(AIAimSystem::TurnWrapsAround(Raw(from), pitch, Raw(yaw), roll),
                      WrapsWithReadBack(Raw(from), pitch, Raw(yaw), roll))
                << from << " " << yaw << " " << pitch.raw << " " << roll.raw;
            ++checked;
          }
      }
  EXPECT_GT(checked, 500);
}

}  // namespace
}  // namespace ht
