// ModelPoints: the named anchors of a character model. A model description names its
// nodes; Wire finds them below the model's root, so the same component serves every base
// model. Anchors a model lacks stay null.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class Transform;

class ModelPoints final : public Component {
 public:
  Transform* rightWeaponPoint = nullptr;  // parent of every hand-held model
  Transform* leftWeaponPoint = nullptr;
  Transform* rightIkHandPoint = nullptr;
  Transform* leftIkHandPoint = nullptr;
  Transform* weaponPoint = nullptr;       // where a skin's weapon effect goes ("Weapons")
  Transform* spineBackpack = nullptr;     // parent of the backpack
  Transform* footL = nullptr;
  Transform* footR = nullptr;
  Transform* rootBone = nullptr;
  Transform* headBone = nullptr;
  Transform* leftHandBone = nullptr;
  Transform* rightHandBone = nullptr;
  Vector3 offetBaseDetect;

  // Node names of the model descriptions.
  void Wire();
};

}  // namespace ht
