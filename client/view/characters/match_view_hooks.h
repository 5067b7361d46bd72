// What the character views ask of the match around them (the match director, the follow
// camera, the HUD, the reconnect panel, the toast). The match presentation fills these in; unset
// hooks answer "none" and do nothing, so character views also work in menus and tests.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/math.h"
#include "platform/simengine/entity.h"

namespace ht {

struct MatchViewHooks {
  // The character the follow camera shows; none when no match character is watched.
  std::function<EntityRef()> watchedCharacter;
  // The local player's own character; none before it is announced.
  std::function<EntityRef()> localCharacter;
  // The follow camera: its object's world position and its current zoom distance.
  std::function<Vector3()> followCameraPosition;
  std::function<float()> followCameraDistance;
  // The follow camera rig's world rotation (tags and numbers face its way).
  std::function<Quaternion()> followCameraRotation;
  // The reconnect panel's message box, with an already localised text.
  std::function<void(const std::string&)> showReconnectMessage;
  // The follow camera refits its zoom to this character.
  std::function<void(EntityRef)> updateZoom;
  // The HUD forgets this character as its action and loot target.
  std::function<void(EntityRef)> forgetInteractTarget;
  // The local character is announced: the reconnect panel learns that it exists, and the
  // match director starts the intro camera (or, when rejoining, the reconnect camera).
  std::function<void()> markPlayerInstantiated;
  std::function<void()> showCameraMapPath;
  std::function<void()> showInitCamPlayerReconnect;
  // A toast with an already localised text at a vertical position.
  std::function<void(const std::string&, float)> showToast;

  EntityRef Watched() const { return watchedCharacter ? watchedCharacter() : EntityRef::None(); }
  EntityRef Local() const { return localCharacter ? localCharacter() : EntityRef::None(); }

  static MatchViewHooks& Current();  // one set per engine
};

}  // namespace ht
