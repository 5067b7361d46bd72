// A switchable wall across the test map's east hall stops a kid walking into
// it on the real road (wire input, the movement rules, the character
// controller); a wall command lowers it and the kid walks on; raised again
// behind the kid, it stops the kid on the way back. Every session kind
// gives one checksum.
#include <gtest/gtest.h>

#include "platform/simengine/engine_components.h"
#include "simulation/model/commands.h"
#include "simulation/model/input.h"
#include "simulation/model/interactables.h"
#include "simulation/rules/tests/match_fixture.h"

namespace ht::testing {
namespace {

double D(FP v) { return double(v.raw) / 65536.0; }

WireInput Walking(int yawDegrees) {
  Input in;
  in.SetFullRotation({FP::FromInt(yawDegrees), fp::Zero});
  in.SetDirection({fp::Zero, fp::One});
  WireInput w;
  w.AngleX = in.AngleX;
  w.AngleY = in.AngleY;
  w.EncodedDirection = in.EncodedDirection;
  return w;
}

TEST(WallBlockingTest, ARaisedWallStopsAWalkingKidAndALoweredOneLetsItThrough) {
  MatchOptions o;
  o.totalPlayers = 2;  // the other kid waits in the west room
  o.spawns = {{{FP::FromInt(7), fp::Zero, FP::FromRaw(7 * 65536 + 32768)}, FP::FromInt(90)},
              {{FP::FromInt(2), fp::Zero, FP::FromInt(2)}, fp::Zero}};
  // Across the hall at x 10..11, from wall to wall.
  o.extraEntitiesJson = R"([{"name": "gate", "components": {
      "Transform3D": {"position": [10.5, 0, 7.5]},
      "PhysicsCollider3D": {"shape": "box", "center": [0, 1.5, 0], "extents": [0.5, 1.5, 1.5], "layer": 7},
      "ControllableWall": {"active": true}}}])";
  MatchFixture m(o);
  m.Join(0);
  m.Join(1);
  const EntityRef kid = m.CharacterOf(0);
  ASSERT_TRUE(kid);
  EntityRef gate;
  for (EntityRef e : m.F().Filter<ControllableWall>()) gate = e;
  ASSERT_TRUE(gate);
  auto x = [&] { return D(m.Get<Transform3D>(kid)->position.X); };
  auto command = [&](bool active) {
    ControllableWallCommand c;
    c.wall = gate;
    c.active = active;
    m.SendCommand(0, c);
    m.Tick();
  };

  // A kid this slow (about 1.3 units a second) would be past x = 13 by now.
  m.SetInput(0, Walking(90));  // east, toward the gate
  m.Tick(300);
  EXPECT_LT(x(), 10.0 - 0.29);  // held a radius short of the gate
  EXPECT_GT(x(), 9.6);

  command(false);
  m.Tick(180);
  EXPECT_GT(x(), 11.5);  // through

  command(true);
  m.SetInput(0, Walking(270));  // back west
  m.Tick(240);
  EXPECT_GT(x(), 11.0 + 0.29);
  EXPECT_LT(x(), 12.0);

  const uint64_t local = m.F().Checksum();
  EXPECT_EQ(m.ReplayChecksum(SessionKind::Local), local);
  EXPECT_EQ(m.ReplayChecksum(SessionKind::Predicted, 8), local);
  EXPECT_EQ(m.ReplayChecksum(SessionKind::SyncTest), local);
}

}  // namespace
}  // namespace ht::testing
