#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// A block copied over another (a renderer's block written every frame of an effect)
// ends equal to its source, whichever names the two held.
TEST_F(GraphicsStateTest, ABlockCopiedOverAnotherHoldsExactlyTheSourcesValues) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, float>> to, from;
  };
  const std::string longName = "_SeeThruLightColour";  // a name longer than a short string holds
  const Case cases[] = {
      {"onto an empty block", {}, {{"_A", 1}, {longName, 2}}},
      {"emptied", {{"_A", 1}, {longName, 2}}, {}},
      {"the same names", {{"_A", 1}, {longName, 2}}, {{"_A", 3}, {longName, 4}}},
      {"no name shared", {{"_A", 1}, {"_C", 2}}, {{"_B", 3}, {"_D", 4}}},
      {"names between and after", {{"_B", 1}, {"_D", 2}}, {{"_A", 3}, {"_B", 4}, {"_C", 5}, {"_E", 6}}},
      {"names dropped between", {{"_A", 1}, {"_B", 2}, {"_C", 3}, {"_D", 4}}, {{"_A", 5}, {"_D", 6}}},
  };
  for (const Case& c : cases) {
    MaterialPropertyBlock to, from;
    for (const auto& [name, v] : c.to) {
      to.SetFloat(name, v);
      to.SetColor(name, {v, 0, 0, 1});
    }
    for (const auto& [name, v] : c.from) {
      from.SetFloat(name, v);
      from.SetVector(name, {0, v, 0, 0});
    }
    to = from;
    for (const auto& list : {c.to, c.from})
      for (const auto& [name, v] : list) {
        EXPECT_EQ(to.GetFloat(name), from.GetFloat(name)) << c.what << " " << name;
        EXPECT_EQ(to.GetColor(name), from.GetColor(name)) << c.what << " " << name;
        EXPECT_EQ(to.GetVector(name), from.GetVector(name)) << c.what << " " << name;
      }
    EXPECT_EQ(to.isEmpty(), from.isEmpty()) << c.what;
  }
  MaterialPropertyBlock self;
  self.SetFloat("_A", 1);
  const MaterialPropertyBlock& same = self;
  self = same;
  EXPECT_EQ(self.GetFloat("_A"), 1.0f) << "a block copied over itself keeps its values";
}

// A block writes its last name again without looking it up: the writes of a block made,
// moved or copied from another, and those of the one moved from, land in their own block.
TEST_F(GraphicsStateTest, ABlocksWritesLandInItselfThroughCopiesAndMoves) {
  MaterialPropertyBlock a;
  a.SetFloat("_A", 1);
  a.SetFloat("_B", 2);
  a.SetFloat("_A", 3);
  a.SetColor("_A", {0, 1, 0, 1});
  a.SetVector("_A", {0, 0, 1, 0});
  EXPECT_EQ(a.GetFloat("_A"), 3.0f);
  EXPECT_EQ(a.GetFloat("_B"), 2.0f);

  MaterialPropertyBlock moved = std::move(a);
  a.SetFloat("_A", 4);
  a.SetColor("_A", {1, 1, 1, 1});
  a.SetVector("_A", {1, 1, 1, 1});
  EXPECT_EQ(moved.GetFloat("_A"), 3.0f) << "the block moved from writes its own";
  EXPECT_EQ(moved.GetColor("_A"), (Color{0, 1, 0, 1}));
  EXPECT_EQ(moved.GetVector("_A"), (Vector4{0, 0, 1, 0}));
  EXPECT_EQ(a.GetFloat("_A"), 4.0f);
  EXPECT_FALSE(a.GetFloat("_B").has_value());

  MaterialPropertyBlock copy = moved;
  copy.SetFloat("_A", 5);
  EXPECT_EQ(moved.GetFloat("_A"), 3.0f) << "a copy writes its own";
  EXPECT_EQ(copy.GetFloat("_A"), 5.0f);

  MaterialPropertyBlock over;
  over.SetFloat("_A", 6);
  over = std::move(copy);  // its old entries go
  over.SetFloat("_A", 7);
  copy.SetFloat("_A", 8);
  EXPECT_EQ(over.GetFloat("_A"), 7.0f);
  EXPECT_EQ(over.GetFloat("_B"), 2.0f);
  EXPECT_EQ(copy.GetFloat("_A"), 8.0f);

  over = moved;  // copied over: its names and entries stay
  over.SetFloat("_A", 9);
  EXPECT_EQ(over.GetFloat("_A"), 9.0f);
  EXPECT_EQ(moved.GetFloat("_A"), 3.0f);
  over.Clear();
  over.SetFloat("_A", 10);
  EXPECT_EQ(over.GetFloat("_A"), 10.0f);
  EXPECT_FALSE(over.GetFloat("_B").has_value());
}

// Copies over a block that came to hold the same names as its source copy the values in
// step: a name either side gains afterwards still takes part in the next copy.
TEST_F(GraphicsStateTest, BlocksWithTheSameNamesStayEqualThroughLaterNames) {
  MaterialPropertyBlock from, to;
  from.ReserveFloat("_A");
  from.SetFloat("_C", 1);
  to = from;  // the same names now
  from.SetFloat("_A", 2);
  to = from;
  EXPECT_EQ(to.GetFloat("_A"), 2.0f);
  EXPECT_EQ(to.GetFloat("_C"), 1.0f);

  from.SetFloat("_B", 3);  // a name the copy does not hold yet
  to = from;
  EXPECT_EQ(to.GetFloat("_B"), 3.0f);
  to.SetFloat("_D", 4);  // and one the source does not hold
  to = from;
  EXPECT_FALSE(to.GetFloat("_D").has_value());
  EXPECT_EQ(to.GetFloat("_B"), 3.0f);

  MaterialPropertyBlock copy = from;  // a copy holds the same names
  copy.SetColor("_Tint", {1, 0, 0, 1});
  from.SetFloat("_A", 5);
  from.ReserveColor("_Other");
  copy = from;
  EXPECT_EQ(copy.GetFloat("_A"), 5.0f);
  EXPECT_FALSE(copy.GetColor("_Tint").has_value());

  MaterialPropertyBlock moved = std::move(copy);
  copy.SetVector("_V", {1, 2, 3, 4});  // the block moved from holds no name of before
  moved = copy;
  EXPECT_FALSE(moved.GetFloat("_A").has_value());
  EXPECT_EQ(moved.GetVector("_V"), (Vector4{1, 2, 3, 4}));
}

// A slot writes its block's value without a look-up, and finds its place again in any
// other block: one it was not taken from, or one whose entries went since.
TEST_F(GraphicsStateTest, ASlotWritesTheBlockItIsUsedOn) {
  MaterialPropertyBlock::Slot<float> slot;
  MaterialPropertyBlock a;
  a.SetFloat(slot, "_D", 1);
  a.SetFloat(slot, "_D", 2);
  EXPECT_EQ(a.GetFloat("_D"), 2.0f);

  MaterialPropertyBlock b = a;  // entries of its own
  b.SetFloat(slot, "_D", 3);
  EXPECT_EQ(b.GetFloat("_D"), 3.0f);
  EXPECT_EQ(a.GetFloat("_D"), 2.0f);
  a.SetFloat(slot, "_D", 4);
  EXPECT_EQ(a.GetFloat("_D"), 4.0f);
  EXPECT_EQ(b.GetFloat("_D"), 3.0f);

  MaterialPropertyBlock other;
  other.SetFloat("_D", 9);
  a = other;  // copied over: the entries stay
  a.SetFloat(slot, "_D", 5);
  EXPECT_EQ(a.GetFloat("_D"), 5.0f);
  EXPECT_EQ(other.GetFloat("_D"), 9.0f);

  a = std::move(other);  // moved over: its entries went
  a.SetFloat(slot, "_D", 6);
  EXPECT_EQ(a.GetFloat("_D"), 6.0f);
  MaterialPropertyBlock::Slot<float> kept;
  MaterialPropertyBlock c;
  c.SetFloat(kept, "_D", 7);
  MaterialPropertyBlock d = std::move(c);
  c.SetFloat(kept, "_D", 8);  // the block moved from writes its own
  EXPECT_EQ(c.GetFloat("_D"), 8.0f);
  EXPECT_EQ(d.GetFloat("_D"), 7.0f);

  // A name a slot makes is a name the block holds: a copy over another takes it along.
  MaterialPropertyBlock e, f;
  f = e;
  MaterialPropertyBlock::Slot<Color> colour;
  e.SetColor(colour, "_C", {0, 1, 0, 1});
  f = e;
  EXPECT_EQ(f.GetColor("_C"), (Color{0, 1, 0, 1}));
}

// Room made for a value (a character's effect channels at its model's build) reads as no
// value, until written, through copies, clears and copies of other blocks over it.
TEST_F(GraphicsStateTest, AReservedNameReadsAbsentUntilItIsWritten) {
  MaterialPropertyBlock block;
  block.SetColor("_Tint", Color{1, 0, 0, 1});
  block.ReserveColor("_Tint");  // room for a name already written keeps its value
  block.ReserveVector("_CharVFX");
  block.ReserveFloat("_Dissolve");
  EXPECT_EQ(block.GetColor("_Tint"), (Color{1, 0, 0, 1}));
  EXPECT_FALSE(block.GetVector("_CharVFX").has_value());
  EXPECT_FALSE(block.GetFloat("_Dissolve").has_value());

  MaterialPropertyBlock reservedOnly;
  reservedOnly.ReserveVector("_CharVFX");
  EXPECT_TRUE(reservedOnly.isEmpty());
  MaterialPropertyBlock copied = reservedOnly;
  EXPECT_TRUE(copied.isEmpty());
  copied = block;
  EXPECT_EQ(copied.GetColor("_Tint"), (Color{1, 0, 0, 1}));
  EXPECT_FALSE(copied.GetVector("_CharVFX").has_value()) << "room is copied as room, not as a value";

  block.SetVector("_CharVFX", {1, 0, 0, 0});
  EXPECT_EQ(block.GetVector("_CharVFX"), (Vector4{1, 0, 0, 0}));
  EXPECT_FALSE(block.GetFloat("_CharVFX").has_value()) << "a vector's room holds no float";
  block = reservedOnly;  // the other names stay as room only
  EXPECT_TRUE(block.isEmpty());
  EXPECT_FALSE(block.GetColor("_Tint").has_value());
  EXPECT_FALSE(block.GetVector("_CharVFX").has_value());
  block.SetFloat("_Dissolve", 0.5f);
  EXPECT_EQ(block.GetFloat("_Dissolve"), 0.5f);
  block.Clear();
  EXPECT_TRUE(block.isEmpty());
  EXPECT_FALSE(block.GetFloat("_Dissolve").has_value());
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
