#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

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

// A room with a pillar, a ledge and a door leaf: with a clearance the mesh
// keeps that far from the walls, the pillar's corners, the ledge's edge
// (a walkable neighbour at another height) and the leaf (navBlock, whether
// enabled or not), so a path around the pillar turns at points the
// clearance off both its faces.
const char* const kClearMap = R"({
    "name": "clear", "navClearance": 0.4,
    "plan": ["#########",
             "#.......#",
             "#..##...#",
             "#..##..^#",
             "#.......#",
             "#########"],
    "legend": {"#": {"kind": "wall", "top": 3}, ".": {"kind": "floor"},
               "^": {"kind": "floor", "height": 1}},
    "colliders": [{"name": "leaf", "shape": "box", "position": [6.05, 1, 1.5],
                   "extents": [0.05, 1, 0.5], "enabled": false, "navBlock": true}]
  })";

MapLoadResult LoadClearMap(const std::string& text = kClearMap) {
  PrototypeReaderRegistry readers;
  RegisterEngineReaders(readers);
  return LoadMapJson(text, "clear.map.json", ".", readers);
}

TEST(NavMeshPaths, AClearanceKeepsTheMeshAndItsPathsOffWallsDropsAndLeaves) {
  const MapLoadResult r = LoadClearMap();
  ASSERT_TRUE(r.Ok()) << (r.errors.empty() ? "" : r.errors[0]);
  const NavMesh& mesh = r.map->navMeshes.at(0);
  const FP e = F(0.4);
  auto onMesh = [&](double x, double z, double y = 0) { return mesh.FindPolygon(V(x, y, z), FP(0)) >= 0; };
  EXPECT_TRUE(onMesh(1.45, 1.45));   // the clearance off the room's corner
  EXPECT_FALSE(onMesh(1.35, 2.5));   // too near the west wall
  EXPECT_FALSE(onMesh(2.7, 1.7));    // diagonally too near the pillar's corner
  EXPECT_TRUE(onMesh(2.5, 2.5));     // beside the pillar, the clearance off its face
  EXPECT_FALSE(onMesh(6.7, 3.5));    // at the foot of the ledge
  EXPECT_TRUE(onMesh(7.5, 3.5, 1));  // on the ledge, in its middle
  EXPECT_FALSE(onMesh(6.2, 1.5));    // beside the leaf's place
  EXPECT_TRUE(onMesh(5.5, 2.5));
  std::vector<NavWaypoint> path;
  ASSERT_TRUE(mesh.FindPath(V(1.6, 0, 3.5), V(5.4, 0, 1.6), FP(1), path));
  for (const NavWaypoint& w : path) {
    // Every corner of the path stands the clearance off the pillar (x 3..5, z 2..4).
    const FP dx = FPMath::Max(FPMath::Max(F(3) - w.position.X, w.position.X - F(5)), fp::Zero);
    const FP dz = FPMath::Max(FPMath::Max(F(2) - w.position.Z, w.position.Z - F(4)), fp::Zero);
    EXPECT_GE(FPMath::Max(dx, dz), e - F(0.001)) << D(w.position.X) << ", " << D(w.position.Z);
  }
  // A clearance of half a cell or more would close every doorway: refused.
  std::string wide = kClearMap;
  wide.replace(wide.find("0.4"), 3, "0.5");
  EXPECT_FALSE(LoadClearMap(wide).Ok());
}

// An agent stopped by something its path does not know of (here a wall
// raised across its way) searches again from where it stands after half a
// second of getting nowhere, and again while it stays stopped; once the way
// is free it walks on to its goal.
TEST(NavMeshPaths, AnAgentThatGetsNowhereSearchesAgainFromWhereItStands) {
  MapLoadResult r = LoadClearMap();
  ASSERT_TRUE(r.Ok());
  World world(r.map);
  Frame f = world.NewFrame();
  EntityRef a = f.Create();
  f.Add<Transform3D>(a, {V(1.5, 0, 1.5), {}});
  CharacterController3DConfig config;
  CharacterController::Init(f, a, config);
  NavMeshPathfinder finder;
  finder.waypointRadius = F(0.15);
  f.Add<NavMeshPathfinder>(a, finder);
  EntityRef wall = f.Create();
  f.Add<Transform3D>(wall, {V(1.5, 1, 3), {}});
  PhysicsCollider3D box{};
  box.shape = Shape3D::Box(V(1.5, 1, 0.1));
  f.Add<PhysicsCollider3D>(wall, box);
  const FPVector3 goal = V(1.5, 0, 4.5);
  Navigation::SetTarget(f, a, goal, Navigation::FindNavMesh(f, "NavMesh"));
  int searches = 0, stoppedAt = -1;
  for (int i = 0; i < 240; ++i) {
    world.Step(f);
    if (stoppedAt < 0 && D(f.Get<Transform3D>(a)->position.Z) > 2.5) stoppedAt = i;
    searches += bool(f.Get<NavMeshPathfinder>(a)->searchPending);
  }
  ASSERT_GE(stoppedAt, 0);
  EXPECT_LT(D(f.Get<Transform3D>(a)->position.Z), 3) << "the wall holds it";
  EXPECT_GE(searches, 3) << "about every half second while it stands";
  EXPECT_LE(searches, 8);
  f.Destroy(wall);
  for (int i = 0; i < 240 && f.Get<NavMeshPathfinder>(a)->hasTarget; ++i) world.Step(f);
  EXPECT_FALSE(f.Get<NavMeshPathfinder>(a)->hasTarget) << "it arrived";
  EXPECT_NEAR(D(f.Get<Transform3D>(a)->position.Z), 4.5, 0.3);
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
// The pass keeps its searches (a rollback makes them again): one asked
// again, from the same place to the same end, must find what a fresh search
// finds, and one with either end changed must not take a kept path.
TEST_F(AgentTest, ASearchAskedAgainFindsWhatAFreshSearchFinds) {
  Frame f = world.NewFrame();
  EntityRef a = Agent(f, V(7, 0, 1.5));
  const NavMesh* mesh = Navigation::FindNavMesh(f, "NavMesh");
  ASSERT_NE(mesh, nullptr);
  const FPVector3 here = V(7, 0, 1.5), there = V(8, 0, 2);
  const FPVector3 near = V(12, 0, 8), far = V(21, 0, 4), unreachable = V(21.5, 0, 7.5);
  const std::pair<FPVector3, FPVector3> searches[] = {
      {here, near}, {here, far}, {here, near}, {here, unreachable}, {here, far},
      {there, near}, {here, unreachable}, {there, far}, {here, near},
  };
  for (size_t n = 0; n < std::size(searches); ++n) {
    const auto [from, to] = searches[n];
    Navigation::Reset(f, a);
    f.Get<Transform3D>(a)->position = from;
    Navigation::SetTarget(f, a, to, mesh);
    world.Rec().log.clear();
    world.Step(f);
    std::vector<NavWaypoint> expected;
    const bool found = mesh->FindPath(from, to, Navigation::kMaxDistanceToMesh, expected);
    const auto& log = world.Rec().log;
    const bool failed = std::find(log.begin(), log.end(), "failed e" + std::to_string(a.index)) != log.end();
    EXPECT_EQ(failed, !found) << n;
    if (!found) expected.clear();
    ASSERT_EQ(Navigation::WaypointCount(f, a), int32_t(expected.size())) << n;
    for (size_t i = 0; i < expected.size(); ++i) {
      const NavWaypoint w = Navigation::Waypoint(f, a, int32_t(i));
      EXPECT_EQ(w.position, expected[i].position) << n << " " << i;
      EXPECT_EQ(w.flags, expected[i].flags) << n << " " << i;
    }
  }
}

}  // namespace ht
