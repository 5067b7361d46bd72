// The interactables table belongs to the match's set-up: the interaction
// rules' initialisation fills it, and a match that starts from a restored
// frame finds it rebuilt from that frame's entities.
#include <gtest/gtest.h>

#include <map>

#include "platform/simengine/byte_stream.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/interactables.h"
#include "simulation/rules/tests/match_fixture.h"

namespace ht::testing {
namespace {

MatchOptions WithInteractables() {
  MatchOptions o;
  // Two interactables share collider 4 (the first keeps it); a door's
  // automatic opener stands for collider 9.
  o.extraEntitiesJson = R"([
    {"name": "locker", "components": {"Transform3D": {"position": [4, 0, 4]},
                                      "InteractableFields": {"colliderIndex": 4}}},
    {"name": "twin", "components": {"Transform3D": {"position": [5, 0, 4]},
                                    "InteractableFields": {"colliderIndex": 4}}},
    {"name": "chestA", "components": {"Transform3D": {"position": [6, 0, 4]},
                                     "InteractableFields": {"colliderIndex": 7}}},
    {"name": "opener", "components": {"Transform3D": {"position": [7, 0, 4]},
                                      "InteractableAutoOpenDoor": {"colliderIndex": 9}}}
  ])";
  return o;
}

TEST(InteractablesTableTest, FilledAtInitialisationAndRebuiltForARestoredMatch) {
  MatchFixture original(WithInteractables());
  original.Join(0);
  original.Join(1);
  original.Tick(30);
  const std::map<int32_t, EntityRef> table = MasterData::interactables();
  ASSERT_EQ(table.count(4), 1u);
  ASSERT_EQ(table.count(7), 1u);
  ASSERT_EQ(table.count(9), 1u);
  EXPECT_TRUE(original.F().Has<InteractableFields>(table.at(7)));
  EXPECT_TRUE(original.F().Has<InteractableAutoOpenDoor>(table.at(9)));
  // The first entity met keeps a shared index.
  EntityRef first;
  for (EntityRef e : original.F().Filter<InteractableFields>())
    if (original.Get<InteractableFields>(e)->colliderIndex == 4) {
      first = e;
      break;
    }
  EXPECT_EQ(table.at(4), first);

  // A fresh simulation of the same match takes the frame over (as a
  // rejoining client does) and never runs the first tick's initialisation.
  const std::vector<uint8_t> snapshot = original.F().Serialize();
  MatchFixture restored(WithInteractables());
  Frame frame(&restored.Sim().Context());
  ByteReader reader(snapshot);
  ASSERT_TRUE(frame.Deserialize(reader)) << reader.Error();
  restored.F() = frame;
  restored.SetConnected(0, true);  // the clients' held state, as in the original
  restored.SetConnected(1, true);
  MasterData::Clear();
  restored.Tick();
  EXPECT_EQ(MasterData::interactables(), table);
  original.Tick();
  EXPECT_EQ(restored.F().Checksum(), original.F().Checksum());
}

}  // namespace
}  // namespace ht::testing
