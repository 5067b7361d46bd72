// Models as data: descriptions become prefabs, shared materials and data assets.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/engine/model_library.h"
#include "platform/engine/renderer.h"
#include "platform/engine/resources.h"
#include "platform/engine/tests/test_engine.h"

namespace ht {
namespace {

using nlohmann::json;

// Every test registers its descriptions in the fixture engine's resources and reads them back
// through the static Resources calls, so both must reach the same engine.
class ModelLibraryTest : public test::EngineTest {};

// Paths come from the pack: the model is read back as "item/Kid0001", a material as
// "item/Materials/skin", an asset as "item/SkinSetupInfo0001". Body names no renderer kind and
// must come out as a SkinnedMeshRenderer, while Backpack asks for "mesh" and must get a
// MeshRenderer.
const json kDescription = json::parse(R"({
  "pack": "item",
  "materials": [{ "name": "skin", "shader": "Characters/Character", "floats": { "_Gloss": 0.25 }, "keywords": ["_RIM"] },
                { "name": "teeth" }],
  "models": [{ "name": "Kid0001", "layer": 3, "children": [
      { "name": "Body", "renderer": { "mesh": "kid_body", "materials": ["skin", "teeth"] } },
      { "name": "Spine", "position": [0, 1, 0], "rotation": [90, 0, 180], "scale": [2, 2, 2],
        "children": [{ "name": "Backpack", "active": false, "renderer": { "kind": "mesh", "mesh": "bag", "materials": ["skin"] } }] }] }],
  "assets": { "SkinSetupInfo0001": { "baseCharacterId": 1 } }
})");

TEST_F(ModelLibraryTest, InstancesRebuildTheTreeAndShareTheMaterials) {
  auto& resources = engine->resources();
  // Only model paths are returned: the two materials and the data asset of this description are
  // registered too, but not listed.
  EXPECT_EQ(ModelLibrary::Register(kDescription, resources), std::vector<std::string>{"item/Kid0001"});
  GameObject* a = Resources::Instantiate("item/Kid0001");
  GameObject* b = Resources::Instantiate("item/Kid0001");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->layer, 3);
  Transform* spine = a->transform().Find("Spine");
  ASSERT_NE(spine, nullptr);
  EXPECT_EQ(spine->localPosition(), (Vector3{0, 1, 0}));
  // The three numbers are Euler angles in degrees, in the order Quaternion::Euler takes them.
  EXPECT_EQ(spine->localRotation(), Quaternion::Euler(90, 0, 180));
  EXPECT_EQ(spine->localScale(), (Vector3{2, 2, 2}));
  // Backpack is made inactive, which a search from its parent's transform still sees; the global
  // GameObject::Find would miss it.
  GameObject* bag = spine->Find("Backpack")->gameObject();
  EXPECT_FALSE(bag->activeSelf());
  ASSERT_NE(bag->GetComponent<MeshRenderer>(), nullptr);
  EXPECT_EQ(bag->GetComponent<MeshRenderer>()->meshName, "bag");

  auto* bodyA = a->transform().Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  auto* bodyB = b->transform().Find("Body")->gameObject()->GetComponent<SkinnedMeshRenderer>();
  ASSERT_EQ(bodyA->sharedMaterials.size(), 2u);
  EXPECT_EQ(bodyA->sharedMaterials[0], bodyB->sharedMaterials[0]);  // one asset, shared
  const MaterialRef skin = *Resources::Load<MaterialRef>("item/Materials/skin");
  EXPECT_EQ(bodyA->sharedMaterials[0], skin);
  EXPECT_EQ(skin->shader, Shader::Find("Characters/Character"));
  // 0.25 is exact in binary, so the value survives the way from JSON to float and can be compared
  // without a tolerance.
  EXPECT_EQ(skin->GetFloat("_Gloss"), 0.25f);
  EXPECT_TRUE(skin->IsKeywordEnabled("_RIM"));
  ASSERT_NE(Resources::Load<json>("item/SkinSetupInfo0001"), nullptr);
  EXPECT_EQ((*Resources::Load<json>("item/SkinSetupInfo0001"))["baseCharacterId"], 1);
}

TEST_F(ModelLibraryTest, LaterDescriptionsUseMaterialsOfEarlierOnes) {
  ModelLibrary::Register(kDescription, engine->resources());
  // This description lists no materials, so "teeth" can only come from the earlier registration
  // under the same pack. Its renderer also names no mesh, which is accepted.
  ModelLibrary::Register(json::parse(R"({"pack":"item","models":[{"name":"Hat","renderer":{"materials":["teeth"]}}]})"),
                         engine->resources());
  GameObject* hat = Resources::Instantiate("item/Hat");
  EXPECT_EQ(hat->GetComponent<SkinnedMeshRenderer>()->sharedMaterials[0], *Resources::Load<MaterialRef>("item/Materials/teeth"));
}

TEST_F(ModelLibraryTest, MalformedDescriptionsAreRefusedWithTheirFault) {
  // Each pair is a description and a piece of the message its refusal must hold. Among the layers,
  // 40 fits an int but is still refused, while 1e30 and -3000000000 lie outside a 32-bit int, so
  // the range has to be judged before the number is narrowed.
  const std::vector<std::pair<const char*, const char*>> cases = {
      {R"([1, 2])", "JSON object"},
      {R"({"models":[{"children":[]}]})", "needs a name"},
      {R"({"models":[{"name":"A","renderer":{"materials":["nowhere"]}}]})", "unknown material 'nowhere'"},
      {R"({"models":[{"name":"A","position":[1,2]}]})", "three numbers"},
      {R"({"models":[{"name":"A","layer":40}]})", "layer"},
      {R"({"models":[{"name":"A","layer":1e30}]})", "layer"},
      {R"({"models":[{"name":"A","layer":-3000000000}]})", "layer"},
      {R"({"models":[{"name":"A","layer":"9"}]})", "layer"},
      {R"({"pack":5,"models":[{"name":"A"}]})", "pack"},
      {R"({"models":[{"name":"A","renderer":{"kind":"sprite"}}]})", "renderer kind"},
      {R"({"materials":[{"shader":"X"}]})", "material needs a name"},
  };
  for (const auto& [text, fault] : cases) {
    try {
      // Each text is valid JSON, so a throw comes from Register and not from the parser, whose own
      // error type the catch below would not take. The last argument names the source, which the
      // message must repeat.
      ModelLibrary::Register(json::parse(text), engine->resources(), "case.json");
      ADD_FAILURE() << text << " was accepted";
    } catch (const ModelDescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(fault), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("case.json"), std::string::npos) << e.what();
    }
  }
  // All cases ran against the same resources, so one look after the loop shows a model left under
  // its bare name by a refused description.
  EXPECT_FALSE(engine->resources().Exists("A"));  // nothing half-registered
}

TEST_F(ModelLibraryTest, EachMaterialSlotGetsItsOwnCopyOnce) {
  auto first = std::make_shared<Material>("a"), second = std::make_shared<Material>("b");
  MeshRenderer r;
  r.sharedMaterials = {first, second};
  Material* copy = r.materialAt(1);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, second.get());
  // Asking again must give the same pointer, or changes made through the first one would be lost
  // to later callers.
  EXPECT_EQ(r.materialAt(1), copy);  // made once
  copy->shader = Shader::Find("Other");
  EXPECT_EQ(second->shader, nullptr);  // the asset is untouched
  // Copying is per slot: asking for slot 1 leaves slot 0 on its asset.
  EXPECT_EQ(r.sharedMaterials[0], first);
  r.sharedMaterials[1] = second;  // an asset put back is copied again on next use
  // Compared with the asset only, since a new copy could land at the address of the earlier one.
  EXPECT_NE(r.materialAt(1), second.get());
  // With two slots, index 2 is one past the end and answers null.
  EXPECT_EQ(r.materialAt(2), nullptr);
}

// The pick-ups' models are made and ended all match long: a gone model's renderers give
// their materials list's and long mesh name's storage to the next model's, which still
// reads its own description's.
TEST_F(ModelLibraryTest, AGoneModelsRendererStorageGoesToTheNextModel) {
  // The mesh name has 24 characters, too long for the in-object buffer of the common std::string
  // implementations, so its data() points to storage that can be handed on.
  ModelLibrary::Register(json::parse(R"({"pack":"item","materials":[{"name":"a"},{"name":"b"}],"models":[
      {"name":"Pickup0001","renderer":{"kind":"mesh","mesh":"pickup_medkit_large_lod0","materials":["a","b"]}}]})"),
                         engine->resources());
  GameObject* first = Resources::Instantiate("item/Pickup0001");
  ASSERT_NE(first, nullptr);
  const auto* gone = first->GetComponent<MeshRenderer>();
  // These addresses are kept only to be compared later; once the renderer is gone they must not be
  // read through.
  const void* materialsStorage = gone->sharedMaterials.data();
  const char* meshStorage = gone->meshName.data();
  Object::Destroy(first);
  Frame();  // memory released

  GameObject* second = Resources::Instantiate("item/Pickup0001");
  const auto* made = second->GetComponent<MeshRenderer>();
  EXPECT_EQ(made->meshName, "pickup_medkit_large_lod0");
  // Kept names are shared by objects' names and mesh names: either may take it.
  EXPECT_TRUE(made->meshName.data() == meshStorage || second->name.data() == meshStorage)
      << "the gone mesh name's storage is taken again";
  // Exactly two: a reused list that was not emptied first would still carry the gone renderer's
  // entries.
  ASSERT_EQ(made->sharedMaterials.size(), 2u);
  EXPECT_EQ(made->sharedMaterials.data(), materialsStorage) << "the list in the gone renderer's";
  EXPECT_EQ(made->sharedMaterials[0], *Resources::Load<MaterialRef>("item/Materials/a"));
  EXPECT_EQ(made->sharedMaterials[1], *Resources::Load<MaterialRef>("item/Materials/b"));
}

}  // namespace
}  // namespace ht
