#include "simulation/rules/ai_target_system.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/simengine/navigation_system.h"
#include "platform/simengine/physics_queries.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/interactable_helper.h"
#include "simulation/model/interactables.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/ai_system.h"
#include "simulation/rules/character_status_system.h"
#include "simulation/rules/teams_system.h"
#include "simulation/rules/weapon_system.h"

namespace ht {

namespace {

constexpr FP kStopDistanceSqr = FP::FromInt(25);  // 5 units: closer enemies are shot standing
constexpr FP kRepathDistanceSqr = FP::FromInt(3);
constexpr FP kHalfSqrt2 = FP::FromRaw(46340);  // just under 1 / sqrt(2)

FPVector3 PositionOf(const Frame& f, EntityRef e) {
  const Transform3D* t = std::as_const(f).Get<Transform3D>(e);
  return t ? t->position : FPVector3{};
}

void SendAgent(Frame& f, const IABehaviour& b, FPVector3 to) {
  AITargetSystem::SetTargetAgent(f, b.agent, AITargetSystem::BotMesh(f), to);
}

// The enemy on the line of sight that the query injection cast this tick:
// the squared distance to its hit point, or MaxValue for none. Read only in
// a think: the injection casts in full only for a bot that may think this
// tick (ai_query_injection_system.cpp), so a read anywhere else needs that
// rule changed with it.
FP EnemyInSight(Frame& f, EntityRef self, IABehaviour& b) {
  if (b.enemyQueryIndex < 0) return fp::MaxValue;
  std::span<const Hit3D> found;
  const bool ok = Physics3D::TryGetQueryHits(f, b.enemyQueryIndex, found);
  b.enemyQueryIndex = -1;
  if (!ok) return fp::MaxValue;
  // The hits come nearest first (physics_queries.h), which is the order read.
  const auto* gc = std::as_const(f).GetSingleton<SingletonGameController>();
  const GameInfoData::AISetup* profile = AISystem::Profile();
  const int32_t botsLeft = gc ? int32_t(gc->aiInGame) - int32_t(gc->aiDefeateds) : 0;
  const bool botsAreFair = profile && botsLeft > profile->limitLastAIsStopAttack;
  for (const Hit3D& hit : found) {
    const EntityRef e = hit.IsStatic() ? EntityRef{} : hit.entity;
    if (e && e == self) continue;
    const CharacterFields* c = e ? f.Get<CharacterFields>(e) : nullptr;
    if (!c) return fp::MaxValue;  // a wall or an object is in the way
    const IABehaviour* other = std::as_const(f).Get<IABehaviour>(e);
    if (other && other->handleByIA && !botsAreFair) continue;
    if (c->isKilled || c->isHide) return fp::MaxValue;
    b.hasTargetPlayer = true;
    b.playerTarget = e;
    return FPVector3::SqrDistance(PositionOf(f, self), hit.point);
  }
  return fp::MaxValue;
}

// Toward `point`, unless the agent already heads for a point near it.
void GoTo(Frame& f, IABehaviour& b, FPVector3 point) {
  b.hasTarget = true;
  if (FPVector3::SqrDistance(b.lastTargetPos, point) <= kRepathDistanceSqr) return;
  SendAgent(f, b, point);
  b.lastTargetPos = point;
}

// The portal, at a spot drawn inside its trigger: whole units on each axis
// from its position, as far out as stays inside the trigger however it is
// turned (a square's half-diagonal within the trigger's half-width). A team
// has to stay inside for seconds to escape; spots drawn up to 5 units out
// were mostly outside the 3 x 3 trigger, so bots walked up and away again.
void GoToPortal(Frame& f, IABehaviour& b) {
  AITargetSystem::ClearTargets(b);
  b.hasTarget = true;
  b.currentTarget = b.portal;
  int32_t reach = 0;
  if (const PhysicsCollider3D* trigger = std::as_const(f).Get<PhysicsCollider3D>(b.portal)) {
    const Shape3D& s = trigger->shape;
    const FP half = s.type == ShapeType3D::Box ? FPMath::Min(s.extents.X, s.extents.Z) : s.radius;
    reach = std::max<int32_t>(0, int32_t((half * kHalfSqrt2).AsInt()));
  }
  const int32_t x = f.RNG().Next(-reach, reach + 1);
  const int32_t z = f.RNG().Next(-reach, reach + 1);
  SendAgent(f, b, PositionOf(f, b.portal) + FPVector3{FP::FromInt(x), fp::Zero, FP::FromInt(z)});
}

// The chests a choice finds used and unopened, kept from call to call for
// their storage alone, so a warm match chooses without a heap allocation
// (nothing below chooses again).
thread_local std::vector<EntityRef> usedChests, unopenedChests;

// Room in both for `chests` at once (the lists grew chest by chest).
void MakeChestRoom(size_t chests) {
  if (usedChests.capacity() < chests) usedChests.reserve(chests);
  if (unopenedChests.capacity() < chests) unopenedChests.reserve(chests);
}

void ChooseChest(Frame& f, EntityRef self, IABehaviour& b, bool armed) {
  std::vector<EntityRef>& used = usedChests;
  std::vector<EntityRef>& unopened = unopenedChests;
  used.clear();
  unopened.clear();
  const FPVector3 from = PositionOf(f, self);
  FP best = fp::MaxValue;
  FPVector3 nearestAt;
  const EntitySelection chests = f.Filter<InteractableChest, InteractableFields>();
  MakeChestRoom(chests.size());
  for (EntityRef chest : chests) {
    const InteractableFields* i = std::as_const(f).Get<InteractableFields>(chest);
    if (i->Unreachable) continue;
    if (i->IsUsed) {
      used.push_back(chest);
      continue;
    }
    unopened.push_back(chest);
    if (armed) continue;
    const FPVector3 at = PositionOf(f, f.Get<InteractableChest>(chest)->iaPos);
    const FP d = FPVector3::SqrDistance(from, at);
    if (d < best) {
      best = d;
      b.hasTarget = true;
      b.currentTarget = chest;
      nearestAt = at;
    }
  }
  if (!armed) {
    if (b.hasTarget) {
      SendAgent(f, b, nearestAt);
    } else if (b.portalActive && f.Exists(b.portal)) {
      // No chest left to loot: the way out. (Sending it to the nearest
      // chest's spot, none, walked every unarmed bot to the world origin.)
      GoToPortal(f, b);
    } else {
      AITargetSystem::StopAgent(f, b.agent);
    }
    return;
  }
  const std::vector<EntityRef>& pool = unopened.empty() ? used : unopened;
  if (pool.empty()) {
    AITargetSystem::StopAgent(f, b.agent);
    return;
  }
  const EntityRef chest = pool[size_t(f.RNG().Next(0, int32_t(pool.size())))];
  b.hasTarget = true;
  b.currentTarget = chest;
  SendAgent(f, b, PositionOf(f, f.Get<InteractableChest>(chest)->iaPos));
}

void CheckChest(Frame& f, EntityRef self, IABehaviour& b, bool armed) {
  if (!f.Exists(b.currentTarget)) {
    b.hasTarget = false;
    b.currentTarget = {};
    return;
  }
  const EntityRef chest = b.currentTarget;
  if (!f.Has<InteractableChest>(chest)) return;
  const InteractableFields* i = std::as_const(f).Get<InteractableFields>(chest);
  if (!i) return;
  if (!i->IsUsed && i->CanInteract) {
    if (!InteractableHelper::CheckInteractableInList(f, self, chest)) return;
    f.Signal(&ISignalOnInteract::OnInteract, self, chest, QBoolean(true), QBoolean(true));
    b.chestsOpened += 1;
  } else if (!i->IsUsed) {
    return;
  } else if (armed) {
    // An armed bot roams between chests, used ones too once none is left
    // unopened: a used chest stays its goal until the agent arrives, which
    // ends the goal (ending it here, at the think that chose it, left every
    // armed bot standing still for the rest of the match once the last
    // chest was opened).
    return;
  }
  b.hasTarget = false;
  b.currentTarget = {};
  AITargetSystem::StopAgent(f, b.agent);
  const GameInfoData::AISetup* profile = AISystem::Profile();
  b.chestWaitingTimer =
      profile ? f.RNG().Next(profile->minChestWaitTime, profile->maxChestWaitTime) : fp::Zero;
}

// A bot that has gathered the costume pieces a transformation costs calls
// up the horror through the summon button's own signal, at a think where
// the summon would be accepted (no horror of another team, not hidden, not
// in the portal), so it asks no more often than it can succeed. Without it
// no bot ever became the horror: only a player's button summons.
void SummonWhenReady(Frame& f, EntityRef self, const CharacterFields& c) {
  if (c.isBoss || c.isKilled || c.isHide || c.currentTransformTimer > fp::Zero) return;
  const int32_t pieces = MasterData::CurrentMap().piecesHorror;
  if (pieces <= 0 || c.pieceOfCostumeCount < pieces) return;
  const PortalHunter* hunter = std::as_const(f).Get<PortalHunter>(self);
  const Parkour* parkour = std::as_const(f).Get<Parkour>(self);
  if ((hunter && hunter->inPortal) || (parkour && parkour->jumping)) return;
  if (CharacterStatusSystem::CheckBossExist(f, self)) return;
  f.Signal(&ISignalOnInputPressHorrorSummon::OnInputPressHorrorSummon, self);
}

// Whether a bot thinks this tick: most ticks it waits, and writes nothing.
bool ThinksNow(const IABehaviour& b) {
  return !(b.waitingTimer > fp::Zero || b.chestWaitingTimer > fp::Zero || b.jumpWaitingTimer > fp::Zero ||
           b.obstacleWaitingTimer > fp::Zero || !b.aiCanWorkTarget);
}

// A bot's think (ThinksNow holds).
void Think(Frame& f, EntityRef self, IABehaviour& b) {
  b.aiCanWorkTarget = false;
  CharacterFields* c = f.Get<CharacterFields>(self);
  if (!c || c->isDying) return;
  if (b.waitingForJump) {
    f.Signal(&ISignalOnInteract::OnInteract, self, b.interactableJump, QBoolean(false),
             QBoolean(false));
    b.waitingForJump = false;
  } else if (b.waitingForObstacle) {
    b.isCrouching = true;
    b.lerpValue = fp::Zero;
    if (!c->isCrouch) f.Signal(&ISignalOnInputPressCrouch::OnInputPressCrouch, self);
    b.waitingForObstacle = false;
  }
  if (!b.hasToMove) return;
  SummonWhenReady(f, self, *c);
  const bool armed = AITargetSystem::IsArmed(f, self, *c);
  const FPVector3 from = PositionOf(f, self);
  if (b.hasFriendDying && b.currentTarget != b.friendDying) {
    const CharacterFields* friendFields = std::as_const(f).Get<CharacterFields>(b.friendDying);
    if (!friendFields || !friendFields->isDying) {
      AITargetSystem::ClearTargets(b);
    } else {
      b.hasTarget = true;
      b.currentTarget = b.friendDying;
      SendAgent(f, b, PositionOf(f, b.friendDying));
    }
  }
  if (!b.hasTarget) {
    if (b.preparingPortal && b.portalActive && armed) {
      const EntityRef mate = TeamsSystem::FindAFriend(f, self);
      EntityRef nearest;
      FP best = fp::MaxValue;
      for (EntityRef o : f.Filter<IABehaviour, Transform3D>()) {
        if (f.Get<IABehaviour>(o)->handleByIA || (mate && o.index == mate.index)) continue;
        const FP d = FPVector3::SqrDistance(from, PositionOf(f, o));
        if (d < best) {
          best = d;
          nearest = o;
        }
      }
      if (nearest) {
        b.hasTarget = true;
        b.currentTarget = nearest;
        SendAgent(f, b, PositionOf(f, nearest));
      }
    }
    if (!b.hasTarget) {
      if (b.portalActive && armed) {
        GoToPortal(f, b);
      } else {
        ChooseChest(f, self, b, armed);
      }
    }
  } else if (armed) {
    const FP distance = EnemyInSight(f, self, b);
    if (b.hasTargetPlayer) {
      const FPVector3 enemy = PositionOf(f, b.playerTarget);
      const CharacterFields* e = std::as_const(f).Get<CharacterFields>(b.playerTarget);
      if (e && e->isBoss) {
        GoTo(f, b, from + (from - enemy).Normalized());
      } else if (distance > kStopDistanceSqr) {
        GoTo(f, b, enemy + (from - enemy).Normalized() * FP::FromInt(3));
      } else {
        AITargetSystem::StopAgent(f, b.agent);
      }
    }
  } else if (b.hasFriendDying && !c->isHealingToFriend && c->dyingFriend) {
    AITargetSystem::StopAgent(f, b.agent);
    f.Signal(&ISignalOnInputPressHealFriend::OnInputPressHealFriend, self);
  } else if (b.hasTargetPlayer) {
    AITargetSystem::ClearTargets(b);
  }
  CheckChest(f, self, b, armed);
}

}  // namespace

void AITargetSystem::OnInit(Frame& f) {
  // The first choice comes after the match's start: its room is made on the
  // first tick, for twice the chests the map holds then (loot areas may add
  // theirs after).
  MakeChestRoom(2 * size_t(std::max(f.ComponentCount<InteractableChest>(), 0)));
}

void AITargetSystem::Update(Frame& f) {
  const auto* gc = std::as_const(f).GetSingleton<SingletonGameController>();
  if (!gc || !gc->started) return;
  // The bots' records come from the kept walk: a think that opens a chest
  // or calls up the horror may add and remove entities, and the walk then
  // looks the rest up again.
  ForEachKept<Noting<IABehaviour>>(f, [&](EntityRef e, Noting<IABehaviour> b) __attribute__((always_inline)) {
    if (b->handleByIA && ThinksNow(*b)) Think(f, e, b.Write());
  });
}

void AITargetSystem::OnInteract(Frame& f, EntityRef character, EntityRef interactable, QBoolean,
                                QBoolean) {
  IABehaviour* b = f.Get<IABehaviour>(character);
  if (!b) return;
  if ((f.Has<WeaponFields>(interactable) || f.Has<AmmunitionFields>(interactable)) &&
      interactable.index == b->currentTarget.index) {
    b->hasTarget = false;
    b->currentTarget = {};
  }
}

void AITargetSystem::OnFriendDying(Frame& f, EntityRef dying) {
  for (EntityRef e : f.Filter<IABehaviour>()) {
    IABehaviour* b = f.Get<IABehaviour>(e);
    if (!b->handleByIA) continue;
    const std::vector<EntityRef> mates = TeamsSystem::GetFriendsDying(f, e);
    if (std::find(mates.begin(), mates.end(), dying) == mates.end()) continue;
    ClearTargets(*b);
    b->hasFriendDying = true;
    b->friendDying = dying;
  }
}

void AITargetSystem::OnFriendFinishHeal(Frame& f, EntityRef character) {
  if (IABehaviour* b = f.Get<IABehaviour>(character)) ClearTargets(*b);
}

void AITargetSystem::OnPortalPreparing(Frame& f) {
  for (EntityRef e : f.Filter<IABehaviour>()) {
    IABehaviour* b = f.Get<IABehaviour>(e);
    if (!b->handleByIA) continue;
    ClearTargets(*b);
    b->preparingPortal = true;
  }
}

void AITargetSystem::OnPortalAppear(Frame& f, EntityRef portal) {
  for (EntityRef e : f.Filter<IABehaviour>()) {
    IABehaviour* b = f.Get<IABehaviour>(e);
    if (!b->handleByIA) continue;
    ClearTargets(*b);
    b->preparingPortal = false;
    b->portalActive = true;
    b->portal = portal;
  }
}

void AITargetSystem::SetTargetAgent(Frame& f, EntityRef agent, const NavMesh* mesh,
                                    FPVector3 position) {
  if (!f.Has<NavMeshPathfinder>(agent) || !mesh) return;
  Navigation::SetTarget(f, agent, position, mesh);
}

void AITargetSystem::StopAgent(Frame& f, EntityRef agent) {
  if (!f.Has<NavMeshPathfinder>(agent)) return;
  Navigation::Stop(f, agent);
  Navigation::Reset(f, agent);
}

const NavMesh* AITargetSystem::BotMesh(const Frame& f) { return Navigation::FindNavMesh(f, "NavMesh"); }

bool AITargetSystem::IsArmed(Frame& f, EntityRef character, const CharacterFields& c) {
  if (c.selectedItem < 1) return false;
  const Inventory* item = WeaponSystem::ReadCurrentItem(f, c);
  if (!item) return false;
  // The aim and the think ask every tick: the weapon's entry is read where it
  // is (the first of its id, as GetAmmo finds it); only a missing one takes
  // GetAmmo's road, which adds it.
  const int32_t weaponId = item->weapon.weaponGameData.id;
  for (const Ammunition& entry : std::as_const(f).ReadList(c.ammunitionInventoryPtr))
    if (entry.WeaponId == weaponId) return entry.Amount >= 1;
  const Ammunition* ammo = WeaponSystem::GetAmmo(f, character, weaponId);
  return ammo && ammo->Amount >= 1;
}

void AITargetSystem::ClearTargets(IABehaviour& b) {
  b.hasFriendDying = false;
  b.friendDying = {};
  b.hasTargetPlayer = false;
  b.playerTarget = {};
  b.hasTarget = false;
  b.currentTarget = {};
}

}  // namespace ht
