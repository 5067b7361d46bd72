#include "simulation/rules/floor_wall_search.h"

#include <gtest/gtest.h>

#include "platform/simengine/tests/world_fixture.h"

namespace ht {
namespace {
using namespace ht::testing;

constexpr int32_t kFloorMask = 1 << 0;

// A floor (top y = 0) for x < 10, a wall at x 4..5 on layer 0, and a wall
// on layer 5 (outside the mask) at x 7..8.
std::shared_ptr<MapAsset> Room() {
  auto m = std::make_shared<MapAsset>();
  m->name = "room";
  AddBox(*m, V(5, -0.5, 0), V(5, 0.5, 5), 0);
  AddBox(*m, V(4.5, 1.5, 0), V(0.5, 1.5, 5), 0);
  AddBox(*m, V(7.5, 1.5, 0), V(0.5, 1.5, 5), 5);
  return m;
}

TEST(FloorWallSearch, FindFloor) {
  World w(Room());
  Frame f = w.NewFrame();
  struct Case {
    double x, y, expected;
  } cases[] = {
      {1, 3, 0},      // floor below
      {1, -1, 0},     // standing exactly one unit below the start: that surface
      {20, 3, 3},     // nothing under it: keeps its height
      {1, 100, 100},  // floor more than 99 units below: keeps its height
      {4.5, 2, 3},    // on top of the wall
  };
  for (const auto& c : cases)
    EXPECT_NEAR(D(FindFloor(f, F(c.x), F(c.y), F(0), kFloorMask)), c.expected, 1e-3)
        << c.x << ", " << c.y;
}

TEST(FloorWallSearch, FindWall) {
  World w(Room());
  Frame f = w.NewFrame();
  // A wall between: 0.25 before it, at the character's height + 0.5.
  FPVector3 p = FindWall(f, V(1, 0, 0), V(6, 0.2, 0), kFloorMask);
  EXPECT_NEAR(D(p.X), 3.75, 1e-3);
  EXPECT_NEAR(D(p.Y), 0.5, 1e-3);
  EXPECT_NEAR(D(p.Z), 0, 1e-3);
  // Nothing between (the layer-5 wall is outside the mask): the item position at that height.
  p = FindWall(f, V(5.5, 1, 0), V(9, 0.2, 1), kFloorMask);
  EXPECT_EQ(p, (FPVector3{F(9), F(1.5), F(1)}));
}

}  // namespace
}  // namespace ht
