#include <gtest/gtest.h>

#include "platform/simengine/physics_queries.h"
#include "platform/simengine/tests/world_fixture.h"

namespace ht {
namespace {
using namespace ht::testing;

// A box walker moves along x by 0.5 a tick through a static trigger (x 2..3)
// and an entity trigger sphere at x = 2.5 (radius 0.4).
TEST(PhysicsTriggers, EnterStayExitOverAScriptedWalk) {
  auto m = std::make_shared<MapAsset>();
  m->name = "triggers";
  AddBox(*m, V(2.5, 0, 0), V(0.5, 1, 1), 0, /*trigger=*/true);
  AddBox(*m, V(2.5, 0, 5), V(0.5, 1, 1), 0, /*trigger=*/true);  // off the path
  World w(m);
  Frame f = w.NewFrame();
  EntityRef walker = f.Create();
  f.Add<Transform3D>(walker, {V(0, 0, 0), {}});
  PhysicsCollider3D box;
  box.shape = Shape3D::Box(V(0.25, 0.5, 0.25));
  f.Add<PhysicsCollider3D>(walker, box);
  EntityRef pickup = f.Create();
  f.Add<Transform3D>(pickup, {V(2.5, 0, 0), {}});
  PhysicsCollider3D sphere;
  sphere.shape = Shape3D::Sphere(F(0.4));
  sphere.isTrigger = true;
  f.Add<PhysicsCollider3D>(pickup, sphere);

  for (int tick = 1; tick <= 8; ++tick) {
    f.Get<Transform3D>(walker)->position = V(0.5 * tick, 0, 0);
    w.Step(f);
  }
  const std::string wk = "e" + std::to_string(walker.index);
  const std::string ent = wk + ":e" + std::to_string(pickup.index);
  const std::string st = wk + ":s0";
  // Walker spans [x-0.25, x+0.25]: touches the static box at x = 2 .. 3.25, the sphere at 2 .. 3.
  std::vector<std::string> expected = {
      "4 enter " + ent, "4 enter " + st,  // x = 2: both at once, entity trigger first
      "5 stay " + ent,  "5 stay " + st,   // x = 2.5
      "6 stay " + ent,  "6 stay " + st,   // x = 3
      "7 exit " + ent,  "7 exit " + st,   // x = 3.5
  };
  EXPECT_EQ(w.Rec().log, expected);
}

TEST(PhysicsTriggers, DisablingAStaticTriggerEndsItsContactAndTwoTriggersNeverTouch) {
  auto m = std::make_shared<MapAsset>();
  m->name = "triggers2";
  AddBox(*m, V(0, 0, 0), V(1, 1, 1), 0, true);
  AddBox(*m, V(0, 0, 0), V(1, 1, 1), 4, true);  // layer 4 does not meet layer 0 below
  m->physics.layerMatrix[0] &= ~(1u << 4);
  m->physics.layerMatrix[4] &= ~(1u << 0);
  World w(m);
  Frame f = w.NewFrame();
  EntityRef e = f.Create();
  f.Add<Transform3D>(e, {V(0, 0, 0), {}});
  PhysicsCollider3D c;
  c.shape = Shape3D::Capsule(F(0.3), F(1.8));
  f.Add<PhysicsCollider3D>(e, c);
  EntityRef other = f.Create();  // a trigger touching the static triggers: no contact
  f.Add<Transform3D>(other, {V(0, 0, 0), {}});
  PhysicsCollider3D t;
  t.shape = Shape3D::Sphere(F(0.5));
  t.isTrigger = true;
  t.layer = 5;
  f.Add<PhysicsCollider3D>(other, t);
  w.Step(f);
  Physics3D::SetStaticColliderEnabled(f, 0, false);
  w.Step(f);
  const std::string wk = "e" + std::to_string(e.index);
  const std::string ent = wk + ":e" + std::to_string(other.index);
  EXPECT_EQ(w.Rec().log, (std::vector<std::string>{"1 enter " + ent, "1 enter " + wk + ":s0",
                                                   "2 stay " + ent, "2 exit " + wk + ":s0"}));
}

TEST(PhysicsTriggers, ContactsRollBackWithTheFrame) {
  auto m = std::make_shared<MapAsset>();
  m->name = "triggers3";
  AddBox(*m, V(0, 0, 0), V(1, 1, 1), 0, true);
  World w(m);
  Frame f = w.NewFrame();
  EntityRef e = f.Create();
  f.Add<Transform3D>(e, {V(0, 0, 0), {}});
  PhysicsCollider3D c;
  c.shape = Shape3D::Sphere(F(0.3));
  f.Add<PhysicsCollider3D>(e, c);
  w.Step(f);
  Frame saved = f;
  w.Step(f);
  w.Rec().log.clear();
  w.Step(saved);  // re-simulated from the copy: still a stay, not a second enter
  EXPECT_EQ(w.Rec().log, (std::vector<std::string>{"2 stay e" + std::to_string(e.index) + ":s0"}));
}

}  // namespace
}  // namespace ht
