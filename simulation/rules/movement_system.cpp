#include "simulation/rules/movement_system.h"

#include <array>
#include <utility>

#include "platform/simengine/character_controller.h"
#include "platform/simengine/command.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/event.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/yaw_plane.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/input.h"
#include "simulation/model/interactables.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/character_status_system.h"

namespace ht {

namespace {

// A fall this long ends with the landing event.
constexpr FP kFinishFallTime = FP::FromRaw(13107);
// From this long in the air on, every tick looks for ground below.
constexpr FP kFlyCheckTime = FP::FromRaw(3275);
constexpr FP kFlyRayRaise = fp::Half;
constexpr FP kFlyRayLength = FP::FromInt(100);
// Crouching or dying characters pass under colliders of this layer.
constexpr int32_t kCrouchPassLayerBit = 0x2000;
constexpr FP kTurnRate = FP::FromInt(10);
// How far a character steps out of a closet it leaves by itself.
constexpr FP kExitClosetStep = FP::FromRaw(49152);

const GameInfoData::Gameplay& Tuning() {
  static const GameInfoData::Gameplay kNone{};
  return MasterData::gameInfoData() ? MasterData::gameInfoData()->gameplay : kNone;
}

int32_t MovementMask() { return MasterData::gameExtraData().layerSetup.movementLayermask; }

FPVector3 Right(const Transform3D& t) { return t.rotation * FPVector3::Right(); }
FPVector3 Forward(const Transform3D& t) { return t.rotation * FPVector3::Forward(); }

// A direction code's stick through the response curve. Every moving
// character asks once a tick and the codes are few, so the answers are kept
// per code, keyed by the two tuning values the curve reads.
FPVector2 StickOfCode(const Input& input) {
  struct Answer {
    bool known = false;
    FP maxBegin, minSpeed;
    FPVector2 stick;
  };
  static thread_local std::array<Answer, 256> answers;
  const GameInfoData::Gameplay& g = Tuning();
  Answer& a = answers[input.EncodedDirection];
  if (!a.known || a.maxBegin != g.stickMaxBegin || a.minSpeed != g.stickMinSpeed)
    a = {true, g.stickMaxBegin, g.stickMinSpeed, MovementSystem::SetAnalogicStick(input.Direction())};
  return a.stick;
}

// The facing of a camera yaw, a turn about y alone. A character's camera
// yaw stays the same for many ticks, and the turn depends on nothing else,
// so answers are kept by yaw, a few at a time.
FPQuaternion FacingOfYaw(FP yaw) {
  struct Answer {
    bool known = false;
    FP yaw;
    FPQuaternion facing;
  };
  static thread_local std::array<Answer, 64> answers;
  Answer& a = answers[size_t((uint64_t(yaw.raw) * 0x9E3779B97F4A7C15ull) >> 58)];
  if (!a.known || a.yaw != yaw) a = {true, yaw, FPQuaternion::Euler(fp::Zero, yaw, fp::Zero)};
  return a.facing;
}

// The player's stick through the response curve; none for a bot.
FPVector2 PlayerStick(Frame& f, const CharacterFields& c) {
  if (!c.Player.IsValid() || c.Player.Index() >= GameGlobals::kPlayers) return {};
  return MovementSystem::SetAnalogicStick(GetPlayerInput(f, c.Player.Index()).Direction());
}

// initEuler from the current rotation, endEuler facing from `point` toward
// the interactable; a turn of more than half a circle drops pitch and roll.
void SetFacingPair(Parkour& p, const Transform3D& character, FPVector3 point,
                   FPVector3 interactablePosition) {
  p.initEuler = character.rotation.ToEuler();
  p.endEuler = FPQuaternion::LookRotation(interactablePosition - point, FPVector3::Up()).ToEuler();
  FP turn = p.initEuler.Y - p.endEuler.Y + FP(180);
  if (turn < fp::Zero || turn > FP(360)) {
    p.initEuler = MovementSystem::SimplifyEulerY(p.initEuler);
    p.endEuler = MovementSystem::SimplifyEulerY(p.endEuler);
  }
  p.initRot = FPQuaternion::Euler(p.initEuler);
  p.endRot = FPQuaternion::Euler(p.endEuler);
}

FPVector3 PositionOf(Frame& f, EntityRef e, FPVector3 fallback) {
  const Transform3D* t = std::as_const(f).Get<Transform3D>(e);
  return t ? t->position : fallback;
}

FP Yaw(const Transform3D& t) { return t.rotation.EulerYaw(); }

// `fields` is the character's; a grounded one's fall clock and flag are
// written only when they were not already cleared (most ticks they are).
template <class Fields>
void Fall(Frame& f, EntityRef e, Fields& fields, Transform3D& t, CharacterController3D& controller) {
  const CharacterFields& r = fields.Read();
  if (controller.grounded) {
    if (r.fallTiming >= kFinishFallTime) f.Events().Raise<EventCharacterFinishFall>(e);
    if (r.fallTiming != fp::Zero) fields.Write(r.fallTiming) = fp::Zero;
    if (r.getFlyPosition.value != 0) fields.Write(r.getFlyPosition) = false;
    return;
  }
  CharacterFields& c = fields.Write();
  c.fallTiming += f.DeltaTime();
  if (c.fallTiming < kFlyCheckTime) return;
  FPVector3 start = t.position + FPVector3{fp::Zero, kFlyRayRaise, fp::Zero};
  FPVector3 end = start - FPVector3{fp::Zero, kFlyRayLength, fp::Zero};
  if (auto hit = Physics3D::LineCast(f, start, end, MovementMask())) {
    c.lastFlyPosition = hit->point;
    c.getFlyPosition = true;
  } else {
    // Nothing below: out of the world. Back to the last ground seen.
    t.position = c.lastFlyPosition;
    controller.velocity.Y = fp::Zero;
    c.getFlyPosition = false;
  }
}

// Phase 1 walks to the approach point (or the closet), phase 2 vaults.
void ScriptedStep(Frame& f, EntityRef e) {
  Parkour* p = f.Get<Parkour>(e);
  Transform3D* t = f.Get<Transform3D>(e);
  const FP dt = f.DeltaTime();
  if (p->goingToThePoint) {
    p->timeElapsed += dt;
    FP fraction = p->lerpDuration <= fp::Zero ? fp::One
                                              : FPMath::Clamp01(p->timeElapsed / p->lerpDuration);
    t->position = FPVector3::Lerp(p->initPoint, p->endPoint, fraction);
    t->rotation = FPQuaternion::Euler(FPVector3::Lerp(p->initEuler, p->endEuler, fraction));
    if (fraction < fp::One) return;
    const EntityRef target = p->currentInteractable;
    const FP endYaw = p->endEuler.Y;
    const InteractableObstacleFields* obstacle =
        f.Exists(target) ? f.Get<InteractableObstacleFields>(target) : nullptr;
    if (p->jumping && obstacle) {
      p->goingToAnimEndPoint = true;
      p->timeElapsed = fp::Zero;
      p->jumpTimer = fp::Zero;
      p->goingToThePoint = false;
      f.Events().Raise<EventCharacterJumpAction>(e, Yaw(*t), obstacle->obstacleDimensions);
      f.Signal(&ISignalOnPassObstacle::OnPassObstacle, e);
    } else if (p->looting || p->hiding) {
      p->goingToThePoint = false;
      f.Events().Raise<EventCharacterInitHide>(e, Yaw(*t));
      f.Signal(&ISignalOnCharacterEndPositionToCloset::OnCharacterEndPositionToCloset, e, target);
    }
    if ((p = f.Get<Parkour>(e))) p->goingToThePoint = false;
    if (CharacterFields* c = f.Get<CharacterFields>(e)) c->fullRotation.X = endYaw;
    return;
  }
  if (!p->goingToAnimEndPoint) return;
  const GameExtraData& setup = MasterData::gameExtraData();
  p->jumpTimer += dt;
  FP curve = setup.jumpCurve.Evaluate(p->jumpTimer / setup.jumpDuration);
  p->timeElapsed += curve * dt * (setup.jumpDuration + p->lerpInAnimDuration);
  FP fraction = p->lerpInAnimDuration <= fp::Zero
                    ? fp::One
                    : FPMath::Clamp01(p->timeElapsed / p->lerpInAnimDuration);
  t->position = FPVector3::Lerp(p->endPoint, p->endAnimationPoint, fraction);
  t->rotation = FPQuaternion::Euler(FPVector3::Lerp(p->initEuler, p->endEuler, fraction));
  if (fraction < fp::One) return;
  const bool wasJumping = p->jumping;
  p->goingToThePoint = false;
  p->goingToAnimEndPoint = false;
  p->jumping = false;
  p->timeElapsed = fp::Zero;
  p->jumpTimer = fp::Zero;
  if (wasJumping) {
    f.Events().Raise<EventCharacterEndJump>(e);
    f.Signal(&ISignalOnCharacterEndJump::OnCharacterEndJump, e);
  }
}

// The speed share of the stick: the state's factors on a copy of it.
FPVector2 SpeedStick(FPVector2 s, const CharacterFields& c, const GameInfoData::Gameplay& g) {
  if (c.isBoss && c.isHorrorSkillPlaying) s = FPVector2::Zero();
  if (c.isBoss && c.inShock) s = s * g.shockMoveFactor;
  if (c.isCrouch) {
    s = s * (c.isBoss ? g.crouchFactorHorror : g.crouchFactor);
  } else if (c.isAim) {
    s = s * g.aimFactor;
  } else {
    if (s.Y <= g.limitYFactorX) s.X = s.X * g.moveXFactor;
    if (s.Y < fp::Zero) s.Y = s.Y * g.moveBackFactor;
  }
  if (c.selectedItem == 0) s = s * g.meleeSpeedFactor;
  if (c.isDying) s = s * g.factorMoveDying;
  return s;
}

// Walking breaks off a heal in progress and help given to a dying friend.
void StopHealing(Frame& f, EntityRef e, CharacterFields* c) {
  if (c->isHealing) {
    int32_t healId = 0;
    auto slots = f.ResolveList(c->inventorySlots());
    if (slots.InRange(c->selectedItem)) {
      slots[c->selectedItem].heal.timer = fp::Zero;
      healId = slots[c->selectedItem].heal.healId;
    }
    c->isHealing = false;
    f.Events().Raise<EventCharacterDoHeal>(e, fp::Zero, QBoolean(false), QBoolean(true),
                                           c->selectedItem, healId);
  }
  if (c->isHealingToFriend) {
    c->isHealingToFriend = false;
    EntityRef friendRef = c->dyingFriend;
    if (CharacterFields* dying = f.Exists(friendRef) ? f.Get<CharacterFields>(friendRef) : nullptr)
      dying->isHealingByFriend = false;
    f.Events().Raise<EventOnHelpingDying>(e, friendRef, QBoolean(false), QBoolean(true),
                                          QBoolean(false));
  }
}

// The walk's view of a character's fields: read in place, each write taken
// through the walk's Noting (the view rotation noted for every character as
// the walk starts).
using MovedFields = Noting<CharacterFields, &CharacterFields::fullRotation>;

// The components a character's step works on, looked up once. Nothing in
// a step adds or removes a component, so they stay where they are; should
// the frame's component layout change all the same, they are looked up
// again before the next use (the fields then as a writable look-up, which
// notes them whole, and written through that).
struct StepParts {
  const CharacterFields* fields;
  Transform3D* transform;
  CharacterController3D* controller;
  uint64_t layout;
  MovedFields kept;
  CharacterFields* lookedUp = nullptr;

  StepParts(Frame& f, MovedFields c, Transform3D* t, CharacterController3D* k)
      : fields(c.get()), transform(t), controller(k), layout(f.Layout()), kept(c) {}
  void Find(Frame& f, EntityRef e) {
    fields = lookedUp = f.Get<CharacterFields>(e);
    transform = f.Get<Transform3D>(e);
    controller = f.Get<CharacterController3D>(e);
    layout = f.Layout();
  }
  void Refresh(Frame& f, EntityRef e) {
    if (f.Layout() != layout) Find(f, e);
  }
  const CharacterFields& Read() const { return *fields; }
  CharacterFields& Write() { return lookedUp ? *lookedUp : kept.Write(); }
  // `part` is a member of Read().
  template <class M>
  M& Write(const M& part) {
    return lookedUp ? const_cast<M&>(part) : kept.Write(part);
  }
  // Noted as the walk started, or whole by the look-up.
  FPVector2& FullRotation() { return const_cast<FPVector2&>(fields->fullRotation); }
};

// Every layer a character's move may collide with: the movement mask and
// the crouch-pass layer (which crouching and dying characters leave out).
int32_t MovesMask() { return MovementMask() | kCrouchPassLayerBit; }

void MoveCharacter(Frame& f, EntityRef e, StepParts& parts,
                   const CharacterController::MoveBlockers& blockers) {
  const CharacterFields* c = parts.fields;
  if (!c->Player.IsValid() || c->Player.Index() >= GameGlobals::kPlayers) return;
  const Input input = GetPlayerInput(f, c->Player.Index());
  const bool replaced =
      f.IsVerified() && (f.PlayerInputFlags(c->Player) & kInputReplacedByServer) != 0;
  if (!replaced) {
    const GameInfoData::Gameplay& g = Tuning();
    FPVector2 s = StickOfCode(input);
    FPVector2 speed = SpeedStick(s, *c, g);
    int32_t mask = MovementMask();
    if (!c->isCrouch && !c->isDying) mask |= kCrouchPassLayerBit;
    // Only a heal or a help in progress is broken off.
    if (speed != FPVector2::Zero() && AnySet(c->isHealing, c->isHealingToFriend))
      StopHealing(f, e, &parts.Write());
    parts.Refresh(f, e);
    FPVector3 right, forward;
    MovementSystem::TurnedAxes(parts.transform->rotation, right, forward);
    CharacterController::Move(f, e, *parts.controller, *parts.transform, right * s.X + forward * s.Y,
                              mask, blockers);
    parts.Refresh(f, e);
    c = parts.fields;
    parts.controller->maxSpeed = c->maxSpeed * (speed.X * speed.X + speed.Y * speed.Y);
    parts.FullRotation() = input.FullRotation();
  }
  Transform3D& t = *parts.transform;
  const FPQuaternion target = FacingOfYaw(c->fullRotation.X);
  t.rotation = YawPlane::LerpUnclamped(t.rotation, target, FPMath::Min(kTurnRate * f.DeltaTime(), fp::One));
}

}  // namespace

FPVector2 MovementSystem::SetAnalogicStick(FPVector2 value) {
  const GameInfoData::Gameplay& g = Tuning();
  const FP m = value.Magnitude();
  FP gain = fp::Zero;
  if (g.stickMaxBegin == fp::Zero) {
    gain = m > fp::Zero ? fp::One : fp::Zero;
  } else if (m > g.stickMaxBegin) {
    gain = fp::One;
  } else {
    FP t = (fp::One - g.stickMinSpeed) * m / g.stickMaxBegin;
    gain = t > fp::Zero ? t + g.stickMinSpeed : fp::Zero;
  }
  return value.Normalized() * gain;
}

void MovementSystem::TurnedAxes(FPQuaternion q, FPVector3& right, FPVector3& forward) {
  if (FPYawTurn::Fits(q)) {
    // A turn about y alone (every character on foot).
    const FPYawTurn turn(q);
    right = turn.AxisX(fp::One);
    forward = turn.AxisZ(fp::One);
    return;
  }
  // One matrix turns both axes (exactly as the quaternion would).
  const FPRotationMatrix turn(q);
  right = turn.Axis(0, fp::One);
  forward = turn.Axis(2, fp::One);
}

FPVector3 MovementSystem::SimplifyEulerY(FPVector3 euler) {
  FP y = euler.Y;
  if (y > FP(360)) y -= FP(360);
  else if (y < fp::Zero) y += FP(360);
  return {fp::Zero, y, fp::Zero};
}

FP MovementSystem::LerpDurationFor(FP distance, FP speed) {
  if (speed.raw == 0) return fp::Zero;
  return distance * FP::FromRaw((int64_t{1} << 32) / speed.raw);
}

void MovementSystem::Update(Frame& f) {
  const SingletonGameController* game = std::as_const(f).GetSingleton<SingletonGameController>();
  if (game && game->ended) return;
  // The entity colliders that can block this pass's moves, sorted out at the
  // first move. Between two moves the pass writes no collider: the fall and
  // a heal broken off raise events (delivered after the tick), write the
  // character's own fields, transform and controller, and cast rays; only a
  // scripted step sends signals, whose handlers may write anything, so the
  // list is dropped after one and sorted out again at the next move.
  CharacterController::MoveBlockersRoom blockers;
  // The characters' components come from the kept walk; a step that changed
  // the layout (a scripted step's signals) has the rest looked up again.
  ForEachKept<Transform3D, MovedFields, CharacterController3D, const PhysicsCollider3D, const Parkour>(
      f, [&](EntityRef e, Transform3D& transform, MovedFields fields, CharacterController3D& controller,
             const PhysicsCollider3D&, const Parkour& parkour) {
        const CharacterFields* c = fields.get();
        if (c->isKilled || !c->connected || c->ghostTimer > fp::Zero ||
            c->currentTransformTimer != fp::Zero)
          return;
        StepParts parts(f, fields, &transform, &controller);
        Fall(f, e, parts, *parts.transform, *parts.controller);
        const bool moved = f.Layout() != parts.layout;
        parts.Refresh(f, e);
        if ((c = parts.fields) == nullptr) return;
        if (c->isBoss && c->meleeAtkIsPlaying) return;
        const Parkour& p = moved ? *std::as_const(f).Get<Parkour>(e) : parkour;
        if (p.jumping || p.hiding || p.looting || c->isHide || c->isHidingBlock || c->isTransforming) {
          if (!c->isHide && !c->isHidingBlock && !c->isTransforming) {
            ScriptedStep(f, e);
            blockers.Drop();
          }
          return;
        }
        const CharacterController::MoveBlockers* kept = blockers.Held();
        if (!kept) kept = blockers.Make(f, MovesMask());
        MoveCharacter(f, e, parts, *kept);
      });
}

void MovementSystem::OnUpdateMaxSpeed(Frame& f, EntityRef character, FP addSpeed) {
  if (CharacterFields* c = f.Get<CharacterFields>(character)) c->maxSpeed += addSpeed;
}

void MovementSystem::OnCharacterInitJump(Frame& f, EntityRef character, EntityRef obstacle,
                                         FPVector3 point, FPVector3 endAnimationPoint) {
  Parkour* p = f.Get<Parkour>(character);
  Transform3D* t = f.Get<Transform3D>(character);
  if (!p || !t || p->jumping) return;
  p->jumping = true;
  p->goingToThePoint = true;
  p->goingToAnimEndPoint = false;
  p->initPoint = t->position;
  p->endPoint = point;
  p->endAnimationPoint = endAnimationPoint;
  SetFacingPair(*p, *t, point, PositionOf(f, obstacle, point));
  t->rotation = FPQuaternion::Euler(p->initEuler);
  p->currentInteractable = obstacle;
  p->timeElapsed = fp::Zero;
  const InteractableObstacleFields* o = std::as_const(f).Get<InteractableObstacleFields>(obstacle);
  const FP toPoint = o ? o->toPointSpeed : fp::Zero;
  const FP toPointAnim = o ? o->toPointAnimSpeed : fp::Zero;
  p->lerpDuration = LerpDurationFor(FPVector3::Distance(p->initPoint, point), toPoint);
  p->lerpInAnimDuration = LerpDurationFor(FPVector3::Distance(point, endAnimationPoint), toPointAnim);
}

void MovementSystem::OnCharacterPositionToCloset(Frame& f, EntityRef character, EntityRef closet,
                                                 FPVector3 point) {
  Parkour* p = f.Get<Parkour>(character);
  Transform3D* t = f.Get<Transform3D>(character);
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  const InteractableHideoutFields* hideout = std::as_const(f).Get<InteractableHideoutFields>(closet);
  if (!p || !t || !c || !hideout) return;
  if ((c->isBoss && hideout->isOpen) || p->looting || p->hiding) return;
  p->hiding = hideout->isOpen;
  p->looting = !hideout->isOpen && !c->isHide;
  p->goingToThePoint = true;
  p->goingToAnimEndPoint = false;
  p->initPoint = t->position;
  p->endPoint = point;
  SetFacingPair(*p, *t, point, PositionOf(f, closet, point));
  p->currentInteractable = closet;
  p->timeElapsed = fp::Zero;
  p->lerpDuration = LerpDurationFor(FPVector3::Distance(p->initPoint, point), hideout->toPointSpeed);
}

void MovementSystem::OnCharacterExitCloset(Frame& f, EntityRef character, EntityRef,
                                           QBoolean kill) {
  if (!f.Has<Transform3D>(character)) return;
  f.Events().Raise<EventCharacterExitHide>(character);
  Transform3D* t = f.Get<Transform3D>(character);
  if (!t) return;
  t->rotation = FPQuaternion::AngleAxis(FP(180), FPVector3::Up()) * t->rotation;
  if (!kill) t->position += Forward(*t) * kExitClosetStep;
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  FPVector2 s = c ? PlayerStick(f, *c) : FPVector2{};
  CharacterController::Move(f, character, Right(*t) * s.X + Forward(*t) * s.Y, MovementMask());
}

void MovementSystem::OnInputPressCrouch(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  PhysicsCollider3D* collider = f.Get<PhysicsCollider3D>(character);
  if (!c || !collider || c->isTransforming || c->isDying) return;
  c->isCrouch = !c->isCrouch;
  CharacterStatusSystem::UpdateColliderCrouch(*c, *collider);
  f.Events().Raise<EventCharacterCrouchState>(character, QBoolean(c->isCrouch));
}

void MovementSystem::OnInputPressAim(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c || c->isTransforming || c->isBoss) return;
  c->isAim = !c->isAim;
  f.Events().Raise<EventCharacterAimState>(character, QBoolean(c->isAim));
}

}  // namespace ht
