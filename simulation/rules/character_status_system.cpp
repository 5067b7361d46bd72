/*
 * Carries a character from creation to defeat. Set-up values come from a player record, from the
 * character's own fields or from a bot's draws, pass through CharacterSetupData, and
 * SetCharacterData writes them into fields, controller, collider and abilities. After that most
 * changes run on clocks: the handlers for damage, help and summoning start one, and Update counts
 * it down and carries out what follows, such as a defeat or a change of form. Signals may change
 * or remove components, so several steps fetch CharacterFields again after raising one.
 */
#include "simulation/rules/character_status_system.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/simengine/asset_database.h"
#include "platform/simengine/character_controller.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/prototype.h"
#include "simulation/model/abilities.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/kept_selection.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/runtime_player.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tarvosk_tools.h"
#include "simulation/rules/teams_system.h"

namespace ht {

namespace {

using Character = GameInfoData::Character;

// Bots' looks, by kid id (catalogue skin ids).
const std::vector<int32_t> kBotKidSkins[6] = {
    {0, 23, 58, 59, 114, 115, 116, 130, 131, 132, 175, 225},
    {1, 42, 60, 61, 117, 118, 119, 133, 134, 135, 176, 224},
    {2, 50, 62, 63, 120, 121, 122, 136, 137, 177, 226},
    {3, 33, 56, 57, 123, 124, 125, 138, 139, 178, 227},
    {339, 340, 341, 342, 348, 364, 329, 331, 332},
    {330, 333, 334, 343, 344, 345, 346, 347, 359, 369},
};
// SetCharacterIA draws an index with the literal bound 25, so a longer or shorter table needs that
// bound changed with it.
constexpr int32_t kBotBackpacks[25] = {13,  21,  27,  32,  39,  47,  52,  70,  71,
                                       72,  73,  74,  75,  113, 172, 173, 174, 180,
                                       190, 191, 200, 204, 208, 211, 220};
// Assigned whole to CharacterSetupData::skinWeapons, so the type and length must stay those of
// that field.
constexpr std::array<int32_t, 6> kBotWeaponSkins = {5, 6, 7, 8, 9, 385};
// Given to every bot; when the catalogue does not list this id, HorrorRecord puts its first horror
// in its place.
constexpr int32_t kBotHorror = 1000;
constexpr int32_t kBotHorrorSkin = 4;
// Tutorial bots by bot number: kid (also its skin) and nickname.
constexpr int32_t kTutorialKids[4] = {3, 2, 0, 0};
// Read with the same index as kTutorialKids, and SetCharacterIA lets only bot numbers 0 to 3
// through, so both tables and that check must agree in length.
constexpr const char* kTutorialNames[4] = {"Ostley", "Tessaly", "Dovik", "Dovik"};
constexpr int32_t kTutorialBackpack = 13;

// Applied to the left for the first character at a spawn point and to the right otherwise, so two
// that share a point stand one unit apart.
constexpr FP kSpawnSideOffset = fp::Half;
constexpr FP kBotSpeedFactor = FP::FromRaw(62259);  // 0.95
constexpr int64_t kBotWorkStepRaw = 6553;           // 0.1 s per bot number

const GameInfoData* Catalogue() { return MasterData::gameInfoData().get(); }

// A record the catalogue lacks (a player record may name any id) falls back
// to the first of its list, so the seat still gets a playable character.
const Character* KidRecord(int32_t id) {
  // Null comes back only without a catalogue or with an empty list, so callers still have to test
  // for it.
  const GameInfoData* info = Catalogue();
  if (!info) return nullptr;
  if (const Character* c = info->GetKid(id)) return c;
  return info->listCharacters.empty() ? nullptr : &info->listCharacters.front();
}
const Character* HorrorRecord(int32_t id) {
  const GameInfoData* info = Catalogue();
  if (!info) return nullptr;
  if (const Character* c = info->GetHorror(id)) return c;
  return info->listHorrors.empty() ? nullptr : &info->listHorrors.front();
}

// Gives null when the frame has no asset database, which callers treat like a set-up that names no
// asset.
template <class T>
const T* FindAsset(Frame& f, AssetRefT<T> ref) {
  const AssetDatabase* assets = Assets(f);
  return assets ? assets->Get(ref) : nullptr;
}

// Without a prototype the entity starts bare, which is why the callers follow up with
// EnsureComponent for whatever they are about to read.
EntityRef CreateFrom(Frame& f, EntityPrototypeRef ref) {
  if (const EntityPrototypeAsset* proto = FindAsset(f, ref))
    return CreateFromPrototype(f, proto->prototype);
  return f.Create();
}

// A component that is already there keeps its values, so prototype data survives this.
template <class T>
void EnsureComponent(Frame& f, EntityRef e) {
  if (!f.Has<T>(e)) f.Add<T>(e);
}

// Initialises an entity's kinematic controller from a configuration asset
// (the engine's defaults when the set-up names none), with the given movement.
// The controller is made from the asset in place: a copy of the asset would
// copy its path too, a heap allocation each time a character changes form.
void InitController(Frame& f, EntityRef e, CharacterController3DConfigRef ref, FP maxSpeed,
                    FP acceleration, FP braking, FP maxSlope, FP maxSlopeSpeed) {
  static const CharacterController3DConfig defaults;
  const CharacterController3DConfig* authored = FindAsset(f, ref);
  CharacterController3D c = CharacterController::FromConfig(authored ? *authored : defaults);
  const GameInfoData* info = Catalogue();
  // The catalogue's gravity wins over the one in the asset; the asset's value is used only when no
  // catalogue is loaded.
  c.gravity = FPVector3{fp::Zero, info ? info->gameplay.gravity : c.gravity.Y, fp::Zero};
  c.maxSpeed = maxSpeed;
  c.acceleration = acceleration;
  c.braking = braking;
  c.maxSlope = maxSlope;
  c.maxSlopeSpeed = maxSlopeSpeed;
  // The whole component is replaced, so nothing the previous controller held carries over a change
  // of form.
  f.Set<CharacterController3D>(e, c);
}

// A component already present is left as it is and the new parameters are ignored. This is what
// lets a kid's abilities go on with their clocks when SetCharacterData runs again on turning back
// from a horror.
template <class T>
void AddAbility(Frame& f, EntityRef character, FP p1, FP p2, FP p3) {
  if (f.Has<T>(character)) return;
  T ability{};
  ability.parameters.Param1 = p1;
  ability.parameters.Param2 = p2;
  ability.parameters.Param3 = p3;
  f.Add<T>(character, ability);
}

// The set-up values from a player's record.
CharacterSetupData FromRecord(const RuntimePlayer& r) {
  CharacterSetupData d;
  d.teamId = r.TeamIdText();
  d.hasTeam = r.hasTeam;
  d.levelKid = r.levelKid;
  // A player record has one level, and it serves both forms.
  d.levelHorror = r.levelKid;
  d.idKid = r.idKid;
  d.idHorror = r.idHorror;
  d.skinKid = r.idSkinKid;
  d.skinHorror = r.idSkinHorror;
  d.skinBackpack = r.idSkinBackpack;
  if (r.idSkinWeapons) {
    // The shorter length wins and skinWeaponCount remembers it: four recorded skins fill four
    // places, and SetCharacterData then copies just those four. Without a recorded list the count
    // keeps its default.
    const size_t n = std::min(r.idSkinWeapons->size(), d.skinWeapons.size());
    for (size_t i = 0; i < n; ++i) d.skinWeapons[i] = (*r.idSkinWeapons)[i];
    d.skinWeaponCount = int32_t(n);
  }
  d.idAvatar = r.idAvatar;
  d.idBanner = r.idBanner;
  d.nickname = r.NicknameText();
  d.autoFire = r.autoFire;
  d.autoDoor = r.autoDoor;
  d.autoAim = r.autoAim;
  d.autoEquip = r.autoEquip;
  d.expRemain = r.expRemainDay;
  d.coinsRemain = r.coinsRemainDay;
  d.pointsRemain = r.pointsRemainDay;
  d.expX2 = r.expX2;
  d.totalGames = r.totalGames;
  d.horrorPass = r.horrorPass;
  return d;
}

// The set-up values a character already carries.
CharacterSetupData FromCharacter(const CharacterFields& c) {
  // A change of form reads the character with this and writes it back through SetCharacterData. A
  // field written there but missed here would fall to its default at every transformation, so the
  // two must be extended together.
  CharacterSetupData d;
  d.teamId = c.teamId;
  d.hasTeam = c.hasTeam;
  d.idKid = c.skins.idKid;
  d.idHorror = c.skins.idHorror;
  d.skinKid = c.skins.skinKid;
  d.skinHorror = c.skins.skinBoss;
  d.skinBackpack = c.skins.skinBackpack;
  d.skinWeapons = c.skins.skinWeapons;
  d.skinWeaponCount = int32_t(d.skinWeapons.size());
  d.idAvatar = c.skins.idAvatar;
  d.idBanner = c.skins.idBanner;
  d.nickname = c.nickName;
  d.levelKid = c.levelKid;
  d.levelHorror = c.levelHorror;
  d.autoFire = c.autoFire;
  d.autoDoor = c.autoDoor;
  d.autoAim = c.autoAim;
  d.autoEquip = c.autoEquip;
  d.expRemain = c.expRemain;
  d.coinsRemain = c.coinsRemain;
  d.pointsRemain = c.pointsRemain;
  d.expX2 = c.expX2;
  d.totalGames = c.totalGames;
  d.horrorPass = c.horrorPass;
  return d;
}

// The attack mode and view index of the item in the selected slot.
void CurrentItemLooks(Frame& f, const CharacterFields& c, int32_t& attackMode, int32_t& index) {
  // Both outputs stay 0 for a slot outside the list and for an item that is neither weapon nor
  // heal. A weapon id outside the catalogue leaves attackMode at 0 but still reports the skin
  // index.
  attackMode = 0;
  index = 0;
  auto slots = f.ResolveList(c.inventorySlotsPtr);
  if (!slots.InRange(c.selectedItem)) return;
  const Inventory& item = slots[c.selectedItem];
  if (item.itemType == InventoryType::Weapon) {
    const GameInfoData* info = Catalogue();
    const WeaponGameData& w = item.weapon.weaponGameData;
    if (info && w.id >= 0 && size_t(w.id) < info->listWeapons.size())
      attackMode = info->listWeapons[size_t(w.id)].attackMode;
    index = w.weaponSkinIndex;
  } else if (item.itemType == InventoryType::Heal) {
    attackMode = item.heal.healMode;
    index = item.heal.healId;
  }
}

// A rejoining player's character: rebuild its view and, when its match is
// over, replay the end.
void Rejoin(Frame& f, PlayerRef player, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  c->connected = false;
  int32_t attackMode = 0;
  int32_t weaponIndex = 0;
  CurrentItemLooks(f, *c, attackMode, weaponIndex);
  f.Events().Raise<EventInstanceCharacter>(player, character, c->spawnPoint);
  if (auto* e = f.Events().Raise<EventCharacterForceUpdateState>(
          character, c->isKilled, c->isBoss, c->isCrouch, c->isAim, attackMode, weaponIndex))
    e->entity = character;
  if (c->isAim) f.Signal(&ISignalOnInputPressAim::OnInputPressAim, character);
  const SingletonGameController* controller = std::as_const(f).GetSingleton<SingletonGameController>();
  const bool ended = controller && controller->ended;
  if (!c->isKilled && !ended) return;
  const SingletonPortal* portal = std::as_const(f).GetSingleton<SingletonPortal>();
  // An opened portal takes precedence over an ended match, and KillMe remains for a character
  // defeated while the match goes on with no portal opened.
  const EndGameType type = portal && portal->portalOpened ? EndGameType::EnterPortal
                           : ended                        ? EndGameType::KillLast
                                                          : EndGameType::KillMe;
  // While the match still runs there is no winner to report, so the killer's team stands in its
  // place.
  const Team winner = ended ? controller->winner : TeamsSystem::GetTeam(f, c->killer);
  f.Events().Raise<EventUpdateEndGame>(type, winner, c->killer, character);
}

}  // namespace

// ---- status per tick ---------------------------------------------------------------

namespace {

// Counts a timer down by dt while it is above 0; true in the tick it reaches
// 0 or less (it is then set to 0).
bool RunDown(FP& timer, FP dt) {
  // A clock at 0 counts as stopped, so an ending is reported once. With 0.05 left and a dt of 0.1
  // the clock passes below 0, is set to 0 and gives true; the next tick leaves here with false.
  // Setting a clock to 0 by hand therefore skips its ending.
  if (timer <= fp::Zero) return false;
  timer -= dt;
  if (timer > fp::Zero) return false;
  timer = fp::Zero;
  return true;
}

const GameInfoData::Gameplay* Gameplay() {
  const GameInfoData* info = Catalogue();
  return info ? &info->gameplay : nullptr;
}

// The horror's shock capacity (its catalogue maxHealth).
FP ShockCapacity(const CharacterFields& c) {
  // Without any horror record the capacity is 0, and code that divides by it has to allow for
  // that.
  const Character* horror = HorrorRecord(c.skins.idHorror);
  return horror ? horror->maxHealth : fp::Zero;
}

bool MatchEnded(Frame& f) {
  const SingletonGameController* controller = std::as_const(f).GetSingleton<SingletonGameController>();
  return controller && controller->ended;
}

// Widened to 64 bits before the shift, since 32768 seconds would already overflow 32 bits. 3
// seconds become raw 196608.
FP WholeSeconds(int32_t seconds) { return FP::FromRaw(int64_t{seconds} << 16); }

// The drain of a horror's shock bar once its delay has run out: the bar
// falls linearly to empty over the remaining drain time. A capacity or a
// drain time of 0 would make the shares below meaningless (x / 0 is 0 in
// fixed point, which would freeze the bar), so such a bar empties at once.
void DrainShock(CharacterFields& c, FP max, FP unFill, FP dt) {
  // A horror in shock keeps its points here; the end of the shock clock in Update empties the bar
  // instead.
  if (c.inShock || c.currentShockPoints <= fp::Zero || c.currentUnFillShockTime <= fp::Zero) return;
  c.currentUnFillShockTime = FPMath::Max(fp::Zero, c.currentUnFillShockTime - dt);
  if (max <= fp::Zero || unFill <= fp::Zero) {
    c.currentShockPoints = fp::Zero;
  } else {
    // The bar is moved onto the share of drain time left. With max 100, unFill 4, 50 points, 2 s
    // left and a dt of 0.5, the clock has just become 1.5, its share is 0.375 against the bar's
    // 0.5, and 100 times the difference takes 12.5 points, leaving 37.5.
    c.currentShockPoints = c.currentShockPoints -
                           max * ((c.currentShockPoints / max) - (c.currentUnFillShockTime / unFill));
  }
  if (c.currentShockPoints <= fp::Zero) {
    c.currentShockPoints = fp::Zero;
    c.inShock = false;
  }
}

void OxygenStep(Frame& f, EntityRef e, CharacterFields& c, const GameInfoData::Gameplay& g, FP dt) {
  // Zero means the clock is idle, so nothing here starts it; something else has to set it above 0
  // when a character hides.
  if (c.currentOxygenTime <= fp::Zero) return;
  if (!c.isHide) {
    // Out of the hideout the air comes back as fast as it was used, and at the maximum the clock
    // goes back to idle. With a maximum of 10 and 6 left, that takes 4 seconds. Being dying or
    // defeated drops it to idle at once.
    c.currentOxygenTime += dt;
    if (c.currentOxygenTime >= g.maxOxygenTime || c.isKilled || c.isDying)
      c.currentOxygenTime = fp::Zero;
    return;
  }
  c.currentOxygenTime -= dt;
  if (c.currentOxygenTime > fp::Zero) return;
  c.currentOxygenTime = fp::Zero;
  // Set before the hideout is looked up, so the recovery clock starts even when that hideout no
  // longer exists.
  c.currentRecoverTime = g.maxRecoverTime;
  Parkour* parkour = f.Get<Parkour>(e);
  const EntityRef hideout = parkour ? parkour->currentInteractable : EntityRef{};
  // A character without Parkour has an empty reference and leaves here, so parkour is not null in
  // the lines below.
  if (!f.Exists(hideout)) return;
  // The place is emptied and opened, so it no longer names this character as its occupant.
  if (auto* h = f.Get<InteractableHideoutFields>(hideout)) {
    h->isOccupied = false;
    h->characterHided = {};
    h->isOpen = true;
  }
  c.isHide = false;
  parkour->goingToThePoint = false;
  // Puts the collider back on its ordinary layer through OnCharacterSetInvulnerable, before the
  // exit from the closet is announced.
  f.Signal(&ISignalOnCharacterSetInvulnerable::OnCharacterSetInvulnerable, e, QBoolean(false));
  f.Signal(&ISignalOnCharacterExitCloset::OnCharacterExitCloset, e, hideout, QBoolean(false));
  f.Events().Raise<EventCharacterHideOutNoOxygenClosetAction>(e, hideout);
}

// Whether some character is down (dying and not defeated), looked at again
// only when a kid may have gone down since the last look: one was put down
// (DoDyingCharacter notes a watched change on the frame; a change noted by
// any other rule only brings an extra look), or components were added (a new
// character). Standing up or being defeated
// only ends a fall, which leaves a stale "someone is down" merely cautious.
// A look walks the characters as the pass does (the same kept selection
// while the layout stands as it was when the pass began, a fresh one after).
class DownWatch {
 public:
  // Update makes a new watch each tick, so the first question of a tick looks at the characters
  // and later ones reuse that answer unless the frame's watched changes or its layout have moved
  // on.
  bool SomeoneDown(Frame& f) {
    if (!known_ || changes_ != f.WatchedChanges() || layout_ != f.Layout()) {
      changes_ = f.WatchedChanges();
      layout_ = f.Layout();
      known_ = true;
      down_ = AnyDown(f);
    }
    return down_;
  }

 private:
  static bool AnyDown(Frame& f) {
    bool down = false;
    ForEachKept<const CharacterFields>(f, [&](EntityRef, const CharacterFields& c) {
      down = down || (c.isDying && !c.isKilled);
    });
    return down;
  }

  bool known_ = false;
  bool down_ = false;
  uint64_t changes_ = 0;  // the frame's watched changes at the last look
  uint64_t layout_ = 0;
};

// Step 10: the nearest dying teammate within reach becomes the one to help.
// Runs for every standing character every tick and nobody is dying most of
// the time: with nobody down and no teammate chosen there is nothing to find
// or to let go, so the team is not even looked up; otherwise the character's
// own place is looked up only once a dying member turns up.
void DyingFriendStep(Frame& f, EntityRef e, CharacterFields* c, const GameInfoData::Gameplay& g,
                     DownWatch& down) {
  // The test for a chosen friend comes first, because a friend who has stood up again must still
  // be let go although nobody is down any more.
  if (!c->dyingFriend && !down.SomeoneDown(f)) return;
  const Team team = TeamsSystem::GetTeam(f, c->teamId);
  auto members = f.ResolveList(team.listPlayers);
  if (!members.IsValid()) return;
  auto positionOf = [&](EntityRef x) {
    const Transform3D* t = std::as_const(f).Get<Transform3D>(x);
    return t ? t->position : FPVector3{};
  };
  std::optional<FPVector3> at;
  EntityRef nearest;
  FP best = fp::MaxValue;
  for (int32_t i = 0; i < members.Count(); ++i) {
    const EntityRef m = members[i];
    if (m == e) continue;
    const CharacterFields* mc = std::as_const(f).Get<CharacterFields>(m);
    if (!mc || mc->isKilled || !mc->isDying) continue;
    if (!at) at = positionOf(e);
    const FPVector3 mp = positionOf(m);
    const FP d = FPVector3::SqrDistance(*at, mp);
    // Strictly nearer, so of two teammates at the same distance the one earlier in the team's list
    // stays chosen.
    if (d < best) {
      best = d;
      nearest = m;
    }
  }
  // The limit is compared with a squared distance and so has to be given squared: a value of 4
  // reaches 2 units.
  if (nearest && nearest != c->dyingFriend && best <= g.maxDistanceHealFriend) {
    c->dyingFriend = nearest;
  } else if (c->dyingFriend && (!nearest || best > g.maxDistanceHealFriend)) {
    // Going out of reach breaks off a heal under way. The friend's isHealingByFriend must be
    // cleared as well, because its dying clock in Update stands still while that flag is set.
    if (c->isHealingToFriend) {
      c->isHealingToFriend = false;
      f.Events().Raise<EventOnHelpingDying>(e, c->dyingFriend, QBoolean(false), QBoolean(true),
                                            QBoolean(false));
      if (CharacterFields* friendFields = f.Get<CharacterFields>(c->dyingFriend)) {
        friendFields->isHealingByFriend = false;
        friendFields->friendHealing = {};
      }
    }
    c->dyingFriend = {};
    c->isHealingToFriend = false;
  }
}

// GetAim's body, inlined into the status pass that runs it for every
// character every tick.
// `aimUIPosition` is c's own, written apart (the pass notes it apart).
[[gnu::always_inline]] inline FPVector3 AimStep(Frame& f, const CharacterFields& c, FPVector2& aimUIPosition) {
  // The result is an offset in the character's own space; the caller turns it by the rotation and
  // adds the position. Without a record the offset is zero, the aim falls on the position itself
  // and aimUIPosition is left alone.
  const Character* record = c.isBoss ? HorrorRecord(c.skins.idHorror) : KidRecord(c.skins.idKid);
  if (!record) return {};
  const FP y = c.isCrouch ? record->aimCrouchY : record->aimPositionY;
  // Only the displayed position glides; the returned offset jumps at once when crouching. With a
  // dt of 0.05 the factor is 0.4, so 40 percent of the way left is covered in a tick. The lerp is
  // not clamped and would overshoot for a dt above 0.125.
  aimUIPosition = FPVector2::LerpUnclamped(c.aimUIPosition, FPVector2{record->aimPositionX, y},
                                           f.DeltaTime() * FP::FromInt(8));
  return {record->aimPositionX, y, record->shapeExtents.z + FP::FromRaw(9828)};
}

}  // namespace

// Each call moves aimUIPosition one step further, so calling this beside Update makes the
// displayed aim glide faster.
FPVector3 CharacterStatusSystem::GetAim(Frame& f, CharacterFields& c) { return AimStep(f, c, c.aimUIPosition); }

void CharacterStatusSystem::Update(Frame& f) {
  const GameInfoData::Gameplay* gameplay = Gameplay();
  if (!gameplay) return;
  const GameInfoData::Gameplay& g = *gameplay;
  const FP dt = f.DeltaTime();
  DownWatch down;
  // Most ticks a character's aim is all the pass changes of it: its clocks
  // stand at zero and nothing the steps below look at holds (Quiet). Its
  // fields are then read in place and only the aim, noted for every
  // character as the walk starts, is written; otherwise they are taken for
  // writing whole and every step runs.
  using Fields = Noting<CharacterFields, &CharacterFields::aimUIPosition, &CharacterFields::aimPosition>;
  const bool ghostsStayAtZero = dt >= fp::Zero;
  auto quiet = [&](const CharacterFields& c) {
    // A ghost clock at zero stays there (but for a tick of negative length);
    // the others are only counted down while above zero.
    if (c.ghostTimer != fp::Zero || !ghostsStayAtZero || c.dropTimer > fp::Zero) return false;
    // Comes after the ghost and drop clocks, since those still run for a defeated character; apart
    // from them it needs only its aim, just as the full step ends early for it.
    if (c.isKilled) return true;
    // The clocks for shock, cooldown and horror time have no test here because isBoss covers them,
    // and isDying covers the dying and healing clocks. A new clock or step in the full pass needs
    // its condition added here, or quiet characters will never reach it.
    if (c.currentTransformTimer > fp::Zero || c.currentOxygenTime > fp::Zero || c.currentRecoverTime > fp::Zero ||
        AnySet(c.isBoss, c.isDying))
      return false;
    // Whether someone is down is asked as the friend step would ask it, and
    // kept for it (nothing before that step changes the answer).
    return c.isHide || (!c.dyingFriend && !down.SomeoneDown(f));
  };
  // Every step, out of line: the quiet visit stays small in the walk.
  auto step = [&](EntityRef e, CharacterFields* c) __attribute__((noinline)) {
    c->ghostTimer = FPMath::Max(fp::Zero, c->ghostTimer - dt);
    // The half second set by DoDyingCharacter ends here. Handlers of the signal may alter the
    // entity's components, so the fields are fetched again and the visit ends if they are gone.
    if (RunDown(c->dropTimer, dt)) {
      f.Signal(&ISignalOnCharacterDropAll::OnCharacterDropAll, e);
      if (!(c = f.Get<CharacterFields>(e))) return;
    }
    if (const Transform3D* t = std::as_const(f).Get<Transform3D>(e)) {
      // The aim step changes only the character's fields, never its transform.
      c->aimPosition = t->position + t->rotation * AimStep(f, *c, c->aimUIPosition);
    }
    if (c->isKilled) return;

    // Comes before the horror clocks, so a new horror already pays for this tick: with 30 seconds
    // of time and a dt of 0.05 it ends the tick at 29.95.
    if (RunDown(c->currentTransformTimer, dt)) OnCharacterTurnIntoBoss(f, e);
    if (c->isBoss) {
      c->currentCooldowmTime = FPMath::Max(fp::Zero, c->currentCooldowmTime - dt);
      // The end of a shock empties the bar, so the horror starts again from nothing and has to be
      // filled to capacity for another shock.
      if (RunDown(c->currentShockTime, dt)) {
        c->inShock = false;
        c->currentShockPoints = fp::Zero;
        f.Events().Raise<EventBossInShock>(e, QBoolean(false));
      }
      if (RunDown(c->currentBossTime, dt)) OnCharacterTurnIntoKid(f, e);
    }
    // Turning back above leaves a kid: only a horror's bar drains.
    if (c->isBoss) {
      const FP max = ShockCapacity(*c);
      // The drain waits for this delay, which every hit starts again; DrainShock begins in the
      // tick after it has run out.
      if (c->currentTimeToInitUnFillShock > fp::Zero) {
        if (RunDown(c->currentTimeToInitUnFillShock, dt)) {
          // The drain time is the bar's share of the full time, so a bar falls at the same speed
          // whatever its level: 50 of 100 points with a full time of 4 seconds gives 2 seconds.
          c->currentUnFillShockTime = (c->currentShockPoints / max) * g.unFillShockTime;
          // Without a capacity or a drain time there is nothing to drain over
          // (x / 0 is 0): the bar empties at once instead of staying full.
          if (c->currentUnFillShockTime <= fp::Zero && !c->inShock) c->currentShockPoints = fp::Zero;
        }
      } else {
        DrainShock(*c, max, g.unFillShockTime, dt);
      }
    }

    // Must run before the recovery clock: when the air runs out here, currentRecoverTime is set
    // and the next line already counts this tick.
    OxygenStep(f, e, *c, g, dt);
    if (RunDown(c->currentRecoverTime, dt)) f.Events().Raise<EventCharacterEndRecover>(e);

    // The clock stands still while a friend helps and keeps what was left: with 8 seconds
    // remaining when help begins, 8 remain if the help is broken off.
    if (c->isDying && !c->isHealingByFriend && RunDown(c->timeDying, dt)) {
      c->isDying = false;
      // The killer is the one stored when the character went down. The kill was counted at that
      // moment by OnCharacterDamage, and countKillStat is passed as false here.
      f.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, c->killer, e, QBoolean(false),
               QBoolean(false), QBoolean(false));
      if (c->isAim) f.Signal(&ISignalOnInputPressAim::OnInputPressAim, e);
    }

    if (!c->isDying && !c->isHide) DyingFriendStep(f, e, c, g, down);

    if (c->isHealingByFriend && c->isDying && RunDown(c->timeHealingByFriend, dt)) {
      const EntityRef helper = c->friendHealing;
      // Cleared before the helper's own DyingFriendStep finds that this friend no longer lies
      // dying; otherwise that step would announce a broken-off heal after a finished one.
      if (CharacterFields* h = f.Get<CharacterFields>(helper)) h->isHealingToFriend = false;
      c->isHealingByFriend = false;
      c->isDying = false;
      c->isCrouch = false;
      // The character stands up with a share of its maximum, whatever it had before: a maximum of
      // 200 and a factor of 0.5 give 100.
      c->currentHealthPoints = c->maxHealthPoints * g.factorHealthRecoverByHeal;
      f.Events().Raise<EventOnHelpingDying>(helper, e, QBoolean(false), QBoolean(false),
                                            QBoolean(true));
      f.Events().Raise<EventOnDyingState>(EntityRef{}, e, QBoolean(false), QBoolean(false));
      // Raised last, with the helper as its subject, so handlers find both characters already out
      // of the healing state.
      f.Signal(&ISignalOnFriendFinishHeal::OnFriendFinishHeal, helper);
    }
  };
  ForEachKept<Fields>(f, [&](EntityRef e, Fields fields) __attribute__((always_inline)) {
    if (!quiet(*fields)) {
      step(e, &fields.Write());
      return;
    }
    // The same aim work as in the full step, written through the noted fields. The two must stay
    // alike, or the aim would jump whenever a character changes between a quiet and a full visit.
    if (const Transform3D* t = std::as_const(f).Get<Transform3D>(e)) {
      const FPVector3 aim = AimStep(f, *fields, fields.Noted<&CharacterFields::aimUIPosition>());
      fields.Noted<&CharacterFields::aimPosition>() = t->position + t->rotation * aim;
    }
  });
}

// ---- damage, dying and defeat ------------------------------------------------------

void CharacterStatusSystem::OnCharacterDamage(Frame& f, EntityRef sourceCharacter,
                                              EntityRef targetCharacter, FP amount,
                                              FPVector3 hitPoint) {
  // Hits that arrive after the end change nothing, so neither kills nor health move once the match
  // is decided.
  if (MatchEnded(f)) return;
  CharacterFields* source = f.Get<CharacterFields>(sourceCharacter);
  CharacterFields* target = f.Get<CharacterFields>(targetCharacter);
  const GameInfoData::Gameplay* g = Gameplay();
  if (!source || !target || !g) return;
  // A shot still on its way when its shooter goes down does no damage, because the source is
  // tested on arrival as well as the target.
  if (source->isKilled || source->isDying || target->isKilled || target->isDying) return;
  if (target->isHide || target->currentTransformTimer > fp::Zero) return;
  // Covers a character hitting itself too, as it shares its own team id.
  if (source->teamId == target->teamId) return;

  // The first ability takes precedence: a character that has it never reaches the second, even
  // while its Param3 is 0. Param3 above 0 switches the bonus on, and the share is Param2 here but
  // Param1 below. A hit of 20 with a Param2 of 0.5 becomes 30.
  if (const auto* one = std::as_const(f).Get<AbilityCanOnlyBeOne>(sourceCharacter)) {
    if (one->parameters.Param3 > fp::Zero) amount = amount * (fp::One + one->parameters.Param2);
  } else if (const auto* first = std::as_const(f).Get<AbilityFirstTimes>(sourceCharacter)) {
    if (first->parameters.Param3 > fp::Zero) amount = amount * (fp::One + first->parameters.Param1);
  }

  // Not tested for null, because Gameplay() above already gave a result and that needs a loaded
  // catalogue.
  const GameInfoData* info = Catalogue();
  const Character* record =
      info->GetCharacter(target->isBoss ? target->skins.idHorror : target->skins.idKid);
  const FP neck = record ? (target->isCrouch ? record->neckHeightCrouch : record->neckHeight)
                         : fp::Zero;
  const FP base = f.Has<Transform3D>(targetCharacter) ? f.Get<Transform3D>(targetCharacter)->position.Y
                                                      : fp::Zero;
  // The height alone decides: with the position at 2 and a neck height of 1.4, a hit at 3.5 lies
  // above 3.4 and is a head shot. Without a record no hit is one.
  const bool headShot = record && hitPoint.Y >= base + neck;
  // Multiplies the amount after the ability bonus, so the two compound: 30 with a factor of 2
  // becomes 60.
  if (headShot) amount = amount * g->headShotFactor;

  const FP capacity = ShockCapacity(*target);
  if (target->isBoss) {
    // Tested before adding, so the last hit may go beyond the capacity: 95 of 100 plus 20 gives
    // 115. A full bar takes no more, though the damage event is still raised.
    if (target->currentShockPoints < capacity) target->currentShockPoints += amount;
    f.Events().Raise<EventCharacterDoDamage>(sourceCharacter, targetCharacter, amount, hitPoint,
                                             QBoolean(headShot));
    target->currentTimeToInitUnFillShock = g->timeToInitUnFillShock;
  } else if (!source->isBoss) {
    target->currentHealthPoints =
        FPMath::Clamp(target->currentHealthPoints - amount, fp::Zero, target->maxHealthPoints);
    f.Events().Raise<EventCharacterDoDamage>(sourceCharacter, targetCharacter, amount, hitPoint,
                                             QBoolean(headShot));
    if (target->currentHealthPoints <= fp::Zero && !target->isDying) {
      DoDyingCharacter(f, sourceCharacter, targetCharacter);
      // The kill counts when the victim goes down, not when it is finally defeated, so it stays
      // counted even if a teammate brings the victim back. The source is fetched again because
      // DoDyingCharacter raises a signal.
      if ((source = f.Get<CharacterFields>(sourceCharacter))) source->stat_Kills += 1;
    }
  }
  // The inShock test lets one shock start at a time; further hits on a full bar neither prolong it
  // nor raise the signal again. Update ends it when currentShockTime runs out.
  if ((target = f.Get<CharacterFields>(targetCharacter)) && target->isBoss &&
      target->currentShockPoints >= capacity && !target->inShock) {
    target->inShock = true;
    target->currentShockTime = g->timeShockHorror;
    f.Signal(&ISignalOnBossInShock::OnBossInShock, sourceCharacter, targetCharacter);
    f.Events().Raise<EventBossInShock>(targetCharacter, QBoolean(true));
  }
}

void CharacterStatusSystem::DoDyingCharacter(Frame& f, EntityRef source, EntityRef target) {
  CharacterFields* t = f.Get<CharacterFields>(target);
  const GameInfoData::Gameplay* g = Gameplay();
  if (!t || !g) return;
  f.NoteWatchedChange();  // a kid goes down nowhere else (see DownWatch)
  t->isDying = true;
  // Remembered because the dying clock in Update and a teammate's defeat both name this killer
  // later on.
  t->killer = source;
  t->dropTimer = fp::Half;
  t->timeDying = WholeSeconds(g->timeDying);
  t->ghostTimer = fp::One;
  // A helper that goes down lets its friend go, so the friend's own dying clock runs on.
  if (t->isHealingToFriend) {
    t->isHealingToFriend = false;
    if (CharacterFields* friendFields = f.Get<CharacterFields>(t->dyingFriend))
      friendFields->isHealingByFriend = false;
  }
  // Raised after the fields are complete, so handlers see a character that is dying, with its
  // killer and clocks in place.
  f.Signal(&ISignalOnCharacterDying::OnCharacterDying, source, target);
}

void CharacterStatusSystem::OnCharacterDefeated(Frame& f, EntityRef sourceCharacter,
                                                EntityRef defeatedCharacter, QBoolean showDeadAnim,
                                                QBoolean countKillStat, QBoolean killedByHorror) {
  CharacterFields* d = f.Get<CharacterFields>(defeatedCharacter);
  if (!d) return;
  // Cleared before the teammates are gathered: the signal in the loop runs this handler for each
  // of them, and a character still marked as dying could be found again from there.
  d->isDying = false;
  // Taken once: each defeat below may change who is dying.
  for (EntityRef friendDying : TeamsSystem::GetFriendsDying(f, defeatedCharacter)) {
    const CharacterFields* fc = std::as_const(f).Get<CharacterFields>(friendDying);
    if (!fc) continue;
    // Each dying teammate falls to the one who put it down, not to sourceCharacter.
    f.Signal(&ISignalOnCharacterDefeated::OnCharacterDefeated, fc->killer, friendDying,
             QBoolean(false), QBoolean(false), QBoolean(false));
  }
  d->isKilled = true;
  d->killer = sourceCharacter;
  d->killedByHorror = killedByHorror;
  f.Events().Raise<EventPlayerDefeated>(sourceCharacter, defeatedCharacter, countKillStat,
                                        killedByHorror);
  const GameInfoData::Gameplay* g = Gameplay();
  CharacterFields* s = f.Get<CharacterFields>(sourceCharacter);
  if (killedByHorror) {
    if (s && g) {
      // For a horror damageMelee holds its full time in seconds, the same value SetCharacterData
      // starts currentBossTime with. With a full time of 30 and a factor of 0.2 a kill gives 6
      // seconds: 20 becomes 26, while 28 stops at 30.
      const FP full = s->damageMelee;
      const FP gain = FPMath::Clamp(full * g->timeRechargeFactorHorror, fp::Zero, full);
      s->currentBossTime = FPMath::Clamp(s->currentBossTime + gain, fp::Zero, full);
      // Counted here because a horror's hit does not go through the health branch of
      // OnCharacterDamage, which counts the others.
      s->stat_Kills += 1;
      s->stat_KillsHorror += 1;
    }
  } else {
    f.Events().Raise<EventCharacterDead>(showDeadAnim, defeatedCharacter);
  }
  // Without a collider physics queries no longer meet the defeated character; its fields stay and
  // are still read, for instance by Rejoin.
  f.Remove<PhysicsCollider3D>(defeatedCharacter);
}

void CharacterStatusSystem::OnCharacterHeal(Frame& f, EntityRef character, FP amount,
                                            int32_t healId) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  // The gain stops at the maximum, but the event below reports the amount asked for: 90 of 100
  // healed by 25 ends at 100 and reports 25.
  c->currentHealthPoints = FPMath::Min(c->maxHealthPoints, c->currentHealthPoints + amount);
  f.Events().Raise<EventCharacterDoHeal>(character, amount, QBoolean(false), QBoolean(true),
                                         c->selectedItem, healId);
}

void CharacterStatusSystem::OnInputPressHealFriend(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  const GameInfoData::Gameplay* g = Gameplay();
  if (!c || !g || c->isKilled || c->isDying || c->isBoss || c->isHealingToFriend) return;
  // DyingFriendStep chose this friend within reach, so the distance is not measured again here.
  // The same step breaks the heal off when the two move apart.
  CharacterFields* dying = f.Get<CharacterFields>(c->dyingFriend);
  // One helper at a time: a second one is turned away while the first is at work, so friendHealing
  // names a single character.
  if (!dying || !dying->isDying || dying->isHealingByFriend) return;
  c->isHealingToFriend = true;
  dying->isHealingByFriend = true;
  dying->friendHealing = character;
  dying->timeHealingByFriend = WholeSeconds(g->timeHealFriend);
  f.Events().Raise<EventOnHelpingDying>(character, c->dyingFriend, QBoolean(true), QBoolean(false),
                                        QBoolean(false));
}

void CharacterStatusSystem::OnCharacterSetInvulnerable(Frame& f, EntityRef character,
                                                       QBoolean invulnerable) {
  // The protection lies in the layer alone, 17 while it lasts and 9 otherwise, so it works through
  // the layer masks of the queries. OnCharacterDamage does not look at it. A character without a
  // collider, such as a defeated one, is passed over.
  if (PhysicsCollider3D* collider = f.Get<PhysicsCollider3D>(character))
    collider->layer = invulnerable ? 17 : 9;
}

// ---- the horror ---------------------------------------------------------------------

void CharacterStatusSystem::OnCollectPieceOfCostume(Frame& f, EntityRef character) {
  if (CharacterFields* c = f.Get<CharacterFields>(character)) {
    // Spent by OnCharacterTurnIntoBoss, while the total below keeps every piece collected since
    // set-up.
    c->pieceOfCostumeCount += 1;
    c->stat_TotalPOC += 1;
  }
}

// Tells whether another team has a horror or one on its way, since a running transformation
// already takes the place. A horror of the asker's own team does not count. An entity without
// CharacterFields gets false.
bool CharacterStatusSystem::CheckBossExist(Frame& f, EntityRef character) {
  const CharacterFields* asker = std::as_const(f).Get<CharacterFields>(character);
  if (!asker) return false;
  // The kept selection with its components is shorter to read than a walk
  // over the characters' index range, which the other entities made among
  // them leave sparse.
  const QString24 team = asker->teamId;
  bool found = false;
  ForEachKept<const CharacterFields>(f, [&](EntityRef, const CharacterFields& c) {
    found = found || ((c.isBoss || c.isTransforming || c.currentTransformTimer > fp::Zero) &&
                      !(c.teamId == team));
  });
  return found;
}

void CharacterStatusSystem::OnInputPressHorrorSummon(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  const GameInfoData::Gameplay* g = Gameplay();
  if (!c || !g) return;
  // A press during a running transformation is dropped, so the pieces cannot be used twice.
  if (c->currentTransformTimer > fp::Zero || c->isDying) return;
  const bool otherHorror = CheckBossExist(f, character);
  const int32_t pieces = MasterData::CurrentMap().piecesHorror;
  const Parkour* parkour = std::as_const(f).Get<Parkour>(character);
  const bool jumping = parkour && parkour->jumping;
  if (!c->isBoss && c->pieceOfCostumeCount >= pieces && !otherHorror && !c->isKilled && !jumping) {
    // In the portal or a hideout the summon is refused with an event, and neither a clock nor the
    // statistics have been touched yet.
    const PortalHunter* hunter = std::as_const(f).Get<PortalHunter>(character);
    if ((hunter && hunter->inPortal) || c->isHide) {
      f.Events().Raise<EventTryTransformInPortal>(character);
      return;
    }
    // Crouch and aim end with an event each, so the view follows before the transformation begins.
    if (c->isCrouch) {
      c->isCrouch = false;
      f.Events().Raise<EventCharacterCrouchState>(character, QBoolean(false));
    }
    if (c->isAim) {
      c->isAim = false;
      f.Events().Raise<EventCharacterAimState>(character, QBoolean(false));
    }
    c->stat_Summons += 1;
    const IABehaviour* bot = std::as_const(f).Get<IABehaviour>(character);
    const bool tutorialBot = bot && bot->handleByIA &&
                             MasterData::gameExtraData().gameMode == GameExtraData::GameMode::Tutorial;
    // A tutorial bot gets 100000 seconds, more than a day, so in practice its transformation does
    // not finish by this clock. The pieces are not taken until the clock ends.
    c->currentTransformTimer = tutorialBot ? FP::FromRaw(6553600000) : g->horrorTransform;
    f.Events().Raise<EventCharacterInitTurnIntoBoss>(character);
    return;
  }
  if (c->isBoss) {
    // Ends the horror form early by leaving about a thousandth of a second for Update to run down.
    // A plain 0 would not do, because RunDown takes 0 for a stopped clock and the horror would
    // never turn back.
    c->currentBossTime = FP::FromRaw(65);
  } else if (c->pieceOfCostumeCount < pieces) {
    // Missing pieces are reported before another team's horror: with 5 needed and 3 held the event
    // says 2. A press refused because of a jump alone raises nothing.
    f.Events().Raise<EventCharacterMsjNoPocs>(character, pieces - c->pieceOfCostumeCount);
  } else if (otherHorror) {
    f.Events().Raise<EventCharacterMsjOtherHorror>(character);
  }
}

void CharacterStatusSystem::CleanInteractableDic(Frame& f, EntityRef character) {
  // Empties the dictionary but keeps its handle, so the allocation made by
  // InitCurrentInteractableDic stays in use.
  if (const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character))
    f.ResolveDictionary(c->currentInteractablesPtr).Clear();
}

void CharacterStatusSystem::OnCharacterTurnIntoBoss(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  // The price is subtracted rather than the count cleared: 7 pieces at a price of 5 leave 2 for
  // the next summon.
  c->pieceOfCostumeCount -= MasterData::CurrentMap().piecesHorror;
  // Must be noted before SetCharacterFields, which moves a horror to slot 0.
  c->lastTransformItem = c->selectedItem;
  // isCrouch has to be cleared before SetCharacterFields, because the collider made there takes
  // the crouching shape if the flag is still set.
  c->isCrouch = c->isAim = c->isMeleeAttacking = c->isRangedAttacking = false;
  c->isHorrorSkillPlaying = c->bossIsCheckingHit = c->bossCheckHit = false;
  // Without initSetup the values come from the character itself, so its statistics, current health
  // and ability components stay.
  SetCharacterFields(f, character, c->Player, true, false);
  int32_t attackMode = 0;
  int32_t itemIndex = 0;
  // Read after the change of form, when selectedItem is 0, so the event describes the item in the
  // first slot.
  CurrentItemLooks(f, *c, attackMode, itemIndex);
  CleanInteractableDic(f, character);
  f.Events().Raise<EventCharacterTurnIntoBoss>(character, QBoolean(true), attackMode, itemIndex);
  f.Events().Raise<EventCharacterUsePOC>(character);
  f.Signal(&ISignalOnEnterBossMode::OnEnterBossMode, character);
}

void CharacterStatusSystem::OnCharacterTurnIntoKid(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  c->currentBossTime = fp::Zero;
  c->isCrouch = c->isAim = c->isMeleeAttacking = c->isRangedAttacking = false;
  c->isHorrorSkillPlaying = false;
  // Brings back the slot in lastSelectedItem. Current health is not written on this path, so the
  // kid goes on with the health it had, as hits on a horror fill its shock bar instead.
  SetCharacterFields(f, character, c->Player, false, false);
  c->bossIsCheckingHit = false;
  c->bossCheckHit = false;
  int32_t attackMode = 0;
  int32_t itemIndex = 0;
  // Now reads the kid's restored slot, so the event tells the view which item to show again.
  CurrentItemLooks(f, *c, attackMode, itemIndex);
  CleanInteractableDic(f, character);
  f.Events().Raise<EventCharacterTurnIntoBoss>(character, QBoolean(false), attackMode, itemIndex);
  f.Signal(&ISignalOnExitBossMode::OnExitBossMode, character);
}

void CharacterStatusSystem::OnInputPressHorrorAbility(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c || !c->isBoss || c->currentCooldowmTime != fp::Zero) return;
  f.Signal(&ISignalOnActiveHorrorAbility::OnActiveHorrorAbility, character);
  // The cooldown starts after the signal, so handlers still find it at 0. Update lowers it only in
  // horror form, and a Param2 of 0 leaves the ability ready at once.
  if ((c = f.Get<CharacterFields>(character))) c->currentCooldowmTime = c->abilityBossParam2;
}

void CharacterStatusSystem::OnSprayRay(Frame& f, EntityRef character, int32_t sprayIndex,
                                       int32_t youtubeIndex) {
  SprayRay(f, character, sprayIndex, youtubeIndex);
}

void CharacterStatusSystem::SprayRay(Frame& f, EntityRef character, int32_t sprayIndex,
                                     int32_t youtubeIndex) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  // Stays -1 when nothing is hit or the layer cannot be found. The hit point and normal are not
  // reset and may be those of an earlier spray, so a reader of the event has to look at the layer
  // first.
  c->sprayHitLayer = -1;
  // fullRotation holds yaw in X and pitch in Y, and the pitch is negated for the Euler angles.
  const FPVector3 direction =
      (FPQuaternion::Euler(-c->fullRotation.Y, c->fullRotation.X, fp::Zero) * FPVector3::Forward())
          .Normalized();
  const FPVector3 start = c->aimPosition;
  std::vector<Hit3D> hits =
      Physics3D::LineCastAll(f, start, start + direction * FP::FromInt(10),
                             MasterData::gameExtraData().layerSetup.sprayLayermask, kHitAllDetailed);
  if (!hits.empty()) {
    const Hit3D& hit = hits.front();  // sorted by distance from the start
    c->sprayHitPoint = hit.point;
    c->sprayHitNormal = hit.normal;
    // A moving entity's layer comes from its collider, while static geometry has no entity and is
    // looked up by its index in the map.
    if (!hit.IsStatic()) {
      if (const PhysicsCollider3D* collider = std::as_const(f).Get<PhysicsCollider3D>(hit.entity))
        c->sprayHitLayer = collider->layer;
    } else if (hit.staticIndex < Physics3D::StaticColliderCount(f)) {
      c->sprayHitLayer = Physics3D::StaticColliderLayer(f, hit.staticIndex);
    }
  }
  const FPVector3 position =
      f.Has<Transform3D>(character) ? f.Get<Transform3D>(character)->position : FPVector3{};
  // Raised on a miss as well.
  f.Events().Raise<EventSprayRay>(character, c->sprayHitPoint, c->sprayHitNormal, c->sprayHitLayer,
                                  sprayIndex, youtubeIndex, position);
}


// ---- creating characters -------------------------------------------------------

EntityRef CharacterStatusSystem::CreateProtoCharacter(Frame& f) {
  const EntityRef e = CreateFrom(f, MasterData::gameExtraData().prototypeCharacter);
  // Every character carries these whatever its prototype holds.
  EnsureComponent<Transform3D>(f, e);
  EnsureComponent<PhysicsCollider3D>(f, e);
  EnsureComponent<CharacterFields>(f, e);
  EnsureComponent<PortalHunter>(f, e);
  EnsureComponent<Parkour>(f, e);
  EnsureComponent<IABehaviour>(f, e);
  // Every new character counts as a bot until OnSetupCharacter gives it to a player; the search
  // for a free seat there relies on this flag.
  f.Get<IABehaviour>(e)->handleByIA = true;
  CharacterFields* c = f.Get<CharacterFields>(e);
  c->connected = false;
  // Left empty so that SetSpawn goes on to look for a place instead of keeping the present one.
  c->spawnPoint = {};
  // The three calls store their handles in CharacterFields, so they must follow the
  // EnsureComponent calls above.
  InitCharacterInventorySlots(f, e, kInventorySlots);
  InitCharacterAmmoInventory(f, e);
  InitCurrentInteractableDic(f, e);
  return e;
}

void CharacterStatusSystem::InitCharacterInventorySlots(Frame& f, EntityRef character,
                                                        int32_t amount) {
  const ListHandle<Inventory> list = f.AllocateList<Inventory>(kInventoryCapacity);
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  c->inventorySlotsPtr = list;
  c->amountOfInventorySlots = amount;
  auto slots = f.ResolveList(list);
  // Fills only the first amount places; the list has a capacity of its own, and SetCharacterData
  // may add a fifth slot later. Each slot carries its own index.
  for (int32_t i = 0; i < amount; ++i) {
    Inventory slot{};
    slot.slot = i;
    slots.Add(slot);
  }
}

void CharacterStatusSystem::InitCharacterAmmoInventory(Frame& f, EntityRef character) {
  const ListHandle<Ammunition> list = f.AllocateList<Ammunition>(kInventoryCapacity);
  if (CharacterFields* c = f.Get<CharacterFields>(character)) c->ammunitionInventoryPtr = list;
}

void CharacterStatusSystem::InitCurrentInteractableDic(Frame& f, EntityRef character) {
  const auto dict = f.AllocateDictionary<EntityRef, QBoolean>(kInventoryCapacity);
  if (CharacterFields* c = f.Get<CharacterFields>(character)) c->currentInteractablesPtr = dict;
}

// ---- player set-up ---------------------------------------------------------------

void CharacterStatusSystem::OnSetupCharacter(Frame& f, PlayerRef player) {
  // Bots are set up with an empty PlayerRef, so an empty reference would match one of them in the
  // search below and be treated as a rejoining player.
  if (!player.IsValid()) return;
  for (EntityRef e : f.Filter<CharacterFields>()) {
    if (f.Get<CharacterFields>(e)->Player == player) {
      Rejoin(f, player, e);
      return;
    }
  }
  // The record is needed below; without one there is nothing to set up.
  if (!GetRuntimePlayer(f, player)) return;

  EntityRef character;
  // With bots enabled a player takes over the first character still run as a bot, and gets none
  // when all are taken. Otherwise a new character is made.
  if (MasterData::gameExtraData().enableIA) {
    for (EntityRef e : f.Filter<CharacterFields, IABehaviour>()) {
      if (f.Get<IABehaviour>(e)->handleByIA) {
        character = e;
        break;
      }
    }
    if (!character) return;
  } else {
    character = CreateProtoCharacter(f);
  }
  EnsureComponent<IABehaviour>(f, character);
  // Must come before SetCharacterFields: SetCharacterData raises OnCheckInitSkills only for a
  // character that is not handled as a bot.
  f.Get<IABehaviour>(character)->handleByIA = false;
  SetCharacterFields(f, character, player, false, true);
  SetSpawn(f, character);
  // Follows SetSpawn because the event carries the spawn point found there.
  f.Events().Raise<EventInstanceCharacter>(player, character,
                                           f.Get<CharacterFields>(character)->spawnPoint);
}

void CharacterStatusSystem::SetCharacterFields(Frame& f, EntityRef character, PlayerRef player,
                                               bool isBoss, bool initSetup) {
  const CharacterFields* c = std::as_const(f).Get<CharacterFields>(character);
  if (!c) return;
  CharacterSetupData data;
  if (initSetup) {
    const std::optional<RuntimePlayer> record = GetRuntimePlayer(f, player);
    // A player without a record leaves the character as it was.
    if (!record) return;
    data = FromRecord(*record);
  } else {
    data = FromCharacter(*c);
  }
  SetCharacterData(f, player, character, data, isBoss, initSetup);
}

void CharacterStatusSystem::SetCharacterData(Frame& f, PlayerRef player, EntityRef character,
                                             const CharacterSetupData& d, bool isBoss,
                                             bool initSetup) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  c->teamId = d.teamId;
  c->hasTeam = d.hasTeam;
  c->skins.idKid = d.idKid;
  c->skins.idHorror = d.idHorror;
  c->skins.skinBackpack = d.skinBackpack;
  c->skins.skinKid = d.skinKid;
  c->skins.skinBoss = d.skinHorror;
  // Bounded by both the count and the array. Places beyond the count keep their earlier skins,
  // which on a seat taken over from a bot are the bot's.
  for (int32_t i = 0; i < d.skinWeaponCount && i < int32_t(c->skins.skinWeapons.size()); ++i)
    c->skins.skinWeapons[size_t(i)] = d.skinWeapons[size_t(i)];
  c->skins.idAvatar = d.idAvatar;
  c->skins.idBanner = d.idBanner;
  c->nickName = d.nickname;
  c->levelHorror = d.levelHorror;
  c->levelKid = d.levelKid;
  c->autoFire = d.autoFire;
  c->autoDoor = d.autoDoor;
  c->autoEquip = d.autoEquip;
  c->autoAim = d.autoAim;
  c->expRemain = d.expRemain;
  c->coinsRemain = d.coinsRemain;
  c->pointsRemain = d.pointsRemain;
  c->expX2 = d.expX2;
  c->totalGames = d.totalGames;
  c->horrorPass = d.horrorPass;

  // Runs once per owner, not on a change of form. MakeTeam needs the teamId written above.
  if (initSetup) {
    c->stat_Kills = 0;
    c->stat_KillsHorror = 0;
    c->stat_Summons = 0;
    c->stat_TotalPOC = 0;
    c->stat_GetChest = 0;
    c->stat_UpgradeMelee = false;
    c->stat_EscapePortal = false;
    c->stat_GetSpecialCoin = false;
    c->spectatingTo = {};
    TeamsSystem::MakeTeam(f, character);
  }

  // The horror's record is needed in kid form too, because the abilityBoss fields below are filled
  // from it. If either record is missing the character stops here, with identity and team set but
  // no movement, abilities or closing signals.
  const Character* horror = HorrorRecord(d.idHorror);
  const Character* record = isBoss ? horror : KidRecord(d.idKid);
  if (!record || !horror) return;
  const GameInfoData::CharacterProgression progression = record->GetProgression(d.levelKid, isBoss);
  const GameInfoData::CharacterProgression horrorProgression =
      horror->GetProgression(d.levelHorror, isBoss);

  c->maxHealthPoints = progression.health;
  c->damageMelee = progression.melee;
  c->speedFactorMelee = record->factorSpeedMelee;
  c->Player = player;
  c->damageFactorRanged = progression.factorRanged;
  // Only a first set-up fills the health; a kid turning back keeps what it had.
  if (!isBoss && initSetup) c->currentHealthPoints = c->maxHealthPoints;
  // Has to be set before UpdateColliderCrouch, which picks the kid's or the horror's shape by this
  // flag.
  c->isBoss = isBoss;
  c->inShock = false;
  c->currentUnFillShockTime = fp::Zero;
  c->currentTimeToInitUnFillShock = fp::Zero;

  c->baseMaxSpeed = progression.speed;
  c->maxSpeed = progression.speed;
  c->acceleration = record->acceleration;
  c->braking = record->braking;
  c->maxSlope = record->maxSlope;
  c->maxSlopeSpeed = record->maxSlopeSpeed;
  const GameExtraData& setup = MasterData::gameExtraData();
  InitController(f, character, isBoss ? setup.BossControllerConfig : setup.CharacterControllerConfig,
                 progression.speed, record->acceleration, record->braking, record->maxSlope,
                 record->maxSlopeSpeed);

  EnsureComponent<PhysicsCollider3D>(f, character);
  UpdateColliderCrouch(*c, *f.Get<PhysicsCollider3D>(character));

  c->selectedItem = isBoss ? 0 : c->lastSelectedItem;
  c->autofireQueryIndex = -1;
  c->currentShockPoints = fp::Zero;
  c->currentShockTime = fp::Zero;
  // For a horror the melee value of its progression is its time in seconds: a value of 30 gives 30
  // seconds before Update turns it back, and it is also the ceiling for time won by kills.
  c->currentBossTime = isBoss ? c->damageMelee : fp::Zero;
  c->currentCooldowmTime = fp::Zero;

  c->ability1 = int32_t(record->ability1);
  c->ability1Param1 = progression.p1A1;
  c->ability1Param2 = progression.p2A1;
  c->ability1Param3 = progression.p3A1;
  c->ability2 = int32_t(record->ability2);
  c->hasAbility2 = record->HasAbility2(d.levelKid);
  c->ability2Param1 = progression.p1A2;
  c->ability2Param2 = progression.p2A2;
  c->ability2Param3 = progression.p3A2;
  c->abilityBoss = int32_t(horror->ability1);
  c->abilityBossParam1 = horrorProgression.p1A1;
  c->abilityBossParam2 = horrorProgression.p2A1;
  c->abilityBossParam3 = horrorProgression.p3A1;

  // A transformation keeps the kid's ability components, with their clocks
  // and flags: the horror's rules skip them and they go on when it turns
  // back. Only a first set-up starts them afresh.
  if (initSetup) ClearAbilities(f, character);
  if (isBoss) {
    AddBossAbility(f, character, c->abilityBoss, c->abilityBossParam1, c->abilityBossParam2,
                   c->abilityBossParam3);
  } else {
    // On turning back these find the kid's abilities still in place and leave them alone; at a
    // first set-up ClearAbilities has just removed them and they are added anew.
    AddCharacterAbility(f, character, int32_t(record->ability1), c->ability1Param1,
                        c->ability1Param2, c->ability1Param3);
    if (c->hasAbility2)
      AddCharacterAbility(f, character, int32_t(record->ability2), c->ability2Param1,
                          c->ability2Param2, c->ability2Param3);
    const IABehaviour* bot = std::as_const(f).Get<IABehaviour>(character);
    if (initSetup && !(bot && bot->handleByIA))
      f.Signal(&ISignalOnCheckInitSkills::OnCheckInitSkills, character);
    auto slots = f.ResolveList(c->inventorySlotsPtr);
    // Asked after the abilities are added, or a new owner of this ability would miss its extra
    // slot.
    const bool gunsmith = f.Has<AbilityMasterGunsmith>(character);
    // The exact count keeps this from repeating: once there are 5 slots, later returns to kid form
    // add nothing.
    if (gunsmith && slots.Count() == 4) {
      c->amountOfInventorySlots = 5;
      Inventory extra{};
      extra.slot = 4;
      slots.Add(extra);
    } else if (!gunsmith && slots.Count() >= 5) {
      // Reached for instance when a bot with the ability had 5 slots and a player without it takes
      // the seat. The last slot goes together with whatever it holds.
      c->amountOfInventorySlots = 4;
      slots.RemoveAt(slots.Count() - 1);
    }
  }

  // Both signals come last, when fields, controller, collider, abilities and slots are settled for
  // handlers to read.
  f.Signal(&ISignalOnSetMeleeWeapon::OnSetMeleeWeapon, character);
  f.Signal(&ISignalOnCharacterEndSetup::OnCharacterEndSetup, character);
}

void CharacterStatusSystem::SetSpawn(Frame& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  // A character that already stands at its team's spawn point is not moved, so calling this again
  // does no harm.
  if (c->spawnPoint && TarvoskTools::GetSpawnTeam(f, character) == c->spawnPoint) return;
  bool firstSpawn = true;
  EntityRef spawn = TarvoskTools::GetSpawnPosition(f, character, firstSpawn);
  if (!f.Has<Transform3D>(spawn)) {
    // Every point is claimed: the character shares the map's first spawn
    // point (on the second side) rather than standing wherever it was made.
    const std::vector<EntityRef> points = f.Filter<SpawnComponent, Transform3D>();
    // Without a single spawn point the character stays where it is and spawnPoint keeps its value.
    if (points.empty()) return;
    spawn = points.front();
    firstSpawn = false;
  }
  // Taken by value, since adding a Transform3D to the character below may move the storage that a
  // pointer would refer to.
  const Transform3D at = *f.Get<Transform3D>(spawn);
  EnsureComponent<Transform3D>(f, character);
  Transform3D* t = f.Get<Transform3D>(character);
  t->rotation = at.rotation;
  // The side is turned by the point's rotation, so left and right are those of someone facing the
  // way the point faces.
  const FPVector3 side = firstSpawn ? FPVector3::Left() : FPVector3::Right();
  t->position = at.position + (at.rotation * side) * kSpawnSideOffset;
  c = f.Get<CharacterFields>(character);
  c->spawnPoint = spawn;
  const FPVector3 euler = at.rotation.ToEuler();
  // Stored as yaw then pitch, so the view starts in the direction of the spawn point.
  c->fullRotation = FPVector2{euler.Y, euler.X};
}

// ---- bots -------------------------------------------------------------------------

void CharacterStatusSystem::SetCharacterIA(Frame& f, int32_t IAid, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!c) return;
  const GameInfoData* info = Catalogue();
  const GameExtraData& setup = MasterData::gameExtraData();

  // The catalogue's avatars and banners are counted, and the drawn ones found
  // in it again, instead of listed: two lists took heap room at every bot's set-up.
  using ItemType = GameInfoData::ItemType;
  auto countOf = [&](ItemType type) {
    int32_t n = 0;
    if (info)
      for (const GameInfoData::Item& item : info->listItems) n += item.type == type ? 1 : 0;
    return n;
  };
  auto nthOf = [&](ItemType type, int32_t index) {
    for (const GameInfoData::Item& item : info->listItems)
      if (item.type == type && index-- == 0) return item.idItem;
    return 0;
  };
  const int32_t avatarCount = countOf(ItemType::Avatar);
  const int32_t bannerCount = countOf(ItemType::Banner);
  // The frame's generator is part of the simulated state, so every peer and every repeated tick
  // must make the same draws in the same order. Adding, skipping or moving one changes all numbers
  // after it; the tutorial therefore replaces values after drawing them.
  RNGSession& rng = f.RNG();
  const auto names = TarvoskTools::GetIANames();
  const int32_t nameIndex = rng.Next(0, int32_t(names.size()));
  int32_t kid = rng.Next(0, 6);
  const std::vector<int32_t>& skins = kBotKidSkins[kid];
  int32_t skin = skins[size_t(rng.Next(0, int32_t(skins.size())))];
  int32_t backpack = kBotBackpacks[rng.Next(0, 25)];
  const int32_t avatarIndex = rng.Next(0, avatarCount);
  const int32_t bannerIndex = rng.Next(0, bannerCount);
  // The name is cut to what QString32 can hold; with no names listed the drawn index is not used.
  QString32 nickname =
      names.empty() ? QString32{} : QString32::CutUtf8(names[size_t(nameIndex)]);
  const int32_t avatar = avatarCount == 0 ? 0 : nthOf(ItemType::Avatar, avatarIndex);
  const int32_t banner = bannerCount == 0 ? 0 : nthOf(ItemType::Banner, bannerIndex);

  if (setup.gameMode == GameExtraData::GameMode::Tutorial && IAid >= 0 && IAid < 4) {
    kid = kTutorialKids[IAid];
    skin = kid;
    nickname = QString32::CutUtf8(kTutorialNames[IAid]);
    backpack = kTutorialBackpack;
  }

  // The upper bounds are exclusive: set-up 0 gives levels 1 to 7, set-up 1 gives 9 to 21 and every
  // other value 22 to 29.
  const int32_t level = setup.idIASetup == 0   ? rng.Next(1, 8)
                        : setup.idIASetup == 1 ? rng.Next(9, 22)
                                               : rng.Next(22, 30);
  f.Events().Raise<EventLog>("IA LEVEL" + std::to_string(level));

  CharacterSetupData d;
  // Each bot gets a team id created for it, and hasTeam stays false.
  d.teamId = TarvoskTools::CreateTeamID(f);
  d.hasTeam = false;
  d.idKid = kid;
  d.idHorror = kBotHorror;
  d.skinKid = skin;
  d.skinHorror = kBotHorrorSkin;
  d.skinBackpack = backpack;
  d.skinWeapons = kBotWeaponSkins;
  d.skinWeaponCount = int32_t(kBotWeaponSkins.size());
  d.idAvatar = avatar;
  d.idBanner = banner;
  d.nickname = nickname;
  d.levelKid = level;
  d.levelHorror = level;
  d.autoFire = true;
  d.autoDoor = true;
  d.autoAim = false;
  d.autoEquip = true;
  // Bots take the same path as a first player set-up, with an empty PlayerRef. SetSpawn has to
  // follow, because the team it asks about is made in this call.
  SetCharacterData(f, PlayerRef{}, character, d, false, true);
  SetSpawn(f, character);

  c = f.Get<CharacterFields>(character);
  const Transform3D at = f.Has<Transform3D>(character) ? *f.Get<Transform3D>(character) : Transform3D{};
  // A bot is two entities: the character, and an agent for navigation made at the character's
  // place, hence after SetSpawn. bot->agent and the agent's iaPlayer link them in both directions.
  const EntityRef agent = CreateFrom(f, setup.prototypeAgent);
  EnsureComponent<Transform3D>(f, agent);
  *f.Get<Transform3D>(agent) = at;
  // Uses the speed before the bot factor is applied further down, so the agent's own limit is a
  // little above the character's.
  InitController(f, agent, setup.AgentControllerConfig, c->maxSpeed, c->acceleration, c->braking,
                 c->maxSlope, c->maxSlopeSpeed);

  // A set-up record without a profile for its bots leaves them the defaults.
  const bool hasProfile = info && setup.idIASetup >= 0 &&
                          size_t(setup.idIASetup) < info->gameplay.aiSetup.size();
  const GameInfoData::AISetup profile =
      hasProfile ? info->gameplay.aiSetup[size_t(setup.idIASetup)] : GameInfoData::AISetup{};
  EnsureComponent<IABehaviour>(f, character);
  IABehaviour* bot = f.Get<IABehaviour>(character);
  // -1 stands for no query asked yet, as index 0 could be a real one.
  bot->enemyQueryIndex = -1;
  bot->agent = agent;
  bot->chestQueryIndex = -1;
  bot->chestsOpened = 0;
  bot->lastTargetPos = FPVector3::Zero();
  bot->hasToMove = true;
  bot->hasTarget = false;
  bot->lookAroundTime = FP::FromInt(4);
  bot->waitingTimer = rng.Next(profile.minInitWaitTime, profile.maxInitWaitTime);
  if (SingletonGameController* controller = f.GetSingleton<SingletonGameController>())
    controller->aiInGame = int16_t(controller->aiInGame + 1);
  bot->ready = true;

  if (setup.gameMode != GameExtraData::GameMode::Duos) {
    // The drawn percentage is what the bot keeps, not what it loses: with a maximum of 200 and p
    // at 80 it starts with 160. The draw is made without a profile too, but the health is then
    // left full.
    const FP p = rng.Next(profile.minPercentInitHpReduction, profile.maxPercentInitHpReduction);
    if (hasProfile) c->currentHealthPoints = c->maxHealthPoints * (p * fp::Hundredth);
  }
  // Spreads the bots' first work over time by their number: bot 0 starts at 0 and bot 7 at about
  // 0.7 seconds.
  bot->aiWorkTimer = FP::FromRaw(int64_t{IAid} * kBotWorkStepRaw);
  // Applied after set-up has written the full speed: 5 becomes about 4.75. Another run of
  // SetCharacterData writes the plain speed of the progression again.
  c->baseMaxSpeed = c->baseMaxSpeed * kBotSpeedFactor;
  c->maxSpeed = c->maxSpeed * kBotSpeedFactor;
  bot->handleByIA = true;
  EnsureComponent<IAAgent>(f, agent);
  f.Get<IAAgent>(agent)->iaPlayer = character;
}

// ---- collider and abilities ----------------------------------------------------

void CharacterStatusSystem::UpdateColliderCrouch(const CharacterFields& fields,
                                                 PhysicsCollider3D& collider) {
  // isBoss and isCrouch must already hold their new values when this is called. Only the shape is
  // replaced, so the layer set by OnCharacterSetInvulnerable stays. Without a record the old shape
  // remains.
  const Character* record = fields.isBoss ? HorrorRecord(fields.skins.idHorror)
                                          : KidRecord(fields.skins.idKid);
  if (!record) return;
  const GameInfoData::MyFPVector3& center =
      fields.isCrouch ? record->shapeCrouchCenter : record->shapeCenter;
  const GameInfoData::MyFPVector3& extents =
      fields.isCrouch ? record->shapeCrouchExtents : record->shapeExtents;
  collider.shape = Shape3D::Box(extents.ToFPVector3(), center.ToFPVector3());
}

// Names the same twelve abilities that AddCharacterAbility can add. One added there but not here
// would stay with a character when a player takes over a bot's seat.
void CharacterStatusSystem::ClearAbilities(Frame& f, EntityRef character) {
  f.Remove<AbilityParkour>(character);
  f.Remove<AbilitySurviveInstint>(character);
  f.Remove<AbilityMasterAmmo>(character);
  f.Remove<AbilityMasterGunsmith>(character);
  f.Remove<AbilitySlippery>(character);
  f.Remove<AbilityDailyFruit>(character);
  f.Remove<AbilityCanOnlyBeOne>(character);
  f.Remove<AbilityDevilPact>(character);
  f.Remove<AbilityMadeInChina>(character);
  f.Remove<AbilityFirstTimes>(character);
  f.Remove<AbilityAutoRegeneration>(character);
  f.Remove<AbilityByLegs>(character);
}

void CharacterStatusSystem::AddCharacterAbility(Frame& f, EntityRef character, int32_t ability,
                                                FP p1, FP p2, FP p3) {
  // The numbers are the catalogue's ability values, so their order must not change here alone. An
  // unknown number adds nothing.
  switch (ability) {
    case 0: AddAbility<AbilityParkour>(f, character, p1, p2, p3); break;
    case 1: AddAbility<AbilitySurviveInstint>(f, character, p1, p2, p3); break;
    case 2: AddAbility<AbilityMasterAmmo>(f, character, p1, p2, p3); break;
    case 3: AddAbility<AbilityMasterGunsmith>(f, character, p1, p2, p3); break;
    case 4: AddAbility<AbilitySlippery>(f, character, p1, p2, p3); break;
    case 5: AddAbility<AbilityDailyFruit>(f, character, p1, p2, p3); break;
    case 6: AddAbility<AbilityCanOnlyBeOne>(f, character, p1, p2, p3); break;
    case 7: AddAbility<AbilityDevilPact>(f, character, p1, p2, p3); break;
    case 8: AddAbility<AbilityMadeInChina>(f, character, p1, p2, p3); break;
    case 9: AddAbility<AbilityFirstTimes>(f, character, p1, p2, p3); break;
    case 10: AddAbility<AbilityAutoRegeneration>(f, character, p1, p2, p3); break;
    case 11: AddAbility<AbilityByLegs>(f, character, p1, p2, p3); break;
    default: break;
  }
}

void CharacterStatusSystem::AddBossAbility(Frame& f, EntityRef character, int32_t ability, FP p1,
                                           FP p2, FP p3) {
  // Numbered apart from the kids' abilities: 0 means AbilityLookingForSacrifices here and
  // AbilityParkour there, so the two functions cannot stand in for each other.
  switch (ability) {
    case 0: AddAbility<AbilityLookingForSacrifices>(f, character, p1, p2, p3); break;
    case 1: AddAbility<AbilityLetsLowerTheTemperature>(f, character, p1, p2, p3); break;
    default: break;
  }
}

}  // namespace ht
