// What the character shader draws from the effect values: the colour of one point of a
// character's skin and whether it is drawn at all. There is no GPU here; this is the
// shader's arithmetic, so what the hit, heal, portal, light and dissolve values do on screen
// can be checked.
//
//   hit, heal, portal   tint toward red, green and violet by their amounts
//   light               adds its colour where the surface faces the light
//   "_DontFeelWell"     the death dissolve: points whose noise is below it vanish
//   "_CharDissolve"     the intro dissolve, the same test, while "_CHARDISSOLVE" is on
#pragma once

#include "platform/engine/material.h"
#include "platform/engine/math.h"

namespace ht {

struct CharacterShade {
  Color color;
  bool drawn = true;
};

// `albedo` is the point's own colour, `noise` its dissolve threshold (0 to 1, from the
// dissolve texture), `normal` its unit surface normal in world space; the values are read
// from `block` and the global shader state.
CharacterShade ShadeCharacterPoint(const MaterialPropertyBlock& block, Color albedo, float noise, Vector3 normal);

}  // namespace ht
