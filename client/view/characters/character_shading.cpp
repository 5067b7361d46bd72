/*
 * Blends a point's albedo toward three effect tints, adds directional light on top, then tests its
 * noise against two dissolve thresholds. Values missing from the block count as zero.
 */
#include "client/view/characters/character_shading.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/shader.h"

namespace ht {
namespace {

constexpr Color kHitTint{1, 0.15f, 0.15f, 1};
constexpr Color kHealTint{0.35f, 1, 0.45f, 1};
constexpr Color kPortalTint{0.55f, 0.3f, 1, 1};
constexpr float kHitStrength = 0.8f, kHealStrength = 0.6f, kPortalStrength = 0.7f, kLightStrength = 0.5f;

// The tints' alpha is 1, so blending would make a translucent point more opaque; its own alpha is
// put back.
Color Tinted(Color c, Color tint, float amount) {
  Color out = Color::Lerp(c, tint, amount);
  out.a = c.a;
  return out;
}

}  // namespace

CharacterShade ShadeCharacterPoint(const MaterialPropertyBlock& block, Color albedo, float noise, Vector3 normal) {
  const Vector4 vfx = block.GetVector("_CharVFX").value_or(Vector4{});
  CharacterShade shade;
  Color c = albedo;
  // Order matters, as each tint covers the earlier ones: at full amounts heal leaves 0.4 of the
  // hit result and portal 0.3 of that.
  c = Tinted(c, kHitTint, vfx.x * kHitStrength);
  c = Tinted(c, kHealTint, vfx.y * kHealStrength);
  c = Tinted(c, kPortalTint, vfx.z * kPortalStrength);

  const Vector4 dir = block.GetVector("_volLightDir").value_or(Vector4{});
  const Color light = block.GetColor("_volLightCol").value_or(Color{0, 0, 0, 0});
  const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
  // A missing or zero direction adds no light and never reaches the division.
  if (length > 1e-6f) {
    // The direction runs from the light to the character: the lit side faces against it.
    const float facing = std::max(0.0f, -(normal.x * dir.x + normal.y * dir.y + normal.z * dir.z) / length);
    const float k = facing * kLightStrength;
    c.r = std::min(1.0f, c.r + light.r * k);
    c.g = std::min(1.0f, c.g + light.g * k);
    c.b = std::min(1.0f, c.b + light.b * k);
  }
  shade.color = c;

  const float death = block.GetFloat("_DontFeelWell").value_or(0);
  // Equality still draws, so a death value of 0 hides nothing.
  shade.drawn = noise >= death;
  if (Shader::IsKeywordEnabled("_CHARDISSOLVE") && noise < Shader::GetGlobalFloat("_CharDissolve")) shade.drawn = false;
  return shade;
}

}  // namespace ht
