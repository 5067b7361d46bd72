// Where the autoplay's pilots touch the screen: a control is touchable while it is shown,
// at the middle of its on-screen rectangle; the match controls are found by name.
//
//   Vector2 c; Rect r;
//   if (CentreOf(MatchControl("Stick"), c, &r)) ...
#pragma once

#include <string>

#include "platform/engine/math.h"

namespace ht {

class GameObject;

// Shown in the hierarchy and not faded out untouchable by a group above it (a null
// object is not).
bool Visible(const GameObject* o);
// The middle of a shown object's screen rectangle (and the rectangle); false while it is
// hidden or has no rectangle.
bool CentreOf(const GameObject* o, Vector2& centre, Rect* rect = nullptr);
// A match control of the map scene's world by name ("Stick", "ButtonShoot", ...).
GameObject* MatchControl(const std::string& name);

}  // namespace ht
