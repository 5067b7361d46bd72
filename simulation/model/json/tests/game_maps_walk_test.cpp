// Navigation agents of the content's size (the bot agent's controller and
// path finder) walking the playable maps' navigation meshes between random
// points, with the maps' static colliders and their doors: some doors start
// open one way or the other, the rest stay closed until an agent comes near
// and then swing open as the automatic doors do, showing their leaves. No
// agent may be stopped on the way (by a wall face, a wall's corner or a
// leaf), and every leg must end at its goal.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/simengine/character_controller.h"
#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/navigation_system.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/tests/world_fixture.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/json/prototype_readers.h"

namespace ht {
namespace {

using nlohmann::json;
using namespace ht::testing;

const std::string kDataRoot = std::string(HT_SOURCE_DIR) + "/data";

json ReadJson(const std::string& path) {
  std::ifstream in(path);
  EXPECT_TRUE(in) << "cannot read " << path;
  std::stringstream s;
  s << in.rdbuf();
  return json::parse(s.str());
}

// The bot agent as the content makes it: the set-up's agent controller and
// the agent prototype's path finder.
struct AgentSpec {
  CharacterController3DConfig controller;
  NavMeshPathfinder pathfinder;
};

AgentSpec ContentAgent() {
  const json setup = ReadJson(kDataRoot + "/setup/match_setup.json");
  const json& c = setup["controllers"]["agent"];
  auto fp = [](const json& v) { return FP::FromRaw(std::llround(v.get<double>() * 65536.0)); };
  AgentSpec a;
  a.controller.gravity = {fp(c["gravity"][0]), fp(c["gravity"][1]), fp(c["gravity"][2])};
  a.controller.maxSpeed = fp(c["maxSpeed"]);
  a.controller.acceleration = fp(c["acceleration"]);
  a.controller.braking = fp(c["braking"]);
  a.controller.maxSlope = fp(c["maxSlope"]);
  a.controller.maxSlopeSpeed = fp(c["maxSlopeSpeed"]);
  a.controller.radius = fp(c["radius"]);
  a.controller.height = fp(c["height"]);
  a.controller.groundSnap = fp(c["groundSnap"]);
  int32_t mask = 0;
  for (const auto& layer : c["layerMask"]) mask |= 1 << setup["layers"][layer.get<std::string>()]["number"].get<int>();
  a.controller.layerMask = mask;
  const json agent = ReadJson(kDataRoot + "/prototypes/agent.json");
  const json& p = agent["components"]["NavMeshPathfinder"];
  a.pathfinder.waypointRadius = fp(p["waypointRadius"]);
  a.pathfinder.layerMask = p["layerMask"].get<int32_t>();
  return a;
}

// A door of the map: its closed blocker and its open leaves by side.
struct Door {
  int32_t closed = -1;
  FPVector3 at;
  std::map<std::string, std::vector<int32_t>> leaves;  // "In" / "Out"
  bool open = false;
};

std::vector<Door> DoorsOf(const MapAsset& map) {
  std::map<std::string, Door> doors;
  const auto& colliders = map.physics.colliders;
  for (size_t i = 0; i < colliders.size(); ++i) {
    const std::string& name = colliders[i].name;
    const size_t dot = name.find('.');
    if (dot == std::string::npos) continue;
    const std::string door = name.substr(0, dot), part = name.substr(dot + 1);
    if (part == "closed") {
      doors[door].closed = int32_t(i);
      doors[door].at = colliders[i].position;
    } else if (part.rfind("openIn", 0) == 0) {
      doors[door].leaves["In"].push_back(int32_t(i));
    } else if (part.rfind("openOut", 0) == 0) {
      doors[door].leaves["Out"].push_back(int32_t(i));
    }
  }
  std::vector<Door> out;
  for (auto& [name, d] : doors)
    if (d.closed >= 0 && d.leaves.size() == 2) out.push_back(d);
  return out;
}

FP HorizontalSqr(FPVector3 a, FPVector3 b) { return FPVector3{a.X - b.X, fp::Zero, a.Z - b.Z}.SqrMagnitude(); }

class MapWalk : public ::testing::TestWithParam<std::string> {};

TEST_P(MapWalk, AgentsOfTheContentsSizeWalkRandomPathsThroughOpenAndClosedDoorsUnstopped) {
  RegisterEngineComponents();
  RegisterGameComponents();
  MapLoadResult loaded = LoadMapFile(kDataRoot + "/maps/" + GetParam(), GameReaders());
  ASSERT_TRUE(loaded.Ok());
  std::shared_ptr<MapAsset> map = loaded.map;
  const AgentSpec spec = ContentAgent();
  ASSERT_GT(spec.controller.radius, fp::Zero);
  World world(map);
  Frame f = world.NewFrame();
  const NavMesh* mesh = Navigation::FindNavMesh(f, "NavMesh");
  ASSERT_NE(mesh, nullptr);
  std::mt19937 rng(7919u + uint32_t(GetParam().size()));
  auto unit = [&] { return FP::FromRaw(int64_t(rng() % 65536)); };

  // Doors: a third open inward, a third outward, the rest closed until approached.
  std::vector<Door> doors = DoorsOf(*map);
  ASSERT_FALSE(doors.empty());
  auto open = [&](Door& d, const std::string& side) {
    Physics3D::SetStaticColliderEnabled(f, d.closed, false);
    for (int32_t leaf : d.leaves[side]) Physics3D::SetStaticColliderEnabled(f, leaf, true);
    d.open = true;
  };
  int openedOnApproach = 0;
  for (Door& d : doors) {
    const uint32_t pick = uint32_t(rng() % 3);
    if (pick < 2) open(d, pick == 0 ? "In" : "Out");
  }

  // A random point of the mesh, reachable from `from`.
  std::vector<NavWaypoint> path;
  auto randomGoal = [&](FPVector3 from, FPVector3& goal) {
    for (int tries = 0; tries < 200; ++tries) {
      const NavPolygon& p = mesh->polygons[rng() % mesh->polygons.size()];
      const FP x = p.bounds.min.X + (p.bounds.max.X - p.bounds.min.X) * unit();
      const FP z = p.bounds.min.Z + (p.bounds.max.Z - p.bounds.min.Z) * unit();
      const int32_t at = mesh->FindPolygon({x, p.bounds.max.Y, z}, FP(1), &goal);
      if (at >= 0 && HorizontalSqr(from, goal) > FP(4) &&
          mesh->FindPath(from, goal, Navigation::kMaxDistanceToMesh, path))
        return true;
    }
    return false;
  };

  struct Walker {
    EntityRef e;
    FPVector3 goal;
    int legTicks = 0, stalled = 0, legs = 0;
    bool resend = false;
  };
  std::vector<Walker> walkers;
  constexpr int kAgents = 16, kLegs = 12;
  for (int i = 0; i < kAgents; ++i) {
    FPVector3 start;
    const FPVector3 seed = mesh->polygons[0].centroid;
    ASSERT_TRUE(randomGoal(seed, start));
    EntityRef e = f.Create();
    f.Add<Transform3D>(e, {start + FPVector3{fp::Zero, FP::FromRaw(655), fp::Zero}, {}});
    CharacterController::Init(f, e, spec.controller);
    f.Add<NavMeshPathfinder>(e, spec.pathfinder);
    walkers.push_back({e, {}});
  }
  // A link's start: carried to its end (the bot rules jump, crouch through
  // or drop there), then sent on toward the same goal.
  world.Rec().onWaypoint = [&](Frame& fr, EntityRef e, FPVector3, uint8_t flags, bool& reset) {
    if (flags != kNavWaypointLinkStart) return;
    const int32_t i = Navigation::WaypointIndex(fr, e);
    ASSERT_LT(i + 1, Navigation::WaypointCount(fr, e));
    fr.Get<Transform3D>(e)->position = Navigation::Waypoint(fr, e, i + 1).position;
    reset = true;
    for (Walker& w : walkers)
      if (w.e == e) w.resend = true;
  };

  const FP step = spec.controller.maxSpeed * FP::FromRatio(1, 60) * FP::FromRaw(FP::kOneRaw / 4);
  // Under a third of a second: below the half second after which an agent
  // that gets nowhere searches again, so no walk here leans on that rescue.
  constexpr int kMostStalledTicks = 20;
  const int kMostLegTicks = 60 * 40;
  int done = 0;
  for (Walker& w : walkers) {
    ASSERT_TRUE(randomGoal(f.Get<Transform3D>(w.e)->position, w.goal));
    Navigation::SetTarget(f, w.e, w.goal, mesh);
  }
  for (int tick = 0; tick < 60 * 60 * 4 && done < kAgents; ++tick) {
    std::vector<FPVector3> before;
    for (const Walker& w : walkers) before.push_back(f.Get<Transform3D>(w.e)->position);
    world.Step(f);
    for (size_t i = 0; i < walkers.size(); ++i) {
      Walker& w = walkers[i];
      if (w.legs >= kLegs) continue;
      const FPVector3 at = f.Get<Transform3D>(w.e)->position;
      // The automatic doors: a closed one opens, to a random side, when an agent comes near.
      for (Door& d : doors)
        if (!d.open && HorizontalSqr(at, d.at) <= FP(2)) {
          open(d, rng() % 2 ? "In" : "Out");
          ++openedOnApproach;
        }
      if (w.resend) {
        w.resend = false;
        Navigation::SetTarget(f, w.e, w.goal, mesh);
        continue;
      }
      const NavMeshPathfinder* p = f.Get<NavMeshPathfinder>(w.e);
      ++w.legTicks;
      ASSERT_LT(w.legTicks, kMostLegTicks) << GetParam() << ": agent " << i << " did not reach its goal";
      if (p->isMoving && !p->searchPending) {
        w.stalled = HorizontalSqr(at, before[i]) < step * step ? w.stalled + 1 : 0;
        ASSERT_LT(w.stalled, kMostStalledTicks)
            << GetParam() << ": agent " << i << " stopped at (" << D(at.X) << ", " << D(at.Z)
            << ") on its way to (" << D(w.goal.X) << ", " << D(w.goal.Z) << ")";
      }
      if (!p->hasTarget && !p->searchPending) {
        // Reached within the radius, then braking in the same step.
        const FP near = spec.pathfinder.waypointRadius + FP::FromRaw(FP::kOneRaw / 10);
        EXPECT_LE(HorizontalSqr(at, w.goal), near * near) << GetParam() << ": agent " << i;
        w.legTicks = w.stalled = 0;
        if (++w.legs == kLegs) {
          ++done;
          continue;
        }
        ASSERT_TRUE(randomGoal(at, w.goal));
        Navigation::SetTarget(f, w.e, w.goal, mesh);
      }
    }
  }
  EXPECT_EQ(done, kAgents);
  EXPECT_GT(openedOnApproach, 0) << "no walk met a closed door";
}

INSTANTIATE_TEST_SUITE_P(PlayableMaps, MapWalk,
                         ::testing::Values("old_schoolyard/old_schoolyard.map.json",
                                           "thornwood_maze/thornwood_maze.map.json",
                                           "hollowtide_hill/hollowtide_hill.map.json"),
                         [](const auto& param) { return param.param.substr(0, param.param.find('/')); });

}  // namespace
}  // namespace ht
