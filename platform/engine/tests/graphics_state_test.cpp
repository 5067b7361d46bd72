#include <gtest/gtest.h>

#include "platform/engine/canvas.h"
#include "platform/engine/device.h"
#include "platform/engine/material.h"
#include "platform/engine/quality.h"
#include "platform/engine/recorder.h"
#include "platform/engine/renderer.h"
#include "platform/engine/shader.h"
#include "platform/engine/static_batching.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

class GraphicsStateTest : public EngineTest {};

TEST_F(GraphicsStateTest, ARenderersOwnMaterialLeavesTheSharedOneAlone) {
  auto shared = std::make_shared<Material>("Kid", Shader::Find("Character/Toon"));
  shared->SetColor("_SeeThruLightCol", Color{1, 0, 0, 1});
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  auto* ra = a->AddComponent<SkinnedMeshRenderer>();
  auto* rb = b->AddComponent<SkinnedMeshRenderer>();
  ra->SetSharedMaterial(shared);
  rb->SetSharedMaterial(shared);
  Material* own = ra->material();
  own->SetColor("_SeeThruLightCol", Color{0, 1, 0, 1});
  own->EnableKeyword("_OUTLINE");
  EXPECT_EQ(ra->material(), own) << "made once";
  EXPECT_EQ(own->name, "Kid (Instance)");
  EXPECT_EQ(own->shader, Shader::Find("Character/Toon"));
  EXPECT_EQ(rb->sharedMaterial()->GetColor("_SeeThruLightCol"), (Color{1, 0, 0, 1}));
  EXPECT_FALSE(shared->IsKeywordEnabled("_OUTLINE"));
  EXPECT_FALSE(shared->GetFloat("_Missing").has_value());
}

TEST_F(GraphicsStateTest, GlobalShaderStateIsKeptAndRecorded) {
  Shader::SetGlobalFloat("_Exposure", 1.5f);
  Shader::EnableKeyword("_LOWSPECS_ON");
  Shader::DisableKeyword("_LOWSPECS_ON");
  Shader::EnableKeyword("_LOWSPECS_ON");
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Exposure"), 1.5f);
  EXPECT_TRUE(Shader::IsKeywordEnabled("_LOWSPECS_ON"));
  EXPECT_FALSE(Shader::HasGlobal("_Never"));
  EXPECT_EQ(engine->recorder().Count("renderer", "EnableKeyword", "_LOWSPECS_ON"), 2);
  QualitySettings::Current().SetQualityLevel(9);
  EXPECT_EQ(QualitySettings::Current().level, 3);
}

TEST_F(GraphicsStateTest, ScreenAndDevice) {
  DeviceProfile p;
  p.screenWidth = 2000;
  p.screenHeight = 1000;
  p.safeArea = {100, 0, 1800, 1000};
  Device::Current().Apply(p);
  Screen::SetResolution(1000, 500, true);
  EXPECT_EQ(Screen::width(), 1000);
  EXPECT_EQ(Screen::nativeSize().x, 2000);
  EXPECT_EQ(Screen::safeArea(), (Rect{50, 0, 900, 500})) << "in render pixels";
  CanvasScaler scaler;
  scaler.uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler.referenceResolution = {1000, 1000};
  scaler.matchWidthOrHeight = 0;
  EXPECT_FLOAT_EQ(scaler.ScaleFor({2000, 1000}), 2);
  scaler.matchWidthOrHeight = 1;
  EXPECT_FLOAT_EQ(scaler.ScaleFor({2000, 1000}), 1);
  scaler.matchWidthOrHeight = 0.5f;
  EXPECT_NEAR(scaler.ScaleFor({2000, 1000}), 1.41421f, 1e-4);
}

TEST_F(GraphicsStateTest, ARendererIsBatchedOnce) {
  GameObject* wall = GameObject::Create("Wall");
  wall->AddComponent<MeshRenderer>();
  GameObject* hidden = GameObject::Create("Hidden");
  hidden->AddComponent<MeshRenderer>();
  hidden->SetActive(false);
  StaticBatching::Combine({wall, hidden}, wall);
  StaticBatching::Combine({wall}, wall);
  ASSERT_EQ(StaticBatching::Current().groups.size(), 1u);
  EXPECT_EQ(StaticBatching::Current().groups[0].renderers.size(), 1u);
}

}  // namespace
}  // namespace ht::test
