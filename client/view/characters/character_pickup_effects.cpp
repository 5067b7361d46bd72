#include "client/view/characters/character_pickup_effects.h"

#include <fmt/format.h>

#include <charconv>
#include <vector>

#include "client/foundation/atlas_manager.h"
#include "client/foundation/events_manager.h"
#include "client/online/entity_view.h"
#include "client/online/match_services.h"
#include "client/online/network_director.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/emoji_info.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/player_view.h"
#include "platform/engine/clock.h"
#include "platform/engine/decal_projector.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/engine/renderer.h"
#include "platform/engine/resources.h"
#include "platform/engine/sprite_atlas.h"
#include "platform/engine/tween.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/interactables.h"

namespace ht {
namespace {

float ToFloat(FP v) { return float(v.raw) / 65536.0f; }
Vector3 ToVector(const FPVector3& v) { return {ToFloat(v.X), ToFloat(v.Y), ToFloat(v.Z)}; }

// The table's rows shown so far, by what names them: a match picks things up all the
// time, and a row's texts are longer than a string's own room. Rows are a function of
// their names alone; past kShownRows a row is made again each time.
struct ShownRow {
  int kind;
  int32_t first, second;
  PickupShow show;
};
constexpr size_t kShownRows = 64;
enum RowKind { kPickRow, kWeaponRow, kAmmoRow };
// The client's own rows, kept by its engine (one set per engine, as its services).
struct ShownRows {
  std::vector<ShownRow> rows;
};

// The kept row, or nullptr when none is kept and no room is left. Rows never move (the
// list's room is taken at once), so a row stays valid while a pick-up it shows picks up
// another.
template <class Make>
const PickupShow* ShownRowOf(int kind, int32_t first, int32_t second, Make make) {
  std::vector<ShownRow>& rows = Engine::Current().State<ShownRows>().rows;
  for (const ShownRow& r : rows)
    if (r.kind == kind && r.first == first && r.second == second) return &r.show;
  if (rows.capacity() == 0) rows.reserve(kShownRows);
  if (rows.size() >= kShownRows) return nullptr;
  rows.push_back({kind, first, second, make()});
  return &rows.back().show;
}

constexpr Vector3 kUp{0, 1, 0};
constexpr float kKeyHeight = 1.6f;
constexpr float kKeyGrowSeconds = 0.3f;
constexpr float kLocalKeyShrinkDelay = 0.8f;

}  // namespace

PickupEffectServices& PickupEffectServices::Current() { return Engine::Current().State<PickupEffectServices>(); }

// ---- the pick-up table ------------------------------------------------------------

PickupShow AmmoPickupShowOf(int32_t weaponId) {
  return {"", fmt::format("Items/Ammo{:02d}_Model", weaponId), 0.3f, "Scene_PickItem"};
}

PickupShow PickupShowOf(PickItemType pickId, int32_t weaponId) {
  switch (pickId) {
    case PickItemType::Chest: return {"", "", 0, "Scene_OpenChest"};
    case PickItemType::POC: return {"", "Items/POCModel", 1.8f, "Scene_PickVorlikStone"};
    case PickItemType::Apple: return {"HealingIteamApple", "Items/AppleModel", 0.6f, "Scene_PickItem"};
    case PickItemType::HealKit: return {"HealingItemFirstAid", "Items/HealKitModel", 1.0f, "Character_HealthUp"};
    case PickItemType::Ammo: return AmmoPickupShowOf(weaponId);
    default: return {};  // weapons show through their own event; anything else shows nothing
  }
}

PickupShow WeaponPickupShowOf(const GameInfoData& catalogue, int32_t weaponId) {
  return {"WeaponName" + std::to_string(weaponId),
          fmt::format("item/WeaponGun{:04d}", catalogue.GetItemIdWeaponDefault(weaponId)), 1.5f, "Scene_PickWeapon"};
}

// ---- the flying motion ------------------------------------------------------------

void CharacterPickupEffects::TweenObjectToCharacter(GameObject& object, float hold) {
  Transform& t = object.transform();
  const Vector3 offset = Random::InsideUnitSphere();
  t.SetLocalPosition(t.localPosition() + Vector3{offset.x, 0, offset.z});
  t.SetLocalScale(Vector3::One() * 0.1f);
  Tweens::Scale(t, Vector3::One() * 0.8f, 0.35f)->SetEase(Ease::InOutSine);
  Tweens::LocalJump(t, {0, 2, 0}, 0.1f, 1, 0.35f)->SetDelay(0.1f)->SetEase(Ease::InOutSine);
  Tweens::LocalMove(t, {0, 1.5f, 0}, 0.35f)->SetDelay(hold + 0.5f)->SetEase(Ease::OutSine);
  // The tween is the object's own (Scale targets it), and an object's tweens are killed
  // without completing when it is destroyed: it completes only while the object lives,
  // so a plain pointer is safe (and fits the callback's own room, which a Ref outgrows).
  GameObject* model = &object;
  Tweens::Scale(t, Vector3::Zero(), 0.35f)
      ->SetDelay(hold + 0.4f)
      ->SetEase(Ease::OutSine)
      ->OnComplete([model] { Object::Destroy(model); });
}

Sequence CharacterPickupEffects::MoveObjectToCharacter(Ref<GameObject> object, float hold) {
  if (object == nullptr) co_return;
  Transform* t = &object->transform();
  const Vector3 offset = Random::InsideUnitSphere();
  t->SetLocalPosition(t->localPosition() + Vector3{offset.x, 0, offset.z});
  co_await WaitSeconds(hold / 2);
  if (object == nullptr) co_return;
  Vector3 from = t->localPosition();
  for (float progress = 0; progress < 1;) {
    co_await WaitFrame();
    if (object == nullptr) co_return;
    progress = std::min(1.0f, progress + 7 * float(Time::DeltaTime()));
    t->SetLocalPosition(Vector3::Lerp(from, {0, 2.5f, 0}, progress));
  }
  co_await WaitSeconds(hold / 2);
  if (object == nullptr) co_return;
  from = t->localPosition();
  for (float progress = 0; progress < 1;) {
    co_await WaitFrame();
    if (object == nullptr) co_return;
    progress = std::min(1.0f, progress + 5 * float(Time::DeltaTime()));
    t->SetLocalPosition(Vector3::Lerp(from, {0, 1.5f, 0}, progress));
    t->SetLocalScale(Vector3::One() * (1 - progress));
  }
  Object::Destroy(object.Get());
}

// ---- life cycle ---------------------------------------------------------------------

void CharacterPickupEffects::OnEnable() {
  ViewCallbacks::OnEnable();
  if (GameObject* decal = graffiti.Get()) decal->SetActive(false);
  // The catalogue's ranged weapons' rows and their ammo's, made now: a first pick-up of
  // each comes in the middle of a match, and its row's names take the heap.
  const GameInfoData& info = Catalogue();
  for (const auto& item : info.listItems) {
    if (item.type != GameInfoData::ItemType::WeaponRanged) continue;
    const int32_t weapon = item.idType;
    ShownRowOf(kWeaponRow, weapon, info.GetItemIdWeaponDefault(weapon), [&] { return WeaponPickupShowOf(info, weapon); });
    ShownRowOf(kAmmoRow, weapon, 0, [&] { return AmmoPickupShowOf(weapon); });
  }
  SimulationEvents::Subscribe<EventCharacterPickItem>(this, [this](const EventCharacterPickItem& e) { OnPickItem(e); });
  SimulationEvents::Subscribe<EventCharacterGetWeapon>(this, [this](const EventCharacterGetWeapon& e) { OnGetWeapon(e); });
  SimulationEvents::Subscribe<EventCharacterGetAmmoInWeapon>(
      this, [this](const EventCharacterGetAmmoInWeapon& e) { OnGetAmmo(e); });
  SimulationEvents::Subscribe<EventSprayRay>(this, [this](const EventSprayRay& e) { OnSprayRay(e); });
  SimulationEvents::Subscribe<EventOnGetKey>(this, [this](const EventOnGetKey& e) {
    if (e.character != Entity()) return;
    const EntityRef local = MatchViewHooks::Current().Local();
    OnGetKey(local.IsValid() && local == e.character);
  });
  SimulationEvents::Subscribe<EventOnUseKey>(this, [this](const EventOnUseKey& e) {
    if (e.character == Entity()) DestroyKey();
  });
  // A carrier that dies, is defeated or goes down loses the key.
  SimulationEvents::Subscribe<EventCharacterDead>(this, [this](const EventCharacterDead& e) {
    if (e.character == Entity()) DestroyKey();
  });
  SimulationEvents::Subscribe<EventPlayerDefeated>(this, [this](const EventPlayerDefeated& e) {
    if (e.defeatedPlayer == Entity()) DestroyKey();
  });
  SimulationEvents::Subscribe<EventOnDyingState>(this, [this](const EventOnDyingState& e) {
    if (e.target == Entity() && e.active) DestroyKey();
  });
  // In horror form the key is hidden; turning back shows it again as the view rules say.
  SimulationEvents::Subscribe<EventCharacterTurnIntoBoss>(this, [this](const EventCharacterTurnIntoBoss& e) {
    if (e.character == Entity()) ToggleKeyVisible(false, bool(e.active));
  });
  EventsManager::OnChangePlayerView.Subscribe({this, &CharacterPickupEffects::OnChangePlayerView});
  localListener_ = PlayerView::OnLocalPlayerInstantiated.Add([this](PlayerView* v) { OnLocalPlayerInstantiated(v); });
}

void CharacterPickupEffects::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  EventsManager::OnChangePlayerView.Unsubscribe({this, &CharacterPickupEffects::OnChangePlayerView});
  PlayerView::OnLocalPlayerInstantiated.Remove(localListener_);
  // The spray material goes with the effects; a decal left in the world draws nothing.
  if (materiaGrafiti) {
    if (GameObject* decal = graffiti.Get())
      if (auto* projector = decal->GetComponentInChildren<DecalProjector>(true); projector && projector->material == materiaGrafiti)
        projector->material = nullptr;
    materiaGrafiti.reset();
  }
  ViewCallbacks::OnDisable();
}

EntityRef CharacterPickupEffects::Entity() const {
  const EntityView* view = EntityView::Of(gameObject());
  return view != nullptr ? view->Entity() : EntityRef::None();
}

const Frame* CharacterPickupEffects::Verified() const {
  const EntityView* view = EntityView::Of(gameObject());
  SimulationRunner* game = view != nullptr ? view->Game() : nullptr;
  return game != nullptr ? game->VerifiedFrame() : nullptr;
}

const GameInfoData& CharacterPickupEffects::Catalogue() const {
  if (catalogue != nullptr) return *catalogue;
  if (NetworkDirector::instance != nullptr && NetworkDirector::instance->catalogue) return *NetworkDirector::instance->catalogue;
  static const GameInfoData none;
  return none;
}

// ---- pick-ups -----------------------------------------------------------------------

void CharacterPickupEffects::ShowPickup(const PickupShow& show, PickItemType type, int32_t rarity) {
  if (!show.notice.empty()) {
    const std::string text = Engine::Current().localisation().GetTerm(show.notice);
    if (const auto& feed = PickupEffectServices::Current().showTakeItem)
      feed(text, type, rarity, Entity());
    else
      MatchScreens::Get().ShowTakeItem(text, type, rarity, Entity());
  }
  if (!show.modelPath.empty()) {
    Transform* at = pickedObjectTrans != nullptr ? pickedObjectTrans : &transform();
    const Vector3 where = at->position();
    // A missing model only loses the flight; the notice and the sound still come.
    if (GameObject* model = Resources::Instantiate(show.modelPath, &transform())) {
      model->transform().SetPosition(where);
      TweenObjectToCharacter(*model, show.hold);
    }
  }
  if (!show.sound.empty()) SoundEngine::PostEvent(show.sound, gameObject());
}

void CharacterPickupEffects::OnPickItem(const EventCharacterPickItem& e) {
  if (e.character != Entity()) return;
  auto make = [&] { return PickupShowOf(e.pickId, e.weaponId); };
  if (const PickupShow* row = ShownRowOf(kPickRow, int32_t(e.pickId), e.weaponId, make))
    ShowPickup(*row, e.pickId, e.rarity);
  else
    ShowPickup(make(), e.pickId, e.rarity);
}

void CharacterPickupEffects::OnGetWeapon(const EventCharacterGetWeapon& e) {
  if (e.character != Entity()) return;
  const GameInfoData& info = Catalogue();
  auto make = [&] { return WeaponPickupShowOf(info, e.weaponId); };
  // The row names the weapon and its default item, the catalogue's part of it.
  if (const PickupShow* row = ShownRowOf(kWeaponRow, e.weaponId, info.GetItemIdWeaponDefault(e.weaponId), make))
    ShowPickup(*row, PickItemType::Weapon, e.rarity);
  else
    ShowPickup(make(), PickItemType::Weapon, e.rarity);
}

void CharacterPickupEffects::OnGetAmmo(const EventCharacterGetAmmoInWeapon& e) {
  if (e.character != Entity()) return;
  auto make = [&] { return AmmoPickupShowOf(e.weaponId); };
  if (const PickupShow* row = ShownRowOf(kAmmoRow, e.weaponId, 0, make))
    ShowPickup(*row, PickItemType::Ammo, 0);
  else
    ShowPickup(make(), PickItemType::Ammo, 0);
}

// ---- the key ------------------------------------------------------------------------

void CharacterPickupEffects::OnGetKey(bool isLocal) {
  // A second pick-up (or a resync of a carrier already shown) replaces the model rather
  // than leaving the old one floating where nothing tracks it.
  DestroyKey();
  const std::string& path = NetworkDirector::gameExtraData.idMap > 1 ? blueKey : pinkKey;
  GameObject* model = Resources::Instantiate(path, &transform());
  if (model == nullptr) return;
  key = model;
  Transform& t = model->transform();
  t.SetRotation(Quaternion::Identity());
  t.SetLocalPosition({0, kKeyHeight, 0});
  SoundEngine::PostEvent("Scene_PickVorlikStone", gameObject());
  Tweens::Scale(t, Vector3::One(), kKeyGrowSeconds)->SetEase(Ease::OutBack);
  if (isLocal) {
    Ref<GameObject> shown(model);
    Tweens::Scale(t, Vector3::Zero(), kKeyGrowSeconds)
        ->SetDelay(kLocalKeyShrinkDelay)
        ->SetEase(Ease::InBack)
        ->OnComplete([shown] {
          if (GameObject* k = shown.Get()) k->SetActive(false);
        });
  }
}

// Shown when asked to, hidden when asked to, else shown exactly to the players whose own
// character is not the carrier.
void CharacterPickupEffects::ToggleKeyVisible(bool forceActive, bool forceDisable) {
  GameObject* model = key.Get();
  if (model == nullptr) return;
  if (forceActive) {
    model->SetActive(true);
  } else if (forceDisable) {
    model->SetActive(false);
  } else {
    const EntityRef local = MatchViewHooks::Current().Local();
    model->SetActive(local.IsValid() && local != Entity());
  }
  Tweens::KillTarget(model);
  model->transform().SetLocalScale(Vector3::One());
}

void CharacterPickupEffects::DestroyKey() {
  if (GameObject* model = key.Get()) Object::Destroy(model);
  key = nullptr;
}

void CharacterPickupEffects::OnChangePlayerView(PlayerView* view) {
  const EntityRef own = Entity();
  const EntityRef watched = view != nullptr ? view->Entity() : EntityRef::None();
  const Frame* frame = Verified();
  const CharacterFields* c = frame != nullptr ? frame->Get<CharacterFields>(own) : nullptr;
  // Only a carrier that is not the one watched, and not in horror form, shows its key.
  const bool show = c != nullptr && own != watched && !bool(c->isBoss) && frame->Has<KeyPorter>(own);
  ToggleKeyVisible(false, !show);
}

void CharacterPickupEffects::OnLocalPlayerInstantiated(PlayerView* view) {
  // Resync: a carrier seen after joining shows its key again.
  const EntityRef own = Entity();
  const Frame* frame = Verified();
  if (frame == nullptr || !frame->Exists(own) || !frame->Has<KeyPorter>(own)) return;
  const EntityRef local = view != nullptr ? view->Entity() : MatchViewHooks::Current().Local();
  if (!local.IsValid()) return;
  OnGetKey(local == own);
}

// ---- the spray ----------------------------------------------------------------------

void CharacterPickupEffects::OnSprayRay(const EventSprayRay& e) {
  if (e.character != Entity()) return;
  GameObject* decal = graffiti.Get();
  if (decal == nullptr) return;
  const std::optional<EmojiInfo> asset = EmojiInfo::GetEmojiInfoByEmojiId(fmt::format("{:04d}", e.sprayIndex));
  // Every spray is expected to have its asset and sprite; one that lacks them shows
  // nothing new, and the last spray stays as it was.
  if (!asset || !asset->graffitiMaterial) {
    EngineLog::Warning(fmt::format("spray {:04d}: no emote asset with a graffiti material", e.sprayIndex));
    return;
  }
  int32_t numericId = -1;
  std::from_chars(asset->id.data(), asset->id.data() + asset->id.size(), numericId);
  std::shared_ptr<const Sprite> sprite;
  if (numericId == kCreatorSprayId) {
    if (const auto& creator = PickupEffectServices::Current().creatorSprite) sprite = creator(e.youtubeIndex);
  } else if (AtlasManager::instance != nullptr) {
    sprite = AtlasManager::instance->GetSprite(Structs::AtlasTypes::UI, fmt::format("item{:04d}", e.sprayIndex));
  }
  if (sprite == nullptr || sprite->texture == nullptr) {
    EngineLog::Warning(fmt::format("spray {:04d}: no sprite to draw", e.sprayIndex));
    return;
  }

  normal = ToVector(e.sprayHitNormal);
  position = ToVector(e.sprayHitPoint);
  const Vector3 characterPosition = ToVector(e.characterPosition);

  materiaGrafiti = Material::Instantiate(*asset->graffitiMaterial);  // the last copy goes with it
  materiaGrafiti->SetFloat("_Autoclip", 1);
  materiaGrafiti->EnableKeyword("_CLIP");
  materiaGrafiti->SetTexture("_MainTex", sprite->texture);
  if (numericId != kCreatorSprayId) {
    // The sprite's part of the atlas page, mirrored across, with the clip box around it.
    const float W = float(sprite->texture->width), H = float(sprite->texture->height);
    const Rect r = sprite->textureRect;
    if (W > 0 && H > 0) {
      materiaGrafiti->SetTextureOffset("_MainTex", {1 - r.x / W - r.width / W, r.y / H});
      materiaGrafiti->SetTextureScale("_MainTex", {r.width / W, r.width / W});
      materiaGrafiti->SetVector("_ClipCoords", {r.x / W, r.y / H, (r.x + r.width) / W, (r.y + r.height) / H});
    }
  }

  if (auto* projector = decal->GetComponentInChildren<DecalProjector>(true)) projector->material = materiaGrafiti;
  decal->SetActive(true);
  Transform& t = decal->transform();
  t.SetPosition(position);
  const float facingUp = normal.x * kUp.x + normal.y * kUp.y + normal.z * kUp.z;
  if (facingUp > 0.5f) {
    // On a floor the decal's top points away from the sprayer.
    const Vector3 away = position - characterPosition;
    t.LookAt(position - normal, {away.x, 0, away.z});
  } else {
    t.LookAt(position - normal);
  }
  t.SetParent(nullptr, true);  // stays where it was sprayed
}

// ---- the character object's part ------------------------------------------------------

CharacterPickupEffects* AddPickupEffects(GameObject& root, Transform* pickedObject) {
  auto* effects = root.AddComponent<CharacterPickupEffects>();
  effects->pickedObjectTrans = pickedObject;
  GameObject* decal = GameObject::Create("Graffiti", &root.transform());
  GameObject* projector = GameObject::Create("Projector", &decal->transform());
  // The projector's box reaches from just in front of the surface to just behind it.
  projector->transform().SetLocalPosition({0, 0, -0.5f});
  auto* p = projector->AddComponent<DecalProjector>();
  p->orthographicSize = 0.5f;
  p->nearClipPlane = 0.1f;
  p->farClipPlane = 1.0f;
  effects->graffiti = decal;
  // The picked models fly to the character as its children, several at once (a chest's
  // weapon, ammunition, heal items and costume piece: ten were seen in flight together).
  constexpr size_t kModelsInFlight = 16;
  root.transform().ReserveChildren(size_t(root.transform().childCount()) + kModelsInFlight);
  return effects;
}

namespace {

PrefabFactory MeshModel(std::string mesh, Vector3 startScale = Vector3::One()) {
  return [mesh = std::move(mesh), startScale](GameObject& root) {
    root.transform().SetLocalScale(startScale);
    GameObject::Create("Mesh", &root.transform())->AddComponent<MeshRenderer>()->meshName = mesh;
  };
}

}  // namespace

void RegisterPickupTemplates(ResourceRegistry& into) {
  into.RegisterPrefab("Items/POCModel", MeshModel("costume_piece"));
  into.RegisterPrefab("Items/AppleModel", MeshModel("heal_apple"));
  into.RegisterPrefab("Items/HealKitModel", MeshModel("heal_kit"));
  for (int weapon = 1; weapon <= 5; ++weapon)
    into.RegisterPrefab(fmt::format("Items/Ammo{:02d}_Model", weapon), MeshModel(fmt::format("ammo_{:02d}", weapon)));
  // Keys pop in from nothing.
  into.RegisterPrefab("Items/KeyBlue", MeshModel("key_blue", Vector3::Zero()));
  into.RegisterPrefab("Items/KeyPink", MeshModel("key_pink", Vector3::Zero()));
}

}  // namespace ht
