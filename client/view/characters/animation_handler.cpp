/*
 * Turns a character's movement, actions and simulated state into animator parameters, model offset
 * and scale, weapon visibility and commands to the simulation. Initialize hashes the parameter
 * names, finds the animator and sets ready, on which the per-frame work depends. DoUpdate then
 * runs from EventsManager::OnUpdate while the handler is enabled and feeds the movement values;
 * the action methods set triggers and bools in between. Changed flags are encoded as commands and
 * leave through Send if the character is local. Kids and horrors have different parameters, so
 * methods ask Kid() or Horror() before using those of one kind.
 */
#include "client/view/characters/animation_handler.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "client/foundation/events_manager.h"
#include "client/online/game_director.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/animator_state_behaviours.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/player_view.h"
#include "platform/engine/animator.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/engine/resources.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"

namespace ht {
namespace {

// The callable is taken by value, so it lives in the coroutine's frame through the wait. A
// reference to the caller's lambda would be dangling by then.
Sequence WaitThen(float seconds, std::function<void()> then) {
  co_await WaitSeconds(seconds);
  then();
}

Animator* AnimatorOn(GameObject* object) { return object != nullptr ? object->GetComponent<Animator>() : nullptr; }

}  // namespace

GameObject* AnimationHandler::ModelObject() const {
  if (auto* parts = gameObject()->GetComponentInParent<CharacterComponents>()) return parts->gameObject();
  return gameObject();
}

GameObject* AnimationHandler::CharacterRoot() const {
  if (auto* view = gameObject()->GetComponentInParent<PlayerView>()) return view->gameObject();
  // Outside a character object: two levels above the model, as far as there are levels.
  Transform* t = &ModelObject()->transform();
  for (int up = 0; up < 2 && t->parent() != nullptr; ++up) t = t->parent();
  return t->gameObject();
}

// ---- flags and the commands they send ------------------------------------------------

void AnimationHandler::SetJumping(bool value) {
  if (jumping == value) return;
  jumping = value;
  if (!value) {
    // DoUpdate leaves the model alone once the offset is 0, so the height it set last has to be
    // cleared here.
    currentJumpDif = 0;
    if (anim != nullptr) anim->transform().SetLocalPosition(Vector3{});
  }
}

void AnimationHandler::SetGesturing(bool value) {
  // The setters return when nothing changes, so a repeated call sends no second command. The
  // member is written first because the send method reads it.
  if (gesturing == value) return;
  gesturing = value;
  SendGesturing();
}

void AnimationHandler::SetTransforming(bool value) {
  if (transforming == value) return;
  transforming = value;
  SendTransformationCommand();
}

void AnimationHandler::SetHiding(bool value) {
  if (hiding == value) return;
  hiding = value;
  // A model already shrunk into its hiding place (a resync of a hidden kid shrinks it
  // before the hiding state begins) keeps the way out open.
  SendHideCommand(value && shrunk);
}

void AnimationHandler::SetMeleeAttacking(bool value) {
  if (meleeAttacking == value) return;
  const bool old = meleeAttacking;
  meleeAttacking = value;
  if (Horror())
    EngineLog::Info(fmt::format("isMeleeAttacking set: {} old: {}", value ? "True" : "False", old ? "True" : "False"));
  SendMeleeCommand();
}

void AnimationHandler::SetHorrorSkill(bool value) {
  if (horrorSkill == value) return;
  horrorSkill = value;
  SendHorrorSkillCommand();
}

// True for retainAimTime seconds after the last RangedAttack, which stores the time.
bool AnimationHandler::retainAim() const { return Time::GameTime() - retainAimLastTime < double(retainAimTime); }

void AnimationHandler::Send(std::vector<uint8_t> bytes) {
  // A set channel takes the bytes instead of a runner. With neither, the command is dropped.
  if (channel) {
    channel(std::move(bytes));
    return;
  }
  // The match director's runner; without a director (a match a tool drives), the running one.
  SimulationRunner* runner = GameDirector::instance != nullptr ? GameDirector::instance->Runner() : nullptr;
  if (runner == nullptr) runner = SimulationRunner::running;
  if (runner != nullptr) runner->SendCommand(std::move(bytes));
}

void AnimationHandler::SendGesturing() {
  // Flags may change on a handler that is not local; the command is sent for the local character
  // alone.
  if (!isLocal) return;
  GesturingCommand command;
  command.isGesturing = gesturing;
  Send(CommandSetup::Factory().Encode(command));
}

void AnimationHandler::SendTransformationCommand() {
  if (!isLocal) return;
  TransformationCommand command;
  command.isTransforming = transforming;
  Send(CommandSetup::Factory().Encode(command));
}

// hide is the current flag and canExit comes from the caller. Hiding that begins at full size
// sends canExit false; CharacterReduceSize later sends the command again with true.
void AnimationHandler::SendHideCommand(bool canExit) {
  if (!isLocal) return;
  HideCommand command;
  command.hide = hiding;
  command.canExit = canExit;
  Send(CommandSetup::Factory().Encode(command));
}

void AnimationHandler::SendMeleeCommand() {
  if (!isLocal) return;
  MeleeCommand command;
  command.doingMeleeAttack = meleeAttacking;
  Send(CommandSetup::Factory().Encode(command));
}

void AnimationHandler::SendHorrorSkillCommand() {
  if (!isLocal) return;
  HorrorCommand command;
  command.doingSkill = horrorSkill;
  Send(CommandSetup::Factory().Encode(command));
}

void AnimationHandler::SendEndCheckHit() {
  if (!isLocal) return;
  CheckKillCommand command;
  command.check = false;
  command.endCheck = true;
  Send(CommandSetup::Factory().Encode(command));
}

// ---- lifecycle ----------------------------------------------------------------------------

void AnimationHandler::Initialize() {
  // The hashes come first, since the setup further down already uses attackSpeed. Names of one
  // kind are hashed for that kind alone, and the other kind's ids stay as they were.
  id.horizontal = StringToHash("horizontal");
  id.vertical = StringToHash("vertical");
  id.rotationY = StringToHash("rotationY");
  id.crouch = StringToHash("crouch");
  id.meleeAttack = StringToHash("meleeAttack");
  id.hideOpen = StringToHash("hideOpen");
  id.falling = StringToHash("falling");
  id.endTransform = StringToHash("endTransform");
  id.init = StringToHash("init");
  if (Kid()) {
    id.angle = StringToHash("angle");
    id.attackModeF = StringToHash("attackModeF");
    id.attackSpeed = StringToHash("attackSpeed");
    id.distanceAttack = StringToHash("distanceAttack");
    id.noAmmo = StringToHash("noAmmo");
    id.forceEndAttack = StringToHash("forceEndAttack");
    id.isShooting = StringToHash("isShooting");
    id.jumpingWeight = StringToHash("jumpingWeight");
    id.jump = StringToHash("jump");
    id.dead = StringToHash("dead");
    id.instaDead = StringToHash("instaDead");
    id.horrorId = StringToHash("horrorId");
    id.hideIn = StringToHash("hideIn");
    id.hideOut = StringToHash("hideOut");
    id.hideOutNoOxygen = StringToHash("hideOutNoOxygen");
    id.endRecover = StringToHash("endRecover");
    id.initTransform = StringToHash("initTransform");
    id.dance = StringToHash("dance");
    id.gesture = StringToHash("gesture");
    id.forceEndGesture = StringToHash("forceEndGesture");
    id.changeWeapon = StringToHash("changeWeapon");
    id.dying = StringToHash("dying");
    id.helpingDying = StringToHash("helpingDying");
  } else {
    id.shock = StringToHash("shock");
    id.ability = StringToHash("ability");
    id.kill = StringToHash("kill");
    id.endStartAttack = StringToHash("endStartAttack");
  }

  if (anim == nullptr) {
    GameObject* model = ModelObject();
    anim = model->GetComponent<Animator>();
    if (anim == nullptr) {
      // The model has no animator of its own: it gets the shipped controller of its kind.
      const auto* controller = Resources::Load<std::shared_ptr<const AnimatorController>>(
          Kid() ? kKidAnimatorController : kHorrorAnimatorController);
      // The resource is a pointer to a shared pointer, and either may be null. The character then
      // stays without an animator, which is why the methods test anim before using it.
      if (controller != nullptr && *controller) {
        anim = model->AddComponent<Animator>();
        anim->SetController(*controller, MakeCharacterStateBehaviour);
      }
    }
  }
  if (weaponManager == nullptr) weaponManager = gameObject()->GetComponentInParent<WeaponManager>();
  if (anim != nullptr) {
    // Start values whose parameter the controller lacks are skipped.
    for (const auto& [name, value] : animatorBools)
      if (anim->HasParameter(StringToHash(name))) anim->SetBool(name, value);
    for (const auto& [name, value] : animatorFloats)
      if (anim->HasParameter(StringToHash(name))) anim->SetFloat(name, value);
    if (Kid()) anim->SetFloat(id.attackSpeed, attackSpeed);
  }
  // Set last: DoUpdate, Init and ForceAttackMode do nothing until the ids and the animator have
  // been set up.
  ready = true;
}

void AnimationHandler::OnEnable() {
  EventsManager::OnUpdate.Subscribe({this, &AnimationHandler::DoUpdate});
  // Has no effect before Initialize; on a later enable it writes the stored mode to the animator
  // again.
  ForceAttackMode();
}

void AnimationHandler::OnDisable() {
  EventsManager::OnUpdate.Unsubscribe({this, &AnimationHandler::DoUpdate});
  // Waiting sequences captured this handler and would otherwise still act on it after it was
  // disabled.
  StopAllSequences();
}

// Brings the view in line with a simulation frame: held item, hiding, death or crouch. Nothing
// happens unless a PlayerView found from this object gives a valid entity with character fields.
void AnimationHandler::UpdateState(const Frame& frame) {
  const PlayerView* view = gameObject()->GetComponentInParent<PlayerView>();
  const EntityRef entity = view != nullptr ? view->Entity() : EntityRef::None();
  const CharacterFields* c = entity.IsValid() ? frame.Get<CharacterFields>(entity) : nullptr;
  if (c == nullptr) return;
  auto slots = const_cast<Frame&>(frame).ResolveList(c->inventorySlotsPtr);
  if (slots.InRange(c->selectedItem)) {
    const Inventory& slot = slots[c->selectedItem];
    const GameInfoData* info = catalogue != nullptr ? catalogue : MasterData::gameInfoData().get();
    // The cast to size_t turns a negative id into a huge number, so one comparison rejects both
    // ends: -1 fails like an id past the list. The mode and index held so far then remain.
    if (slot.itemType == InventoryType::Weapon && info != nullptr &&
        size_t(slot.weapon.weaponGameData.id) < info->listWeapons.size()) {
      attackMode = static_cast<AttackModes>(info->GetWeapon(slot.weapon.weaponGameData).attackMode);
      weaponIndex = slot.weapon.weaponGameData.id;
      AttackMode(attackMode, weaponIndex);
    } else if (slot.itemType == InventoryType::Heal) {
      attackMode = static_cast<AttackModes>(slot.heal.healMode);
      weaponIndex = slot.heal.healId;
      AttackMode(attackMode, weaponIndex);
    }
  }
  // The frame says the character is hidden already, so it shrinks at once, without the delay of
  // HideIn.
  if (c->isHide) {
    if (anim != nullptr && Kid()) anim->SetTrigger(id.hideIn);
    CharacterReduceSize();
  }
  if (c->isKilled)
    Dead();
  else
    Crouch(bool(c->isCrouch));
  if (anim != nullptr && Kid()) anim->SetFloat(id.attackSpeed, attackSpeed);
}

// ---- the per-frame work -------------------------------------------------------------------

void AnimationHandler::DoUpdate() {
  if (!ready) return;
  // The jump offset is scaled by the controller's own jumpingWeight: a difference of 2 at weight
  // 0.5 lifts the model by 1. For a horror the weight is 0.
  if (currentJumpDif != 0 && anim != nullptr) {
    const float w = Kid() ? std::clamp(anim->GetFloat(id.jumpingWeight), 0.f, 1.f) : 0.f;
    anim->transform().SetLocalPosition(Vector3{0, currentJumpDif * w, 0});
  }
  UpdateAnimParams(Time::DeltaTime());
  // Ends a horror's attack whose kill check has gone on past kKillCheckLimit. A start time of 0
  // means no attack is being timed, and ForceEndMelee sets it back to 0, so the limit acts once
  // per attack.
  if (Horror() && isKillChecking && lastBossAttackTime > 0.1 &&
      Time::GameTime() - lastBossAttackTime > double(kKillCheckLimit))
    ForceEndMelee();
}

void AnimationHandler::UpdateAnimParams(float dt) {
  // The effects get the raw movement values; the animators get them clamped to -1..1.
  if (vfx != nullptr) vfx->CharacterRunningSuperSpeed(horizontalValue, verticalValue);
  const float h = std::clamp(horizontalValue, -1.f, 1.f);
  const float v = std::clamp(verticalValue, -1.f, 1.f);
  if (anim != nullptr) {
    anim->SetFloat(id.horizontal, h, kDampTime, dt);
    anim->SetFloat(id.vertical, v, kDampTime, dt);
    anim->SetFloat(id.rotationY, rotationValue, kDampTime, dt);
    anim->SetBool(id.falling, !isGrounded);
    if (Kid()) anim->SetFloat(id.angle, std::clamp(angleValue, -90.f, 90.f), kDampTime, dt);
  }
  // The backpack's animator names its parameters x and y, while the extra one shares the
  // character's ids.
  if (Animator* backpack = AnimatorOn(backpackAnim)) {
    backpack->SetFloat("x", h, kDampTime, dt);
    backpack->SetFloat("y", v, kDampTime, dt);
  }
  if (Animator* extra = AnimatorOn(extraAnim)) {
    extra->SetFloat(id.horizontal, h, kDampTime, dt);
    extra->SetFloat(id.vertical, v, kDampTime, dt);
  }
  // The sound engine hears the speed when it changes audibly, not every frame.
  const float speed = horizontalValue * horizontalValue + verticalValue * verticalValue;
  // Compares with the value last posted, so small steps add up until they reach kSpeedResolution.
  // The second test posts a start or stop even when the step is smaller, so the sound does not
  // stay at a tiny speed.
  if (std::abs(speed - postedSpeed) >= kSpeedResolution || (speed == 0) != (postedSpeed == 0)) {
    postedSpeed = speed;
    SoundEngine::SetRtpcValue("CharacterSpeed", speed, CharacterRoot());
  }
}

// ---- actions ------------------------------------------------------------------------------

void AnimationHandler::ShowWeapons(bool show) {
  if (weaponManager != nullptr) weaponManager->WeaponParentEnable(show);
}

void AnimationHandler::Init() {
  if (anim != nullptr && ready) anim->SetTrigger(id.init);
}

void AnimationHandler::Dead() {
  if (Kid() && anim != nullptr) anim->SetTrigger(id.dead);
}

void AnimationHandler::Crouch(bool value) {
  crouchValue = value;
  if (anim != nullptr) anim->SetBool(id.crouch, value);
  if (Animator* extra = AnimatorOn(extraAnim)) extra->SetBool(id.crouch, value);
}

void AnimationHandler::AttackMode(AttackModes mode, int index) {
  if (!Kid()) return;
  if (anim != nullptr) anim->SetFloat(id.attackModeF, float(static_cast<int>(mode)));
  if (weaponManager == nullptr) return;
  // The change animation plays if the mode or index differs from what the manager holds, which has
  // to be compared before the new weapon is handed over. A shot in progress suppresses the
  // animation, yet the weapon is still set.
  const bool shooting = anim != nullptr && anim->GetBool(id.isShooting);
  if (mode != AttackModes::Melee) {
    if ((mode != weaponManager->currentMode || index != weaponManager->currentIndex) && !shooting) ChangeWeapon();
    weaponManager->SetRangedWeaponOrHeal(index, mode, isLocal);
  } else {
    if (weaponManager->currentMode != AttackModes::Melee && !shooting && !meleeAttacking) ChangeWeapon();
    weaponManager->SetMeleeWeapon(false);
  }
}

void AnimationHandler::ForceAttackMode() {
  if (!ready) return;
  // Uses the stored attackMode, so the animator is put right without touching the weapon manager.
  isChangingWeapon = false;
  if (Kid() && anim != nullptr) anim->SetFloat(id.attackModeF, float(static_cast<int>(attackMode)));
}

void AnimationHandler::DoForceAttackMode() {
  StartSequence(WaitThen(kForceAttackModeDelay, [this] { ForceAttackMode(); }));
}

void AnimationHandler::ChangeWeapon() {
  if (Kid() && anim != nullptr) anim->SetTrigger(id.changeWeapon);
}

void AnimationHandler::RangedAttack() {
  if (!Kid()) return;
  if (anim != nullptr) anim->SetTrigger(id.distanceAttack);
  retainAimLastTime = Time::GameTime();
}

void AnimationHandler::NoAmmo(bool active) {
  if (Kid() && anim != nullptr) anim->SetBool(id.noAmmo, active);
}

void AnimationHandler::MeleeAttack(bool active) {
  // A horror's attack is a trigger with a start time for the limit in DoUpdate, and active plays
  // no part. For a kid it is a bool that holds until it is set to false.
  if (Horror()) {
    lastBossAttackTime = Time::GameTime();
    if (anim != nullptr) anim->SetTrigger(id.meleeAttack);
  } else if (anim != nullptr) {
    anim->SetBool(id.meleeAttack, active);
  }
}

void AnimationHandler::ForceAttack() {
  if (!Kid()) return;
  meleeAttackValue = false;
  if (anim == nullptr) return;
  anim->SetBool(id.meleeAttack, false);
  // "distanceAttack" is a trigger on the kid's controller: clearing it is a reset.
  anim->ResetTrigger(id.distanceAttack);
  anim->SetBool(id.forceEndAttack, true);
}

void AnimationHandler::Jump() {
  if (Kid() && anim != nullptr) anim->SetTrigger(id.jump);
}

void AnimationHandler::HideIn() {
  if (!Kid()) return;
  // The model keeps its size until the delay has passed, while the trigger is set right away.
  DoReduceSize(kHideShrinkDelay);
  if (anim != nullptr) anim->SetTrigger(id.hideIn);
}

void AnimationHandler::HideOut() {
  if (!Kid()) return;
  // Recovering also stops a shrink still waiting from HideIn; otherwise a quick exit would end
  // with a shrunken model.
  CharacterRecoverSize();
  if (anim != nullptr) anim->SetTrigger(id.hideOut);
}

void AnimationHandler::HideOutNoOxygen() {
  if (!Kid()) return;
  CharacterRecoverSize();
  if (anim != nullptr) anim->SetTrigger(id.hideOutNoOxygen);
}

void AnimationHandler::EndRecover() {
  if (Kid() && anim != nullptr) anim->SetTrigger(id.endRecover);
}

void AnimationHandler::CharacterReduceSize() {
  ModelObject()->transform().SetLocalScale(Vector3{kHiddenScale, kHiddenScale, kHiddenScale});
  // Remembered for SetHiding: if this runs before the hiding flag is set, that later command
  // carries canExit true.
  shrunk = true;
  SendHideCommand(true);
}

void AnimationHandler::DoReduceSize(float seconds) {
  StartSequence(WaitThen(seconds, [this] { CharacterReduceSize(); }));
}

void AnimationHandler::CharacterRecoverSize() {
  // Ends the waiting sequences of this handler, a delayed ForceAttackMode as well as a shrink.
  StopAllSequences();
  ModelObject()->transform().SetLocalScale(Vector3::One());
  shrunk = false;
}

void AnimationHandler::InitTransformation() {
  if (!Kid()) return;
  // The flag, and with it the command, goes out before the weapons are hidden; EndTransformation
  // shows them first and lowers the flag last.
  SetTransforming(true);
  if (anim != nullptr) anim->SetTrigger(id.initTransform);
  ShowWeapons(false);
}

void AnimationHandler::EndTransformation() {
  if (!Kid()) return;
  if (anim != nullptr) anim->SetTrigger(id.endTransform);
  ShowWeapons(true);
  SetTransforming(false);
}

void AnimationHandler::Dance() {
  if (!Kid()) return;
  SetGesturing(true);
  ShowWeapons(false);
  // Dancing is a bool and holds until ForceEndGesture clears it, while Gesture fires a trigger
  // once.
  if (anim != nullptr) anim->SetBool(id.dance, true);
}

void AnimationHandler::Gesture() {
  if (!Kid()) return;
  SetGesturing(true);
  ShowWeapons(false);
  if (anim != nullptr) anim->SetTrigger(id.gesture);
}

void AnimationHandler::ForceEndGesture() {
  if (!Kid()) return;
  SetGesturing(false);
  ShowWeapons(true);
  if (anim != nullptr) {
    // Dance only ever sets its bool: left on, it would start the dance again as soon as
    // the forced end let the animator leave it.
    anim->SetBool(id.dance, false);
    anim->SetTrigger(id.forceEndGesture);
  }
}

void AnimationHandler::InstaDead(int horrorId) {
  if (!Kid() || anim == nullptr) return;
  // Written before the trigger, so that the transition it starts already finds the horror's
  // number.
  anim->SetFloat(id.horrorId, float(horrorId));
  anim->SetTrigger(id.instaDead);
}

void AnimationHandler::DyingState(bool active) {
  if (!Kid()) return;
  // The argument is inverted: weapons disappear when the state goes on and return when it goes
  // off.
  ShowWeapons(!active);
  isDying = active;
  if (anim != nullptr) anim->SetBool(id.dying, active);
}

void AnimationHandler::HelpingDyingState(bool active) {
  if (!Kid()) return;
  ShowWeapons(!active);
  isHelpingDying = active;
  if (anim != nullptr) anim->SetBool(id.helpingDying, active);
}

void AnimationHandler::Shock(bool active) {
  if (Horror() && anim != nullptr) anim->SetBool(id.shock, active);
}

void AnimationHandler::Ability() {
  if (Horror() && anim != nullptr) anim->SetTrigger(id.ability);
}

void AnimationHandler::Kill(bool active) {
  if (!Horror()) return;
  meleeAttackValue = false;
  if (anim != nullptr) {
    anim->SetBool(id.kill, active);
    anim->SetTrigger(id.endStartAttack);
  }
  // 0 marks that no attack is being timed, which keeps DoUpdate from ending this one a second
  // time.
  lastBossAttackTime = 0;
}

// Has the animator effect of Kill(false), but meleeAttackValue is left as it is.
void AnimationHandler::ForceEndMelee() {
  if (!Horror()) return;
  if (anim != nullptr) {
    anim->SetBool(id.kill, false);
    anim->SetTrigger(id.endStartAttack);
  }
  lastBossAttackTime = 0;
}

}  // namespace ht
