#include "simulation/rules/ai_aim_system.h"

#include <array>
#include <cstring>
#include <utility>
#include <vector>

#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/ai_target_system.h"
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
// slot are kept with all of their inputs and given back while they are the
// same again, bit for bit, so the answer never hangs on what was kept (another
// frame, a rollback, another entity in the slot). Outside the match state:
// kept by the match's own aim system.
template <class Key>
class LastTurns {
 public:
  // A kept turn of `slot` for `key`, or null (then Keep it once found).
  const Transform3D* Find(int32_t slot, const Key& key, FPVector2& fullRotation) {
    if (slot < 0 || slot >= kMaxSlots || size_t(slot) >= slots_.size()) return nullptr;
    for (const Kept& k : slots_[size_t(slot)].turns) {
      if (!k.known || std::memcmp(&k.key, &key, sizeof key) != 0) continue;
      fullRotation = k.fullRotation;
      return &k.turned;
    }
    return nullptr;
  }
  void Keep(int32_t slot, const Key& key, const Transform3D& turned, FPVector2 fullRotation) {
    if (slot < 0 || slot >= kMaxSlots) return;
    if (size_t(slot) >= slots_.size()) slots_.resize(size_t(slot) + 1);
    Slot& s = slots_[size_t(slot)];
    s.turns[s.next] = {true, key, turned, fullRotation};
    s.next = uint8_t((s.next + 1) % kDepth);
  }

 private:
  // Entities past this index (far more than a match's characters) are not kept.
  static constexpr int32_t kMaxSlots = 4096;
  struct Kept {
    bool known = false;
    Key key;
    Transform3D turned;
    FPVector2 fullRotation;
  };
  // The last turns of a slot, the oldest written over first: enough for the
  // ticks a rollback simulates again (each turned the same way the first
  // time, but for what the one changed input touched) and the tick after.
  static constexpr size_t kDepth = 10;
  struct Slot {
    std::array<Kept, kDepth> turns{};
    uint8_t next = 0;
  };
  std::vector<Slot> slots_;
};

// What a turn reads, as raw values with no padding between them, so that
// equal keys are equal bytes.
struct AimKey {
  int64_t rotation[4], aim[3], enemy[3], crouch, dt;
};
struct LookKey {
  int64_t rotation[4], agent[4], dt;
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
  const FP check = FPQuaternion::Euler(cur.X, lerpYaw, cur.Z).EulerYaw();
  if (WrapsAround(cur.Y, check)) cur = MovementSystem::SimplifyEulerY(cur);
  const FPVector3 chest = enemyAt + FPVector3::Up() * (enemy.isCrouch ? kCrouchedChest : kChestHeight);
  const FPVector3 aim = FPQuaternion::LookRotation((chest - c.aimPosition).Normalized()).ToEuler();
  const FPQuaternion turned =
      FPQuaternion::RotateTowards(FPQuaternion::Euler(cur), FPQuaternion::Euler(aim), FP(360) * dt);
  const FP yaw = turned.EulerYaw();
  SetYaw(t, now, yaw);
  c.fullRotation = {FPMath::Lerp(yaw, aim.Y, FP(3) * dt), -aim.X};
}

}  // namespace

struct KeptAimTurns {
  LastTurns<AimKey> aims;
  LastTurns<LookKey> looks;
};

namespace {

void AimAtEnemy(Frame& f, LastTurns<AimKey>& lastAims, EntityRef self, CharacterFields& c, const CharacterFields& enemy, FPVector3 enemyAt,
                Transform3D& t) {
  AimKey key{};
  RawOf(t.rotation, key.rotation);
  RawOf(c.aimPosition, key.aim);
  RawOf(enemyAt, key.enemy);
  key.crouch = enemy.isCrouch ? 1 : 0;
  key.dt = f.DeltaTime().raw;
  if (const Transform3D* kept = lastAims.Find(self.index, key, c.fullRotation)) {
    t.rotation = kept->rotation;
    return;
  }
  TurnToEnemy(f, c, enemy, enemyAt, t);
  lastAims.Keep(self.index, key, t, c.fullRotation);
}

void TurnAhead(Frame& f, CharacterFields& c, const Transform3D* agent, Transform3D& t) {
  const FP dt = f.DeltaTime();
  FPVector3 cur = t.rotation.ToEuler();
  const FPVector3 agentEuler = agent->rotation.ToEuler();
  const FPVector3 ahead =
      FPQuaternion::LookRotation((agent->rotation * FPVector3::Forward()).Normalized()).ToEuler();
  const FP yaw = FPMath::Lerp(cur.Y, ahead.Y, dt);
  c.fullRotation = {yaw, -ahead.X};
  const FP check = FPQuaternion::Euler(agentEuler.X, yaw, agentEuler.Z).EulerYaw();
  if (WrapsAround(cur.Y, check)) cur = MovementSystem::SimplifyEulerY(cur);
  const FPQuaternion turned =
      FPQuaternion::RotateTowards(FPQuaternion::Euler(cur), FPQuaternion::Euler(ahead), FP(360) * dt);
  t.rotation = FPQuaternion::Euler(agentEuler.X, turned.EulerYaw(), agentEuler.Z);
}

void LookForward(Frame& f, LastTurns<LookKey>& lastLooks, EntityRef self, CharacterFields& c, const IABehaviour& b, Transform3D& t) {
  const Transform3D* agent = std::as_const(f).Get<Transform3D>(b.agent);
  if (!agent) return;
  LookKey key{};
  RawOf(t.rotation, key.rotation);
  RawOf(agent->rotation, key.agent);
  key.dt = f.DeltaTime().raw;
  if (const Transform3D* kept = lastLooks.Find(self.index, key, c.fullRotation)) {
    t.rotation = kept->rotation;
    return;
  }
  TurnAhead(f, c, agent, t);
  lastLooks.Keep(self.index, key, t, c.fullRotation);
}

}  // namespace

AIAimSystem::AIAimSystem() : SystemBase("AIAimSystem"), kept_(std::make_unique<KeptAimTurns>()) {}
AIAimSystem::~AIAimSystem() = default;

void AIAimSystem::LookTargetBehaviour(Frame& f, EntityRef, CharacterFields& c, IABehaviour& b,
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
  const FPVector3 now = t.rotation.ToEuler();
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

void AIAimSystem::Update(Frame& f) {
  const auto* gc = std::as_const(f).GetSingleton<SingletonGameController>();
  if (!gc || !gc->started) return;
  const bool tutorial = MasterData::gameExtraData().gameMode == GameExtraData::GameMode::Tutorial;
  // Each bot's own components come from the kept walk (the pass adds and
  // removes none, so they are looked up only when the layout changed).
  ForEachKept<IABehaviour, CharacterFields, Transform3D>(f, [&](EntityRef e, IABehaviour& b, CharacterFields& c,
                                                                Transform3D& t) {
    if (!b.handleByIA || b.waitingTimer > fp::Zero || c.isKilled) return;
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
      LookTargetBehaviour(f, e, c, b, t);
    } else {
      ResetLookAround(b);
      LookForward(f, kept_->looks, e, c, b, t);
    }
  });
}

}  // namespace ht
