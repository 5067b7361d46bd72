/*
 * Checks map loading from both sides: a good map must come out with usable physics, markers,
 * navigation and entities, and malformed JSON must be refused with a message that locates the
 * fault. The first test loads the shared test map, casts lines through its static colliders in a
 * fresh frame, then lets the prototype system create the entities in that same frame. The second
 * feeds short JSON texts straight to the loader, so it needs no map on disk.
 */
#include "platform/simengine/io/map_loader.h"

#include <gtest/gtest.h>

#include "platform/simengine/io/tests/test_map.h"
#include "platform/simengine/prototype_system.h"

namespace ht {
namespace {
using namespace ht::testing;

TEST(MapLoader, BuildsTheTestMapAndMaterialisesItsEntities) {
  auto map = LoadTestMap();
  ASSERT_TRUE(map);
  const auto& physics = map->physics;
  int32_t east = physics.FindCollider("eastTrigger");
  // Checked before the cast below, since -1 turned into size_t would index far outside the vector.
  ASSERT_GE(east, 0);
  EXPECT_TRUE(physics.colliders[size_t(east)].isTrigger);
  EXPECT_GE(physics.FindCollider("westTrigger"), 0);
  EXPECT_EQ(map->markers.at("start"), V(1.5, 0, 1.5));
  ASSERT_EQ(map->navMeshes.size(), 1u);
  EXPECT_EQ(map->navMeshes[0].name, "NavMesh");
  EXPECT_EQ(map->navMeshes[0].links.size(), 3u);
  // The floor under the marker is solid and the low ceiling is on layer 13.
  World w(map);
  Frame f = w.NewFrame();
  auto floor = Physics3D::LineCast(f, V(1.5, 2, 1.5), V(1.5, -5, 1.5), -1, kHitStatic);
  ASSERT_TRUE(floor);
  EXPECT_NEAR(D(floor->point.Y), 0, 1e-3);
  // The cast runs upward from 0.5 to 5, so it meets the underside at 1.2; mask -1 has every layer
  // bit set, layer 13 included.
  auto ceiling = Physics3D::LineCast(f, V(5.5, 0.5, 2.5), V(5.5, 5, 2.5), -1, kHitStatic);
  ASSERT_TRUE(ceiling);
  EXPECT_EQ(physics.colliders[size_t(ceiling->staticIndex)].layer, 13);
  EXPECT_NEAR(D(ceiling->point.Y), 1.2, 1e-3);

  PrototypeSystem prototypes;
  prototypes.OnInit(f);
  EXPECT_TRUE(prototypes.LastErrors().empty());
  auto linked = f.Filter<MapEntityLink, Transform3D>();
  // The checks below index this list, so they depend on the filter's order as well as on the
  // count.
  ASSERT_EQ(linked.size(), 3u);
  EXPECT_EQ(f.Get<Transform3D>(linked[2])->position, map->markers.at("start"));
  EXPECT_TRUE(f.Get<PhysicsCollider3D>(linked[0])->isTrigger);
  EXPECT_EQ(f.Get<PhysicsCollider3D>(linked[1])->layer, 2);
}

TEST(MapLoader, RefusesMalformedMapsNamingFileElementAndFault) {
  PrototypeReaderRegistry readers;
  RegisterEngineReaders(readers);
  // Ends in a comma, so a case opens the object with "{", adds this, and must follow it with a
  // field of its own.
  const std::string base = R"("legend": {"#": {"kind": "wall"}, ".": {"kind": "floor"}},)";
  struct Case {
    std::string json;
    // A fragment of one message. Plan positions count from 1 (the x of "#x#" is column 2), list
    // entries from 0 (entities[0]).
    std::string expected;
  } cases[] = {
      {"{", "bad.map.json: not valid JSON"},
      {R"({"legend": {"#": {"kind": "wal"}}, "plan": ["#"]})", "legend \"#\": unknown kind \"wal\""},
      {"{" + base + R"("plan": ["#x#"]})", "plan: row 1, column 2: character 'x' is not in the legend"},
      {R"({"legend": {"/": {"kind": "slope", "from": 0, "to": 1}, ".": {"kind": "floor"}}, "plan": ["/./"]})",
       "legend \"/\": the cells of a slope must form one rectangle"},
      {"{" + base + R"("plan": ["..."], "links": [{"name": "far", "from": [0.5, 0, 0.5], "to": [40, 0, 0]}]})",
       "navigation mesh: link \"far\": its end is not on the navigation mesh"},
      {"{" + base + R"("plan": ["..."], "entities": [{"name": "a", "components": {"Nope": {}}}]})",
       "entities[0] \"a\": component \"Nope\": no such component"},
      {"{" + base + R"("plan": ["..."], "entities": [{"name": "a", "components": {"Transform3D": {"position": "@nowhere"}}}]})",
       "no marker named \"nowhere\""},
      {"{" + base + R"("plan": ["..."], "entities": [{"name": "a", "components": {"Transform3D": {"pos": [0, 0, 0]}}}]})",
       "component \"Transform3D\": unknown field \"pos\""},
      {"{" + base + R"("planFile": "../../secret.txt"})", "plan: planFile must be a file name next to the map"},
      {"{" + base + R"("plan": ["..."], "colliders": [{"shape": "box", "layer": 40}]})",
       "colliders[0]: layer must be 0 to 31"},
  };
  for (const auto& c : cases) {
    MapLoadResult r = LoadMapJson(c.json, "bad.map.json", ".", readers);
    EXPECT_FALSE(r.Ok()) << c.json;
    bool found = false;
    // One error must both contain the fragment and begin with the file name; rfind with position 0
    // matches only at the start.
    for (const auto& e : r.errors) found |= e.find(c.expected) != std::string::npos && e.rfind("bad.map.json", 0) == 0;
    EXPECT_TRUE(found) << c.expected << "\n got: " << (r.errors.empty() ? "" : r.errors[0]);
  }
}

}  // namespace
}  // namespace ht
