/*
 * Drives a character's AnimationHandler from two sources. View updates measure how the entity's
 * transform moved and turned since the last processed one, read the ground contact from the
 * simulation frames, and write speeds, turn and grounding into the handler. Simulation events,
 * subscribed while the component is enabled, set its action flags and start its one-off
 * animations. The two meet in shared handler fields, such as the speeds that decide whether a heal
 * may play. A kill by the horror takes two steps: the hit event notes the killer, and the later
 * OnBossKill signal plays the death.
 */
#include "client/view/characters/character_animation_view.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/structs.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/match_view_hooks.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/kept_state.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/recorder.h"
#include "platform/simengine/engine_components.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"

namespace ht {
namespace {

constexpr float kPi = 3.14159265358979f;

// Degrees about the vertical axis, from the rotation's forward direction.
float YawOf(Quaternion q) {
  // Takes the yaw from the rotated +Z axis: facing +Z gives 0, +X gives 90 and -X gives -90. The
  // result lies within -180..180, so differences between two yaws must go through DeltaAngle.
  const Vector3 f = q * Vector3{0, 0, 1};
  return std::atan2(f.x, f.z) * 180.f / kPi;
}

// The signed shortest turn from `from` to `to`, -180..180 degrees.
float DeltaAngle(float from, float to) {
  // Crossing the back of the circle would otherwise look like almost a full turn: from 170 to -170
  // the raw difference is -340, which the last correction turns into 20.
  float d = std::fmod(to - from, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  return d;
}

// Converts fixed point with 16 fractional bits: a raw value of 98304 becomes 1.5. Large raw values
// lose their lowest bits in a float, so the result is for display and reports, not for simulation.
float ToFloat(FP value) { return float(value.raw) / 65536.f; }

}  // namespace

CharacterAnimationHooks& CharacterAnimationHooks::Current() { return KeptState<CharacterAnimationHooks>::Current(); }

void MyCharacterAnimationView::Initialize() {
  // Entity() returns None until this parent lookup has succeeded, and with None the per-frame
  // update and the event handlers leave the animation alone.
  entityView = gameObject()->GetComponentInParent<EntityView>();
  // A handler assigned beforehand is kept; the lookup on the own object is only the fallback.
  if (anim == nullptr) anim = gameObject()->GetComponent<AnimationHandler>();
  ready = true;
}

EntityRef MyCharacterAnimationView::Entity() const {
  return entityView != nullptr ? entityView->Entity() : EntityRef::None();
}

// Compares the index alone, while the transformation and horror kill handlers compare the whole
// reference. A view without a valid entity matches nothing.
bool MyCharacterAnimationView::Mine(EntityRef e) const {
  const EntityRef me = Entity();
  return me.IsValid() && e.index == me.index;
}

// Without a handler the kid's time applies.
float MyCharacterAnimationView::coyoteTime() const {
  return anim != nullptr && anim->character == AnimationHandler::Characters::Horror ? kHorrorCoyoteTime
                                                                                      : kKidCoyoteTime;
}

// Still reports ground for coyoteTime() seconds after contact was lost, so short gaps such as a
// step or an edge don't flip the animation. A stored time of 0 means the character is standing on
// the ground.
bool MyCharacterAnimationView::isGrounded() const {
  return _lastNoGroundedTime <= 0 || Time::GameTime() - _lastNoGroundedTime <= double(coyoteTime());
}

// Only changes of the flag touch the time: losing contact stamps the current game time and landing
// resets it to 0. Repeated false values keep the first stamp, otherwise the grace period would
// restart with every frame in the air.
void MyCharacterAnimationView::groundedFlag(bool value) {
  if (_groundedFlag && !value) _lastNoGroundedTime = Time::GameTime();
  if (!_groundedFlag && value) _lastNoGroundedTime = 0;
  _groundedFlag = value;
}

// Speeds are scaled so that kFullSpeed becomes 1; nothing is clamped here, so a faster character
// exceeds 1 and a backward or leftward step gives negative values.
void MyCharacterAnimationView::ApplyAnimations(float verticalSpeed, float horizontalSpeed, float rotationDir,
                                               bool grounded) {
  if (anim == nullptr) return;
  anim->verticalValue = verticalSpeed / kFullSpeed;
  anim->horizontalValue = horizontalSpeed / kFullSpeed;
  anim->rotationValue = rotationDir;
  anim->isGrounded = grounded;
  // The step smoke runs while the character is on the ground.
  if (grounded != lastGrounded && anim->vfx != nullptr) {
    // Reached only when the grounded state changes; the isPlaying checks keep a running effect
    // from being started again and a stopped one from being stopped twice.
    if (ParticleSystem* smoke = anim->vfx->stepSmokeVFX) {
      if (grounded && !smoke->isPlaying())
        smoke->Play();
      else if (!grounded && smoke->isPlaying())
        smoke->Stop();
    }
  }
  lastGrounded = grounded;
}

// Event subscriptions live exactly as long as the component is enabled. OnDisable removes both
// kinds, because the callbacks hold this object's address and must not outlive it.
void MyCharacterAnimationView::OnEnable() {
  ViewCallbacks::OnEnable();
  Subscribe();
  EventsManager::OnBossKill.Subscribe({this, &MyCharacterAnimationView::OnBossKill});
}

void MyCharacterAnimationView::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  EventsManager::OnBossKill.Unsubscribe({this, &MyCharacterAnimationView::OnBossKill});
  ViewCallbacks::OnDisable();
}

void MyCharacterAnimationView::OnBossKill(EntityRef boss) {
  // Reacts only to the killer noted by the EventBossHitKill handler; other horrors' signals pass
  // by.
  if (!lastBossKillerYou.entity.IsValid() || lastBossKillerYou.entity != boss) return;
  if (anim != nullptr) anim->InstaDead(lastBossKillerYou.id);
  // Forgetting the killer makes the death play once, even if the same horror signals again for
  // another victim.
  lastBossKillerYou.Clean();
}

void MyCharacterAnimationView::OnUpdateView(SimulationRunner& game) {
  const AppPhase phase = AppPhaseSource::Current();
  if (phase != AppPhase::Tutorial && phase != AppPhase::Game) return;
  const EntityRef entity = Entity();
  // A valid entity also proves that entityView is not null, which the transform access below
  // relies on.
  if (!entity.IsValid() || anim == nullptr) return;
  const EntityRef local = MatchViewHooks::Current().Local();
  // While no local entity is known, isLocal keeps its previous value.
  if (local.IsValid()) anim->isLocal = entity == local;

  // Motion in the character's own frame.
  const Transform& body = entityView->transform();
  const Vector3 position = body.position();
  const Quaternion rotation = body.rotation();
  // The same rotation as last frame has the same yaw (compared bit for bit).
  const bool turned = std::bit_cast<std::array<uint32_t, 4>>(rotation) != std::bit_cast<std::array<uint32_t, 4>>(_lastRotation);
  // Before the first completed update there is no kept yaw, so it is computed from the initial
  // _lastRotation.
  const float lastYaw = _lastYawKept ? _lastYaw : YawOf(_lastRotation);
  const float yaw = turned ? YawOf(rotation) : lastYaw;
  // Height is left out, so jumping or falling doesn't count as walking speed.
  const Vector3 d{position.x - _lastPosition.x, 0, position.z - _lastPosition.z};
  // A character that stands still (a fallen one, one that waits) moves nothing in its own
  // frame either: the turn of a zero step is zero (and its length exactly 0).
  const bool still = d.x == 0.f && d.z == 0.f;
  // Turning the world step back by the yaw gives the step as the character sees it: facing +X (yaw
  // 90) and moving 1 along +X, the rotation by 270 yields local z 1, which is straight forward.
  const Vector3 localMove = still ? Vector3{} : Quaternion::Euler(0, 360.f - yaw, 0) * d;
  const float distance = std::sqrt(localMove.x * localMove.x + localMove.z * localMove.z);
  const float dt = Time::DeltaTime();
  // A zero frame time, as in a pause, gives speed 0 instead of a division by zero.
  const float speed = dt > 0 ? distance / dt : 0.f;
  const float forward = distance > 0 ? localMove.z / distance : 0.f;
  const float sideways = distance > 0 ? localMove.x / distance : 0.f;

  // Turning.
  const float delta = DeltaAngle(lastYaw, yaw);
  const float t = std::abs(delta) / kFullTurn;
  // Any turn of 1 degree or more already aims at full left or right; its size only decides through
  // t how fast the value gets there. With a turn of half kFullTurn, a rotationValue of 0 moves to
  // 0.5, and the same turn again moves it to 0.75.
  const float target = std::clamp(delta, -1.f, 1.f);
  const float rotationDir = anim->rotationValue + (target - anim->rotationValue) * std::clamp(t, 0.f, 1.f);

  // Grounded: a bot's agent in the predicted frame, otherwise the verified character.
  const Frame* predicted = game.PredictedFrame();
  const Frame* verified = game.VerifiedFrame();
  // Starts from the last known contact, so a missing frame or component changes nothing.
  bool grounded = _groundedFlag;
  const IABehaviour* bot = predicted != nullptr ? predicted->Get<IABehaviour>(entity) : nullptr;
  // A bot driven by its agent takes the contact from the agent's controller, not its own; if the
  // agent has none, the verified character is not consulted either.
  if (bot != nullptr && bot->handleByIA && bot->agent.IsValid()) {
    if (const auto* agent = predicted->Get<CharacterController3D>(bot->agent)) grounded = bool(agent->grounded);
  } else if (verified != nullptr) {
    if (const auto* controller = verified->Get<CharacterController3D>(entity)) grounded = bool(controller->grounded);
  }
  // Must run before isGrounded() is read below, since it stamps the time that the grace period is
  // measured from.
  groundedFlag(grounded);

  ApplyAnimations(forward * speed, sideways * speed, rotationDir, isGrounded());
  // Stored only after all differences are taken; the next update measures its step and turn from
  // these values.
  _lastPosition = position;
  _lastRotation = rotation;
  _lastYaw = yaw;
  _lastYawKept = true;
  // Has to follow ApplyAnimations, which has just written rotationValue. Tiny turns thus end at
  // exactly 0 instead of leaving a remainder of the last turn that would fade slowly or not at
  // all.
  if (t < kTurnDeadZone) anim->rotationValue = 0;
  // The request stays pending until the handler is ready and a verified frame exists, then the
  // full state is applied once.
  if (waitUpdate && anim->ready && verified != nullptr) {
    waitUpdate = false;
    anim->UpdateState(*verified);
  }
}

// Does nothing without a listener hook. Missing components or a missing clock hook leave their
// part of the report at its default, or the time at 0, and the report is still sent.
void MyCharacterAnimationView::JumpAnalytics(const Frame& predicted) {
  auto& send = CharacterAnimationHooks::Current().jumpAnalytics;
  if (!send) return;
  const EntityRef entity = Entity();
  const CharacterFields* c = predicted.Get<CharacterFields>(entity);
  const Transform3D* at = predicted.Get<Transform3D>(entity);
  JumpReport report;
  if (c != nullptr) report.mapZone = ToString(static_cast<Structs::Zones>(c->currentZone));
  const auto& hooks = CharacterAnimationHooks::Current();
  report.time = hooks.timeLeftGame ? int32_t(hooks.timeLeftGame()) : 0;
  if (at != nullptr) {
    // Rounds to whole units, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    report.x = int32_t(std::lround(ToFloat(at->position.X)));
    report.y = int32_t(std::lround(ToFloat(at->position.Y)));
    report.z = int32_t(std::lround(ToFloat(at->position.Z)));
  }
  send(report);
}

void MyCharacterAnimationView::Subscribe() {
  using A = AnimationHandler;
  // Reads anim when an event arrives, not when subscribing, so a handler found later by Initialize
  // is used as well.
  auto handler = [this]() -> AnimationHandler* { return anim; };
  // Every handler but the horror's kill looks only at its own character's events.
  auto whose = [](const void* view) { return static_cast<const MyCharacterAnimationView*>(view)->Entity(); };
  SimulationEvents::SubscribeAbout<&EventCharacterJumpAction::character>(this, whose, [this, handler](const EventCharacterJumpAction& e) {
    A* h = handler();
    if (h == nullptr || !Mine(e.character)) return;
    h->currentJumpDif = ToFloat(e.obstacleDimensions.extents.Y) - kJumpOffset;
    h->Jump();
    SimulationRunner* game = SimulationEvents::Delivering();
    // Other players' jumps are animated here too, but only the local character's jump is reported.
    if (h->isLocal && game != nullptr && game->PredictedFrame() != nullptr) JumpAnalytics(*game->PredictedFrame());
  });
  SimulationEvents::SubscribeAbout<&EventCharacterCrouchState::character>(this, whose, [this, handler](const EventCharacterCrouchState& e) {
    A* h = handler();
    if (h == nullptr || !Mine(e.character)) return;
    h->crouchValue = bool(e.active);
    h->Crouch(h->crouchValue);
    // Plays on standing up as well as on crouching down, since the event arrives with either
    // state.
    SoundEngine::PostEvent("Character_Crouch", entityView != nullptr ? entityView->gameObject() : gameObject());
  });
  SimulationEvents::SubscribeAbout<&EventCharacterAttackState::character>(this, whose, [this, handler](const EventCharacterAttackState& e) {
    A* h = handler();
    if (h == nullptr || !Mine(e.character)) return;
    if (e.force) h->ForceAttack();
    // The stored mode outlives this event: the ranged attack handler reads it to tell whether an
    // empty weapon matters.
    h->attackMode = static_cast<A::AttackModes>(e.attackMode);
    h->weaponIndex = e.weaponIndex;
    h->AttackMode(h->attackMode, h->weaponIndex);
  });
  SimulationEvents::SubscribeAbout<&EventCharacterMeleeAttack::character>(this, whose, [this, handler](const EventCharacterMeleeAttack& e) {
    A* h = handler();
    if (h == nullptr || !Mine(e.character)) return;
    h->meleeAttackValue = bool(e.active);
    h->MeleeAttack(h->meleeAttackValue);
  });
  SimulationEvents::SubscribeAbout<&EventCharacterRangedAttack::character>(this, whose, [this, handler](const EventCharacterRangedAttack& e) {
    A* h = handler();
    if (h == nullptr || !Mine(e.character)) return;
    h->rangedAttackValue = bool(e.active);
    h->noAmmoValue = bool(e.noAmmo);
    // Passes true only for an active attack with an empty weapon outside melee mode; any other
    // combination passes false and so ends the no-ammo state.
    h->NoAmmo(h->rangedAttackValue && h->noAmmoValue && h->attackMode != A::AttackModes::Melee);
  });
  SimulationEvents::SubscribeAbout<&EventCharacterRangedAttackTrigger::character>(
      this, whose, [this, handler](const EventCharacterRangedAttackTrigger& e) {
        if (A* h = handler(); h != nullptr && Mine(e.character)) h->RangedAttack();
      });
  SimulationEvents::SubscribeAbout<&EventCharacterHideInClosetAction::character>(
      this, whose, [this, handler](const EventCharacterHideInClosetAction& e) {
        if (A* h = handler(); h != nullptr && Mine(e.character)) h->HideIn();
      });
  SimulationEvents::SubscribeAbout<&EventCharacterHideOutClosetAction::character>(
      this, whose, [this, handler](const EventCharacterHideOutClosetAction& e) {
        if (A* h = handler(); h != nullptr && Mine(e.character)) h->HideOut();
      });
  SimulationEvents::SubscribeAbout<&EventCharacterHideOutNoOxygenClosetAction::character>(
      this, whose, [this, handler](const EventCharacterHideOutNoOxygenClosetAction& e) {
        if (A* h = handler(); h != nullptr && Mine(e.character)) h->HideOutNoOxygen();
      });
  SimulationEvents::SubscribeAbout<&EventCharacterEndRecover::character>(this, whose, [this, handler](const EventCharacterEndRecover& e) {
    if (A* h = handler(); h != nullptr && Mine(e.character)) h->EndRecover();
  });
  SimulationEvents::SubscribeAbout<&EventBossInShock::character>(this, whose, [this, handler](const EventBossInShock& e) {
    if (A* h = handler(); h != nullptr && Mine(e.character)) h->Shock(bool(e.active));
  });
  SimulationEvents::SubscribeAbout<&EventActiveAbility::character>(this, whose, [this, handler](const EventActiveAbility& e) {
    // Only the activation starts the animation; the event for its end is ignored here.
    if (A* h = handler(); h != nullptr && Mine(e.character) && e.active) h->Ability();
  });
  SimulationEvents::SubscribeAbout<&EventCharacterInitTurnIntoBoss::character>(
      this, whose, [this, handler](const EventCharacterInitTurnIntoBoss& e) {
        A* h = handler();
        if (h == nullptr || e.character != Entity()) return;
        // The emoji button disappears for the local player during the transformation and returns
        // with EventCharacterTurnIntoBoss, except in the tutorial.
        if (e.character == MatchViewHooks::Current().Local())
          if (auto& show = CharacterAnimationHooks::Current().showEmojiButton) show(false);
        h->crouchValue = false;
        h->Crouch(false);
        h->InitTransformation();
      });
  SimulationEvents::SubscribeAbout<&EventCharacterTurnIntoBoss::character>(this, whose, [this, handler](const EventCharacterTurnIntoBoss& e) {
    A* h = handler();
    if (h == nullptr || e.character != Entity()) return;
    h->crouchValue = false;
    h->Crouch(false);
    if (e.character == MatchViewHooks::Current().Local() && AppPhaseSource::Current() != AppPhase::Tutorial)
      if (auto& show = CharacterAnimationHooks::Current().showEmojiButton) show(true);
    // An active event sets the handler up anew and stops there; an inactive one ends the
    // transformation and then restores attack mode and weapon from the event.
    if (e.active) {
      h->Init();
      return;
    }
    h->EndTransformation();
    h->attackMode = static_cast<A::AttackModes>(e.attackMode);
    h->weaponIndex = e.itemIndex;
    h->AttackMode(h->attackMode, h->weaponIndex);
    h->DoForceAttackMode();
  });
  // Subscribed without the entity filter because one event concerns two characters: the killer
  // plays the kill and the victim remembers who caught it.
  SimulationEvents::Subscribe<EventBossHitKill>(this, [this, handler](const EventBossHitKill& e) {
    A* h = handler();
    const EntityRef me = Entity();
    if (h == nullptr || !me.IsValid()) return;
    if (e.bossKiller == me) {
      // An invalid kidKilled means the strike caught nobody, so Kill receives false.
      h->Kill(e.kidKilled.IsValid());
    } else if (e.kidKilled == me) {
      SimulationRunner* game = SimulationEvents::Delivering();
      const Frame* verified = game != nullptr ? game->VerifiedFrame() : nullptr;
      const CharacterFields* killer = verified != nullptr ? verified->Get<CharacterFields>(e.bossKiller) : nullptr;
      // No death starts here; it waits for OnBossKill from this same entity, so the victim falls
      // in step with the horror's kill animation. The skin id is read now and falls back to 0 when
      // the killer's fields are not in the verified frame.
      lastBossKillerYou.entity = e.bossKiller;
      lastBossKillerYou.id = killer != nullptr ? killer->skins.idHorror : 0;
    }
  });
  SimulationEvents::SubscribeAbout<&EventCharacterDead::character>(this, whose, [this, handler](const EventCharacterDead& e) {
    A* h = handler();
    if (h == nullptr || !Mine(e.character)) return;
    // In duos the dying state plays the fall instead.
    const auto& hooks = CharacterAnimationHooks::Current();
    // Without the duosMatch hook the match counts as not duos, so the death plays. The buttons are
    // refreshed in either case.
    if (!(hooks.duosMatch && hooks.duosMatch())) h->Dead();
    if (hooks.refreshGameOverButtons) hooks.refreshGameOverButtons();
  });
  SimulationEvents::SubscribeAbout<&EventCharacterDoHeal::character>(this, whose, [this, handler](const EventCharacterDoHeal& e) {
    A* h = handler();
    if (h == nullptr || !Mine(e.character)) return;
    if (h->horizontalValue != 0 || h->verticalValue != 0) return;  // no heal animation on the move
    if (e.init) {
      h->isHealing = true;
      h->RangedAttack();
    } else if (e.end) {
      h->isHealing = false;
    }
  });
  SimulationEvents::SubscribeAbout<&EventCharacterAimState::character>(this, whose, [this, handler](const EventCharacterAimState& e) {
    if (A* h = handler(); h != nullptr && Mine(e.character)) h->isAim = bool(e.active);
  });
  SimulationEvents::SubscribeAbout<&EventOnDyingState::target>(this, whose, [this, handler](const EventOnDyingState& e) {
    A* h = handler();
    if (h == nullptr || !Mine(e.target)) return;
    // Serves both directions: active plays the same fall as a death, inactive brings the character
    // back up.
    if (e.active) {
      h->Dead();
      return;
    }
    // Revived.
    h->isDead = false;
    h->ForceEndGesture();
    // Revival resets the stored mode and weapon together with the handler's state, so later events
    // don't act on the weapon held before the fall.
    h->attackMode = A::AttackModes::Melee;
    h->weaponIndex = 0;
    h->AttackMode(A::AttackModes::Melee, 0);
  });
  SimulationEvents::SubscribeAbout<&EventOnHelpingDying::source>(this, whose, [this, handler](const EventOnHelpingDying& e) {
    // The event is matched by its source, the one who helps, not by the character being helped.
    if (A* h = handler(); h != nullptr && Mine(e.source)) h->HelpingDyingState(bool(e.init));
  });
}

}  // namespace ht
