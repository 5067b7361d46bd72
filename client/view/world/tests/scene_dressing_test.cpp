// Scene dressing: the random picture's cells, a car without renderers, the one object that
// survives, a billboard without a camera, and bakes and flickers that never divide by zero.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "client/view/world/scene_dressing.h"
#include "platform/engine/game_object.h"
#include "platform/engine/lighting.h"
#include "platform/engine/renderer.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"

namespace ht::test {
namespace {

// Builds small objects in a fresh test engine and checks what their dressing components leave
// behind: a property block, a rotation, a bake or a light's intensity. Some checks call the
// component directly, such as PickCell or SetColors; others need activation or RunFrame to drive
// it. Where a component reads its fields on being enabled, the fields are set first, or OnEnable
// is called again by hand.
class SceneDressingTest : public EngineTest {};

TEST_F(SceneDressingTest, APictureFrameShowsItsOrientationsCellsAndRareOnesAsOftenAsAsked) {
  using O = RandomPictureFrame::Orientation;
  std::set<int> horizontal, vertical;
  // The sweep takes about a hundred values of u, enough to land in each cell of a set. With 1 as
  // the second argument, a third of 50 gives the common cells and 0.5 the rare ones.
  for (float u = 0; u < 1; u += 0.01f) {
    horizontal.insert(RandomPictureFrame::PickCell(O::horizontal, 1, 50, u));
    vertical.insert(RandomPictureFrame::PickCell(O::vertical, 1, 50, u));
    EXPECT_EQ(RandomPictureFrame::PickCell(O::horizontal, 1, 0.5f, u), 3);
    const int rare = RandomPictureFrame::PickCell(O::vertical, 1, 0.5f, u);
    EXPECT_TRUE(rare >= 13 && rare <= 15) << rare;
  }
  EXPECT_EQ(horizontal, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(vertical, (std::set<int>{5, 6, 7, 8, 9, 10, 11, 12}));
  // Drawn on the object: about one frame in a hundred is rare, and cell 4 never shows.
  int rare = 0;
  GameObject* wall = GameObject::Create("Wall");
  auto* renderer = wall->AddComponent<MeshRenderer>();
  for (int i = 0; i < 4000; ++i) {
    GameObject* o = GameObject::Create("Frame", &wall->transform());
    auto* frame = o->AddComponent<RandomPictureFrame>();
    frame->meshRenderer = renderer;
    frame->OnEnable();
    EXPECT_NE(frame->cell, 4);
    // Cells 13 to 15 are the vertical rare ones; the horizontal rare cell, 3, would not be counted
    // here.
    if (frame->cell >= 13) ++rare;
  }
  // One in a hundred of 4000 frames is about 40, with a spread near 6, so chance alone hardly ever
  // leaves 10 to 90.
  EXPECT_GT(rare, 10);
  EXPECT_LT(rare, 90);
  const auto st = renderer->GetPropertyBlock().GetVector("_MainTex_ST");
  ASSERT_TRUE(st.has_value());
  // The frames share one renderer, so the block holds the last write; x is the horizontal tiling,
  // a quarter of the texture per cell.
  EXPECT_EQ(st->x, 0.25f);
}

TEST_F(SceneDressingTest, ACarWithoutRenderersAndABillboardWithoutACameraChangeNothing) {
  GameObject* car = GameObject::Create("Car");
  car->AddComponent<CarColor>();  // no renderers: nothing to paint, no failure
  GameObject* painted = GameObject::Create("Painted");
  auto* a = painted->AddComponent<MeshRenderer>();
  auto* b = GameObject::Create("Door", &painted->transform())->AddComponent<MeshRenderer>();
  // Inactive while its fields are filled, so that activation finds the colour and both renderers
  // already set.
  painted->SetActive(false);
  auto* paint = painted->AddComponent<CarColor>();
  paint->color = {1, 0, 0, 1};
  paint->renderers = {a, b};
  painted->SetActive(true);
  EXPECT_EQ(b->GetPropertyBlock().GetColor("_AlphaCol"), (Color{1, 0, 0, 1}));

  GameObject* sign = GameObject::Create("Sign");
  sign->transform().SetRotation(Quaternion::Euler(0, 30, 0));
  const Quaternion before = sign->transform().rotation();
  sign->AddComponent<BillyBoar>();
  for (int i = 0; i < 3; ++i) engine->RunFrame(1.0 / 60.0);
  EXPECT_EQ(sign->transform().rotation(), before);
}

TEST_F(SceneDressingTest, OnlyTheFirstObjectThatCanOnlyBeOneSurvives) {
  // A Ref compares equal to nullptr once its object is destroyed, which a raw pointer could not
  // show.
  Ref<GameObject> first = GameObject::Create("First");
  first->AddComponent<ItCanOnlyBeOne>();
  Ref<GameObject> second = GameObject::Create("Second");
  second->AddComponent<ItCanOnlyBeOne>();
  engine->RunFrame(1.0 / 60.0);
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(ItCanOnlyBeOne::Id(), first->InstanceId());
}

TEST_F(SceneDressingTest, ShadingAndFlickersOfNothingDivideByNothing) {
  GameObject* prop = GameObject::Create("Prop");
  auto* shading = prop->AddComponent<PropShading>();
  // Four distinct values, so that any write to the bake shows.
  shading->topBake = {1, 2, 3, 4};
  shading->SetColors({});  // a mesh without vertices
  EXPECT_EQ(shading->topBake, (Vector4{1, 2, 3, 4}));
  shading->vertices = {{0, 0, 0}, {0, 0, 0}};  // a mesh of one point: a box of no size
  shading->SetColors({});
  EXPECT_EQ(shading->topBake, (Vector4{1, 2, 3, 4}));
  shading->vertices = {{-1, 0, -1}, {1, 2, 1}};
  shading->SetColors({Color::White(), Color::White()});
  EXPECT_TRUE(std::isfinite(shading->botBake.x));
  // The corners span -1 to 1, 0 to 2 and -1 to 1, hence 2 on each axis.
  EXPECT_EQ(shading->dimensions, (Vector4{2, 2, 2, 0}));

  GameObject* lamp = GameObject::Create("Lamp");
  lamp->SetActive(false);
  auto* light = lamp->AddComponent<Light>();
  auto* helper = lamp->AddComponent<LightHelper>();
  helper->lightComponent = light;
  helper->animated = true;
  helper->flickerTime = 0;
  helper->flicker = AnimationCurve::Linear(0, 0.5f, 1, 1);
  lamp->SetActive(true);
  for (int i = 0; i < 5; ++i) engine->RunFrame(1.0 / 60.0);
  EXPECT_TRUE(std::isfinite(helper->t));
  // 0.5 is the curve's value at time 0: with no flicker time, the light stays at the curve's
  // start.
  EXPECT_FLOAT_EQ(light->intensity, 0.5f);
}

}  // namespace
}  // namespace ht::test
