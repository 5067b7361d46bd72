// Reading the game's authoring forms from map JSON.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "platform/simengine/frame.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/interactables.h"
#include "simulation/model/json/prototype_readers.h"
#include "simulation/model/singletons.h"

namespace ht {
namespace {

using nlohmann::json;

// Each test runs on a fresh instance, so the registry, error list and entity ids start anew and no
// test sees another's errors.
class PrototypeReadersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameComponents();
    RegisterPrototypeReaders(registry);
    // The context holds pointers to the fixture's own members, so whatever a reader reports
    // through it lands in the `errors` the tests inspect.
    ctx.errors = &errors;
    ctx.entityIds = &ids;
    // Eight colliders make 0 to 7 the valid indexes: the door form's 4 passes, while the 8 in
    // BadValuesAreReported is one past the end and must be refused.
    scene.colliders.resize(8);  // static collider indexes are checked against the map
    // Named so that a form can give a collider by name: "gate" must resolve to index 7.
    scene.colliders[7].name = "gate";
    ctx.physics = &scene;
  }
  // Null means either that no reader has this name, which also fails the test here, or that the
  // reader itself refused the JSON. EXPECT is used because gtest's ASSERT macros cannot return
  // from a function with a result.
  std::shared_ptr<const ComponentPrototype> Read(const std::string& name, const json& j) {
    const PrototypeReader* reader = registry.Find(name);
    EXPECT_NE(reader, nullptr) << name;
    return reader ? (*reader)(j, ctx) : nullptr;
  }

  PrototypeReaderRegistry registry;
  std::vector<std::string> errors;
  // The numbers are positions in the entity list later given to MaterializationContext, so "door"
  // is the first entity there and "kid" the second.
  std::map<std::string, int32_t> ids{{"door", 0}, {"kid", 1}};
  PhysicsSceneData scene;
  PrototypeReadContext ctx;
};

TEST_F(PrototypeReadersTest, EveryGameComponentHasAReader) {
  for (auto name : GameComponentNames()) EXPECT_NE(registry.Find(std::string(name)), nullptr) << name;
}

// RawValue gives the fixed-point bits directly, with 65536 to the unit: 5898240 / 65536 = 90,
// hence the FP(90) expected for Y.
TEST_F(PrototypeReadersTest, DoorFormReadsFieldsByName) {
  auto form = Read("InteractableDoorFields", json::parse(R"({
    "colliderIndexClosed": 4, "isLocked": true, "colorId": 2,
    "initialRotation": [0, {"RawValue": 5898240}, 0]})"));
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(errors.empty()) << errors.front();
  // Casting to a reference throws std::bad_cast if the reader built another form type, so a
  // mismatch fails the test instead of reading wrong memory.
  const auto& door = dynamic_cast<const InteractableDoorFields_Prototype&>(*form);
  EXPECT_EQ(door.colliderIndexClosed, 4);
  EXPECT_TRUE(door.isLocked);
  EXPECT_EQ(door.colorId, 2);
  EXPECT_EQ(door.initialRotation.Y, FP(90));
}

// Entity names must resolve at every depth: "door" becomes id 0 both as a plain field and as a
// dictionary key. The empty {} slot still counts as an element, so two slots are expected.
TEST_F(PrototypeReadersTest, NestedRecordsListsAndDictionaries) {
  auto form = Read("CharacterFields", json::parse(R"({
    "nickName": "Kid", "killer": "door",
    "inventorySlots": [{"InUse": true, "itemType": 1, "weapon": {"weaponGameData": {"id": 3}}}, {}],
    "currentInteractables": [{"key": "door", "value": true}],
    "listWeaponOffset": [[1, 2, 3]],
    "fullRotation": [90, 0],
    "skins": {"skinWeapons": [1, 2, 3, 4, 5, 6]}})"));
  ASSERT_NE(form, nullptr);
  ASSERT_TRUE(errors.empty()) << errors.front();
  const auto& c = dynamic_cast<const CharacterFields_Prototype&>(*form);
  EXPECT_EQ(c.nickName, "Kid");
  EXPECT_EQ(c.killer, MapEntityId{0});
  ASSERT_EQ(c.inventorySlots.size(), 2u);
  EXPECT_EQ(c.inventorySlots[0].itemType, 1);
  EXPECT_EQ(c.inventorySlots[0].weapon.weaponGameData.id, 3);
  ASSERT_EQ(c.currentInteractables.size(), 1u);
  EXPECT_EQ(c.currentInteractables[0].key, MapEntityId{0});
  EXPECT_TRUE(c.currentInteractables[0].value);
  EXPECT_EQ(c.listWeaponOffset[0].Z, FP(3));
  EXPECT_EQ(c.fullRotation.X, FP(90));
  EXPECT_EQ(c.skins.skinWeapons[5], 6);

  auto chest = Read("SingletonChestSetup", json::parse(R"({
    "zones": [{"key": 1, "value": {"index": 1, "chests": ["door", "kid"]}}]})"));
  ASSERT_TRUE(errors.empty()) << errors.front();
  const auto& s = dynamic_cast<const SingletonChestSetup_Prototype&>(*chest);
  ASSERT_EQ(s.zones.size(), 1u);
  EXPECT_EQ(s.zones[0].value.chests[1], MapEntityId{1});
}

TEST_F(PrototypeReadersTest, BadValuesAreReported) {
  struct Case {
    const char* component;
    const char* json;
  } cases[] = {
      {"InteractableKey", R"({"colorid": 1})"},
      {"InteractableFields", R"({"colliderIndex": 8})"},        // no such static collider                 // unknown (misspelt) field
      {"InteractableKey", R"({"colorId": "red"})"},             // not a number
      {"InteractableKey", R"({"colorId": 3000000000})"},        // out of range
      {"EnviromentZone", R"({"idZone": 40000})"},               // beyond 16 bits
      {"ControllableWall", R"({"active": 2})"},                 // not a boolean
      {"SpawnComponent", R"({"teamID": 5})"},                   // not a text
      {"InteractableChest", R"({"iaPos": "nowhere"})"},         // unknown entity
      {"InteractablePX", R"({"pickeds": "kid"})"},              // not an array
      {"SingletonChestSetup", R"({"zones": [{"key": 1}]})"},    // entry without value
      {"SingletonTeams", R"({"teams": [{"closed": true, "x": 1}]})"},  // unknown nested field
  };
  for (const auto& c : cases) {
    // The context keeps pointing at this one vector, so without clearing it the count below would
    // include earlier cases' errors.
    errors.clear();
    // A bad field costs one error but not the form: the reader still returns one, so callers must
    // check the errors and not just for null.
    EXPECT_NE(Read(c.component, json::parse(c.json)), nullptr) << c.json;
    EXPECT_EQ(errors.size(), 1u) << c.component << " " << c.json;
  }
  // JSON of the wrong kind for the whole component, an array here, yields no form at all, unlike a
  // single bad field.
  errors.clear();
  EXPECT_EQ(Read("InteractableKey", json::array()), nullptr);
  EXPECT_FALSE(errors.empty());
}

TEST_F(PrototypeReadersTest, ReadFormsMaterialise) {
  auto form = Read("InteractableAutoOpenDoor", json::parse(R"({"colliderIndex": "gate", "doorEntity": "kid"})"));
  ASSERT_TRUE(errors.empty()) << errors.front();
  Frame f;
  EntityRef a = f.Create(), b = f.Create();
  // The order matters: "kid" has id 1, so doorEntity must come out as b, the second entity listed.
  MaterializationContext mctx({a, b});
  EXPECT_EQ(form->AddToEntity(f, a, mctx), AddResult::Added);
  const auto* door = f.Get<InteractableAutoOpenDoor>(a);
  ASSERT_NE(door, nullptr);
  EXPECT_EQ(door->colliderIndex, 7);
  EXPECT_EQ(door->doorEntity, b);
}

}  // namespace
}  // namespace ht
