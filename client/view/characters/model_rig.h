// The animation handler and IK master of a model, as far as model assembly and the weapon
// models set them: the animation and inverse kinematics behaviour itself is built on
// these fields by the animation components.
#pragma once

#include <map>
#include <string>

#include "client/view/characters/animation_handler.h"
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

// The model's animation view; it turns ready once it has taken its first state from the
// frames.
class CharacterAnimationView final : public Component {
 public:
  bool ready = false;
};

}  // namespace ht
