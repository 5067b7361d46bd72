/*
 * Turns a character's skin ids into models under this component's object. An announcement signal
 * leads to OnPlayerInstantiated, which reads the skins from the verified frame and calls SetSkin;
 * that resolves the skin ids, caches the horror's setup, builds the kid with its weapons and
 * backpack, and last prepares the horror. The prepared horror waits under an inactive holder until
 * InstanceBossModel takes it, or is dropped when the skin or character id it was built for no
 * longer matches. Results are handed on through the CharacterModelsManager's CommonModel and
 * BossModel, so both managers must be set before the skins arrive.
 */
#include "client/view/characters/skin_manager.h"

#include <algorithm>

#include <fmt/format.h>

#include "client/foundation/character_view_signals.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/model_points.h"
#include "client/view/characters/model_rig.h"
#include "client/view/characters/player_view.h"
#include "client/view/characters/skin_setup_info.h"
#include "client/view/characters/weapon_models.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/resources.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"

namespace ht {
namespace {

using ItemType = GameInfoData::ItemType;

// The catalogue keeps items of different kinds in one list, so this type is what ties a slot to
// the entries valid for it. The None after the switch is reached only by a value outside the enum.
ItemType TypeOf(SkinManager::Slot slot) {
  switch (slot) {
    case SkinManager::Slot::Kid: return ItemType::Kid;
    case SkinManager::Slot::Horror: return ItemType::Horror;
    case SkinManager::Slot::Backpack: return ItemType::Bagpack;
    case SkinManager::Slot::Melee: return ItemType::WeaponMelee;
    case SkinManager::Slot::Ranged: return ItemType::WeaponRanged;
  }
  return ItemType::None;
}

const char* NameOf(SkinManager::Slot slot) {
  switch (slot) {
    case SkinManager::Slot::Kid: return "kid";
    case SkinManager::Slot::Horror: return "horror";
    case SkinManager::Slot::Backpack: return "backpack";
    case SkinManager::Slot::Melee: return "melee weapon";
    case SkinManager::Slot::Ranged: return "ranged weapon";
  }
  return "";
}

// The asset the slot's skin needs in the pack.
std::string AssetOf(SkinManager::Slot slot, int skinId) {
  // Kid and horror skins are checked by their setup asset, not their model: the model is named by
  // baseCharacterId, which is known only once the setup is loaded. The other slots name their
  // model directly, so melee skin 7 gives item/WeaponMelee0007.
  switch (slot) {
    case SkinManager::Slot::Kid:
    case SkinManager::Slot::Horror: return "item/" + SkinSetupInfo::AssetName(skinId);
    case SkinManager::Slot::Backpack: return fmt::format("item/Backpack{:04d}", skinId);
    case SkinManager::Slot::Melee: return fmt::format("item/WeaponMelee{:04d}", skinId);
    case SkinManager::Slot::Ranged: return fmt::format("item/WeaponGun{:04d}", skinId);
  }
  return {};
}

// The catalogue's default: its first item of the slot's kind, for this character or weapon
// when the kind has one per character or weapon.
int DefaultOf(const GameInfoData& catalogue, SkinManager::Slot slot, int characterId, int weaponId) {
  const ItemType type = TypeOf(slot);
  // Ranged defaults belong to the weapon id, not the character, so the list is not walked for
  // them.
  if (slot == SkinManager::Slot::Ranged) return catalogue.GetItemIdWeaponDefault(weaponId);
  const bool perCharacter = slot == SkinManager::Slot::Kid || slot == SkinManager::Slot::Horror;
  int anyOfType = -1;
  for (const auto& item : catalogue.listItems) {
    // For a kid or horror slot, an item made for another character is only remembered while the
    // walk looks for a matching idType. With characterId 3 and kid items for characters 1, 2 and 3
    // in that order, the first is kept in anyOfType but the third is returned. For the backpack
    // and melee slots the first item of the type wins at once.
    if (item.type != type) continue;
    if (!perCharacter || item.idType == characterId) return item.idItem;
    if (anyOfType < 0) anyOfType = item.idItem;
  }
  // Reached when no item matches the character: the first of the type, or -1 when the list has
  // none.
  return anyOfType;
}

// Whether an object of a model is in the active tree whenever the model's root is.
bool ActiveWithin(const GameObject& object, const GameObject& root) {
  // Climbs from the object to the model's root, testing each level's own flag, the root's
  // included. Nothing above the root is looked at, so the answer holds while the model waits under
  // the inactive holder. The object must be the root or lie below it, as meeting the root is what
  // ends the climb.
  for (const GameObject* o = &object;; o = o->transform().parent()->gameObject()) {
    if (!o->activeSelf()) return false;
    if (o == &root) return true;
  }
}

// A model without the attachment point gets no item, so callers must accept null.
GameObject* Build(const std::string& path, Transform* parent) {
  return parent != nullptr ? Resources::Instantiate(path, parent) : nullptr;
}

}  // namespace

int SkinManager::ResolveSkin(const GameInfoData* catalogue, Slot slot, int skinId, int characterId, int weaponId) {
  // Without a catalogue there is nothing to check against and the id counts as known. With one,
  // the id is an index into listItems, and the type must match too: a backpack's index is refused
  // for the kid slot.
  const bool inCatalogue = catalogue == nullptr ||
                           (skinId >= 0 && size_t(skinId) < catalogue->listItems.size() &&
                            catalogue->listItems[size_t(skinId)].type == TypeOf(slot));
  if (inCatalogue && Engine::Current().resources().Exists(AssetOf(slot, skinId))) return skinId;
  // Reached when the asset is missing and there is no catalogue to take a default from: the id
  // goes back unchanged, and the build that loads it has to deal with the gap.
  if (catalogue == nullptr) return skinId;
  const int fallback = DefaultOf(*catalogue, slot, characterId, weaponId);
  EngineLog::Warning(fmt::format("SkinManager: unknown {} skin {}, showing the catalogue's default {}", NameOf(slot),
                                 skinId, fallback));
  return fallback;
}

// One handler serves both signals, as OnPlayerInstantiated tells its own character by the entity.
// It holds a raw this, so the ids are kept for OnDisable to remove exactly these listeners.
void SkinManager::OnEnable() {
  auto handler = [this](PlayerView* view) { OnPlayerInstantiated(view); };
  localListener_ = CharacterViewSignals::OnLocalPlayerInstantiated.Add(handler);
  otherListener_ = CharacterViewSignals::OnOtherPlayerInstantiated.Add(handler);
}

void SkinManager::OnDisable() {
  CharacterViewSignals::OnLocalPlayerInstantiated.Remove(localListener_);
  CharacterViewSignals::OnOtherPlayerInstantiated.Remove(otherListener_);
}

void SkinManager::OnPlayerInstantiated(PlayerView* view) {
  // The signals carry other characters' views as well, so a manager whose entity is not yet set,
  // or is a different one, ignores the announcement.
  if (view == nullptr || !entity.IsValid() || view->Entity() != entity) return;
  const EntityView* binding = EntityView::Of(view->gameObject());
  SimulationRunner* game = binding != nullptr ? binding->Game() : nullptr;
  const Frame* verified = game != nullptr ? game->VerifiedFrame() : nullptr;
  const CharacterFields* c = verified != nullptr ? verified->Get<CharacterFields>(entity) : nullptr;
  if (c == nullptr) return;
  // A catalogue set from outside is kept; the master data only fills the gap. This has to come
  // before SetSkin, since ResolveSkin cannot replace an unknown id without it.
  if (catalogue == nullptr) catalogue = MasterData::gameInfoData().get();
  SetSkin(c->skins);
}

void SkinManager::SetSkin(const SkinInfo& skins) {
  // The character ids come first: the calls below use them to pick defaults.
  idKid = skins.idKid;
  idBoss = skins.idHorror;
  skinKid = ResolveSkin(catalogue, Slot::Kid, skins.skinKid, idKid);
  skinBoss = ResolveSkin(catalogue, Slot::Horror, skins.skinBoss, idBoss);
  skinWeapons[0] = ResolveSkin(catalogue, Slot::Melee, skins.skinWeapons[0], idKid);
  // Here k is both the array index and the weapon id, so an unknown skin at index 3 becomes the
  // default of weapon 3. Index 0 is the melee weapon, resolved above under its own slot.
  for (int k = 1; k < 6; ++k) skinWeapons[size_t(k)] = ResolveSkin(catalogue, Slot::Ranged, skins.skinWeapons[size_t(k)], idKid, k);
  skinBackpack = ResolveSkin(catalogue, Slot::Backpack, skins.skinBackpack, idKid);
  // Called for its cache alone; the result is not needed here.
  BossSkin();
  Init();
  PrepareBossModel();
}

void SkinManager::WireModel(CharacterComponents& parts, const SkinSetupInfo& skin, CharacterModelsManager* models) {
  parts.entity = entity;
  skin.SetupSkin(*parts.body);
  parts.ikMaster->target = models->targetPoint;
  // The effects manager is searched from the parent down, so it is found beside this object as
  // well as below it.
  Transform* holder = transform().parent() != nullptr ? transform().parent() : &transform();
  parts.animationHandler->vfx = holder->gameObject()->GetComponentInChildren<CharacterVFXManager>(true);
  parts.characterModelsManager = models;
  parts.animationHandler->characterModelsManager = models;
}

void SkinManager::Init() {
  CharacterModelsManager* models = characterModelManager;
  auto skin = SkinSetupInfo::Load(skinKid);
  // Tested before anything is destroyed: a missing setup or manager leaves the old model standing.
  if (!skin || models == nullptr || weaponManager == nullptr) {
    EngineLog::Error(fmt::format("SkinManager: cannot build kid skin {}", skinKid));
    return;
  }
  // Kid model; the old backpack goes with the old model.
  if (models->CommonModel != nullptr) Object::Destroy(models->CommonModel->gameObject());
  // Cleared at once, so that the early return below leaves no pointer to the destroyed model.
  models->CommonModel = nullptr;
  backpack = nullptr;
  GameObject* kid = Resources::Instantiate(fmt::format("item/Kid{:04d}", skin->baseCharacterId), &transform());
  CharacterComponents* parts = kid != nullptr ? CharacterComponents::Attach(*kid) : nullptr;
  if (parts == nullptr) {
    EngineLog::Error(fmt::format("SkinManager: no kid model for base {}", skin->baseCharacterId));
    return;
  }
  models->CommonModel = parts;
  WireModel(*parts, *skin, models);
  if (models->characterVFXManager != nullptr) models->characterVFXManager->MakeRoomForChannels(*parts);
  // The extra part is optional. For idKid 2 and skinKid 15 the child sought is
  // character_002_extra_0015; without it extraAnim stays as it was.
  if (Transform* extra = parts->animationHandler->transform().FindDeep(fmt::format("character_{:03d}_extra_{:04d}", idKid, skinKid)))
    parts->animationHandler->extraAnim = extra->gameObject();

  // Weapons in the right hand.
  WeaponManager& weapons = *weaponManager;
  weapons.ikMaster = parts->ikMaster;
  Transform* hand = parts->modelPoints->rightWeaponPoint;
  Object::Destroy(weapons.meleeWeapon);  // already gone when it was on the old model
  weapons.meleeWeapon = Build(fmt::format("item/WeaponMelee{:04d}", skinWeapons[0]), hand);
  for (WeaponModel* w : weapons.rangedWeapons) Object::Destroy(w->gameObject());
  for (WeaponModel* w : weapons.healWeapons) Object::Destroy(w->gameObject());
  // Both lists are emptied before the refill, as their pointers belong to objects just destroyed.
  weapons.rangedWeapons.clear();
  weapons.healWeapons.clear();
  // A gun that cannot be built is left out, so a position in rangedWeapons need not follow the
  // weapon id: if weapon 2 fails, weapon 3 sits at index 1.
  for (size_t k = 1; k < skinWeapons.size(); ++k)
    if (GameObject* gun = Build(fmt::format("item/WeaponGun{:04d}", skinWeapons[k]), hand))
      weapons.rangedWeapons.push_back(WeaponModel::Attach(*gun, entity));
  for (int heal = 0; heal < 2; ++heal)
    if (GameObject* item = Build(fmt::format("item/Heal{:04d}", heal), hand))
      weapons.healWeapons.push_back(WeaponModel::Attach(*item, entity));

  // Backpack on the spine.
  backpack = Build(fmt::format("item/Backpack{:04d}", skinBackpack), parts->modelPoints->spineBackpack);
  if (backpack != nullptr) {
    backpack->transform().SetLocalRotation(Quaternion::Euler(90, 0, 180));
    backpack->transform().SetLocalScale(Vector3::One());
  }

  // The factor is fixed point with 65536 as one. A raw 81920 is 1.25 and gives an attackSpeed of
  // 0.75; without a catalogue or an entry for the kid both stay 1.
  float factor = 1;
  if (catalogue != nullptr)
    if (const auto* kidInfo = catalogue->GetKid(idKid)) factor = float(kidInfo->factorSpeedMelee.raw) / 65536.0f;
  parts->animationHandler->attackSpeed = 2 - factor;
  parts->animationHandler->Initialize();
  parts->animationView->Initialize();
  parts->animationHandler->backpackAnim = backpack;
  models->Init();
  weapons.Init();
  // Set only here, so a first build that gave up leaves it false.
  inited = true;
}

std::shared_ptr<const SkinSetupInfo> SkinManager::BossSkin() {
  // A cache keyed by skinBoss. The separate flag tells "never read" from "read for id 0", and a
  // failed read is kept as null, so a missing asset is not looked up again until skinBoss changes.
  if (!bossSkinKnown_ || bossSkinRead_ != skinBoss) {
    auto read = SkinSetupInfo::Load(skinBoss);
    bossSkin_ = read ? std::make_shared<const SkinSetupInfo>(std::move(*read)) : nullptr;
    bossSkinRead_ = skinBoss;
    bossSkinKnown_ = true;
  }
  return bossSkin_;
}

void SkinManager::DressBossModel(CharacterComponents& parts, const SkinSetupInfo& skin, CharacterModelsManager* models) {
  WireModel(parts, skin, models);
  if (models->characterVFXManager != nullptr) models->characterVFXManager->MakeRoomForChannels(parts);
  // Set before Initialize, so that the handler starts up already knowing it drives a horror.
  parts.animationHandler->character = AnimationHandler::Characters::Horror;
  parts.animationHandler->Initialize();
  parts.animationView->Initialize();
  // The character id is not padded here, unlike in the kid's name: idBoss 2 and skinBoss 15 give
  // horror_2_extra_0015.
  if (Transform* extra = parts.animationHandler->transform().FindDeep(fmt::format("horror_{}_extra_{:04d}", idBoss, skinBoss)))
    parts.animationHandler->extraAnim = extra->gameObject();
}

void SkinManager::PrepareBossModel() {
  CharacterModelsManager* models = characterModelManager;
  if (models == nullptr || models->BossModel != nullptr) return;
  // The id counts as well as the skin, because dressing uses idBoss to find the extra part.
  // Setting the same skins again keeps the waiting model.
  if (preparedBoss_ && preparedSkin_ == skinBoss && preparedId_ == idBoss) return;
  DropPreparedBoss();
  const std::shared_ptr<const SkinSetupInfo> skin = BossSkin();
  if (!skin) return;
  // A model that cannot be built is left to InstanceBossModel, which says so when it is needed.
  const std::string path = fmt::format("item/Horror{:04d}", skin->baseCharacterId);
  if (!Engine::Current().resources().Exists(path)) return;
  // Made once and reused for later skins. It is switched off before it gets a child, which the
  // build below depends on.
  if (!preparedHolder_) {
    GameObject* holder = GameObject::Create("PreparedHorror", &transform());
    holder->SetActive(false);
    preparedHolder_ = holder;
  }
  // Built under the inactive holder: no Awake or OnEnable runs until it is shown, and what
  // the build looks up above the model (the weapon manager, the entity view) it finds as
  // it would from this object.
  GameObject* horror = Resources::Instantiate(path, &preparedHolder_->transform());
  CharacterComponents* parts = horror != nullptr ? CharacterComponents::Attach(*horror) : nullptr;
  if (parts == nullptr) {
    // Nothing would point to the partless object any more, and it would stay under the holder.
    Object::Destroy(horror);
    return;
  }
  DressBossModel(*parts, *skin, models);
  // Shown, it enters the active tree with these disabled and then enables them one by one
  // in the order they were made, as a model built on the spot enables each as it is made:
  // the order their hooks subscribe to the hubs and the simulation's events in (a walk of
  // the tree would enable the root's parts before the animation handler's, say).
  preparedEnabled_.clear();
  for (Component* c : horror->GetComponentsInChildren<Component>(true))
    if (c->enabled() && ActiveWithin(*c->gameObject(), *horror)) preparedEnabled_.push_back(c);
  std::sort(preparedEnabled_.begin(), preparedEnabled_.end(),
            [](const Component* a, const Component* b) { return a->InstanceId() < b->InstanceId(); });
  // Only after the list is complete, since collecting it reads the enabled flags.
  for (Component* c : preparedEnabled_) c->SetEnabled(false);
  // The listeners the shown model's parts add to its colliders' trigger signals (the feet's
  // steps) find their list's room made.
  for (Collider* collider : horror->GetComponentsInChildren<Collider>(true)) collider->onTriggerEnter.Reserve(1);
  // Recorded last, so that each early return above leaves no model marked as prepared.
  preparedBoss_ = horror;
  preparedParts_ = parts;
  preparedSkin_ = skinBoss;
  preparedId_ = idBoss;
}

void SkinManager::DropPreparedBoss() {
  // The holder stays for the next build. The stored skin and id stay too: they count for nothing
  // without preparedBoss_, which both readers test first.
  Object::Destroy(preparedBoss_.Get());
  preparedBoss_ = nullptr;
  preparedParts_ = nullptr;
  preparedEnabled_.clear();
}

CharacterComponents* SkinManager::TakePreparedBoss() {
  GameObject* horror = preparedBoss_.Get();
  if (horror == nullptr || preparedSkin_ != skinBoss || preparedId_ != idBoss) {
    DropPreparedBoss();
    return nullptr;
  }
  CharacterComponents* parts = preparedParts_;
  // Let go before the model is shown, so that a later DropPreparedBoss cannot destroy one in use.
  preparedBoss_ = nullptr;
  preparedParts_ = nullptr;
  // The last child of this object, where a model built now would go.
  horror->transform().SetParent(&transform(), false);
  // Must follow SetParent: enabled while still under the holder, the components would start during
  // the move in tree order, not in this one.
  for (Component* c : preparedEnabled_) c->SetEnabled(true);
  preparedEnabled_.clear();
  return parts;
}

void SkinManager::InstanceBossModel() {
  CharacterModelsManager* models = characterModelManager;
  const std::shared_ptr<const SkinSetupInfo> skin = BossSkin();
  // Tested before the current horror is destroyed, so a missing setup leaves it in place.
  if (!skin || models == nullptr) {
    EngineLog::Error(fmt::format("SkinManager: cannot build horror skin {}", skinBoss));
    return;
  }
  if (models->BossModel != nullptr) Object::Destroy(models->BossModel->gameObject());
  models->BossModel = nullptr;
  // A prepared model is already dressed and wired, so nothing below applies to it.
  if (CharacterComponents* prepared = TakePreparedBoss()) {
    models->BossModel = prepared;
    return;
  }
  GameObject* horror = Resources::Instantiate(fmt::format("item/Horror{:04d}", skin->baseCharacterId), &transform());
  CharacterComponents* parts = horror != nullptr ? CharacterComponents::Attach(*horror) : nullptr;
  if (parts == nullptr) {
    EngineLog::Error(fmt::format("SkinManager: no horror model for base {}", skin->baseCharacterId));
    return;
  }
  models->BossModel = parts;
  DressBossModel(*parts, *skin, models);
}

}  // namespace ht
