// AnimationHandler: drives one character model's animator (a kid model or a horror model)
// and owns the model's animation state: locomotion values, attack mode and weapon, and the
// flags the animator's state behaviours (animator_state_behaviours.h) switch as states
// begin and end.
//
// Every rendered frame (the hub's per-frame tick, once Initialize has run) it lifts the
// model by the jump offset, pushes the locomotion values damped over 0.1 s to the main
// animator ("horizontal", "vertical" clamped to -1..1, "rotationY", "angle" on a kid,
// "falling"), to the backpack's animator ("x", "y") and to the extra animator, sets the
// sound parameter "CharacterSpeed" on the character, and on a horror ends a kill check
// that outlived its last attack by 2 s (so an animator stuck in it is freed).
//
// Six flags are the client's half of a protocol with the simulation: a change of
// isGesturing, isTransforming, isHiding, isMeleeAttacking or isHorrorSkill on the local
// player's own model sends the matching command (and the kill check's end sends
// CheckKillCommand), which opens or closes a window in the match: melee hit, horror skill,
// transformation invulnerability, hiding, gesturing, the end of the horror's kill check.
// So the clip lengths of data/animators decide how long those actions last in the match.
// Remote characters' models keep the same flags and never send; a flag written with its
// current value sends nothing.
//
// Hiding: HideIn shrinks the model to 0.01 after 0.8 s and then tells the simulation the
// kid may leave (HideCommand {isHiding, canExit true}); leaving restores the size and
// cancels a pending shrink. Stopping the handler's timed sequences (deactivation, the
// shrink-back) also ends the delays and weight transitions the behaviours run on it.
//
// Actions for one model kind do nothing on the other: the kid's actions on a horror model,
// Shock, Ability and Kill on a kid model.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/view/characters/weapon_models.h"
#include "platform/engine/component.h"

namespace ht {

class Animator;
class CharacterModelsManager;
class CharacterVFXManager;
class Frame;
class GameObject;
struct GameInfoData;

// Where the shipped character controllers (data/animators) are registered as resources of
// type std::shared_ptr<const AnimatorController>.
inline constexpr const char* kKidAnimatorController = "animators/kid";
inline constexpr const char* kHorrorAnimatorController = "animators/horror";

class AnimationHandler final : public Component {
 public:
  enum class Characters : int32_t { Kid = 0, Horror = 1 };
  // The numbering of the catalogue's attack and heal modes.
  using AttackModes = ht::AttackMode;

  static constexpr float kDampTime = 0.1f;            // seconds, of every locomotion write
  static constexpr float kHideShrinkDelay = 0.8f;     // seconds from hide-in to the shrink
  static constexpr float kHiddenScale = 0.01f;        // the shrunk model's scale
  static constexpr float kKillCheckLimit = 2.0f;      // seconds a kill check may outlive its attack
  static constexpr float kForceAttackModeDelay = 0.5f;

  Characters character = Characters::Kid;  // set before Initialize
  Animator* anim = nullptr;  // the main animator; Initialize finds or makes it when unset
  // The backpack model and the skin's extra part; their animators, when they have one,
  // follow the locomotion.
  GameObject* backpackAnim = nullptr;
  GameObject* extraAnim = nullptr;
  float horizontalValue = 0, verticalValue = 0;  // model frame, nominal -1..1
  float rotationValue = 0;                       // turning rate
  float angleValue = 0;                          // aim pitch, degrees
  bool crouchValue = false;
  AttackModes attackMode = AttackModes::Melee;
  bool meleeAttackValue = false, rangedAttackValue = false, noAmmoValue = false;
  int weaponIndex = 0;      // weapon id or heal id in hand
  bool isGrounded = true;   // with the view's grace time
  bool isLocal = false;     // the local player's own character; only its model sends commands
  float attackSpeed = 1;    // the kid's melee animation speed, set before Initialize
  WeaponManager* weaponManager = nullptr;  // found by Initialize among the parents
  CharacterVFXManager* vfx = nullptr;
  CharacterModelsManager* characterModelsManager = nullptr;
  const GameInfoData* catalogue = nullptr;  // unset: the installed match's
  float currentJumpDif = 0;  // the model's lift during a jump
  bool ready = false;
  bool isNoAmmunitioning = false, isDead = false, isChangingWeapon = false, isSpawning = false;
  bool isHealing = false;
  float retainAimTime = 1.0f;          // seconds aiming is held after a ranged attack
  double retainAimLastTime = -1.0e9;   // engine time of the last ranged attack
  bool isDying = false, isHelpingDying = false, isAim = false;
  double lastBossAttackTime = 0;       // the horror's last melee trigger; 0: none pending
  bool isKillChecking = false;         // client-only: feeds the kill-check watchdog
  // Parameters a display model is posed with, applied by Initialize where the animator has them.
  std::map<std::string, bool> animatorBools;
  std::map<std::string, float> animatorFloats;
  // Where encoded commands go; unset: the running match's command channel.
  std::function<void(std::vector<uint8_t>)> channel;

  bool isJumping() const { return jumping; }
  bool isGesturing() const { return gesturing; }
  bool isTransforming() const { return transforming; }
  bool isHiding() const { return hiding; }
  bool isMeleeAttacking() const { return meleeAttacking; }
  bool isHorrorSkill() const { return horrorSkill; }
  void SetJumping(bool value);         // false: the jump offset goes
  void SetGesturing(bool value);       // GesturingCommand on a change
  void SetTransforming(bool value);    // TransformationCommand on a change
  // HideCommand {value, canExit} on a change; canExit only when the model has already shrunk
  // into its hiding place (so a resynced hidden kid is not locked in).
  void SetHiding(bool value);
  void SetMeleeAttacking(bool value);  // MeleeCommand on a change
  void SetHorrorSkill(bool value);     // HorrorCommand on a change
  bool retainAim() const;              // a ranged attack less than retainAimTime ago

  // Parameter ids once; the main animator (made with the shipped controller of this kind
  // when the model has none), the weapon models; the kid's attack speed. Sets ready.
  void Initialize();
  void OnEnable() override;   // per-frame tick; the attack mode applied again
  void OnDisable() override;  // every timed sequence on the handler ends
  // Re-synchronises the animator from a frame (after a start or a rejoin): weapon in
  // hand, hiding (shrunk at once), dead or crouched, attack speed.
  void UpdateState(const Frame& frame);
  void DoUpdate();

  void Init();
  void Dead();
  void Crouch(bool value);
  void AttackMode(AttackModes mode, int index);
  void ForceAttackMode();
  void DoForceAttackMode();  // ForceAttackMode 0.5 s later
  void ChangeWeapon();
  void RangedAttack();
  void NoAmmo(bool active);
  void MeleeAttack(bool active);
  void ForceAttack();
  void Jump();
  void HideIn();
  void HideOut();
  void HideOutNoOxygen();
  void EndRecover();
  void CharacterReduceSize();
  void DoReduceSize(float seconds);
  void CharacterRecoverSize();
  void InitTransformation();
  void EndTransformation();
  void Dance();
  void Gesture();
  void ForceEndGesture();
  void InstaDead(int horrorId);
  void DyingState(bool active);
  void HelpingDyingState(bool active);
  void Shock(bool active);
  void Ability();
  void Kill(bool active);
  void ForceEndMelee();

  void SendGesturing();
  void SendTransformationCommand();
  // HideCommand {isHiding, canExit}: canExit once the model has shrunk into its hiding
  // place, which lets the simulation accept the kid's way out.
  void SendHideCommand(bool canExit);
  void SendMeleeCommand();
  void SendHorrorSkillCommand();
  void SendEndCheckHit();  // CheckKillCommand {check false, endCheck true}

  // The object that shrinks while hidden and whose root the sounds go to: the model.
  GameObject* ModelObject() const;

 private:
  struct Ids {
    int32_t horizontal, vertical, rotationY, angle, falling, crouch, attackModeF, attackSpeed, meleeAttack,
        distanceAttack, noAmmo, forceEndAttack, isShooting, jumpingWeight, jump, dead, instaDead, horrorId, hideIn,
        hideOut, hideOutNoOxygen, hideOpen, endRecover, initTransform, endTransform, init, dance, gesture,
        forceEndGesture, changeWeapon, dying, helpingDying, shock, ability, kill, endStartAttack;
  };
  bool Kid() const { return character == Characters::Kid; }
  bool Horror() const { return character == Characters::Horror; }
  void Send(std::vector<uint8_t> bytes);
  void ShowWeapons(bool show);
  void UpdateAnimParams(float deltaTime);
  GameObject* CharacterRoot() const;

  static constexpr float kSpeedResolution = 0.01f;  // of the sound engine's speed value

  Ids id{};
  float postedSpeed = -1;  // the speed value the sound engine has; -1: none yet
  bool jumping = false, gesturing = false, transforming = false, hiding = false, meleeAttacking = false,
       horrorSkill = false;
  bool shrunk = false;  // the model is shrunk into its hiding place
};

}  // namespace ht
