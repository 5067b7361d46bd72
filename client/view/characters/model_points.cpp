#include "client/view/characters/model_points.h"

#include "platform/engine/game_object.h"

namespace ht {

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
}

}  // namespace ht
