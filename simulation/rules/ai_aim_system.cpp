#include "simulation/rules/ai_aim_system.h"

#include <cstddef>
#include <cstdint>
#include <utility>

#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/ai_target_system.h"
#include "simulation/rules/kept_answers.h"
#include "simulation/rules/movement_system.h"

namespace ht {

namespace {

constexpr FP kLookAroundLength = FP::FromInt(4);
constexpr FP kChestHeight = FP::FromRaw(49152);   // 0.75
constexpr FP kCrouchedChest = FP::FromRaw(32768);  // 0.5

void ResetLookAround(IABehaviour& b) {
  b.lookingAround = false;
  b.hasLookTarget = false;
  b.progressLookAround = fp::Zero;
}

// `now` is t.rotation's Euler angles, which the callers have at hand.
void SetYaw(Transform3D& t, FPVector3 now, FP yaw) { t.rotation = FPQuaternion::Euler(now.X, yaw, now.Z); }

// Yaw that turns the view by more than half a circle gets its y brought
// into range first, so the interpolation takes the short way.
bool WrapsAround(FP from, FP to) {
  const FP turn = from + FP(180) - to;
  return turn < fp::Zero || turn > FP(360);
}

// Yaws as ToEuler gives them: in [0, 360).
constexpr int64_t kFullTurnRaw = int64_t{360} << FP::kFractionBits;
bool WithinOneTurn(FP v) { return v.raw >= 0 && v.raw < kFullTurnRaw; }

FPVector3 PositionOf(const Frame& f, EntityRef e) {
  const Transform3D* t = std::as_const(f).Get<Transform3D>(e);
  return t ? t->position : FPVector3{};
}

void FaceGoal(Frame& f, const CharacterFields& c, const IABehaviour& b, Transform3D& t) {
  const FPVector3 dir = (PositionOf(f, b.currentTarget) - c.aimPosition).Normalized();
  SetYaw(t, t.rotation.ToEuler(), FPQuaternion::LookRotation(dir).EulerYaw());
}

// A bot's turn is a pure function of a few values (its rotation, what it
// looks at, the tick's length) that often stay the same from one tick to the
// next: a bot that has turned to face a standing enemy, or the way ahead of
// its agent, turns no further, and a rollback turns again as it turned in
// the ticks it simulates again. The last turns worked out in each entity
// slot are kept with all of their inputs (kept_answers.h): enough for the
// ticks a rollback simulates again (each turned the same way the first time,
// but for what the one changed input touched) and the tick after. Outside
// the match state: kept by the match's own aim system.
struct KeptTurn {
  FPQuaternion rotation;
  FPVector2 fullRotation;
};
constexpr size_t kTurnsKept = 10;

// What a turn reads, as raw values with no padding between them, so that
// equal keys are equal bytes.
struct AimKey {
  int64_t rotation[4], aim[3], enemy[3], crouch, dt;
};
struct LookKey {
  int64_t rotation[4], agent[4], dt;
};
struct RotationKey {
  int64_t rotation[4];
};
static_assert(sizeof(AimKey) == 12 * sizeof(int64_t) && sizeof(LookKey) == 9 * sizeof(int64_t));

void RawOf(FPQuaternion q, int64_t* out) {
  out[0] = q.X.raw, out[1] = q.Y.raw, out[2] = q.Z.raw, out[3] = q.W.raw;
}
void RawOf(FPVector3 v, int64_t* out) { out[0] = v.X.raw, out[1] = v.Y.raw, out[2] = v.Z.raw; }

void TurnToEnemy(Frame& f, CharacterFields& c, const CharacterFields& enemy, FPVector3 enemyAt,
                 Transform3D& t) {
  const FP dt = f.DeltaTime();
  const FPVector3 now = t.rotation.ToEuler();
  FPVector3 cur = now;
  const FP lookYaw = FPQuaternion::LookRotation((enemyAt - c.aimPosition).Normalized()).EulerYaw();
  const FP lerpYaw = FPMath::Lerp(cur.Y, lookYaw, FP(3) * dt);
  if (AIAimSystem::TurnWrapsAround(cur.Y, cur.X, lerpYaw, cur.Z)) cur = MovementSystem::SimplifyEulerY(cur);
  const FPVector3 chest = enemyAt + FPVector3::Up() * (enemy.isCrouch ? kCrouchedChest : kChestHeight);
  const FPVector3 aim = FPQuaternion::LookRotation((chest - c.aimPosition).Normalized()).ToEuler();
  const FPQuaternion turned =
      FPQuaternion::RotateTowards(FPQuaternion::Euler(cur), FPQuaternion::Euler(aim), FP(360) * dt);
  const FP yaw = turned.EulerYaw();
  SetYaw(t, now, yaw);
  c.fullRotation = {FPMath::Lerp(yaw, aim.Y, FP(3) * dt), -aim.X};
}

}  // namespace

// The look-around turns on from where the bot looks, every tick: its
// rotation's Euler angles are kept too, for the three seconds it holds
// still at the drawn direction (and the ticks a rollback simulates again).
using KeptEulers = KeptAnswers<RotationKey, FPVector3, kTurnsKept>;

struct KeptAimTurns {
  KeptAnswers<AimKey, KeptTurn, kTurnsKept> aims;
  KeptAnswers<LookKey, KeptTurn, kTurnsKept> looks;
  KeptEulers eulers;
  void MakeRoom(size_t slots) {
    aims.MakeRoom(slots);
    looks.MakeRoom(slots);
    eulers.MakeRoom(slots);
  }
};

namespace {

void AimAtEnemy(Frame& f, KeptAnswers<AimKey, KeptTurn, kTurnsKept>& lastAims, EntityRef self, CharacterFields& c, const CharacterFields& enemy, FPVector3 enemyAt,
                Transform3D& t) {
  AimKey key{};
  RawOf(t.rotation, key.rotation);
  RawOf(c.aimPosition, key.aim);
  RawOf(enemyAt, key.enemy);
  key.crouch = enemy.isCrouch ? 1 : 0;
  key.dt = f.DeltaTime().raw;
  if (const KeptTurn* kept = lastAims.FindAt(self.index, f.Number(), key)) {
    t.rotation = kept->rotation;
    c.fullRotation = kept->fullRotation;
    return;
  }
  TurnToEnemy(f, c, enemy, enemyAt, t);
  lastAims.KeepAt(self.index, f.Number(), key, {t.rotation, c.fullRotation});
}

void TurnAhead(Frame& f, CharacterFields& c, const Transform3D* agent, Transform3D& t) {
  const FP dt = f.DeltaTime();
  FPVector3 cur = t.rotation.ToEuler();
  const FPVector3 agentEuler = agent->rotation.ToEuler();
  const FPVector3 ahead =
      FPQuaternion::LookRotation((agent->rotation * FPVector3::Forward()).Normalized()).ToEuler();
  const FP yaw = FPMath::Lerp(cur.Y, ahead.Y, dt);
  c.fullRotation = {yaw, -ahead.X};
  if (AIAimSystem::TurnWrapsAround(cur.Y, agentEuler.X, yaw, agentEuler.Z)) cur = MovementSystem::SimplifyEulerY(cur);
  const FPQuaternion turned =
      FPQuaternion::RotateTowards(FPQuaternion::Euler(cur), FPQuaternion::Euler(ahead), FP(360) * dt);
  t.rotation = FPQuaternion::Euler(agentEuler.X, turned.EulerYaw(), agentEuler.Z);
}

void LookForward(Frame& f, KeptAnswers<LookKey, KeptTurn, kTurnsKept>& lastLooks, EntityRef self, CharacterFields& c, const IABehaviour& b, Transform3D& t) {
  const Transform3D* agent = std::as_const(f).Get<Transform3D>(b.agent);
  if (!agent) return;
  LookKey key{};
  RawOf(t.rotation, key.rotation);
  RawOf(agent->rotation, key.agent);
  key.dt = f.DeltaTime().raw;
  if (const KeptTurn* kept = lastLooks.FindAt(self.index, f.Number(), key)) {
    t.rotation = kept->rotation;
    c.fullRotation = kept->fullRotation;
    return;
  }
  TurnAhead(f, c, agent, t);
  lastLooks.KeepAt(self.index, f.Number(), key, {t.rotation, c.fullRotation});
}

}  // namespace

bool AIAimSystem::TurnWrapsAround(FP from, FP pitch, FP yaw, FP roll) {
  // WrapsAround's turn, from + 180 - to, is integer arithmetic: with `to`
  // in [yaw - kYawReadBackBelowRaw, yaw] it lies in [least, least + that].
  // A bot's view turns about y alone, so the rotation and its read-back (an
  // arctangent) are seldom needed.
  if (pitch.raw == 0 && roll.raw == 0 && WithinOneTurn(from) && WithinOneTurn(yaw)) {
    const int64_t least = (from + FP(180) - yaw).raw;
    const int64_t most = least + kYawReadBackBelowRaw;
    if (least >= 0 && most <= FP(360).raw) return false;
    if (most < 0 || least > FP(360).raw) return true;
  }
  return WrapsAround(from, FPQuaternion::Euler(pitch, yaw, roll).EulerYaw());
}

AIAimSystem::AIAimSystem() : SystemBase("AIAimSystem"), kept_(std::make_unique<KeptAimTurns>()) {}
AIAimSystem::~AIAimSystem() = default;

namespace {

FPVector3 EulerOf(KeptEulers* kept, int32_t slot, FPQuaternion q) {
  if (!kept) return q.ToEuler();
  RotationKey key;
  RawOf(q, key.rotation);
  if (const FPVector3* euler = kept->Find(slot, key)) return *euler;
  const FPVector3 euler = q.ToEuler();
  kept->Keep(slot, key, euler);
  return euler;
}

void LookAround(Frame& f, KeptEulers* kept, EntityRef self, CharacterFields& c, IABehaviour& b,
                Transform3D& t) {
  if (!b.hasLookTarget) {
    b.hasLookTarget = true;
    const int32_t x = f.RNG().Next(-1, 1);
    const int32_t z = f.RNG().Next(0, 1);
    b.lookTarget =
        FPQuaternion::LookRotation(t.position + FPVector3{FP::FromInt(x), fp::Zero, FP::FromInt(z)})
            .ToEuler();
    b.progressLookAround = fp::Zero;
  }
  const FPVector3 now = EulerOf(kept, self.index, t.rotation);
  FPVector3 cur = now;
  if (WrapsAround(cur.Y, b.lookTarget.Y)) {
    cur = MovementSystem::SimplifyEulerY(cur);
    b.lookTarget = MovementSystem::SimplifyEulerY(b.lookTarget);
  }
  b.progressLookAround += f.DeltaTime();
  const FPVector3 view = FPVector3::Lerp(cur, b.lookTarget, b.progressLookAround);
  c.fullRotation = {view.Y, -view.X};
  SetYaw(t, now, view.Y);
  if (b.progressLookAround >= kLookAroundLength) ResetLookAround(b);
}

}  // namespace

void AIAimSystem::LookTargetBehaviour(Frame& f, EntityRef character, CharacterFields& c, IABehaviour& b,
                                      Transform3D& t) {
  LookAround(f, nullptr, character, c, b, t);
}

void AIAimSystem::Update(Frame& f) {
  const auto* gc = std::as_const(f).GetSingleton<SingletonGameController>();
  if (!gc || !gc->started) return;
  const bool tutorial = MasterData::gameExtraData().gameMode == GameExtraData::GameMode::Tutorial;
  // The bots' slots are their entity indices, all made before the start.
  kept_->MakeRoom(size_t(f.EntityCapacity()));
  // Each bot's own components come from the kept walk (the pass adds and
  // removes none, so they are looked up only when the layout changed); a
  // player's behaviour and fields are only read, so only a bot's are taken
  // for writing.
  ForEachKept<Noting<IABehaviour>, Noting<CharacterFields>, Transform3D>(
      f, [&](EntityRef e, Noting<IABehaviour> behaviour, Noting<CharacterFields> fields, Transform3D& t) {
    if (!behaviour->handleByIA || behaviour->waitingTimer > fp::Zero || fields->isKilled) return;
    IABehaviour& b = behaviour.Write();
    CharacterFields& c = fields.Write();
    if (tutorial && c.isBoss) {
      ResetLookAround(b);
      FaceGoal(f, c, b, t);
      return;
    }
    const CharacterFields* enemy = std::as_const(f).Get<CharacterFields>(b.playerTarget);
    if (enemy && AITargetSystem::IsArmed(f, e, c)) {
      if (!enemy->isHide && !enemy->isKilled) {
        ResetLookAround(b);
        AimAtEnemy(f, kept_->aims, e, c, *enemy, PositionOf(f, b.playerTarget), t);
      }
    } else if (b.lookingAround) {
      LookAround(f, &kept_->eulers, e, c, b, t);
    } else {
      ResetLookAround(b);
      LookForward(f, kept_->looks, e, c, b, t);
    }
  });
}

}  // namespace ht
