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
// State flags and parameters:
//   EndKillBehaviour           enter: "kill" false, the hub's OnBossKill with this character
//   JumpBehaviour              isJumping while it plays, weapon models hidden; exit clears the
//       local input's jump flag and shows the weapons again unless the character is killed
//   IsDeadBehaviour            enter: isDead
//   IsSpawnBehaviour, NoAmmoBehaviour, ChangeWeaponBehaviour   isSpawning, isNoAmmunitioning,
//       isChangingWeapon while the state plays
//   IsShootingBehaviour        "isShooting" while it plays;  DancingBehaviour  enter: "dance"
//   AutoLoopHealingBehaviour   update: "isHealing" follows the handler
//   AttackMeleeBehaviour       enter: the sound "Character_Attack" on the character
//   MetaAnimRandomAction       "randomRange" [10, 25] s: the trigger "action" once per visit,
//       that long after the state began
//   ShockBehaviour             "Stun Layer" weight 1 while "shock"; a shocked attack is cut off
//   MeleeStandBehaviour        no aim solver on the models: inert
//
// Layer weights (each with its asset fields and defaults):
//   WeightNoAimBehaviour       running without aiming or attacking lowers the "Attack Layer"
//       to "attackValueMelee" 0.1 over "meleeDuration" 0.3 s, or with a ranged weapon (or
//       crouched) to "attackValueRanged" 0.55 over "rangedDuration" 0.2 s; raised again
//       over the same time, at once when an attack starts
//   AttackLayerControllerBehaviour   moves the "Attack Layer" towards "defaultValue" 1 (still,
//       attacking, aiming) or the running value, "defaultDuration" 0.25 s without a handler
//   WeightTransitionBehaviour  the IK master's weapon weight 1 -> "aimValue" 0.2, "Attack
//       Layer" 1 -> "attackValue" 0.55 and "Head Layer" 1 -> "headValue" over
//       "transitionDurationIn" on enter, back over "transitionDurationOut" on exit
//       ("autoIn", "autoOut", "inverse")
//   DirMagnitudeBehaviour      "dirMagnitude" towards 1 when neither aiming nor shooting
//       (nor within the aim retention), else 0 ("increaseTime" 0.25 s, "reduceTime" 0 s)
//   MuteLayersBehaviour        "layers" to 0 on enter (and each update with "autoUpdate"),
//       back to 1 on exit with "layersOut"
//   MuteLayersRetainValuesBehaviour   as above, putting back the weights found on the first
//       entry (kept over nested entries)
//   UnmuteAttackBehaviour      "layers" ("Attack Layer") to 1 on enter, 0 on exit
//   MuteIK                     the IK master's look-at, arm and foot weights (switches
//       "lookAtAim", "ikArms", "legs") to 0 on enter (and each update with "autoUpdate"),
//       to 1 on exit; the IK master on the animator's object
//
// Behaviours find the model's handler and view among the animator's parents (or on the
// model's handler node below it) on their first callback. Delays and weight transitions run
// as timed sequences on the handler, so they stop with it and with its shrink-back.
#pragma once

#include <memory>

#include "platform/engine/animator.h"

namespace ht {

// The behaviour of one authored entry of a character controller; a kind nobody knows, or a
// field of the wrong form, throws AnimatorControllerError naming it.
std::unique_ptr<StateMachineBehaviour> MakeCharacterStateBehaviour(const AnimatorBehaviourDef& entry);

}  // namespace ht
