// The pilot's memory of the map it saw: ways around walls and through doorways, doors it
// can open, what a later look changes, and where it has not looked yet.
#include "apps/hollowtide/pilot_map.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ht {
namespace {

SeenWall Box(float x, float z, float hx, float hz) {
  SeenWall w;
  w.centre = {x, 0, z};
  w.hx = hx;
  w.hz = hz;
  w.top = 3;
  return w;
}

// A room of 20 x 20 m whose middle wall (along x at z = 0) has a 1 m doorway at x = 6.
std::vector<SeenWall> Room() {
  return {Box(-3.5f, 0, 9.5f, 0.5f), Box(10.5f, 0, 3.5f, 0.5f),  // the wall, doorway x 6..7
          Box(0, 10.5f, 11, 0.5f), Box(0, -10.5f, 11, 0.5f), Box(10.5f, 0, 0.5f, 11), Box(-10.5f, 0, 0.5f, 11)};
}

const PilotMap::Area kRoomArea{-11, 11, -11, 11};

bool Passes(const std::vector<Vector3>& way, float x0, float x1, float z) {
  for (size_t k = 1; k < way.size(); ++k)
    if ((way[k - 1].z - z) * (way[k].z - z) <= 0 && way[k].x >= x0 && way[k].x <= x1) return true;
  return false;
}

TEST(PilotMapTest, TheWayGoesThroughTheDoorwayAndKeepsOffTheWalls) {
  PilotMap map;
  map.Look(kRoomArea, Room());
  const std::vector<Vector3> way = map.Route({-5, 0, -5}, {-5, 0, 5}, 0.5f);
  ASSERT_FALSE(way.empty());
  EXPECT_TRUE(Passes(way, 6, 7, 0)) << "the only way through the middle wall is its doorway";
  for (const Vector3& p : way) EXPECT_FALSE(map.Blocked(p));
  EXPECT_LT(std::hypot(way.back().x + 5, way.back().z - 5), 0.5f);
  // Straight ahead from the start, the farthest point seen is short of the wall.
  EXPECT_TRUE(map.Clear({-5, 0, -5}, map.Ahead({-5, 0, -5}, way, 30)));
  EXPECT_FALSE(map.Clear({-5, 0, -5}, {-5, 0, 5}));
}

TEST(PilotMapTest, AClosedDoorIsAWayWhileItsBlockerTakenForAWallIsNot) {
  std::vector<SeenWall> walls = Room();
  walls.push_back(Box(6.5f, 0, 0.5f, 0.1f));  // the door's blocker in the doorway
  PilotMap map;
  map.Look(kRoomArea, walls);
  EXPECT_TRUE(map.Route({-5, 0, -5}, {-5, 0, 5}, 0.5f).empty()) << "a blocker seen as a wall shuts the room";
  map.Look(kRoomArea, walls, {{6.5f, 0, 0}});
  EXPECT_FALSE(map.Route({-5, 0, -5}, {-5, 0, 5}, 0.5f).empty()) << "a door the action button opens is a way";
  // Switched off (drawn faded): the blocker no longer counts either.
  walls.back().faded = true;
  map.Look(kRoomArea, walls);
  EXPECT_FALSE(map.Route({-5, 0, -5}, {-5, 0, 5}, 0.5f).empty());
}

TEST(PilotMapTest, ALaterLookRewritesWhatItCoversAndUnseenGroundCountsAsOpen) {
  PilotMap map;
  map.Look(kRoomArea, Room());
  // Looking at the left half again with the wall gone there: the way is straight.
  map.Look({-11, 0, -11, 11}, {Box(0, 10.5f, 11, 0.5f), Box(0, -10.5f, 11, 0.5f)});
  EXPECT_TRUE(map.Clear({-5, 0, -5}, {-5, 0, 5}));
  // Never seen ground beyond the room is open to a way.
  EXPECT_FALSE(map.Seen({40, 0, 40}));
  EXPECT_FALSE(map.Blocked({40, 0, 40}));
  EXPECT_TRUE(map.Seen({-5, 0, -5}));
}

TEST(PilotMapTest, ARaisedFloorIsReachedUpItsRampOnly) {
  SeenWall platform = Box(6, 0, 2, 2);  // x 4..8, z -2..2, 1.5 m up
  platform.top = platform.surface = 1.5f;
  SeenWall ramp = Box(2.5f, 0, 1.5f, 0.5f);  // x 1..4, rising 0.5 m a metre toward +x
  ramp.top = 1.5f;
  ramp.surface = 0.75f;
  ramp.rise = {0.5f, 0};
  const PilotMap::Area area{-6, 10, -6, 6};
  PilotMap map;
  map.Look(area, {platform});
  EXPECT_TRUE(map.Route({-3, 0, 3}, {6, 0, 0}, 0.5f).empty()) << "a 1.5 m step is not walked";
  map.Look(area, {platform, ramp});
  const std::vector<Vector3> way = map.Route({-3, 0, 3}, {6, 0, 0}, 0.5f);
  ASSERT_FALSE(way.empty());
  EXPECT_NEAR(map.Height({6, 0, 0}), 1.5f, 0.05f);
  EXPECT_NEAR(map.Height({2.5f, 0, 0}), 0.75f, 0.1f);
  bool upTheRamp = false;
  for (const Vector3& p : way) upTheRamp = upTheRamp || (p.x > 1.2f && p.x < 3.8f && std::abs(p.z) < 0.5f);
  EXPECT_TRUE(upTheRamp);
  // Beside the ramp the platform's edge stays a ledge: no straight walk onto it.
  EXPECT_FALSE(map.Clear({6, 0, -4}, {6, 0, 0}));
}

TEST(PilotMapTest, ABumpBlocksForAWhileAndTheFrontierIsTheNearestUnseenPlace) {
  PilotMap map;
  map.Look({-4, 4, -4, 4}, {});
  map.Block({0, 0, 0}, 0.3f);
  EXPECT_TRUE(map.Blocked({0, 0, 0}));
  for (int k = 0; k < 60; ++k) map.Look({-4, 4, -4, 4}, {});
  EXPECT_FALSE(map.Blocked({0, 0, 0})) << "forgotten after some looks";
  Vector3 place;
  ASSERT_TRUE(map.Frontier({0, 0, 0}, 3, place));
  EXPECT_FALSE(map.Seen(place));
  EXPECT_GE(std::hypot(place.x, place.z), 3.0f);
  EXPECT_LT(std::hypot(place.x, place.z), 6.0f) << "just past the part seen";
  // Shut in by walls on every side: nothing unseen is reachable.
  PilotMap closed;
  closed.Look({-4, 4, -4, 4}, {Box(0, 3, 4, 0.5f), Box(0, -3, 4, 0.5f), Box(3, 0, 0.5f, 4), Box(-3, 0, 0.5f, 4)});
  EXPECT_FALSE(closed.Frontier({0, 0, 0}, 3, place));
}

}  // namespace
}  // namespace ht
