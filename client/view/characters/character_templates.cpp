#include "client/view/characters/character_templates.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "client/online/entity_view.h"
#include "client/online/once_per_simulation.h"
#include "client/view/characters/character_effect_templates.h"
#include "client/view/characters/character_force_update_listener.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/character_pickup_effects.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/damage_character.h"
#include "client/view/characters/friend_info_game.h"
#include "client/view/characters/match_director_link.h"
#include "client/view/characters/player_view.h"
#include "client/view/characters/projectile_fake.h"
#include "client/view/characters/skin_manager.h"
#include "client/view/characters/weapon_models.h"
#include "platform/engine/animator_controller.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/kept_name.h"
#include "platform/engine/model_library.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/recycled_room.h"
#include "platform/engine/renderer.h"
#include "platform/engine/resources.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"

namespace ht {
namespace {

// Room in the recycled lists for the shots' and impacts' views (BuildBullet, BuildImpact)
// of a full match: its fights grow through the match, and each new most of them alive
// at once would otherwise take the heap in its middle. Made at a match's first shot,
// once its map and characters are built (those take thousands of objects' blocks from
// the same lists, and what waits there after them is what the match goes on with);
// a later match finds most of it back in the lists. A bullet view is three objects
// (with a name, a component and a child list) and a ProjectileFake; an impact's is two
// objects, two particle systems (with their particles' lists) and a ProjectileImpactArea
// (with its effects' list).
//
// The characters' effects (AddCharacterEffects) take their particles' lists from the same
// kept lists at their first emission, each with room for what it keeps alive at once: every
// kept list gets that room here, so an effect first played in the middle of the match (a
// stun, a revive) finds one ready instead of growing the list it took.
// 30 a second that live 0.8 s (character_effect_templates.cpp) keep 24 or 25 alive (their
// ages reach the lifetime a float step late): room for a few more.
constexpr size_t kEffectParticles = 32;
void KeepRoomForParticles(size_t lists) {
  using Particles = std::vector<ParticleSystem::Particle>;
  using Kept = RecycledStorage<Particles>;
  std::vector<Particles> taken;
  taken.reserve(std::max(lists, Kept::KeptCount()));
  for (size_t i = Kept::KeptCount(); i > 0; --i) taken.push_back(Kept::Take());
  for (Particles& list : taken) list.reserve(kEffectParticles);
  while (taken.size() < lists) taken.emplace_back().reserve(kEffectParticles);
  for (Particles& list : taken) Kept::Keep(std::move(list));
}

void KeepRoomForShots() {
  static OncePerSimulation made;
  if (!made.FirstAsk()) return;
  constexpr size_t kShots = 2 * kMaxPlayers, kImpacts = 2 * kMaxPlayers;
  constexpr size_t kSmallList = 4;  // as an object's own lists are taken (game_object.cpp)
  KeepRoomFor<GameObject>(3 * kShots + 2 * kImpacts);
  KeepRoomFor<ProjectileFake>(kShots);
  KeepRoomFor<ProjectileImpactArea>(kImpacts);
  KeepRoomFor<ParticleSystem>(2 * kImpacts);
  // Names for the shots' and impacts' objects, and for the weapons the characters drop and
  // the pick-ups' models, which take theirs from the same list.
  KeepStorageFor<std::string>(kShots + kImpacts + 2 * kMaxPlayers, kKeptNameRoom);
  KeepStorageFor<Renderer::Materials>(kMaxPlayers, kSmallList);  // a dropped weapon model's
  KeepStorageFor<std::vector<std::shared_ptr<Component>>>(kShots + 2 * kImpacts, kSmallList);
  KeepStorageFor<std::vector<std::shared_ptr<GameObject>>>(kShots + kImpacts, kSmallList);
  // An impact's burst (six) and area, and the effects of each seat not yet played.
  KeepRoomForParticles(2 * kImpacts + 8 * kMaxPlayers);
  KeepStorageFor<std::vector<ParticleSystem*>>(kImpacts, 1);
}

void BuildCharacter(GameObject& root) {
  auto* binding = root.AddComponent<EntityView>();
  auto* view = root.AddComponent<PlayerView>();
  auto* vfx = root.AddComponent<CharacterVFXManager>();
  auto* tag = root.AddComponent<FriendInfoGame>();
  tag->tag = GameObject::Create("FriendTag", &root.transform());
  tag->tag->SetActive(false);
  tag->circleReviving = GameObject::Create("CircleReviving", &tag->tag->transform());
  auto* forced = root.AddComponent<CharacterForceUpdateListener>();
  // The damage numbers over the character: a pool of three texts above its head.
  GameObject* numbers = GameObject::Create("DamageNumbers", &root.transform());
  numbers->transform().SetLocalPosition({0, 2.0f, 0});
  numbers->SetActive(false);
  auto* damage = numbers->AddComponent<DamageCharacter>();
  damage->entityView = binding;
  for (int i = 0; i < 3; ++i) {
    auto* text = GameObject::Create("DamageText", &numbers->transform())->AddComponent<DamageNumber>();
    text->headShotMark = GameObject::Create("HeadShot", &text->transform());
    damage->listDamageTexts.push_back(text);
  }
  numbers->SetActive(true);
  GameObject* pivot = GameObject::Create("CameraDirection", &root.transform());
  GameObject* aim = GameObject::Create("TargetDirection", &pivot->transform());
  aim->transform().SetLocalPosition({0, 0, 10});
  GameObject* look = GameObject::Create("TargetPoint", &root.transform());
  GameObject* holder = GameObject::Create("Models", &root.transform());
  auto* skins = holder->AddComponent<SkinManager>();
  auto* models = holder->AddComponent<CharacterModelsManager>();
  auto* weapons = holder->AddComponent<WeaponManager>();

  view->entityView = binding;
  view->CameraDirection = &pivot->transform();
  view->TargetDirection = &aim->transform();
  view->characterModelsManager = models;
  view->skinManager = skins;
  view->weaponManager = weapons;
  view->characterVFXManager = vfx;
  view->friendInfoGame = tag;
  skins->characterModelManager = models;
  skins->weaponManager = weapons;
  models->skinManager = skins;
  models->characterVFXManager = vfx;
  models->targetPoint = &look->transform();
  vfx->entityView = binding;
  vfx->charModelManager = models;
  AddCharacterEffects(root, *vfx);
  AddPickupEffects(root, vfx->pickedObjectTrans);  // the one pick-up point, the manager's
  forced->characterModelManager = models;
  // The parts live and die with the object, so plain pointers are safe here.
  binding->onBound.Add([skins, models, forced](EntityView& v) {
    skins->entity = v.Entity();
    models->entity = v.Entity();
    forced->entity = v.Entity();
  });
}

void BuildBullet(GameObject& root) {
  KeepRoomForShots();
  auto* bullet = root.AddComponent<ProjectileFake>();
  bullet->model = GameObject::Create("Model", &root.transform());
  GameObject::Create("Trail", &root.transform());
}

void BuildImpact(GameObject& root) {
  auto* burst = root.AddComponent<ParticleSystem>();
  burst->loop = false;
  burst->Emit(6);
  auto* area = root.AddComponent<ProjectileImpactArea>();
  area->fxsArea.push_back(GameObject::Create("Area", &root.transform())->AddComponent<ParticleSystem>());
}

}  // namespace

bool LoadCharacterPacks(const std::filesystem::path& dataDir, ResourceRegistry& into) {
  bool ok = true;
  for (const char* pack : {"item", "fxs"}) {
    const auto folder = dataDir / "models" / pack;
    if (!std::filesystem::is_directory(folder)) {
      EngineLog::Error(fmt::format("character packs: no folder {}", folder.string()));
      ok = false;
      continue;
    }
    try {
      ModelLibrary::LoadFolder(folder, into);
    } catch (const ModelDescriptionError& e) {
      EngineLog::Error(e.what());
      ok = false;
    }
  }
  // The character controllers: the models' animation handlers give them to their animators.
  const auto animators = dataDir / "animators";
  if (!std::filesystem::is_directory(animators)) {
    EngineLog::Error(fmt::format("character packs: no folder {}", animators.string()));
    return false;
  }
  try {
    for (auto& [name, controller] : AnimatorController::LoadFolder(animators))
      into.RegisterData("animators/" + name, std::move(controller));
  } catch (const AnimatorControllerError& e) {
    EngineLog::Error(e.what());
    ok = false;
  }
  return ok;
}

void RegisterCharacterTemplates(ResourceRegistry& into) {
  RegisterCharacterEffectTemplates(into);
  into.RegisterPrefab(kCharacterTemplate, BuildCharacter);
  RegisterPickupTemplates(into);
  for (int weapon = 1; weapon <= 5; ++weapon) {
    into.RegisterPrefab(fmt::format("Projectiles/Projectile{:02d}Base", weapon), BuildBullet);
    into.RegisterPrefab(fmt::format("Projectiles/Projectile{:02d}_{}", weapon, PlayerView::kOwnResourceProjectileSkin),
                        BuildBullet);
    into.RegisterPrefab(fmt::format("Projectiles/FXImpactBullet{:02d}", weapon), BuildImpact);
    into.RegisterPrefab(fmt::format("Projectiles/FXImpactBullet{:02d}_{}", weapon, PlayerView::kOwnResourceProjectileSkin),
                        BuildImpact);
  }
}

void AddCharacterViews(EntityViewBinding& binding) {
  binding.AddTemplateFor<CharacterFields>(kCharacterTemplate);
  LinkMatchDirector();
}

}  // namespace ht
