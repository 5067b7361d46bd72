// The lobby's map roulette: it cycles the chosen group, never stops before its run time,
// always stops on the room's map (a room map outside the group included) within its
// bound, and spins at the same speed whatever the frame rate.
#include <gtest/gtest.h>

#include <vector>

#include "client/menus/map_roulette.h"

namespace ht::test {
namespace {

TEST(MapRouletteTest, EachGroupCyclesItsOwnMaps) {
  struct Case {
    int32_t group, mapCount;
    std::vector<int32_t> expected;
  };
  for (const Case& c : {Case{1, 4, {1, 2, 1, 2, 1}}, Case{2, 6, {3, 4, 5, 3, 4}}, Case{2, 4, {3, 3, 3}}}) {
    std::vector<int32_t> seen{MapRoulette::FirstOf(c.group)};
    while (seen.size() < c.expected.size()) seen.push_back(MapRoulette::NextOf(c.group, seen.back(), c.mapCount));
    EXPECT_EQ(seen, c.expected) << "group " << c.group << " of " << c.mapCount << " maps";
  }
}

TEST(MapRouletteTest, ItStopsOnTheRoomsMapWithinItsBoundForEveryMapAndFrameRate) {
  for (int32_t group : {1, 2})
    for (int32_t mapCount : {4, 6})
      for (int32_t roomMap = 0; roomMap < mapCount; ++roomMap)
        for (float dt : {1.0f / 120, 1.0f / 60, 1.0f / 10, 0.4f}) {
          MapRoulette r;
          r.Start(group, mapCount, roomMap);
          float t = 0;
          bool landed = false;
          while (!landed && t < 60) {
            landed = r.Tick(dt);
            t += dt;
          }
          SCOPED_TRACE(testing::Message() << "group " << group << ", " << mapCount << " maps, room map " << roomMap
                                          << ", frame " << dt << " s");
          ASSERT_TRUE(landed) << "the roulette never stopped";
          EXPECT_EQ(r.idMapSelected, roomMap);
          EXPECT_TRUE(r.selected);
          EXPECT_GT(t, r.totalTimeCarrusel) << "it never stops before its run time";
          // Within one picture change (and one frame) past its run time, even when the
          // group's cycle is longer or never holds the room's map.
          EXPECT_LE(t, r.Bound() + float(mapCount) * r.timeChangeImage + 2 * dt);
          if (!r.InGroup(roomMap)) EXPECT_LE(t, r.Bound() + 2 * dt) << "a map outside the group is shown at once";
          EXPECT_FALSE(r.Tick(dt)) << "it lands once";
        }
}

TEST(MapRouletteTest, TheSpeedGrowsPerSecondUpToItsLimitWhateverTheFrameRate) {
  auto speedAfter = [](float seconds, float dt) {
    MapRoulette r;
    r.Start(2, 4, 3);
    for (float t = 0; t + dt / 2 < seconds; t += dt) r.Tick(dt);
    return r.currentSpeed;
  };
  const MapRoulette defaults;
  const float half = defaults.maxSpeed / defaults.accel / 2;
  EXPECT_NEAR(speedAfter(half, 1.0f / 30), speedAfter(half, 1.0f / 120), defaults.maxSpeed * 0.02f);
  EXPECT_NEAR(speedAfter(half, 1.0f / 60), defaults.maxSpeed / 2, defaults.maxSpeed * 0.02f);
  EXPECT_FLOAT_EQ(speedAfter(2 * half * 2, 1.0f / 60), defaults.maxSpeed);
}

}  // namespace
}  // namespace ht::test
