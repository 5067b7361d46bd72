// The animation-timed half of the protocol with the simulation. A model's animator states
// switch these flags as they begin and end (see animator_state_behaviours.h); a change of
// a flag on the local player's own model becomes one command to the simulation, which opens
// or closes the matching window there (melee hit, horror skill, transformation
// invulnerability, hiding, gesturing, the end of the horror's kill check). So the clip
// lengths of data/animators decide how long those actions last in the match.
//
// Remote characters' models keep the same flags for their own presentation and never send
// anything; a flag written with its current value sends nothing either.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/component.h"

namespace ht {

class AnimationTimedCommands final : public Component {
 public:
  bool isLocal = false;      // the model belongs to the local player's character
  bool horrorModel = false;  // the horror model logs its melee flag changes
  // Where encoded commands go; unset: the running match's command channel.
  std::function<void(std::vector<uint8_t>)> channel;

  bool isGesturing() const { return gesturing; }
  bool isTransforming() const { return transforming; }
  bool isHiding() const { return hiding; }
  bool isMeleeAttacking() const { return meleeAttacking; }
  bool isHorrorSkill() const { return horrorSkill; }
  bool isKillChecking = false;  // client-only: feeds the horror's kill-check watchdog

  void SetGesturing(bool value);        // GesturingCommand on a change
  void SetTransforming(bool value);     // TransformationCommand on a change
  void SetHiding(bool value);           // HideCommand {value, canExit false} on a change
  void SetMeleeAttacking(bool value);   // MeleeCommand on a change
  void SetHorrorSkill(bool value);      // HorrorCommand on a change

  // HideCommand {isHiding, canExit}: with canExit true once the model has shrunk into its
  // hiding place, which lets the simulation accept the kid's way out.
  void SendHideCommand(bool canExit);
  // CheckKillCommand {check false, endCheck true}: the horror's kill check ends soon.
  void SendEndCheckHit();

 private:
  void Send(std::vector<uint8_t> bytes);
  bool gesturing = false, transforming = false, hiding = false, meleeAttacking = false, horrorSkill = false;
};

}  // namespace ht
