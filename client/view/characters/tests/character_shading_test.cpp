// The character shader's arithmetic on the effect values.
#include <gtest/gtest.h>

#include "client/view/characters/character_shading.h"
#include "platform/engine/shader.h"
#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

class CharacterShadingTest : public EngineTest {};

TEST_F(CharacterShadingTest, EachValueShowsOnTheSkin) {
  // With equal channels, a gap of more than 0.1 between two of them can come only from the effect
  // under test.
  const Color grey{0.5f, 0.5f, 0.5f, 1};
  const Vector3 up{0, 1, 0};
  struct Case {
    const char* what;
    Vector4 vfx, lightDir;
    Color lightCol;
    float dissolve, noise;
    bool redder, greener, bluer, drawn;
  };
  // Each row changes one effect from the untouched state. The light vector is the way the light
  // travels, so {0, -3, 0} reaches a surface facing up and {0, 3, 0} does not. A point is drawn
  // while its noise is above the dissolve value: at 0.5, noise 0.6 stays and 0.4 goes; at 1 even
  // 0.99 goes.
  const Case cases[] = {
      {"untouched", {}, {}, {0, 0, 0, 1}, 0, 0.5f, false, false, false, true},
      {"hit", {1, 0, 0, 0}, {}, {0, 0, 0, 1}, 0, 0.5f, true, false, false, true},
      {"heal", {0, 1, 0, 0}, {}, {0, 0, 0, 1}, 0, 0.5f, false, true, false, true},
      {"portal", {0, 0, 1, 0}, {}, {0, 0, 0, 1}, 0, 0.5f, false, false, true, true},
      {"lit from above", {}, {0, -3, 0, 0}, {0, 0, 1, 1}, 0, 0.5f, false, false, true, true},
      {"lit from below", {}, {0, 3, 0, 0}, {0, 0, 1, 1}, 0, 0.5f, false, false, false, true},
      {"half dissolved, noise above", {}, {}, {0, 0, 0, 1}, 0.5f, 0.6f, false, false, false, true},
      {"half dissolved, noise below", {}, {}, {0, 0, 0, 1}, 0.5f, 0.4f, false, false, false, false},
      {"fully dissolved", {}, {}, {0, 0, 0, 1}, 1, 0.99f, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MaterialPropertyBlock block;
    block.SetVector("_CharVFX", c.vfx);
    block.SetVector("_volLightDir", c.lightDir);
    block.SetColor("_volLightCol", c.lightCol);
    block.SetFloat("_DontFeelWell", c.dissolve);
    const CharacterShade s = ShadeCharacterPoint(block, grey, c.noise, up);
    // Red must beat both other channels, while green is compared with red alone and blue with
    // green alone.
    EXPECT_EQ(s.color.r > s.color.g + 0.1f && s.color.r > s.color.b + 0.1f, c.redder);
    EXPECT_EQ(s.color.g > s.color.r + 0.1f, c.greener);
    EXPECT_EQ(s.color.b > s.color.g + 0.1f, c.bluer);
    EXPECT_EQ(s.drawn, c.drawn);
    EXPECT_EQ(s.color.a, 1.0f);
  }
}

TEST_F(CharacterShadingTest, TheIntroDissolveHidesEveryoneOnlyWhileItsKeywordIsOn) {
  // An empty block must count as no effects at all, so what is hidden below is due to the global
  // value.
  const MaterialPropertyBlock none;
  // 1.2 lies above the noise of 0.99 and would hide the point, but the value has no effect until
  // the keyword is on.
  Shader::SetGlobalFloat("_CharDissolve", 1.2f);
  EXPECT_TRUE(ShadeCharacterPoint(none, Color::White(), 0.99f, {0, 1, 0}).drawn);
  Shader::EnableKeyword("_CHARDISSOLVE");
  EXPECT_FALSE(ShadeCharacterPoint(none, Color::White(), 0.99f, {0, 1, 0}).drawn);
  // The intro uses the same rule as the death dissolve: at 0.5, noise 0.7 is drawn and 0.3 is not.
  Shader::SetGlobalFloat("_CharDissolve", 0.5f);
  EXPECT_TRUE(ShadeCharacterPoint(none, Color::White(), 0.7f, {0, 1, 0}).drawn);
  EXPECT_FALSE(ShadeCharacterPoint(none, Color::White(), 0.3f, {0, 1, 0}).drawn);
}

}  // namespace
}  // namespace ht::test
