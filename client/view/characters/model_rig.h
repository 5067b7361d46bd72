// The IK master of a model, as far as model assembly and the weapon models set it (the
// inverse kinematics behaviour itself is built on these fields), and the model's animation
// handler and animation view (their own headers).
#pragma once

#include <map>
#include <string>

#include "client/view/characters/animation_handler.h"
#include "client/view/characters/character_animation_view.h"
#include "platform/engine/component.h"

namespace ht {

class CharacterModelsManager;
class CharacterVFXManager;
class GameObject;
class Transform;

class IkMaster final : public Component {
 public:
  Transform* target = nullptr;               // look and IK target of the whole model
  float weightArms = 0;                      // 0: arms follow the animation; 1: left hand on the grip
  Transform* leftHandFinalTarget = nullptr;  // the ranged weapon's left-hand grip
};

}  // namespace ht
