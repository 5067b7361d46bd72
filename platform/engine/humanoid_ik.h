// The IK bones of a humanoid animator's model: the limbs of the four IK goals and the
// bones the look-at turns, looked up through the animator's humanoid bone map. Missing
// bones stay null, so a HumanIk solve on them skips what the model lacks.
#pragma once

#include "platform/engine/inverse_kinematics.h"

namespace ht {

class Animator;

// The spine turned by the look-at's body weight is the highest spine bone the model has
// (upper chest, chest, then spine).
HumanIkBones HumanoidIkBones(const Animator& animator);

}  // namespace ht
