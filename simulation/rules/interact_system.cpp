/*
 * Lets characters use doors, chests, hideouts, obstacles and pickups, and generates the loot that
 * chests give. OnInteract tests a request and starts a timed action on the interactable; Update
 * counts it down and then runs the final action for its kind, which sets colliders, hands out loot
 * or moves the character. OnInit comes first: it records the closed rotations of the doors and
 * fills the table that maps static colliders to entities. Signals and the creation or removal of
 * entities can change components, so pointers are fetched again after them. Loot draws share the
 * frame's random generator, so their order decides the results.
 */
#include "simulation/rules/interact_system.h"

#include <algorithm>
#include <utility>

#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/prototype.h"
#include "simulation/model/abilities.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactable_helper.h"
#include "simulation/model/interactables.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/weapons.h"
#include "simulation/rules/chest_system.h"
#include "simulation/rules/floor_wall_search.h"
#include "simulation/rules/weapon_system.h"

namespace ht {

namespace {

// Multiplied on the left of a rotation, this turns it about the world's vertical axis, whatever
// way the door itself faces.
FPQuaternion YawTurn(int degrees) { return FPQuaternion::AngleAxis(FP::FromInt(degrees), FPVector3::Up()); }

// Whether the character stands strictly nearer the door's front point (one
// unit ahead) than its back point; equal distances count as behind.
bool NearerFront(const Transform3D& door, FPVector3 at) {
  // For a door at the origin facing +Z, a character at z = 2 is at squared distance 1 from the
  // front point and 9 from the back point, so it counts as in front. Squares are enough for a
  // comparison and save the root.
  const FPVector3 front = door.position + door.rotation * FPVector3::Forward();
  const FPVector3 back = door.position + door.rotation * FPVector3::Back();
  return (at - front).SqrMagnitude() < (at - back).SqrMagnitude();
}

// An entity without a Transform3D is taken to stand at the origin, so callers need no null test.
FPVector3 PositionOf(Frame& f, EntityRef e) {
  const Transform3D* t = std::as_const(f).Get<Transform3D>(e);
  return t ? t->position : FPVector3{};
}

// A negative index means the door has no collider for that position, and nothing is switched.
void SetCollider(Frame& f, int32_t index, bool enabled) {
  if (index >= 0) Physics3D::SetStaticColliderEnabled(f, index, enabled);
}

// Start of a single door's action: the state and the closed collider change at once, while the
// colliders of the open position wait for SetDoorState at the end of the action.
void DoorInitAction(Frame& f, EntityRef character, EntityRef e) {
  InteractableDoorFields* door = f.Get<InteractableDoorFields>(e);
  const Transform3D* t = std::as_const(f).Get<Transform3D>(e);
  if (!t) return;
  const bool front = NearerFront(*t, PositionOf(f, character));
  // Reads isOpen before it is flipped below. An open door goes back to its initial rotation; a
  // closed one turns 90 degrees, positive when the character is in front and negative when it is
  // behind.
  door->targetRotation =
      door->isOpen ? door->initialRotation : YawTurn(front ? 90 : -90) * door->initialRotation;
  // Kept for SetDoorState, which picks the open collider by it long after the character may have
  // moved.
  door->inverse = front;
  door->isOpen = !door->isOpen;
  // The doorway is passable as soon as opening begins and blocked again as soon as closing begins,
  // without waiting for the timer.
  SetCollider(f, door->colliderIndexClosed, !door->isOpen);
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  // The event carries two target rotations because double doors share it; a single door fills the
  // second with the identity.
  f.Events().Raise<EventCharacterInteractWithDoor>(
      character, e, door->isOpen, door->targetRotation, FPQuaternion::Identity(),
      f.Get<InteractableFields>(e)->Duration, QBoolean(c && c->isBoss));
}

// The two-leaf form of DoorInitAction, with the same order of steps: targets from the old isOpen,
// then the flip, then the closed collider.
void DoubleDoorInitAction(Frame& f, EntityRef character, EntityRef e) {
  InteractableDoubleDoorFields* door = f.Get<InteractableDoubleDoorFields>(e);
  const Transform3D* t = std::as_const(f).Get<Transform3D>(e);
  if (!t) return;
  const bool front = NearerFront(*t, PositionOf(f, character));
  // In front, d is 1, so leaf A turns by 90 and leaf B by -90 degrees; from behind, d is -1 and
  // both signs change.
  const int d = front ? 1 : -1;
  if (door->isOpen) {
    door->targetRotationA = door->initialRotationA;
    door->targetRotationB = door->initialRotationB;
  } else {
    // The leaves swing opposite ways.
    door->targetRotationA = YawTurn(d * 90) * door->initialRotationA;
    door->targetRotationB = YawTurn(-d * 90) * door->initialRotationB;
  }
  door->inverse = front;
  door->isOpen = !door->isOpen;
  SetCollider(f, door->colliderIndexClosed, !door->isOpen);
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  f.Events().Raise<EventCharacterInteractWithDoor>(
      character, e, door->isOpen, door->targetRotationA, door->targetRotationB,
      f.Get<InteractableFields>(e)->Duration, QBoolean(c && c->isBoss));
}

// Runs when the action's timer ends, so the character's state is tested again here: it may have
// begun to jump, transform or die since OnInteract let it through.
void ObstacleFinalAction(Frame& f, EntityRef character, EntityRef e) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  const Parkour* parkour = std::as_const(f).Get<Parkour>(character);
  const Transform3D* t = std::as_const(f).Get<Transform3D>(e);
  if (!c || !parkour || !t) return;
  if (parkour->jumping || c->currentTransformTimer > fp::Zero || c->isTransforming || c->isBoss ||
      c->isDying)
    return;
  const FP offset = f.Get<InteractableObstacleFields>(e)->offset;
  // The two points lie offset ahead of and behind the obstacle. With offset 1, an obstacle at the
  // origin and a character at z = -3, the back point is nearer (squared distance 4 against 16), so
  // the jump goes from z = -1 to z = 1.
  const FPVector3 front = t->position + (t->rotation * FPVector3::Forward()) * offset;
  const FPVector3 back = t->position + (t->rotation * FPVector3::Back()) * offset;
  const FPVector3 at = PositionOf(f, character);
  // The jump starts on the near side at the character's height and lands on the far side.
  const bool nearerBack = (at - back).SqrMagnitude() < (at - front).SqrMagnitude();
  const FPVector3 from = nearerBack ? back : front;
  // Only the start takes the character's height; the end keeps the height computed from the
  // obstacle.
  const FPVector3 start{from.X, at.Y, from.Z};
  const FPVector3 end = nearerBack ? front : back;
  f.Signal(&ISignalOnCharacterInitJump::OnCharacterInitJump, character, e, start, end);
  f.Events().Raise<EventCharacterInitJump>(character);
}

// The statistic is written before OpenChest, whose signals could leave c out of date. An entity
// that is also a hideout is not counted as a chest.
void ChestFinalAction(Frame& f, EntityRef character, EntityRef chest) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c || c->isBoss || c->isDying) return;
  if (!f.Has<InteractableHideoutFields>(chest)) c->stat_GetChest += 1;
  InteractSystem::OpenChest(f, character, chest);
}

// Also ends the character's looting state, because HideoutFinalAction turns away a character whose
// looting flag is still set. A character without Parkour is accepted.
void OpenHideout(InteractableHideoutFields* h, Parkour* parkour) {
  if (parkour) parkour->looting = false;
  h->isOpen = true;
}

// Takes the first case that fits, in this order: first use (loot comes out), another character
// inside (thrown out), a loot press on an emptied closet (it just opens), the hidden character
// leaving, and last a walk to the closet's point in order to hide.
void HideoutFinalAction(Frame& f, EntityRef character, EntityRef e) {
  Parkour* parkour = f.Get<Parkour>(character);
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  if (parkour && (parkour->hiding || parkour->looting)) return;  // already on its way in
  InteractableHideoutFields* h = f.Get<InteractableHideoutFields>(e);
  if (!h->isLooted) {
    // Set before OpenChest, so that the contents are handed out a single time.
    h->isLooted = true;
    InteractSystem::OpenChest(f, character, e);
    // OpenChest creates entities and sends signals, so both pointers are fetched anew before they
    // are written through.
    h = f.Get<InteractableHideoutFields>(e);
    parkour = f.Get<Parkour>(character);
    OpenHideout(h, parkour);
    // A loot press is finished here. A press to hide goes on to the cases below, so the first such
    // press both empties the closet and sends the character on its way in.
    if (h->isLootAction) {
      f.Events().Raise<EventCharacterOpenClosetAction>(character, e);
      h->isLootAction = false;
      return;
    }
  }
  // Somebody else is inside. The acting character stays outside, and the hidden one is killed on
  // the way out only when the acting one is the horror.
  if (h->isOccupied && h->characterHided && h->characterHided != character) {
    InteractSystem::ThrowOutHidden(f, e, character, f.Get<CharacterFields>(character)->isBoss);
    h = f.Get<InteractableHideoutFields>(e);
    h->isLootAction = false;
    OpenHideout(h, f.Get<Parkour>(character));
    return;
  }
  // The signals sent by OpenChest above may have changed the character, so its fields are read
  // anew before the remaining cases.
  c = f.Get<CharacterFields>(character);
  if (h->isLootAction && h->isLooted && !h->isOccupied && !c->isHide) {
    OpenHideout(h, parkour);
    f.Events().Raise<EventCharacterOpenClosetAction>(character, e);
    h->isLootAction = false;
    return;
  }
  if (c->isHide && !c->isBoss) {  // the hidden character leaves
    // All writes through h, c and parkour come before the two signals below, whose handlers may
    // move or change these components.
    h->isOccupied = false;
    c->isHide = false;
    f.Events().Raise<EventCharacterHideOutClosetAction>(character, e);
    h->characterHided = {};
    h->isOpen = true;
    if (parkour) parkour->goingToThePoint = false;
    f.Signal(&ISignalOnCharacterSetInvulnerable::OnCharacterSetInvulnerable, character, QBoolean(false));
    f.Signal(&ISignalOnCharacterExitCloset::OnCharacterExitCloset, character, e, QBoolean(false));
    return;
  }
  // Nothing is occupied yet: the character is sent to a point offset ahead of the closet, and
  // OnCharacterEndPositionToCloset does the hiding once it has got there.
  if (!h->isLootAction) {
    const Transform3D* t = std::as_const(f).Get<Transform3D>(e);
    if (!t) return;
    const FPVector3 point = t->position + (t->rotation * FPVector3::Forward()) * h->offset;
    f.Signal(&ISignalOnCharacterPositionToCloset::OnCharacterPositionToCloset, character, e, point);
    return;
  }
  h->isLootAction = false;
}

// The heal ids double as indices into the catalogue's listHealItems, as AutoPickHeal uses them.
constexpr int32_t kHealKitId = 0;
constexpr int32_t kAppleId = 1;
constexpr int32_t kLootFromChest = 1;

// The whole part of a value: its fraction cut off, towards zero.
int32_t WholePart(FP v) { return v.raw >= 0 ? int32_t(v.raw >> 16) : -int32_t((-v.raw) >> 16); }

// Adds the component only when it is missing, so values that a prototype brought along are kept.
// GenerateItem finishes with one returned reference before it asks for the next component, since
// adding one may move others.
template <class T>
T& Ensure(Frame& f, EntityRef e) {
  if (!f.Has<T>(e)) f.Add<T>(e);
  return *f.Get<T>(e);
}

// The chest zone's loot record; an empty one (no ammunition, no heals) when
// the map's catalogue record has no such zone.
GameInfoData::MapZone ZoneOrEmpty(int32_t zoneIndex) {
  // Both the map and the zone index are tested. OpenChest passes zone -1 for an entity without
  // InteractableChest, which ends here as an empty record.
  const GameInfoData* info = MasterData::gameInfoData().get();
  const int32_t id = MasterData::currentMap();
  if (!info || id < 0 || size_t(id) >= info->listMaps.size()) return {};
  const auto& zones = info->listMaps[size_t(id)].zones;
  if (zoneIndex < 0 || size_t(zoneIndex) >= zones.size()) return {};
  return zones[size_t(zoneIndex)];
}

// Where a generated item says it came from: a chest (which every hideout
// that can be looted also is), else a locker or a wardrobe.
int32_t LootTypeOf(const Frame& f, EntityRef source) {
  // Tested first, so a hideout that is also a chest gives 1. A source with neither component gives
  // 3, like a wardrobe.
  if (f.Has<InteractableChest>(source)) return kLootFromChest;
  const InteractableHideoutFields* h = std::as_const(f).Get<InteractableHideoutFields>(source);
  return h && h->isLocker ? 4 : 3;
}

// OnInteract turns the horror away from an entity that has none of these components, such as a
// plain chest, a weapon or an obstacle.
bool IsInteractableKind(const Frame& f, EntityRef e) {
  return f.Has<InteractableDoorFields>(e) || f.Has<InteractableDoubleDoorFields>(e) ||
         f.Has<InteractableHideoutFields>(e) || f.Has<InteractablePX>(e);
}

}  // namespace

void InteractSystem::OnInit(Frame& f) {
  // Built before the thinning destroys part of the loot, so the table can name entities that are
  // gone. OnTriggerEnter3D tests Exists for that reason.
  MasterData::interactables() = BuildInteractables(f);
  ThinLooseLoot(f);
  // Doors begin closed, and the rotation they are placed with becomes the one that closing returns
  // to. A door without a transform is left as it is.
  for (EntityRef e : f.Filter<InteractableDoorFields>()) {
    const Transform3D* t = std::as_const(f).Get<Transform3D>(e);
    if (!t) continue;
    InteractableDoorFields* door = f.Get<InteractableDoorFields>(e);
    door->isOpen = false;
    door->initialRotation = t->rotation;
  }
  for (EntityRef e : f.Filter<InteractableDoubleDoorFields>()) {
    const Transform3D* t = std::as_const(f).Get<Transform3D>(e);
    if (!t) continue;
    InteractableDoubleDoorFields* door = f.Get<InteractableDoubleDoorFields>(e);
    door->isOpen = false;
    door->initialRotationA = t->rotation;
    door->initialRotationB = t->rotation;
  }
  // Gathered before the loop because CreateLootArea creates entities and adds components, which
  // must not happen while the filter is being walked.
  std::vector<EntityRef> generators;
  for (EntityRef e : f.Filter<LootAreaGenerator>()) generators.push_back(e);
  for (EntityRef e : generators) CreateLootArea(f, e);
}

// Maps a collider index to its entity. try_emplace keeps the first entry, so of several entities
// with the same index the earliest stays, and an interactable goes before an automatic door.
std::map<int32_t, EntityRef> InteractSystem::BuildInteractables(const Frame& f) {
  std::map<int32_t, EntityRef> table;
  for (EntityRef e : f.Filter<InteractableFields>())
    table.try_emplace(f.Get<InteractableFields>(e)->colliderIndex, e);
  for (EntityRef e : f.Filter<InteractableAutoOpenDoor>())
    table.try_emplace(f.Get<InteractableAutoOpenDoor>(e)->colliderIndex, e);
  return table;
}

// Makes a separate trigger sphere at the interactable's place. The two refer to each other:
// LootArea names the interactable, so that contacts lead back to it, and lootArea names the
// sphere, so that it can be destroyed when the generator is removed. Without a generator nothing
// is made.
void InteractSystem::CreateLootArea(Frame& f, EntityRef interactable) {
  const LootAreaGenerator* generator = std::as_const(f).Get<LootAreaGenerator>(interactable);
  if (!generator) return;
  // The radius and the transform are copied before the area is created, because adding a
  // Transform3D can move the stored ones and leave t dangling.
  const FP radius = generator->areaRadius;
  const Transform3D* t = std::as_const(f).Get<Transform3D>(interactable);
  const Transform3D place = t ? *t : Transform3D{};
  const EntityRef area = f.Create();
  f.Add(area, place);
  PhysicsCollider3D collider;
  collider.shape = Shape3D::Sphere(radius);
  collider.layer = 0;
  collider.isTrigger = true;
  f.Add(area, collider);
  f.Add(area, LootArea{interactable});
  // Fetched again instead of using generator, which was read before the new entity and its
  // components were added.
  f.Get<LootAreaGenerator>(interactable)->lootArea = area;
}

// The gate for explicit requests and for touch pickups alike. What passes all tests is marked as
// in action, with the character and a running timer; the effect itself follows in Update, except
// that doors start to turn at once.
void InteractSystem::OnInteract(Frame& f, EntityRef character, EntityRef e, QBoolean isLoot,
                                QBoolean auto_) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  InteractableFields* it = f.Get<InteractableFields>(e);
  if (!c || !it) return;  // a vanished or never-made interactable asks for nothing
  if (c->isTransforming || c->isDying || c->isKilled) return;
  if (c->isBoss && !IsInteractableKind(f, e)) return;
  if (InteractableHideoutFields* h = f.Get<InteractableHideoutFields>(e)) {
    // While the cooldown runs, a hideout takes no request at all. It is started before the
    // InAction and reuse tests below, so a request that those refuse starts it too; Update counts
    // it down.
    if (h->availableTimer > fp::Zero) return;
    h->availableTimer = kHideoutCooldown;
    h->isLootAction = isLoot;
  }
  // The flag is stored on the pickup because the final action runs in a later step and no longer
  // has this call's arguments.
  if (WeaponFields* w = f.Get<WeaponFields>(e)) w->auto_ = auto_;
  if (HealFields* heal = f.Get<HealFields>(e)) heal->auto_ = auto_;
  // A locked door needs a key of the same colorId. The handlers of OnUseKey may change the door,
  // so its InteractableFields are fetched again before the action begins.
  if (const InteractableDoorFields* door = std::as_const(f).Get<InteractableDoorFields>(e); door && door->isLocked) {
    const KeyPorter* key = std::as_const(f).Get<KeyPorter>(character);
    if (!key || key->colorId != door->colorId) return;
    f.Signal(&ISignalOnUseKey::OnUseKey, character, e);
    it = f.Get<InteractableFields>(e);
    if (!it) return;
  }
  // One action at a time: a second character's request is dropped, so it cannot replace Character
  // or restart the timer.
  if (it->InAction) return;
  if (!it->IsReusable && it->IsUsed) {
    f.Events().Raise<EventLog>("Interactable already used!");
    return;
  }
  it->Character = character;
  it->InAction = true;
  // A Duration of zero is allowed: the action then ends at the next Update.
  it->ActionTimer = it->Duration;
  it->IsUsed = true;
  InteractableInitAction(f, character, e);
  // Comes last, as the handlers may remove the entity and nothing here reads it afterwards.
  if (f.Has<AutoDestructItCanOnlyBeOne>(e))
    f.Signal(&ISignalOnAutoDestruct::OnAutoDestruct, e);
}

void InteractSystem::InteractableInitAction(Frame& f, EntityRef character, EntityRef e) {
  if (f.Has<InteractableDoorFields>(e))
    DoorInitAction(f, character, e);
  else if (f.Has<InteractableDoubleDoorFields>(e))
    DoubleDoorInitAction(f, character, e);
}

void InteractSystem::Update(Frame& f) {
  const FP dt = f.DeltaTime();
  // Each interactable counts its timers down, and an action that runs out
  // ends with its final action, which may change any state. Most ticks none
  // ends: up to the first that does, the steps only count timers down, each
  // on its own entity, so plain walks over the components do them; the full
  // pass below takes over from that interactable.
  int32_t endsAt = -1;
  // The walks read; the few they count down are taken for writing alone.
  ForEachKept<const InteractableFields>(f, [&](EntityRef e, const InteractableFields& it) {
    // Once endsAt is set, the rest is left to the full pass. If interactables 3, 7 and 9 are in
    // action and 7 ends this tick, 3 is counted down here and 7 and 9 below, so each loses dt
    // once.
    if (endsAt >= 0 || !it.InAction) return;
    // Tested without writing: the timer of the ending interactable must stay untouched, because
    // the full pass subtracts dt from it again.
    if (it.ActionTimer - dt <= fp::Zero) {
      endsAt = e.index;
      return;
    }
    f.Get<InteractableFields>(e)->ActionTimer -= dt;
  });
  ForEachKept<const InteractableFields, const InteractableHideoutFields>(
      f, [&](EntityRef e, const InteractableFields&, const InteractableHideoutFields& read) {
        // Stops short of endsAt, since the full pass also counts the hideout cooldowns from that
        // index on.
        if (endsAt >= 0 && e.index >= endsAt) return;
        if (read.availableTimer > fp::Zero) {
          InteractableHideoutFields& h = *f.Get<InteractableHideoutFields>(e);
          h.availableTimer -= dt;
          if (h.availableTimer < fp::Zero) h.availableTimer = fp::Zero;
        }
      });
  if (endsAt < 0) return;

  // Chosen before the loop, as final actions create and destroy entities on the way; the null test
  // below covers those that are gone when their turn comes.
  const EntitySelection list = f.Filter<InteractableFields>();
  for (EntityRef e : list) {
    if (e.index < endsAt) continue;
    InteractableFields* it = f.Get<InteractableFields>(e);
    if (!it) continue;  // destroyed by an earlier final action
    if (it->InAction) {
      it->ActionTimer -= dt;
      if (it->ActionTimer <= fp::Zero) {
        // InAction stays true during the final action, so a request for the same entity sent from
        // inside it is refused by OnInteract. It is cleared afterwards through a fresh pointer,
        // because a pickup destroys itself here.
        InteractableFinalAction(f, it->Character, e);
        it = f.Get<InteractableFields>(e);
        if (!it) continue;
        it->InAction = false;
      }
    }
    if (InteractableHideoutFields* h = f.Get<InteractableHideoutFields>(e);
        h && h->availableTimer > fp::Zero) {
      h->availableTimer -= dt;
      // Held at zero, because OnInteract takes a hideout as ready when the timer is not above
      // zero.
      if (h->availableTimer < fp::Zero) h->availableTimer = fp::Zero;
    }
  }
}

// The first matching component decides, so the order of the tests matters for an entity that has
// several. One that matches none simply ends its action.
void InteractSystem::InteractableFinalAction(Frame& f, EntityRef character, EntityRef e) {
  if (f.Has<HealFields>(e)) return HealFinalAction(f, character, e);
  if (f.Has<AmmunitionFields>(e)) return AmmoFinalAction(f, character, e);
  if (f.Has<WeaponFields>(e)) return WeaponFinalAction(f, character, e);
  if (f.Has<InteractablePoc>(e)) return PocFinalAction(f, character, e);
  if (f.Has<InteractableObstacleFields>(e)) return ObstacleFinalAction(f, character, e);
  if (f.Has<InteractableDoorFields>(e)) return SetDoorState(f, e);
  if (f.Has<InteractableDoubleDoorFields>(e)) return SetDoubleDoorState(f, e);
  // A chest with isCloset set falls through to the hideout case, which hands out the same loot
  // itself but can also hide a character.
  if (const InteractableChest* chest = std::as_const(f).Get<InteractableChest>(e); chest && !chest->isCloset)
    return ChestFinalAction(f, character, e);
  if (f.Has<InteractableHideoutFields>(e)) return HideoutFinalAction(f, character, e);
  if (f.Has<InteractablePX>(e)) return f.Signal(&ISignalOnPx::OnPx, character, e);
  if (f.Has<InteractableKey>(e)) return f.Signal(&ISignalOnGetKey::OnGetKey, character, e);
}

// Sets the colliders for the position the door has come to rest in: closed uses one collider, open
// uses one of two. A door opened from the front has inverse true, so OpenOut is switched on and
// OpenIn off.
void InteractSystem::SetDoorState(Frame& f, EntityRef e) {
  const InteractableDoorFields* d = std::as_const(f).Get<InteractableDoorFields>(e);
  if (!d) return;
  if (d->isOpen) {
    SetCollider(f, d->colliderIndexClosed, false);
    SetCollider(f, d->colliderIndexOpenIn, !d->inverse);
    SetCollider(f, d->colliderIndexOpenOut, d->inverse);
  } else {
    SetCollider(f, d->colliderIndexClosed, true);
    SetCollider(f, d->colliderIndexOpenIn, false);
    SetCollider(f, d->colliderIndexOpenOut, false);
  }
}

void InteractSystem::SetDoubleDoorState(Frame& f, EntityRef e) {
  const InteractableDoubleDoorFields* d = std::as_const(f).Get<InteractableDoubleDoorFields>(e);
  if (!d) return;
  if (d->isOpen) {
    SetCollider(f, d->colliderIndexClosed, false);
    // The leaves go as a pair: both inward colliders take one state and both outward ones the
    // opposite.
    for (int32_t i : {d->colliderIndexOpenInA, d->colliderIndexOpenInB}) SetCollider(f, i, !d->inverse);
    for (int32_t i : {d->colliderIndexOpenOutA, d->colliderIndexOpenOutB}) SetCollider(f, i, d->inverse);
  } else {
    SetCollider(f, d->colliderIndexClosed, true);
    for (int32_t i : {d->colliderIndexOpenInA, d->colliderIndexOpenInB, d->colliderIndexOpenOutA,
                      d->colliderIndexOpenOutB})
      SetCollider(f, i, false);
  }
}

// Empties the closet and sends the hidden character out; with kill set, the exit signal asks for
// its death. The hideout's own isOpen is left to the caller.
void InteractSystem::ThrowOutHidden(Frame& f, EntityRef e, EntityRef acting, bool kill) {
  InteractableHideoutFields* h = f.Get<InteractableHideoutFields>(e);
  if (!h) return;
  h->isOccupied = false;
  // Copied, because h may be stale after the signals below. characterHided is cleared after them,
  // so their handlers still find who was inside.
  const EntityRef hidden = h->characterHided;
  if (CharacterFields* hc = f.Get<CharacterFields>(hidden)) hc->isHide = false;
  f.Events().Raise<EventCharacterHideOutClosetAction>(hidden, e);
  // Invulnerability, given on entering, is lifted before the exit signal that carries kill.
  f.Signal(&ISignalOnCharacterSetInvulnerable::OnCharacterSetInvulnerable, hidden, QBoolean(false));
  f.Signal(&ISignalOnCharacterExitCloset::OnCharacterExitCloset, hidden, e, QBoolean(kill));
  if (InteractableHideoutFields* again = f.Get<InteractableHideoutFields>(e)) again->characterHided = {};
  CharacterFields* a = f.Get<CharacterFields>(acting);
  if (a && a->isBoss) {
    // The horror's automatic kill move on the kid it found.
    a->bossAutoAttacking = true;
    // Opens the horror's hit check. InteractCommandSystem closes it again when bossAttackTimer,
    // once set, has run out.
    a->bossIsCheckingHit = true;
    a->bossCheckHit = true;
    f.Events().Raise<EventCharacterMeleeAttack>(acting, QBoolean(true));
  }
}

// The character has reached the closet's point. An open closet lets a hiding character in; a
// closed one is opened first, and then looted or its occupant thrown out if the character came to
// loot. Someone who came to hide keeps the hiding flag, so a later call finds the closet open and
// goes in.
void InteractSystem::OnCharacterEndPositionToCloset(Frame& f, EntityRef character, EntityRef closet) {
  InteractableHideoutFields* h = f.Get<InteractableHideoutFields>(closet);
  CharacterFields* c = f.Get<CharacterFields>(character);
  Parkour* parkour = f.Get<Parkour>(character);
  if (!h || !c || !parkour) return;
  if (h->isOpen) {
    // The horror cannot hide, and a character that did not come to hide has nothing to do at an
    // open closet.
    if (!parkour->hiding || c->isBoss) return;
    parkour->hiding = false;
    c->isHide = true;
    h->characterHided = character;
    h->isOccupied = true;
    f.Events().Raise<EventCharacterHideInClosetAction>(character, closet);
    h->isOpen = false;
    // Oxygen is refilled only when it has run out. What is left from an earlier stay is kept, so
    // leaving and entering again does not restore it.
    if (c->currentOxygenTime <= fp::Zero && MasterData::gameInfoData())
      c->currentOxygenTime = MasterData::gameInfoData()->gameplay.maxOxygenTime;
    f.Signal(&ISignalOnCharacterSetInvulnerable::OnCharacterSetInvulnerable, character, QBoolean(true));
    c = f.Get<CharacterFields>(character);
    if (c && c->isAim) f.Signal(&ISignalOnInputPressAim::OnInputPressAim, character);
    return;
  }
  f.Events().Raise<EventCharacterOpenClosetAction>(character, closet);
  // The first looter gets the contents; only when these are gone does looting throw out a hidden
  // character. The kill flag is false here, while ThrowOutHidden tests for itself whether the
  // acting one is the horror.
  if (!h->isLooted && parkour->looting) {
    h->isLooted = true;
    OpenChest(f, character, closet);
  } else if (h->isOccupied && parkour->looting) {
    ThrowOutHidden(f, closet, character, false);
  }
  // OpenChest and ThrowOutHidden send signals, so both components are looked up again and may be
  // missing by now.
  if (Parkour* p = f.Get<Parkour>(character)) p->looting = false;
  if (InteractableHideoutFields* again = f.Get<InteractableHideoutFields>(closet)) again->isOpen = true;
}

// Hands out the contents of a chest or a lootable hideout. What fits goes straight into the
// character's inventory, and weapons and heals that do not fit are dropped in front. The order of
// the four steps is also the order of the random draws, so swapping them changes the loot.
void InteractSystem::OpenChest(Frame& f, EntityRef character, EntityRef chest) {
  if (!f.Has<InteractableFields>(chest)) return;
  const InteractableChest* ic = std::as_const(f).Get<InteractableChest>(chest);
  const int32_t zone = ic ? ic->zone : -1;
  // Hideouts give ammunition, heals and the costume piece, but no weapon.
  if (!f.Has<InteractableHideoutFields>(chest)) GenerateWeapon(f, character, chest, zone);
  GenerateAmmo(f, character, zone);
  GenerateHeals(f, character, chest, zone);
  GeneratePoc(f, character, chest);
  // Fetched after the loot is made, since new items add InteractableFields of their own and can
  // move this one.
  InteractableFields* it = f.Get<InteractableFields>(chest);
  if (!it) return;
  it->IsUsed = true;
  const int32_t lootType = it->lootType;
  f.Events().Raise<EventCharacterOpenChestAction>(character, chest);
  f.Events().Raise<EventCharacterPickItem>(character, chest, PickItemType::Chest, 0, 0, lootType);
}

void InteractSystem::GenerateWeapon(Frame& f, EntityRef character, EntityRef chest, int32_t zoneIndex) {
  const bool tutorial = MasterData::gameExtraData().gameMode == GameExtraData::GameMode::Tutorial;
  int32_t weapon = 1;
  int32_t rarity = 2;  // the tutorial's chests always hold the same epic weapon
  if (!tutorial) {
    weapon = GetRandomWeapon(f);
    rarity = GetRandomRarity(f, weapon, zoneIndex);
  }
  bool freeSlots = false, hasMinorRarity = false, hasMajorRarity = false;
  const int32_t slot = WeaponSystem::SearchEmptyWeaponSlot(f, character, weapon, rarity, freeSlots,
                                                           hasMinorRarity, hasMajorRarity);
  // The weapon goes into a slot when one is free or holds the same weapon at no better rarity, and
  // no better one is held. Otherwise, and in the tutorial, it is dropped as a pickup.
  if (!tutorial && (freeSlots || hasMinorRarity) && !hasMajorRarity) {
    AutoPickWeapon(f, character, weapon, rarity, freeSlots, hasMinorRarity, slot);
    return;
  }
  const auto& list = MasterData::gameExtraData().weaponList;
  if (weapon < 0 || size_t(weapon) >= list.size()) return;  // no pickup form: nothing to drop
  // The amount of -1 is not read for a weapon: GenerateItem takes its ammunition from the
  // catalogue.
  GenerateItem(f, chest, list[size_t(weapon)].InteractableWeaponPrototypeRef, weapon, rarity, -1);
}

void InteractSystem::GenerateAmmo(Frame& f, EntityRef character, int32_t zoneIndex) {
  const GameInfoData::MapZone z = ZoneOrEmpty(zoneIndex);
  const int32_t count = RandomRange(f, z.chestMinAmmo, z.chestMaxAmmo);
  // Neither the melee weapon (0) nor the last weapon of the list.
  const int32_t end = int32_t(MasterData::gameExtraData().weaponList.size()) - 1;
  // The upper ends are excluded: limits 1 and 3 give one or two packs, and with a list of five
  // weapons end is 4, so the ids 1 to 3 are drawn. Each pack draws its own weapon.
  for (int32_t n = 0; n < count; ++n) AutoPickAmmo(f, character, RandomRange(f, 1, end));
}

void InteractSystem::GenerateHeals(Frame& f, EntityRef character, EntityRef chest, int32_t zoneIndex) {
  const GameInfoData::MapZone z = ZoneOrEmpty(zoneIndex);
  // The draw is 0 to 99. With percentHeal 30, the values 0 to 29 go on and the rest return; 0
  // gives no heals and 100 lets every draw through.
  if (RandomRange(f, 0, 100) >= z.percentHeal) return;
  const int32_t count = RandomRange(f, z.chestMinHeal, z.chestMaxHeal);
  const GameExtraData& setup = MasterData::gameExtraData();
  for (int32_t n = 0; n < count; ++n) {
    // A second draw for each heal, so one chest can give both kinds.
    const int32_t healId = RandomRange(f, 0, 100) < z.percentApple ? kAppleId : kHealKitId;
    bool freeSlots = false, hasWithSpace = false;
    const int32_t slot = WeaponSystem::SearchEmptyHealSlot(f, character, healId, freeSlots, hasWithSpace);
    // Room means an empty slot or a stack of this heal that is not full. Otherwise the item is
    // dropped, with its values taken from the prototype's heal id, which is why no ids are passed.
    if (freeSlots || hasWithSpace)
      AutoPickHeal(f, character, healId, freeSlots, hasWithSpace, slot);
    else
      GenerateItem(f, chest, healId == kAppleId ? setup.tessalyHealApple : setup.healItem, -1, -1, -1);
  }
}

// Not random: the piece is given when the chest is marked as holding one. A hideout without
// InteractableChest gives none.
void InteractSystem::GeneratePoc(Frame& f, EntityRef character, EntityRef chest) {
  const InteractableChest* ic = std::as_const(f).Get<InteractableChest>(chest);
  if (ic && ic->containPoc) AutoPickPoc(f, character);
}

// Creates a pickup in front of the chest, fills in the fields of its kind and announces it.
// weaponId, rarity and amount are read only for the kinds that use them.
EntityRef InteractSystem::GenerateItem(Frame& f, EntityRef chest, EntityPrototypeRef prototype,
                                       int32_t weaponId, int32_t rarity, int32_t amount) {
  const AssetDatabase* assets = Assets(f);
  const EntityPrototypeAsset* proto = assets ? assets->Get(prototype) : nullptr;
  // Without the asset nothing is created and no random number is drawn; the caller gets an empty
  // reference.
  if (!proto) return {};
  // Copied, because creating the item adds a Transform3D and can move the chest's.
  const Transform3D place = f.Has<Transform3D>(chest) ? *f.Get<Transform3D>(chest) : Transform3D{};
  const GameInfoData* info = MasterData::gameInfoData().get();
  static const GameInfoData::Gameplay kNoGameplay{};
  const GameInfoData::Gameplay& g = info ? info->gameplay : kNoGameplay;

  FPVector3 at = place.position + (place.rotation * FPVector3::Forward()) * g.chestForwardDistance;
  // Both dispersions must be above zero for the item to be scattered. Only a scattered item is set
  // down on the floor found below it; otherwise it keeps the height of the point ahead of the
  // chest.
  if (g.chestRandomDispersionX > fp::Zero && g.chestRandomDispersionY > fp::Zero) {
    RNGSession& rng = f.RNG();
    const FP dx = rng.Next(-g.chestRandomDispersionX, g.chestRandomDispersionX);
    const FP dz = rng.Next(-g.chestRandomDispersionY, g.chestRandomDispersionY);
    const int32_t n = rng.Next(0, 360);  // taken as radians, not degrees
    // The offset has no height and is turned about the vertical axis, so only X and Z move before
    // the floor is searched.
    at += FPQuaternion::EulerRadians(fp::Zero, FP::FromInt(n), fp::Zero) * FPVector3{dx, fp::Zero, dz};
    at.Y = FindFloor(f, at.X, at.Y, at.Z, MasterData::gameExtraData().layerSetup.interactableItemsFloorMask);
  }

  const EntityRef item = CreateFromPrototype(f, proto->prototype);
  Transform3D& t = Ensure<Transform3D>(f, item);
  t.position = at;
  t.rotation = FPQuaternion::Identity();
  InteractableFields& it = Ensure<InteractableFields>(f, item);
  if (WeaponFields* w = f.Get<WeaponFields>(item)) {
    w->data.id = weaponId;
    w->data.rarity = rarity;
    w->data.weaponSkinIndex = weaponId - 1;
    const GameInfoData::WeaponRarity* r = WeaponSystem::CatalogueRarity(w->data);
    // Stored on the pickup: WeaponFinalAction passes it on with the weapon, and OnTriggerEnter3D
    // can take it out alone.
    it.Amount = r ? r->bulletMax : 0;  // the ammunition that comes with the weapon
    f.Events().Raise<EventCreateInteractableWeapon>(item, rarity, w->data.weaponSkinIndex);
  } else if (AmmunitionFields* a = f.Get<AmmunitionFields>(item)) {
    a->ammoData.Amount = amount;
    a->ammoData.WeaponId = weaponId;
    it.Amount = amount;
  } else if (HealFields* h = f.Get<HealFields>(item)) {
    // The id comes from the prototype. When the catalogue has no such record, the prototype's own
    // heal values stay.
    const int32_t id = h->healData.healId;
    if (info && id >= 0 && size_t(id) < info->listHealItems.size()) {
      const GameInfoData::HealItem& record = info->listHealItems[size_t(id)];
      h->healData.healMode = record.healMode;
      h->healData.maxAmount = record.maxAmount;
      h->healData.recover = record.recover;
      h->healData.time = record.time;
    }
  } else {
    it.Amount = 0;
  }
  InteractableFields* fields = f.Get<InteractableFields>(item);
  fields->lootType = LootTypeOf(f, chest);
  fields->originChest = chest;
  fields->originPos = place.position;
  f.Events().Raise<EventCreateItemByChest>(chest, item, place.position);
  // Sent when the fields are complete. InteractCommandSystem answers it by making the item's loot
  // area, if it has a generator.
  f.Signal(&ISignalOnCreateInteractable::OnCreateInteractable, item);
  return item;
}

// ---- pickups ----------------------------------------------------------------------

int32_t InteractSystem::AmmoWithBonus(Frame& f, EntityRef character, int32_t amount) {
  // Scales the amount for a character with this ability and cuts the fraction off: 15 rounds with
  // Param1 1.25 give 18.75, so 18.
  const AbilityMasterAmmo* master = std::as_const(f).Get<AbilityMasterAmmo>(character);
  if (!master) return amount;
  return WholePart(FP::FromInt(amount) * master->parameters.Param1);
}

void InteractSystem::HealFinalAction(Frame& f, EntityRef character, EntityRef pickup) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  const HealFields* heal = std::as_const(f).Get<HealFields>(pickup);
  if (!c || !heal || c->isBoss || c->isDying || c->isKilled) return;
  // Everything the event needs is copied before the signal, whose handlers may heal the character
  // or remove the pickup. The event therefore reports the health from before the heal.
  const FP health = c->currentHealthPoints;
  const QBoolean auto_ = heal->auto_;
  const PickItemType kind = f.Has<AppleHealFields>(pickup) ? PickItemType::Apple : PickItemType::HealKit;
  const int32_t lootType = f.Get<InteractableFields>(pickup)->lootType;
  f.Signal(&ISignalOnSetHealItem::OnSetHealItem, character, pickup, auto_);
  f.Events().Raise<EventCharacterPickItem>(character, pickup, kind, 0, WholePart(health), lootType);
  // Tested first, because a handler of the signal may already have destroyed the pickup.
  if (f.Exists(pickup)) f.Destroy(pickup);
}

void InteractSystem::AmmoFinalAction(Frame& f, EntityRef character, EntityRef pickup) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  const AmmunitionFields* ammo = std::as_const(f).Get<AmmunitionFields>(pickup);
  if (!c || !ammo || c->isBoss) return;
  // Taken out before the signal, after which ammo may no longer be valid.
  const int32_t weaponId = ammo->ammoData.WeaponId;
  const int32_t amount = AmmoWithBonus(f, character, ammo->ammoData.Amount);
  const int32_t lootType = f.Get<InteractableFields>(pickup)->lootType;
  f.Signal(&ISignalOnSetAmmunition::OnSetAmmunition, character, weaponId, amount);
  f.Events().Raise<EventCharacterPickItem>(character, pickup, PickItemType::Ammo, weaponId, 0, lootType);
  if (f.Exists(pickup)) f.Destroy(pickup);
}

void InteractSystem::WeaponFinalAction(Frame& f, EntityRef character, EntityRef pickup) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  const WeaponFields* weapon = std::as_const(f).Get<WeaponFields>(pickup);
  if (!c || !weapon || c->isBoss) return;
  const WeaponGameData data = weapon->data;
  const QBoolean auto_ = weapon->auto_;
  // A copy of the whole component: Amount is the ammunition that comes with the weapon, and
  // lootType is still needed after the signal.
  const InteractableFields it = *f.Get<InteractableFields>(pickup);
  f.Signal(&ISignalOnSetRangedWeapon::OnSetRangedWeapon, character, pickup, it.Amount, auto_);
  f.Events().Raise<EventCharacterPickItem>(character, pickup, PickItemType::Weapon, data.id,
                                           data.rarity, it.lootType);
  if (f.Exists(pickup)) f.Destroy(pickup);
}

void InteractSystem::PocFinalAction(Frame& f, EntityRef character, EntityRef pickup) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c || c->isBoss) return;
  const int32_t lootType = f.Get<InteractableFields>(pickup)->lootType;
  f.Signal(&ISignalOnCollectPieceOfCostume::OnCollectPieceOfCostume, character);
  // Read again after the signal, so that the event holds the count with this piece included.
  // AutoPickPoc does the same.
  c = f.Get<CharacterFields>(character);
  f.Events().Raise<EventCharacterPickItem>(character, pickup, PickItemType::POC,
                                           c ? c->pieceOfCostumeCount : 0, 0, lootType);
  if (f.Exists(pickup)) f.Destroy(pickup);
}

// Puts a weapon into the inventory without a pickup entity. targetSlot and the flags must come
// from SearchEmptyWeaponSlot with the same weapon and rarity and no change to the inventory since.
void InteractSystem::AutoPickWeapon(Frame& f, EntityRef character, int32_t weaponId, int32_t rarity,
                                    bool freeSlots, bool hasMinorRarity, int32_t targetSlot) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c || c->isBoss) return;
  // Slot 0 is not written here: a target of 0 or below leaves the inventory alone.
  if (targetSlot > 0 && WeaponSystem::GetItem(f, *c, targetSlot)) {
    // The weapon held at the same or a lower rarity gives way to the new one.
    if (hasMinorRarity) WeaponSystem::DropWeapon(f, character, targetSlot, fp::Zero, false);
    // DropWeapon changes the inventory and can create an entity, so the character's fields are
    // fetched again and the slot is resolved anew.
    c = f.Get<CharacterFields>(character);
    if (hasMinorRarity || freeSlots) {
      Inventory* slot = WeaponSystem::GetItem(f, *c, targetSlot);
      slot->InUse = true;
      slot->itemType = InventoryType::Weapon;
      slot->weapon.weaponGameData.id = weaponId;
      slot->weapon.weaponGameData.rarity = rarity;
      slot->weapon.weaponGameData.weaponSkinIndex = weaponId - 1;
      // The weapon arrives unloaded. Its ammunition goes to the character's reserve below: with 10
      // in reserve and a bulletMax of 30, the reserve becomes 40.
      slot->weapon.CurrentBullets = 0;
      slot->weapon.FireRateTimer = fp::Zero;
      slot->weapon.RechargeTimer = fp::Zero;
    }
    WeaponGameData data;
    data.id = weaponId;
    data.rarity = rarity;
    const GameInfoData::WeaponRarity* r = WeaponSystem::CatalogueRarity(data);
    int32_t count = 0;
    if (Ammunition* ammo = WeaponSystem::GetAmmo(f, character, weaponId)) {
      ammo->Amount += r ? r->bulletMax : 0;
      count = ammo->Amount;
    }
    f.Events().Raise<EventCharacterUpdateAmmo>(character, weaponId, count);
    f.Events().Raise<EventCharacterGetWeapon>(character, weaponId, rarity);
    f.Events().Raise<EventCharacterSetWeapon>(character, targetSlot);
  }
  f.Events().Raise<EventCharacterPickItem>(character, EntityRef{}, PickItemType::Weapon, weaponId,
                                           rarity, kLootFromChest);
}

void InteractSystem::AutoPickAmmo(Frame& f, EntityRef character, int32_t ammoId) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c || c->isBoss) return;
  const GameInfoData::Weapon* weapon = WeaponSystem::CatalogueWeapon(ammoId);
  // The pack size comes from the catalogue and the ability's bonus is applied on top. An unknown
  // id gives an amount of 0, and the signal is still sent.
  const int32_t amount = AmmoWithBonus(f, character, weapon ? weapon->bulletsPack : 0);
  f.Signal(&ISignalOnSetAmmunition::OnSetAmmunition, character, ammoId, amount);
  f.Events().Raise<EventCharacterPickItem>(character, EntityRef{}, PickItemType::Ammo, ammoId, 0,
                                           kLootFromChest);
}

void InteractSystem::AutoPickHeal(Frame& f, EntityRef character, int32_t healId, bool freeSlots,
                                  bool hasWithSpace, int32_t targetSlot) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c || c->isBoss) return;
  if (Inventory* slot = WeaponSystem::GetItem(f, *c, targetSlot); slot && targetSlot > 0) {
    // A stack with room is preferred to an empty slot, and only its amount grows. A new slot
    // starts with one heal and the catalogue's values, or the defaults of Heal if the id is
    // outside the list.
    if (hasWithSpace) {
      slot->heal.amount += 1;
    } else if (freeSlots) {
      const GameInfoData* info = MasterData::gameInfoData().get();
      Heal heal;
      heal.healId = healId;
      if (info && healId >= 0 && size_t(healId) < info->listHealItems.size()) {
        const GameInfoData::HealItem& record = info->listHealItems[size_t(healId)];
        heal.healMode = record.healMode;
        heal.maxAmount = record.maxAmount;
        heal.recover = record.recover;
        heal.time = record.time;
      }
      heal.amount = 1;
      heal.timer = fp::Zero;
      slot->InUse = true;
      slot->itemType = InventoryType::Heal;
      slot->heal = heal;
    }
  }
  f.Events().Raise<EventCharacterSetHeal>(character, targetSlot);
  f.Events().Raise<EventCharacterPickItem>(
      character, EntityRef{}, healId == kAppleId ? PickItemType::Apple : PickItemType::HealKit, 0,
      WholePart(c->currentHealthPoints), kLootFromChest);
}

void InteractSystem::AutoPickPoc(Frame& f, EntityRef character) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c || c->isBoss) return;
  // There is no pickup entity to destroy here, and the event carries an empty reference in its
  // place.
  f.Signal(&ISignalOnCollectPieceOfCostume::OnCollectPieceOfCostume, character);
  c = f.Get<CharacterFields>(character);
  f.Events().Raise<EventCharacterPickItem>(character, EntityRef{}, PickItemType::POC,
                                           c ? c->pieceOfCostumeCount : 0, 0, kLootFromChest);
}

// Pickup by touch: a Collectable or a coin goes through OnInteract as if it had been asked for,
// while a weapon lying about may give up just its ammunition.
void InteractSystem::OnTriggerEnter3D(Frame& f, TriggerInfo3D info) {
  const EntityRef touched = MasterData::TouchedEntity(info);
  if (!f.Exists(touched)) return;
  const bool collectable = f.Has<Collectable>(touched);
  if (!collectable && !f.Has<CollectableAmmoInWeapon>(touched)) return;
  const EntityRef character = info.entity;
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return;
  const bool coin = f.Has<InteractablePX>(touched);
  // The horror can collect coins and nothing else by touch.
  if (c->isBoss && !coin) return;
  if (c->isKilled || c->isDying) return;
  if (!coin) {
    if (collectable) {
      Collectable* once = f.Get<Collectable>(touched);
      // Marked before OnInteract is called, so a second character that touches it in the same tick
      // gets nothing. Coins skip this mark.
      if (once->IsCollected) return;
      once->IsCollected = true;
    } else {
      // Only the ammunition of a weapon the kid already holds as good or better.
      const WeaponFields* w = std::as_const(f).Get<WeaponFields>(touched);
      InteractableFields* it = f.Get<InteractableFields>(touched);
      if (!w || !it || !InteractableHelper::CheckHasWeaponAndRarity(f, *c, touched)) return;
      if (f.Get<CollectableAmmoInWeapon>(touched)->IsCollected) return;
      const int32_t weaponId = w->data.id;
      const int32_t added = it->Amount;
      // Emptied as it is taken, so whoever picks the weapon up later does not receive the same
      // ammunition again.
      it->Amount = 0;
      if (Ammunition* ammo = WeaponSystem::GetAmmo(f, character, weaponId)) {
        ammo->Amount += added;
        if (added > 0) f.Events().Raise<EventCharacterUpdateAmmo>(character, weaponId, ammo->Amount);
      }
      f.Get<CollectableAmmoInWeapon>(touched)->IsCollected = true;
      return;
    }
  }
  // Straight to this system: the bots' handlers of OnInteract are not asked.
  OnInteract(f, character, touched, QBoolean(true), QBoolean(true));
}

// Draws from the smaller limit up to, but not including, the larger: 2 and 5 give 2, 3 or 4, in
// either order. Equal limits return that value without a draw, so the generator does not advance.
int32_t InteractSystem::RandomRange(Frame& f, int32_t a, int32_t b) {
  if (a == b) return a;
  if (b < a) std::swap(a, b);
  return f.RNG().Next(a, b);
}

// Gives how many to remove, not how many stay. 655 / 65536 stands for a hundredth and lies
// slightly below it: for 10 items with 70 percent kept, 300 * 655 is 196500 raw, just under 3 *
// 65536, so 2 are removed. At 100 percent or more the result is 0.
int32_t InteractSystem::ThinnedCount(int32_t count, int32_t percentKept) {
  const FP k = FP::FromInt(int64_t{count} * (100 - percentKept)) * FP::FromRaw(655);
  return k.raw > 0 ? int32_t(k.raw >> 16) : 0;
}

void InteractSystem::ThinLooseLoot(Frame& f) {
  const GameInfoData* info = MasterData::gameInfoData().get();
  const int32_t id = MasterData::currentMap();
  const bool hasMap = info && id >= 0 && size_t(id) < info->listMaps.size();
  // Without the map's record nothing is thinned: the authored loot all stays.
  const int32_t weaponPercent = hasMap ? info->listMaps[size_t(id)].lootWeaponPercent : 100;
  const int32_t ammoPercent = hasMap ? info->listMaps[size_t(id)].lootAmmoPercent : 100;

  // Gathered first, as destroying entities during the filter's walk would disturb it. Weapons with
  // AutoDestructItCanOnlyBeOne are exempt from thinning.
  std::vector<EntityRef> weapons;
  for (EntityRef e : f.Filter<WeaponFields>())
    if (!f.Has<AutoDestructItCanOnlyBeOne>(e)) weapons.push_back(e);
  // Shuffling and then destroying the first k amounts to a random choice without repeats.
  ChestSystem::Shuffle(f, weapons);
  // Held to the list's size, because a negative percentage would ask for more than there are and
  // read past its end.
  const int32_t k = std::min(ThinnedCount(int32_t(weapons.size()), weaponPercent), int32_t(weapons.size()));
  for (int32_t i = 0; i < k; ++i) f.Destroy(weapons[size_t(i)]);

  std::vector<EntityRef> ammo;
  for (EntityRef e : f.Filter<AmmunitionFields>()) {
    // Packs get the catalogue's size here, whether or not they survive the thinning. One whose
    // weapon is not in the catalogue keeps its authored amount.
    AmmunitionFields* a = f.Get<AmmunitionFields>(e);
    if (info && a->ammoData.WeaponId >= 0 && size_t(a->ammoData.WeaponId) < info->listWeapons.size())
      a->ammoData.Amount = info->listWeapons[size_t(a->ammoData.WeaponId)].bulletsPack;
    ammo.push_back(e);
  }
  ChestSystem::Shuffle(f, ammo);
  const int32_t ka = std::min(ThinnedCount(int32_t(ammo.size()), ammoPercent), int32_t(ammo.size()));
  for (int32_t i = 0; i < ka; ++i) {
    const InteractableFields* it = std::as_const(f).Get<InteractableFields>(ammo[size_t(i)]);
    // Such a pack still uses up one of the ka picks, so fewer packs than that may go.
    if (!it || it->colliderIndex < 0) continue;  // a pack without a static collider stays
    // The collider is addressed by its own index and is switched off separately from destroying
    // the entity.
    Physics3D::SetStaticColliderEnabled(f, it->colliderIndex, false);
    f.Destroy(ammo[size_t(i)]);
  }
}

// Weighted choice by percentChest. With 50, 30 and 20 for weapons 1 to 3, a draw of 60 passes the
// running sum 50 and stops at 80, so weapon 2 is returned. Without a catalogue the answer is 0.
int32_t InteractSystem::GetRandomWeapon(Frame& f) {
  const GameInfoData* info = MasterData::gameInfoData().get();
  if (!info) return 0;
  int64_t total = 0;
  // Summed by idWeapons, while the walk below goes by position; the two agree as long as a
  // record's id equals its place in the list.
  for (const auto& w : info->listWeapons)
    if (w.idWeapons >= 1) total += w.percentChest;
  const FP draw = f.RNG().Next(fp::Zero, FP::FromInt(total));
  int64_t sum = 0;
  for (size_t i = 1; i < info->listWeapons.size(); ++i) {
    sum += info->listWeapons[i].percentChest;
    if (FP::FromInt(sum) >= draw) return int32_t(i);
  }
  return 0;
}

// Weighted choice among the rarities 0 to 3 by the zone's averages, never below the weapon's
// minimum. Without a record for the map or zone, the minimum itself is returned and nothing is
// drawn.
int32_t InteractSystem::GetRandomRarity(Frame& f, int32_t weaponId, int32_t zoneIndex) {
  const GameInfoData* info = MasterData::gameInfoData().get();
  const int32_t id = MasterData::currentMap();
  if (!info || weaponId < 0 || size_t(weaponId) >= info->listWeapons.size()) return 0;
  const int32_t minRarity = std::clamp(int32_t(info->listWeapons[size_t(weaponId)].minRarity), 0, 3);
  if (id < 0 || size_t(id) >= info->listMaps.size()) return minRarity;
  const auto& zones = info->listMaps[size_t(id)].zones;
  if (zoneIndex < 0 || size_t(zoneIndex) >= zones.size()) return minRarity;
  const GameInfoData::MapZone& z = zones[size_t(zoneIndex)];
  // Rarities below the minimum get weight zero. With minimum 1 and averages 60, 25, 10 and 5, the
  // total is 40: a draw of 20 gives 1, a draw of 30 gives 2 and a draw of 38 gives 3.
  const FP c = minRarity <= 0 ? z.chestCommonAverage : fp::Zero;
  const FP r = minRarity <= 1 ? z.chestRareAverage : fp::Zero;
  const FP e = minRarity <= 2 ? z.chestEpicAverage : fp::Zero;
  const FP l = minRarity <= 3 ? z.chestLegendaryAverage : fp::Zero;
  const FP total = c + r + e + l;
  if (total <= fp::One) return minRarity;  // no range [1, total) to draw in
  const FP draw = f.RNG().Next(fp::One, total);
  // The draw starts at 1, so it cannot match a sum of zero; this is what keeps the rarities below
  // the minimum out.
  if (draw <= c) return 0;
  if (draw <= c + r) return 1;
  if (draw <= c + r + e) return 2;
  return 3;
}

}  // namespace ht
