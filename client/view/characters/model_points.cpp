/*
 * Looks up a model's anchors by node name and makes sure each foot found has a trigger sphere.
 * Wire assigns the anchors first, since the triggers hang below the feet, and calls CreateTrigger
 * where a trigger is missing.
 */
#include "client/view/characters/model_points.h"

#include "client/view/characters/foot_trigger.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"

namespace ht {

// Every anchor is assigned anew, so a repeated call also clears those whose node has gone.
void ModelPoints::Wire() {
  Transform& root = transform();
  rightWeaponPoint = root.FindDeep("RightWeaponPoint");
  leftWeaponPoint = root.FindDeep("LeftWeaponPoint");
  rightIkHandPoint = root.FindDeep("RightIkHandPoint");
  leftIkHandPoint = root.FindDeep("LeftIkHandPoint");
  weaponPoint = root.FindDeep("Weapons");
  spineBackpack = root.FindDeep("SpineBackpack");
  footL = root.FindDeep("FootL");
  footR = root.FindDeep("FootR");
  rootBone = root.FindDeep("Root");
  headBone = root.FindDeep("Head");
  leftHandBone = root.FindDeep("HandL");
  rightHandBone = root.FindDeep("HandR");
  // A model is built once per character, so its feet get their triggers here.
  auto trigger = [this](const char* name, Transform* foot, bool left) -> Transform* {
    if (foot == nullptr) return nullptr;
    // An existing trigger of that name is reused, so wiring twice does not give a foot two
    // spheres.
    Transform* made = foot->FindDeep(name);
    if (made == nullptr) made = CreateTrigger(name, foot);
    // Set for found and new triggers alike, because CreateTrigger does not know the side.
    if (auto* step = made->gameObject()->GetComponent<FootTrigger>()) step->leftFoot = left;
    return made;
  };
  footLTrigger = trigger("FootLTrigger", footL, true);
  footRTrigger = trigger("FootRTrigger", footR, false);
}

// The new trigger refers back to this model's transform, and does not yet carry its side; Wire
// sets that.
Transform* ModelPoints::CreateTrigger(const char* name, Transform* parent) {
  GameObject* object = GameObject::Create(name, parent);
  object->layer = FootTrigger::kLayer;
  Transform& t = object->transform();
  t.SetLocalPosition(Vector3::Zero());
  t.SetLocalRotation(Quaternion::Identity());
  t.SetLocalScale(Vector3::One());
  auto* sphere = object->AddComponent<SphereCollider>();
  sphere->isTrigger = true;
  sphere->radius = FootTrigger::kRadius;
  object->AddComponent<FootTrigger>()->model = &transform();
  return &t;
}

}  // namespace ht
