// ModelPoints: the named anchors of a character model. A model description names its
// nodes; Wire finds them below the model's root, so the same component serves every base
// model. Anchors a model lacks stay null. Wire also gives each foot its foot trigger
// ("FootLTrigger", "FootRTrigger", see foot_trigger.h) when the model has that foot.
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
  Transform* footLTrigger = nullptr;
  Transform* footRTrigger = nullptr;
  Transform* rootBone = nullptr;
  Transform* headBone = nullptr;
  Transform* leftHandBone = nullptr;
  Transform* rightHandBone = nullptr;
  Vector3 offetBaseDetect;

  // Node names of the model descriptions.
  void Wire();
  // A foot trigger named `name` under `parent` (at its origin, unit scale) for this model.
  Transform* CreateTrigger(const char* name, Transform* parent);
};

}  // namespace ht
