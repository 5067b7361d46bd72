/*
 * Ties one character object to its simulation entity: it announces the character when the entity
 * appears, turns simulation events into sounds and projectiles, and follows the aim each rendered
 * frame. OnEnable subscribes to the events, and most handlers first compare the event's character
 * with Entity(), since events reach the views of other characters too. An instancing event starts
 * a wait that ends in Announce, which separates the local player from the rest. What concerns the
 * player on screen goes through MatchViewHooks.
 */
#include "client/view/characters/player_view.h"

#include <fmt/format.h>

#include <algorithm>
#include <string_view>

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/renderer_sorting.h"
#include "client/online/entity_view.h"
#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/network_director.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/friend_info_game.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/model_rig.h"
#include "client/view/characters/projectile_fake.h"
#include "client/view/characters/skin_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/recorder.h"
#include "platform/engine/resources.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/loot_zone_spawn.h"

namespace ht {
namespace {

// FP holds 16 fractional bits, so raw 98304 becomes 1.5.
float ToFloat(FP v) { return float(v.raw) / 65536.0f; }
Vector3 ToVector(const FPVector3& v) { return {ToFloat(v.X), ToFloat(v.Y), ToFloat(v.Z)}; }

// The character's inventory slot `index`, or null outside its list. The inventory is only
// read; lists are reached through the frame's heap, which has no read-only form.
const Inventory* SlotOf(const Frame& frame, const CharacterFields& c, int32_t index) {
  auto slots = const_cast<Frame&>(frame).ResolveList(c.inventorySlotsPtr);
  return slots.InRange(index) ? &slots[index] : nullptr;
}

// Posts on the app's object instead of the character's; used here for the WeaponActivate events of
// the watched character.
void PostOnApp(const std::string& name) { SoundEngine::PostEvent(name, AppPhaseSource::AppObject()); }

// Where sequences that must outlive the character object run.
Component& AppOwner(Component& fallback) {
  return GameManager::instance != nullptr ? static_cast<Component&>(*GameManager::instance) : fallback;
}

}  // namespace

EntityRef PlayerView::Entity() const {
  // The entityView field is a shortcut; without it the view is looked up on the object, so this
  // also answers before the field is set.
  const EntityView* v = entityView != nullptr ? entityView : EntityView::Of(gameObject());
  return v != nullptr ? v->Entity() : EntityRef::None();
}

SimulationRunner* PlayerView::Game() const {
  const EntityView* v = entityView != nullptr ? entityView : EntityView::Of(gameObject());
  return v != nullptr ? v->Game() : nullptr;
}

bool PlayerView::IsWatched() const {
  const EntityRef watched = MatchViewHooks::Current().Watched();
  // The validity test comes first because a view without an entity could otherwise match a watched
  // character of none.
  return watched.IsValid() && watched == Entity();
}

// Every simulation subscription is registered under `this`, so the single UnsubscribeListener in
// OnDisable removes them together. The camera event is kept by another hub and needs its own
// removal there.
void PlayerView::OnEnable() {
  ViewCallbacks::OnEnable();
  SimulationEvents::Subscribe<EventInstanceCharacter>(this, [this](const EventInstanceCharacter& e) {
    if (e.character == Entity()) StartEntityWait();
  });
  SimulationEvents::Subscribe<EventReInstanceCharacterAI>(this, [this](const EventReInstanceCharacterAI& e) {
    // An AI character may be instanced again; the flag keeps that from starting a second wait once
    // one has begun.
    if (e.character == Entity() && !isCharacterInstantiate) StartEntityWait();
  });
  SimulationEvents::Subscribe<EventShotProjectile>(this, [this](const EventShotProjectile& e) { OnShotProjectile(e); });
  SimulationEvents::Subscribe<EventCharacterAttackState>(this, [this](const EventCharacterAttackState& e) { OnAttackState(e); });
  SimulationEvents::Subscribe<EventCharacterTurnIntoBoss>(this, [this](const EventCharacterTurnIntoBoss& e) { OnTurnIntoBoss(e); });
  SimulationEvents::Subscribe<EventCharacterSelectWeapon>(this, [this](const EventCharacterSelectWeapon& e) { OnSelectWeapon(e); });
  SimulationEvents::Subscribe<EventCharacterSetWeapon>(this, [this](const EventCharacterSetWeapon& e) { OnSetWeapon(e); });
  SimulationEvents::Subscribe<EventCharacterFinishFall>(this, [this](const EventCharacterFinishFall& e) { OnFinishFall(e); });
  SimulationEvents::Subscribe<EventCharacterCrouchState>(this, [](const EventCharacterCrouchState&) {});
  EventsManager::OnBeginCameraMap.Subscribe({this, &PlayerView::OnBeginCameraMap});
}

void PlayerView::OnDestroy() {
  // The director keeps which view is local and which one the camera watches; a character
  // made again (the tutorial, a rejoin) must not leave it pointing at this destroyed view.
  if (GameDirector* d = GameDirector::instance) {
    if (d->localPlayerView == this) d->localPlayerView = nullptr;
    if (d->currentPlayerView == this) d->currentPlayerView = nullptr;
  }
}

void PlayerView::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  EventsManager::OnBeginCameraMap.Unsubscribe({this, &PlayerView::OnBeginCameraMap});
  ViewCallbacks::OnDisable();
}

void PlayerView::OnBeginCameraMap() {
  // The common model may not be assembled yet when the camera event comes, so each link of the
  // chain is tested.
  if (characterModelsManager != nullptr && characterModelsManager->CommonModel != nullptr &&
      characterModelsManager->CommonModel->animationHandler != nullptr)
    characterModelsManager->CommonModel->animationHandler->Init();
}

// ---- the entity wait and the announcement ---------------------------------------------------

void PlayerView::StartEntityWait() {
  SimulationRunner* game = Game();
  // Returning before the flag is set leaves a later AI re-instancing event free to start the wait.
  if (game == nullptr || game->VerifiedFrame() == nullptr) return;
  isCharacterInstantiate = true;
  // The wait looks at the verified frame as it was when the character was instanced.
  auto frame = std::make_shared<const Frame>(*game->VerifiedFrame());
  // The sequence runs on the game manager when there is one, so it can outlast this view; that is
  // why it gets a weak pointer beside the raw one.
  AppOwner(*this).StartSequence(
      CharacterInstantiate(weak_from_this(), this, std::move(frame), game->LocalPlayer(), game->Description().multiplayer));
}

// Static, so that nothing reaches the view without the check at the top of each round. The frame
// is a fixed copy that cannot gain entities: what changes between rounds is the view's own
// Entity(). The test comes before the wait, so an entity already there is announced without delay.
Sequence PlayerView::CharacterInstantiate(std::weak_ptr<Object> self, PlayerView* view, std::shared_ptr<const Frame> frame,
                                          int localPlayer, bool multiplayer) {
  float waited = 0;
  for (;;) {
    auto alive = self.lock();
    // A successful lock proves only that the memory is still held, partly by this sequence itself,
    // which keeps `alive` through the wait below. IsDestroyed tells whether the character has been
    // taken down meanwhile.
    if (!alive || alive->IsDestroyed()) co_return;  // the character went first
    const EntityRef entity = view->Entity();
    if (entity.IsValid() && frame->Exists(entity)) break;
    // Counts the requested steps, not measured time, so slow frames can stretch the real wait
    // beyond the limit.
    if (waited >= kEntityWaitLimit) {
      // A character that never appears means this client's match is broken; a local match
      // has no connection to give up and keeps running.
      if (multiplayer && NetworkDirector::instance != nullptr) NetworkDirector::instance->LocalEntityNotFound();
      co_return;
    }
    co_await WaitSeconds(kEntityWaitStep);
    waited += kEntityWaitStep;
  }
  view->Announce(*frame, localPlayer);
}

// Works on the frame copy from the wait, not the current one. Friend info is set up before the
// fields are looked at, so it happens even when the entity has no CharacterFields.
void PlayerView::Announce(const Frame& frame, int localPlayer) {
  const EntityRef entity = Entity();
  if (friendInfoGame != nullptr) friendInfoGame->Setup(entity);
  const CharacterFields* c = frame.Get<CharacterFields>(entity);
  if (c == nullptr) return;
  const PlayerRef player = c->Player;
  // A character without a valid player is not stopped here and is reported through
  // OnOtherPlayerInstantiated each time.
  if (player == playerRefInstantiate && player.IsValid()) return;  // a player is announced once
  playerRefInstantiate = player;
  // A negative localPlayer means no local player, and then every character counts as another's.
  if (player.IsValid() && localPlayer >= 0 && player == PlayerRef::FromIndex(localPlayer)) {
    if (GameManager::instance != nullptr && GameManager::instance->globalAudioListener != nullptr) {
      Object* listener = GameManager::instance->globalAudioListener;
      // The field is a plain Object, so both kinds are tried: a component is disabled, a game
      // object deactivated.
      if (auto* component = dynamic_cast<Component*>(listener)) component->SetEnabled(false);
      else if (auto* object = dynamic_cast<GameObject*>(listener)) object->SetActive(false);
    }
    // The spawn point is itself an entity; only one that carries a zone names the entry sound, as
    // in Character_Enter_2_5 for map 2, zone 5.
    if (const EnviromentZone* zone = frame.Get<EnviromentZone>(c->spawnPoint)) {
      SoundEngine::PostEvent(fmt::format("Character_Enter_{}_{}", zone->idMap, zone->idZone), gameObject());
      if (RenderersManager::instance != nullptr) RenderersManager::instance->EnterZone(zone->idZone);
    }
    // Listeners run before the hooks, so what they set up is in place when the camera starts.
    OnLocalPlayerInstantiated.Invoke(this);
    MatchViewHooks& hooks = MatchViewHooks::Current();
    if (hooks.markPlayerInstantiated) hooks.markPlayerInstantiated();
    // A rejoin does not fall back to the map path when its own hook is unset; then no camera is
    // started.
    if (NetworkDirector::reconnecting) {
      if (hooks.showInitCamPlayerReconnect) hooks.showInitCamPlayerReconnect();
    } else if (hooks.showCameraMapPath) {
      hooks.showCameraMapPath();
    }
    if (NetworkDirector::instance != nullptr &&
        NetworkDirector::profile.gameModeSelected != GameExtraData::GameMode::Tutorial && NetworkDirector::Client) {
      NetworkDirector::PlayerData data;
      // Ties the profile's guid to the network actor, the player reference and the entity. The
      // actor number is 0 when the client has no local player.
      data.playerNick = NetworkDirector::profile.guid;
      const auto* me = NetworkDirector::Client->LocalPlayer();
      data.playerActor = me != nullptr ? me->actorNumber : 0;
      data.playerRefIndex = player.value;
      data.entityRefIndex = entity.index;
      NetworkDirector::instance->SetPlayerData(data);
    }
  } else {
    OnOtherPlayerInstantiated.Invoke(this);
  }
  // Local and other characters alike begin with the melee sound.
  SoundEngine::PostEvent("Weapon_Melee", gameObject());
}

// ---- every rendered frame -------------------------------------------------------------------

void PlayerView::OnUpdateView(SimulationRunner& game) {
  // Runs for each rendered frame, so it leaves early outside a match. It reads the predicted
  // frame, which runs ahead of the verified one, to keep the aim responsive.
  if (!AppPhaseSource::InMatch() || CameraDirection == nullptr) return;
  const Frame* frame = game.PredictedFrame();
  const EntityRef entity = Entity();
  if (frame == nullptr || !entity.IsValid()) return;
  const CharacterFields* c = frame->Get<CharacterFields>(entity);
  if (c == nullptr) return;
  currentRotation = c->fullRotation;
  CameraDirection->SetLocalPosition({ToFloat(c->aimUIPosition.X), ToFloat(c->aimUIPosition.Y), 0});
  // The quaternion is rebuilt only when the raw pitch changes. The flag covers the first frame,
  // when pitchTurnRaw could equal the pitch although nothing has been built. The sign is flipped:
  // a pitch of 10 becomes -10 degrees about X.
  if (!pitchTurnMade || pitchTurnRaw != currentRotation.Y.raw) {
    pitchTurn = Quaternion::Euler(-ToFloat(currentRotation.Y), 0, 0);
    pitchTurnRaw = currentRotation.Y.raw;
    pitchTurnMade = true;
  }
  CameraDirection->SetLocalRotation(pitchTurn);
}

// ---- shots and sounds -------------------------------------------------------------------------

void PlayerView::OnShotProjectile(const EventShotProjectile& e) {
  if (e.source != Entity() || skinManager == nullptr) return;
  // The weapon id indexes the skin list, so an id outside it shows no projectile.
  if (e.idWeapon < 0 || size_t(e.idWeapon) >= skinManager->skinWeapons.size()) return;
  const int skin = skinManager->skinWeapons[size_t(e.idWeapon)];
  // Written in place: a fight shoots every few frames.
  char path[64];
  // Weapon 7 gives Projectiles/Projectile07Base, or Projectiles/Projectile07_ followed by the skin
  // number for the one skin that has its own resource.
  const auto written = skin == kOwnResourceProjectileSkin
                           ? fmt::format_to_n(path, sizeof path, "Projectiles/Projectile{:02d}_{}", e.idWeapon, skin)
                           : fmt::format_to_n(path, sizeof path, "Projectiles/Projectile{:02d}Base", e.idWeapon);
  // format_to_n reports the full length even if the text was cut, so the view is limited to the
  // buffer. No terminating zero is written; the length carries the end.
  GameObject* bullet = Resources::Instantiate(std::string_view(path, std::min(written.size, sizeof path)));
  if (bullet == nullptr) return;  // logged by the registry
  if (auto* fake = bullet->GetComponent<ProjectileFake>())
    fake->Setup(e.projectile, e.source, e.idWeapon, skin, ToVector(e.origin), ToVector(e.impactPoint), ToFloat(e.speed),
                ToFloat(e.distance), ToFloat(e.impactArea), ToFloat(e.gravity));
}

// Unlike UpdateWeaponSound, this stays silent for characters that are not watched, even on their
// own object.
void PlayerView::OnAttackState(const EventCharacterAttackState& e) {
  if (e.character != Entity() || !IsWatched()) return;
  switch (e.attackMode) {
    case 5:  // a heal item
    case 6:  // an apple
      SoundEngine::PostEvent("Character_ItemEquip", gameObject());
      return;
    case 0:  // melee
      return;
    default:
      // For a weapon the event names its skin index, not its weapon id.
      SoundEngine::PostEvent(fmt::format("Weapon_{}", e.weaponIndex), gameObject());
      PostOnApp(fmt::format("WeaponActivate_{}", e.weaponIndex));
  }
}

// Takes the weapon from the frame's selected slot, not from an event. The character's object gets
// its sound whoever is watched; the app-wide event follows the watched character alone.
void PlayerView::UpdateWeaponSound(const Frame& frame) {
  const CharacterFields* c = frame.Get<CharacterFields>(Entity());
  if (c == nullptr) return;
  const bool watched = IsWatched();
  // Slot 0 stands for melee and is settled before the inventory is read.
  if (c->selectedItem == 0) {
    SoundEngine::PostEvent("Weapon_Melee", gameObject());
    if (watched) PostOnApp("WeaponActivate_Melee");
    return;
  }
  const Inventory* slot = SlotOf(frame, *c, c->selectedItem);
  if (slot == nullptr) return;  // a selection outside the inventory names no item
  if (slot->itemType == InventoryType::Weapon) {
    const int id = slot->weapon.weaponGameData.id;
    // Named by weapon id here, so weapon 7 posts Weapon_7.
    SoundEngine::PostEvent(fmt::format("Weapon_{}", id), gameObject());
    if (watched) PostOnApp(fmt::format("WeaponActivate_{}", id));
  } else {
    SoundEngine::PostEvent("Character_ItemEquip", gameObject());
  }
}

void PlayerView::OnTurnIntoBoss(const EventCharacterTurnIntoBoss& e) {
  // Acts when the boss form ends, not when it begins: the sound goes back to what the character
  // has selected in the verified frame.
  if (e.character != Entity() || e.active) return;
  SimulationRunner* game = Game();
  const Frame* frame = game != nullptr ? game->VerifiedFrame() : nullptr;
  const CharacterFields* c = frame != nullptr ? frame->Get<CharacterFields>(e.character) : nullptr;
  if (c == nullptr) return;
  if (c->selectedItem == 0) {
    SoundEngine::PostEvent("Weapon_Melee", gameObject());
  } else if (const Inventory* slot = SlotOf(*frame, *c, c->selectedItem)) {
    SoundEngine::PostEvent(fmt::format("Weapon_{}", slot->weapon.weaponGameData.id), gameObject());
  }
}

void PlayerView::OnFinishFall(const EventCharacterFinishFall& e) {
  // A landing outside the Game phase makes no sound.
  if (e.character != Entity() || AppPhaseSource::Current() != AppPhase::Game) return;
  SoundEngine::PostEvent("Character_Land", gameObject());
}

// ---- the egg weapon -----------------------------------------------------------------------------

void PlayerView::ShowEggWeaponToast() {
  // Set before the hook is tried, so the toast counts as shown even where no hook is set, and both
  // weapon handlers then stop at this flag.
  showEggWeaponToast = true;
  if (const auto& toast = MatchViewHooks::Current().showToast)
    toast(Engine::Current().localisation().GetTerm("AutofireOffToast"), 0);
}

void PlayerView::OnSelectWeapon(const EventCharacterSelectWeapon& e) {
  const EntityRef watched = MatchViewHooks::Current().Watched();
  if (!watched.IsValid() || e.character != watched || showEggWeaponToast) return;
  // The event carries the weapon id, so no frame is needed; slot 0, melee, is left out.
  if (e.weaponSlot > 0 && e.idWeapon == kEggWeaponId) ShowEggWeaponToast();
}

// This event names a slot rather than a weapon, so the id is read from the predicted frame. The
// toast appears only if that slot is also the selected one: an egg weapon put into slot 2 while
// slot 1 is in hand shows nothing yet, and OnSelectWeapon can show it later.
void PlayerView::OnSetWeapon(const EventCharacterSetWeapon& e) {
  const EntityRef watched = MatchViewHooks::Current().Watched();
  if (!watched.IsValid() || e.character != watched || showEggWeaponToast || e.weaponIndex <= 0) return;
  SimulationRunner* game = Game();
  const Frame* frame = game != nullptr ? game->PredictedFrame() : nullptr;
  const CharacterFields* c = frame != nullptr ? frame->Get<CharacterFields>(e.character) : nullptr;
  if (c == nullptr || e.weaponIndex != c->selectedItem) return;
  const Inventory* slot = SlotOf(*frame, *c, e.weaponIndex);
  if (slot != nullptr && slot->itemType == InventoryType::Weapon && slot->weapon.weaponGameData.id == kEggWeaponId)
    ShowEggWeaponToast();
}

}  // namespace ht
