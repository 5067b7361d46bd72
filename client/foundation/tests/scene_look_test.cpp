/*
 * Covers the components that set a scene's appearance: fog and exposure, lights by quality tier,
 * post-processing, static batching, canvas layering, sprites and lightmaps. Most tests build an
 * object while it is inactive, fill in its fields and activate it, then read global shader values,
 * render settings or the engine's recorder. Several of these components keep a static instance,
 * and they differ in whether the first or the newest one wins. Global hooks are cleared after each
 * test.
 */
#include <gtest/gtest.h>

#include "client/foundation/atlas_manager.h"
#include "client/foundation/batch_this.h"
#include "client/foundation/canvas_layering.h"
#include "client/foundation/game_settings.h"
#include "client/foundation/graphics_director.h"
#include "client/foundation/lights_manager.h"
#include "client/foundation/post_process.h"
#include "client/foundation/prefab_lightmap.h"
#include "client/foundation/renderer_sorting.h"
#include "client/foundation/tests/client_fixture.h"
#include "platform/engine/canvas.h"
#include "platform/engine/camera.h"
#include "platform/engine/lighting.h"
#include "platform/engine/recorder.h"
#include "platform/engine/render_settings.h"
#include "platform/engine/renderer.h"
#include "platform/engine/shader.h"
#include "platform/engine/static_batching.h"

namespace ht::test {
namespace {

constexpr Color kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1}, kGrey{0.5f, 0.5f, 0.5f, 1};

// All four gradients run from red to blue, so a single position predicts every colour. The ranges
// are 0 to 100 along x and -50 to 50 for the second axis, which is matched against the character's
// z.
std::shared_ptr<GraphicsSettings> GradientLook() {
  auto look = std::make_shared<GraphicsSettings>();
  look->FogColor = kGrey;
  look->FogStartDistance = 12;
  look->FogMultiplier = 0.8f;
  look->useGradient = true;
  for (Gradient* g : {&look->fogColorGradient, &look->cloudColors, &look->topColors, &look->bottomColors})
    g->keys = {{0, kRed}, {1, kBlue}};
  look->startGradX = 0;
  look->endGradX = 100;
  look->startGradY = -50;
  look->endGradY = 50;
  return look;
}

class SceneLookTest : public ClientTest {
 protected:
  // The hooks are static and capture test locals by reference, so they must not survive the test.
  ~SceneLookTest() override { GraphicsDirector::hooks = {}; }
  // The look, exposure and gradient flag have to be set before activation, because the director
  // applies them to the shaders at that point.
  GraphicsDirector* MakeDirector(std::shared_ptr<GraphicsSettings> look, float exposure = 1) {
    GameObject* o = GameObject::Create("Graphics");
    o->SetActive(false);
    auto* d = o->AddComponent<GraphicsDirector>();
    d->currentSceneSettings = look;
    d->exposureValue = exposure;
    d->useGradient = look->useGradient;
    o->SetActive(true);
    return d;
  }
};

TEST_F(SceneLookTest, GradientFogFollowsTheCharacterAndAFixedLookDoesNot) {
  Vector3 character{0, 0, -50};
  // The lambda reads the local by reference, so assigning to `character` below moves the followed
  // character.
  GraphicsDirector::hooks.followedCharacterPosition = [&] { return std::optional<Vector3>(character); };
  MakeDirector(GradientLook());
  // These values are already there before any frame has run, so they come from activation and not
  // from the gradient update.
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_GlobalFogOffset"), 12);
  EXPECT_EQ(Shader::GetGlobalColor("_GlobalFogColor"), kGrey);
  Frame();
  Frame();
  EXPECT_EQ(RenderSettings::Current().fogColor, kRed) << "the start corner of both ranges";
  EXPECT_EQ(Shader::GetGlobalColor("_ColorTop"), kRed);
  // x is past its end and z = 0 is halfway, which together exceed the full range; the result stays
  // at the last key.
  character = {250, 0, 0};  // beyond the end of the x range
  Frame();
  Frame();
  Frame();
  EXPECT_EQ(RenderSettings::Current().fogColor, kBlue);
  EXPECT_EQ(Shader::GetGlobalColor("_CloudColor"), kBlue);
  EXPECT_EQ(Shader::GetGlobalColor("_GlobalFogColor"), kGrey) << "the gradient leaves the global fog colour";
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_GlobalFogMult"), 0.8f);
  // The fractions of the two axes add up: 25 / 100 = 0.25 and (-25 + 50) / 100 = 0.25 make 0.5, an
  // even mix of red and blue.
  character = {25, 0, -25};  // a quarter along each range: halfway
  Frame();
  Frame();
  Frame();
  EXPECT_TRUE(ApproxEqual(Vector3{RenderSettings::Current().fogColor.r, 0, RenderSettings::Current().fogColor.b},
                          Vector3{0.5f, 0, 0.5f}));

  // Switching to a fixed look stops the gradient for good.
  auto fixed = std::make_shared<GraphicsSettings>();
  fixed->FogColor = kRed;
  GraphicsDirector::instance->SetGraphicSettings(fixed);
  character = {0, 0, -50};
  // Blue is written over the fog colour by hand, so the red expected below shows that the colour
  // was set again afterwards.
  RenderSettings::Current().fogColor = kBlue;

  GraphicsDirector::instance->SetFog();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(RenderSettings::Current().fogColor, kRed);
}

TEST_F(SceneLookTest, ExposureZeroIsOneAndAMapDirectorPushesItsLook) {
  GraphicsDirector* menu = MakeDirector(std::make_shared<GraphicsSettings>(), 0);
  EXPECT_FLOAT_EQ(menu->exposureValue, 1);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Exposure"), 1);
  auto mapLook = std::make_shared<GraphicsSettings>();
  mapLook->FogColor = kBlue;
  // The second director does not become the instance; it hands its look to the first, which then
  // applies it.
  GraphicsDirector* map = MakeDirector(mapLook);
  EXPECT_EQ(GraphicsDirector::instance, menu);
  EXPECT_EQ(menu->currentSceneSettings, mapLook);
  EXPECT_EQ(Shader::GetGlobalColor("_GlobalFogColor"), kBlue);
  Object::Destroy(menu->gameObject());
  // The remaining map director does not take over when the first is destroyed.
  EXPECT_EQ(GraphicsDirector::instance, nullptr);
  (void)map;
}

TEST_F(SceneLookTest, DecorationAndProbesByQualityTier) {
  phase = AppPhase::Game;
  GameObject* ambient = GameObject::Create("Ambient");
  GameObject* props = GameObject::Create("Props");
  // The hook supplies the ambient object and the list of props that the director switches on and
  // off by tier.
  GraphicsDirector::hooks.matchDecoration = [&] {
    return std::optional<GraphicsDirector::MatchDecoration>({ambient, {props}});
  };
  auto probes = std::make_shared<LightProbes>();
  probes->positions.resize(8);
  // The probes are installed before the director is created, and must come back after a low tier
  // has removed them.
  LightmapSettings::Current().lightProbes = probes;
  GameObject* map = GameObject::Create("Map");
  GameObject* extras = GameObject::Create("Extra lights", &map->transform());
  GameObject* lamp = GameObject::Create("Lamp", &extras->transform());
  lamp->AddComponent<Light>();
  GameObject* sun = GameObject::Create("Sun", &map->transform());
  sun->SetActive(false);
  // The map is inactive while its lights are assigned, so activation sees the whole setup: extra
  // lights go off, the main light goes on and takes the ultra mask.
  map->SetActive(false);
  auto* lights = map->AddComponent<LightsManager>();
  lights->lightParents = {extras};
  lights->mainLight = sun->AddComponent<Light>();
  lights->maskUltra = 0x1ff;
  map->SetActive(true);
  EXPECT_FALSE(lamp->activeSelf());
  EXPECT_TRUE(sun->activeSelf());
  EXPECT_EQ(lights->mainLight->cullingMask, 0x1ff);

  GraphicsDirector* director = MakeDirector(std::make_shared<GraphicsSettings>());
  struct Case {
    int32_t tier;
    bool decoration, probes;
  };
  // Tier 0 has neither decoration nor probes, tier 1 has probes alone, and tiers 2 and 3 have
  // both. The step from 0 to 1 requires the removed probes to be restored, and the final 0 checks
  // that everything can be switched off again.
  for (Case c : {Case{0, false, false}, {1, false, true}, {2, true, true}, {3, true, true}, {0, false, false}}) {
    SCOPED_TRACE(c.tier);
    GameSettings::SetTier(ToggleUIMod::ToggleUIType::Quality, c.tier);
    // The director and the lights manager each read the tier only when asked, so both are called
    // after it changes.
    director->Setup();
    lights->ChangeLightSettings();
    EXPECT_EQ(ambient->activeSelf(), c.decoration);
    EXPECT_EQ(props->activeSelf(), c.decoration);
    EXPECT_EQ(LightmapSettings::Current().lightProbes != nullptr, c.probes);
    EXPECT_TRUE(sun->activeSelf());
  }
  // A manager without a main light ends its step quietly.
  lights->mainLight = nullptr;
  lights->ChangeLightSettings();
}

TEST_F(SceneLookTest, TheNewestLightsManagerReplacesTheOld) {
  auto* first = GameObject::Create("A")->AddComponent<LightsManager>();
  // A Ref reads as null once its object is destroyed, whereas the raw pointer `first` would simply
  // dangle.
  Ref<LightsManager> old = first;
  auto* second = GameObject::Create("B")->AddComponent<LightsManager>();
  EXPECT_EQ(LightsManager::instance, second);
  EXPECT_EQ(old, nullptr);
}

TEST_F(SceneLookTest, PostProcessPassAndFreeze) {
  GameObject* cam = GameObject::Create("Main Camera");
  auto* camera = cam->AddComponent<Camera>();
  auto* pass = cam->AddComponent<PostProcess>();
  // The pass pushes its colour values to the shader globals as soon as it is added, and uses this
  // material later, when the camera renders.
  pass->postProcessMaterial = std::make_shared<Material>("ColorGrade", Shader::Find("Hidden/ColorGrade"));
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_BlackInput"), 0.05f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Saturation"), 0.4f);
  camera->Render();
  auto blits = Engine::Current().recorder().Find("renderer", "Blit");
  ASSERT_EQ(blits.size(), 1u);
  EXPECT_EQ(blits[0].values, (std::vector<std::string>{"Main Camera image", "ColorGrade"}));
  pass->SetFreeze(true);
  pass->SetFreezeAmount(0.7f);
  EXPECT_TRUE(pass->postProcessMaterial->IsKeywordEnabled("_FROZEN"));
  // Disabling has to undo the pass's effects: the freeze keyword and amount on the material, and
  // the global colour inputs, which would otherwise keep affecting other shaders.
  pass->SetEnabled(false);
  EXPECT_FALSE(pass->postProcessMaterial->IsKeywordEnabled("_FROZEN"));
  EXPECT_EQ(pass->postProcessMaterial->GetFloat("_FreezeValue"), 0.0f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_BlackInput"), 0);
  camera->Render();
  // The recorder keeps earlier entries, so a count still at 1 means the second render added no
  // blit.
  EXPECT_EQ(Engine::Current().recorder().Find("renderer", "Blit").size(), 1u) << "a disabled pass draws nothing";
}

TEST_F(SceneLookTest, BatchingGroupsRenderersByMaterial) {
  auto stone = std::make_shared<Material>("Stone");
  auto wood = std::make_shared<Material>("Wood");
  // Creates an inactive root with one child renderer per material, named after the root plus an
  // index, so "B0" can be looked up later. reorderHierarchy makes the component regroup children
  // by material.
  auto makeSet = [&](const char* name, std::vector<std::shared_ptr<Material>> materials) {
    GameObject* root = GameObject::Create(name);
    root->SetActive(false);
    int i = 0;
    for (const auto& m : materials) {
      auto* r = GameObject::Create(std::string(name) + std::to_string(i++), &root->transform())->AddComponent<MeshRenderer>();
      r->SetSharedMaterial(m);
    }
    root->AddComponent<BatchThis>()->reorderHierarchy = true;
    return root;
  };
  // Set A gives two groups, Stone with two renderers and Wood with one. Set B's only stone
  // renderer should find the existing Stone root.
  GameObject* a = makeSet("A", {stone, wood, stone});
  GameObject* b = makeSet("B", {stone});
  a->SetActive(true);
  Frame();
  b->SetActive(true);
  Frame();
  // This is a reference to the live list, so the third group added at the end shows up without
  // fetching it again.
  const auto& groups = StaticBatching::Current().groups;
  ASSERT_EQ(groups.size(), 2u) << "the second set made no group of its own";
  EXPECT_EQ(groups[0].rootName, "Stone");
  EXPECT_EQ(groups[0].renderers.size(), 2u);
  EXPECT_EQ(groups[1].rootName, "Wood");
  GameObject* b0 = GameObject::Find("B0");
  ASSERT_NE(b0, nullptr);
  EXPECT_EQ(b0->transform().parent()->gameObject()->name, "Stone");
  // The late renderer is moved under the Stone root but does not join the batch that was already
  // combined there.
  EXPECT_FALSE(b0->GetComponent<MeshRenderer>()->isPartOfStaticBatch);

  // Without reordering, the whole set becomes one group named after its own root, whatever the
  // materials are.
  GameObject* plain = GameObject::Create("Plain");
  plain->SetActive(false);
  GameObject::Create("P0", &plain->transform())->AddComponent<MeshRenderer>();
  plain->AddComponent<BatchThis>();
  plain->SetActive(true);
  Frame();
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[2].rootName, "Plain");
}

TEST_F(SceneLookTest, CanvasAndEffectLayering) {
  int32_t hud = SortingLayers::Current().Add("HUD");
  GameObject* outer = GameObject::Create("Menu");
  auto* canvas = outer->AddComponent<Canvas>();
  canvas->sortingLayerID = hud;
  canvas->sortingOrder = 10;
  outer->layer = 5;
  GameObject* panel = GameObject::Create("Panel", &outer->transform());
  GameObject* nested = GameObject::Create("Popup", &panel->transform());
  // The nested canvas is inactive until the layer changer is attached, so both start up together.
  nested->SetActive(false);
  auto* inner = nested->AddComponent<Canvas>();
  nested->AddComponent<CanvasLayerChanger>();
  nested->SetActive(true);
  EXPECT_TRUE(inner->overrideSorting);
  EXPECT_EQ(inner->sortingLayerID, hud);
  // The nested canvas takes the outer order plus one, 10 + 1, along with its sorting layer and
  // object layer, which draws it just above its parent.
  EXPECT_EQ(inner->effectiveSortingOrder(), 11);
  EXPECT_EQ(nested->layer, 5);

  auto addEffect = [](GameObject* parent) {
    GameObject* fx = GameObject::Create("Sparkles", parent != nullptr ? &parent->transform() : nullptr);
    fx->SetActive(false);
    auto* r = fx->AddComponent<ParticleSystemRenderer>();
    r->sortingOrder = 3;
    auto* layer = fx->AddComponent<VFXLayerCanvas>();
    layer->vfxRenderer = r;
    layer->overrideSortingOrder = 2;
    fx->SetActive(true);
    return r;
  };
  ParticleSystemRenderer* inside = addEffect(nested);
  // The effect ends up above both canvases, at 10 and 11, and on their sorting layer.
  EXPECT_EQ(inside->sortingOrder, 13);
  EXPECT_EQ(inside->sortingLayerID, hud);
  ParticleSystemRenderer* outside = addEffect(nullptr);
  EXPECT_EQ(outside->sortingOrder, 3) << "no canvas above: unchanged";
  EXPECT_EQ(outside->sortingLayerID, 0);

  auto* first = GameObject::Create("Front1")->AddComponent<CanvasCurrentFront>();
  auto* second = GameObject::Create("Front2")->AddComponent<CanvasCurrentFront>();
  // The most recently created front canvas becomes the instance.
  EXPECT_EQ(CanvasCurrentFront::instance, second);
  (void)first;
}

TEST_F(SceneLookTest, SpritesLightmapSlotsAndSorting) {
  auto atlas = std::make_shared<SpriteAtlas>("UI");
  atlas->Add(std::make_shared<Sprite>(Sprite{.name = "IconCoin", .texture = nullptr}));
  auto* atlasManager = GameObject::Create("Atlas")->AddComponent<AtlasManager>();
  atlasManager->uiAtlas = atlas;
  ASSERT_NE(atlasManager->GetSprite(Structs::AtlasTypes::UI, "IconCoin"), nullptr);
  // An unknown sprite name and an atlas type with no atlas both return null instead of failing.
  EXPECT_EQ(atlasManager->GetSprite(Structs::AtlasTypes::UI, "IconGem"), nullptr);
  EXPECT_EQ(atlasManager->GetSprite(static_cast<Structs::AtlasTypes>(1), "IconCoin"), nullptr);

  GameObject* prop = GameObject::Create("Prop");
  prop->SetActive(false);
  auto* mesh = prop->AddComponent<MeshRenderer>();
  auto* helper = prop->AddComponent<PrefabLightmapHelper>();
  helper->lightmapScaleOffset = {0.25f, 0.25f, 0.5f, 0.75f};
  auto* sorting = prop->AddComponent<RendererSorting>();
  sorting->sortingLayerID = 2;
  sorting->sortingOrder = -4;
  prop->SetActive(true);
  // Activation gives the renderer lightmap slot 0 and the stored scale and offset; clearing sets
  // the index to -1, which means no lightmap.
  EXPECT_EQ(mesh->lightmapIndex, 0);
  EXPECT_EQ(mesh->lightmapScaleOffset, (Vector4{0.25f, 0.25f, 0.5f, 0.75f}));
  EXPECT_EQ(mesh->sortingOrder, -4);
  helper->ClearLightmapData();
  EXPECT_EQ(mesh->lightmapIndex, -1);

  auto* first = GameObject::Create("LM1")->AddComponent<PrefabLightmapManager>();
  first->AddKey("Rock", {{0, 0, 0}});
  // The second manager is already gone when AddComponent returns, so only a Ref can be checked
  // here. Unlike the lights manager, the first one stays.
  Ref<PrefabLightmapManager> second = GameObject::Create("LM2")->AddComponent<PrefabLightmapManager>();
  EXPECT_EQ(PrefabLightmapManager::instance, first);
  EXPECT_EQ(second, nullptr) << "a second manager removes itself";
  EXPECT_TRUE(first->CheckKey("Rock"));
  // A missing key throws, so callers that are unsure need CheckKey() first.
  EXPECT_THROW(first->GetKey("Tree"), std::out_of_range);
}

}  // namespace
}  // namespace ht::test
