#include <gtest/gtest.h>

#include "platform/simengine/character_controller.h"
#include "platform/simengine/io/tests/test_map.h"
#include "platform/simengine/navigation_system.h"

namespace ht {
namespace {
using namespace ht::testing;

std::vector<int> Flags(const std::vector<NavWaypoint>& path) {
  std::vector<int> out;
  for (const auto& w : path)
    if (w.flags) out.push_back(w.flags);
  return out;
}

TEST(NavMeshPaths, CrossTheTestMapThroughItsLinks) {
  auto map = LoadTestMap();
  ASSERT_TRUE(map);
  const NavMesh& mesh = map->navMeshes.at(0);
  std::vector<NavWaypoint> path;
  ASSERT_TRUE(mesh.FindPath(map->markers.at("start"), map->markers.at("goal"), FP(3), path));
  // Crouch passage west, then the jump over the obstacle, then the goal.
  EXPECT_EQ(Flags(path), (std::vector<int>{2, 4, 2, 4, 1}));
  EXPECT_NEAR(D(path[size_t(std::find_if(path.begin(), path.end(), [](auto& w) { return w.flags == 2; }) -
                           path.begin())].position.X), 4.5, 1e-3);
  // Down from the platform only by the drop; up only by the slope.
  ASSERT_TRUE(mesh.FindPath(V(14.5, 2, 2), V(8, 0, 2), FP(3), path));
  EXPECT_EQ(Flags(path), (std::vector<int>{2, 4, 1}));
  ASSERT_TRUE(mesh.FindPath(V(8, 0, 2), V(14.5, 2, 2), FP(3), path));
  EXPECT_EQ(Flags(path), (std::vector<int>{1}));
  bool climbed = false;
  for (const auto& w : path) climbed |= D(w.position.X) > 9 && D(w.position.X) < 13.5 && D(w.position.Z) >= 4;
  EXPECT_TRUE(climbed);  // the path turns onto the slope
  // The walled-in pocket cannot be reached, and points far off the mesh are refused.
  EXPECT_FALSE(mesh.FindPath(V(8, 0, 2), V(21.5, 0, 7.5), FP(3), path));
  EXPECT_FALSE(mesh.FindPath(V(8, 0, 2), V(8, 0, 40), FP(3), path));
}

class AgentTest : public ::testing::Test {
 protected:
  AgentTest() : world(LoadTestMap()) {}

  EntityRef Agent(Frame& f, FPVector3 at) {
    EntityRef e = f.Create();
    f.Add<Transform3D>(e, {at, {}});
    CharacterController3DConfig config;
    config.layerMask = ~(1 << 13);
    CharacterController::Init(f, e, config);
    f.Add<NavMeshPathfinder>(e, {});
    return e;
  }

  World world;
};

// Link start: the rules stop the agent and reset it, carry it across (here:
// put it on the link's end), then send it on again; the goal then reports
// the target flag.
TEST_F(AgentTest, AcrossALinkReportsLinkStartThenTarget) {
  Frame f = world.NewFrame();
  EntityRef a = Agent(f, V(15, 0, 7));
  const NavMesh* mesh = Navigation::FindNavMesh(f, "NavMesh");
  ASSERT_NE(mesh, nullptr);
  FPVector3 goal = V(21, 0, 4);
  std::vector<int> seen;
  world.Rec().onWaypoint = [&](Frame& fr, EntityRef e, FPVector3, uint8_t flags, bool& reset) {
    if (flags == 0) return;
    seen.push_back(flags);
    if (flags == kNavWaypointLinkStart) {
      int32_t i = Navigation::WaypointIndex(fr, e);
      ASSERT_LT(i + 1, Navigation::WaypointCount(fr, e));
      fr.Get<Transform3D>(e)->position = Navigation::Waypoint(fr, e, i + 1).position;
      Navigation::Stop(fr, e);
      reset = true;
    }
  };
  Navigation::SetTarget(f, a, goal, mesh);
  for (int i = 0; i < 600 && seen.size() < 2; ++i) {
    if (seen.size() == 1 && !f.Get<NavMeshPathfinder>(a)->hasTarget) Navigation::SetTarget(f, a, goal, mesh);
    world.Step(f);
  }
  EXPECT_EQ(seen, (std::vector<int>{kNavWaypointLinkStart, kNavWaypointTarget}));
  FPVector3 p = f.Get<Transform3D>(a)->position;
  EXPECT_NEAR(D(p.X), 21, 0.5);
  EXPECT_NEAR(D(p.Z), 4, 0.5);
  EXPECT_FALSE(f.Get<NavMeshPathfinder>(a)->isMoving);
}

TEST_F(AgentTest, AnUnreachableTargetRaisesSearchFailed) {
  Frame f = world.NewFrame();
  EntityRef a = Agent(f, V(8, 0, 2));
  Navigation::SetTarget(f, a, V(21.5, 0, 7.5), Navigation::FindNavMesh(f, "NavMesh"));
  world.Step(f);
  EXPECT_EQ(world.Rec().log, (std::vector<std::string>{"failed e" + std::to_string(a.index)}));
  EXPECT_FALSE(f.Get<NavMeshPathfinder>(a)->isMoving);
  EXPECT_EQ(Navigation::WaypointCount(f, a), 0);
}

TEST_F(AgentTest, DropLinkIsWalkedAndFallsToItsEnd) {
  Frame f = world.NewFrame();
  EntityRef a = Agent(f, V(14.5, 2, 2));
  for (int i = 0; i < 10; ++i) world.Step(f);
  Navigation::SetTarget(f, a, V(8, 0, 2), Navigation::FindNavMesh(f, "NavMesh"));
  for (int i = 0; i < 600 && f.Get<NavMeshPathfinder>(a)->hasTarget; ++i) world.Step(f);
  std::vector<std::string> flags;
  for (const auto& l : world.Rec().log)
    if (l != "waypoint 0") flags.push_back(l);
  EXPECT_EQ(flags, (std::vector<std::string>{"waypoint 2", "waypoint 4", "waypoint 1"}));
  EXPECT_NEAR(D(f.Get<Transform3D>(a)->position.Y), 0, 0.02);
  EXPECT_TRUE(f.Get<CharacterController3D>(a)->grounded);
}

TEST_F(AgentTest, AFrameCopiedMidPathWalksOnIdentically) {
  Frame f = world.NewFrame();
  EntityRef a = Agent(f, V(7, 0, 1.5));
  Navigation::SetTarget(f, a, V(12, 0, 8), Navigation::FindNavMesh(f, "NavMesh"));
  for (int i = 0; i < 40; ++i) world.Step(f);
  ASSERT_TRUE(f.Get<NavMeshPathfinder>(a)->isMoving);
  Frame copy = f;
  Frame restored(f.Context());
  auto bytes = f.Serialize();
  ByteReader reader(bytes);
  ASSERT_TRUE(restored.Deserialize(reader));
  for (int i = 0; i < 200; ++i) {
    world.Step(f);
    world.Step(copy);
    world.Step(restored);
  }
  EXPECT_EQ(f.Checksum(), copy.Checksum());
  EXPECT_EQ(f.Checksum(), restored.Checksum());
  EXPECT_EQ(f.Get<Transform3D>(a)->position, copy.Get<Transform3D>(a)->position);
  EXPECT_FALSE(f.Get<NavMeshPathfinder>(a)->hasTarget);  // it arrived
  EXPECT_NEAR(D(f.Get<Transform3D>(a)->position.X), 12, 0.5);
}

}  // namespace
}  // namespace ht
