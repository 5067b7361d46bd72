// Behaviours on the character animators' states that carry animation timing back into the
// match: they switch the animation-timed flags (animation_handler.h) of the model
// as their states begin and end, so a melee swing's clip decides how long the melee hit
// window is open, the hiding clip when a hidden kid may leave, the transformation clip how
// long the transforming character is invulnerable, the skill clip the horror's skill window.
//
//   MeleeBehaviour, HorrorSkillBehaviour   "entrie" Both | In | Out (| Always, melee only),
//       "inverse", "delay" seconds: enter (In, Both) sets the flag to !inverse and exit (Out,
//       Both) to inverse, each after the delay; a new delayed change replaces a pending one,
//       so a state left before its delay ran out never opens the window. Always: every
//       update sets the flag to inverse.
//   IsTransformationBehaviour  "autoIn", "autoOut", "inverse": enter -> !inverse, exit -> inverse
//   IsHidingBehaviour          "inHiding", "outHiding": enter -> true, exit -> false
//   CheckKillBehaviour         the horror's kill check runs while the state plays
//   EndCheckHitBehaviour       exit: the horror's kill check is ending
//   ExpressionBehaviour        "expression" (Normal, Scare, ...), "isIn", "isUpdate", "isOut":
//       the face (expression_controller.h) shows the expression while the state plays
//
// Behaviours find the model's flags among the animator's parents on their first callback.
// Delays run as timed sequences on the flags' component, so they stop with it.
#pragma once

#include <memory>

#include "platform/engine/animator.h"

namespace ht {

// The behaviour of one authored entry of a character controller. Kinds the characters'
// animators use but that drive presentation only (layer weights, IK, sounds) are made
// inert for now; a kind nobody knows, or a field of the wrong form, throws
// AnimatorControllerError naming it.
std::unique_ptr<StateMachineBehaviour> MakeCharacterStateBehaviour(const AnimatorBehaviourDef& entry);

}  // namespace ht
