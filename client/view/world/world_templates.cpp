#include "client/view/world/world_templates.h"

#include <memory>
#include <string>
#include <vector>

#include "client/online/entity_view.h"
#include "client/online/once_per_simulation.h"
#include "client/online/simulation_runner.h"
#include "client/view/world/closet_chest_views.h"
#include "client/view/world/door_views.h"
#include "client/view/world/interactable_views.h"
#include "client/view/world/portal_view.h"
#include "platform/engine/game_object.h"
#include "platform/engine/kept_name.h"
#include "platform/engine/lighting.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/recycled_room.h"
#include "platform/engine/renderer.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/weapons.h"

namespace ht {

namespace {

ParticleSystem* Effect(Transform& parent, const char* name, bool loop = false) {
  auto* p = GameObject::Create(name, &parent)->AddComponent<ParticleSystem>();
  p->loop = loop;
  return p;
}
Transform* Child(Transform& parent, const char* name) { return &GameObject::Create(name, &parent)->transform(); }

// The verified frame of the entity's match (the binding's moment: the entity exists).
const Frame* FrameOf(EntityView& v) {
  SimulationRunner* game = v.Game();
  if (game == nullptr) return nullptr;
  return game->VerifiedFrame() != nullptr && game->VerifiedFrame()->Exists(v.Entity()) ? game->VerifiedFrame()
                                                                                        : game->PredictedFrame();
}

DoorOcclusionHandler* AddOcclusion(GameObject& root, EntityView* binding) {
  auto* occlusion = root.AddComponent<DoorOcclusionHandler>();
  occlusion->door = binding;
  occlusion->portal = root.AddComponent<OcclusionPortal>();
  occlusion->handVFX = Effect(root.transform(), "HandVFX");
  return occlusion;
}

// A padlock only on doors that start locked.
void AddPadlockWhenLocked(GameObject& root, EntityView* binding) {
  binding->onBound.Add([&root](EntityView& v) {
    const Frame* f = FrameOf(v);
    const InteractableDoorFields* d = f != nullptr ? f->Get<InteractableDoorFields>(v.Entity()) : nullptr;
    if (d == nullptr || !d->isLocked) return;
    auto* listener = root.AddComponent<LockedDoorListener>();
    listener->entityView = &v;
    listener->lockedDoorMesh = GameObject::Create("Padlock", &root.transform());
    listener->unlockDoor = Effect(root.transform(), "UnlockVFX");
  });
}

void BuildDoor(GameObject& root) {
  auto* binding = root.AddComponent<EntityView>();
  auto* occlusion = AddOcclusion(root, binding);
  GameObject* leaf = GameObject::Create("Leaf", &root.transform());
  auto* mesh = leaf->AddComponent<DoorMeshHandler>();
  mesh->entityView = binding;
  mesh->doorOcclusion = occlusion;
  AddPadlockWhenLocked(root, binding);
}

void BuildDoubleDoor(GameObject& root) {
  auto* binding = root.AddComponent<EntityView>();
  auto* occlusion = AddOcclusion(root, binding);
  occlusion->handVFX_B = Effect(root.transform(), "HandVFX_B");
  auto* mesh = root.AddComponent<DoubleDoorMeshHandler>();
  mesh->entityView = binding;
  mesh->doorOcclusion = occlusion;
  mesh->doorA = Child(root.transform(), "LeafA");
  mesh->doorB = Child(root.transform(), "LeafB");
}

void BuildChest(GameObject& root) {
  auto* binding = root.AddComponent<EntityView>();
  auto* chest = root.AddComponent<ChestAnimHandler>();
  chest->entityView = chest->entityViewListener = binding;
  chest->chestGlowVFX = Effect(root.transform(), "GlowVFX", true);
  chest->chestGlowVFX->Play();
  chest->handVFX = Effect(root.transform(), "HandVFX");
  chest->LODLid = Child(root.transform(), "LODLid");
}

void BuildHideout(GameObject& root) {
  auto* binding = root.AddComponent<EntityView>();
  auto* closet = root.AddComponent<ClosetAnimHandler>();
  closet->entityView = closet->entityViewListener = binding;
  closet->mainCloset = GameObject::Create("MainCloset", &root.transform());
  closet->mainDoor = GameObject::Create("MainDoor", &root.transform());
  closet->maskCloset = GameObject::Create("MaskCloset", &root.transform());
  closet->maskCloset->SetActive(false);
  closet->camPoint = Child(root.transform(), "CamPoint");
  closet->camPoint->SetLocalPosition({0, 1.4f, 0});
  closet->closetGlowVFX = Effect(root.transform(), "GlowVFX", true);
  closet->closetGlowVFX->Play();
  closet->handVFX = Effect(root.transform(), "HandVFX");
  binding->onBound.Add([closet](EntityView& v) {
    const Frame* f = FrameOf(v);
    const auto* h = f != nullptr ? f->Get<InteractableHideoutFields>(v.Entity()) : nullptr;
    closet->hideType = h != nullptr && h->isLocker ? ClosetAnimHandler::HideTypes::Locker : ClosetAnimHandler::HideTypes::Closet;
  });
}

// Room in the recycled lists for the pick-ups' views of a match (BuildPickup): items
// come out of chests and are taken all match long, and each new most of them lying at
// once would otherwise take the heap in the middle of the match. Made at a match's first
// pick-up, once its map's views are built (they take the same lists' blocks). A pick-up
// is an EntityView with its onBound list, an InteractablePositionController and, for a
// weapon, an InteractableMeshInstantiate; its objects come from the lists the shots'
// room fills.
void KeepRoomForPickups() {
  static OncePerSimulation made;
  if (!made.FirstAsk()) return;
  constexpr size_t kPickups = 64;
  KeepRoomFor<EntityView>(kPickups);
  KeepRoomFor<InteractablePositionController>(kPickups);
  KeepRoomFor<InteractableMeshInstantiate>(kPickups);
  // The onBound lists' blocks and storage, kept back in their recycled lists as these go.
  std::vector<Signal<EntityView&>> lists(kPickups);
  for (auto& list : lists) list.Add([](EntityView&) {});
  // Their objects: the pick-up and its mesh, a weapon's model (five nodes) and the model
  // that flies to the character who takes it, each with a name and lists.
  constexpr size_t kObjects = 8 * kPickups, kSmallList = 4;  // as an object's own lists are taken
  KeepRoomFor<GameObject>(kObjects);
  KeepRoomFor<MeshRenderer>(2 * kPickups);
  KeepStorageFor<std::string>(kObjects, kKeptNameRoom);
  KeepStorageFor<std::vector<std::shared_ptr<Component>>>(kObjects, kSmallList);
  KeepStorageFor<std::vector<std::shared_ptr<GameObject>>>(kObjects / 2, kSmallList);
}

void BuildPickup(GameObject& root) {
  KeepRoomForPickups();
  auto* binding = root.AddComponent<EntityView>();
  auto* jump = root.AddComponent<InteractablePositionController>();
  jump->entityView = binding;
  jump->mesh = Child(root.transform(), "Mesh");
  // Taken while it still flies out of its chest (the opener stands in its reach), the item
  // lands before its view goes: a person sees it jump.
  binding->stayWhile = [jump] { return jump->Jumping(); };
  // A weapon shows its model from the item pack.
  binding->onBound.Add([mesh = jump->mesh](EntityView& v) {
    const Frame* f = FrameOf(v);
    const WeaponFields* w = f != nullptr ? f->Get<WeaponFields>(v.Entity()) : nullptr;
    const auto& catalogue = MasterData::gameInfoData();
    if (w == nullptr || !catalogue) return;
    auto* model = mesh->gameObject()->AddComponent<InteractableMeshInstantiate>();
    model->meshParent = mesh;
    model->resourceName = "WeaponGun";
    try {
      model->idItem = catalogue->GetItemIdWeaponDefault(w->data.id);
    } catch (...) {
      model->idItem = w->data.id;
    }
    model->Instantiate();
  });
}

void BuildExperience(GameObject& root) {
  auto* binding = root.AddComponent<EntityView>();
  auto* px = root.AddComponent<PxListener>();
  px->entityView = binding;
  px->mesh = GameObject::Create("Mesh", &root.transform());
}

void BuildPortal(GameObject& root) {
  root.AddComponent<EntityView>();
  // Made inactive, wired, then woken: its activation resets every effect it was given.
  GameObject* altarView = GameObject::Create("VorlithPortal", &root.transform());
  altarView->SetActive(false);
  auto* portal = altarView->AddComponent<VorlithPortalVFX>();
  Transform& t = altarView->transform();
  portal->glow = Effect(t, "Glow", true);
  portal->fire = Effect(t, "Fire");
  portal->fireLoop = Effect(t, "FireLoop", true);
  portal->sparks = Effect(t, "Sparks", true);
  portal->bolts = Effect(t, "Bolts", true);
  portal->thunder = Effect(t, "Thunder");
  portal->thunderCylinder = Effect(t, "ThunderCylinder", true);
  portal->glowBall = Effect(t, "GlowBall", true);
  portal->altarExplosion = Effect(t, "AltarExplosion");
  portal->lightPortal = altarView->AddComponent<Light>();
  portal->beacon = Child(t, "Beacon");
  portal->ground = Child(t, "Ground");
  portal->altar = Child(t, "Altar");
  portal->beaconFar = Child(root.transform(), "BeaconFar");
  altarView->SetActive(true);
}

}  // namespace

void RegisterWorldTemplates(ResourceRegistry& into) {
  into.RegisterPrefab(kDoorTemplate, BuildDoor);
  into.RegisterPrefab(kDoubleDoorTemplate, BuildDoubleDoor);
  into.RegisterPrefab(kChestTemplate, BuildChest);
  into.RegisterPrefab(kHideoutTemplate, BuildHideout);
  into.RegisterPrefab(kPickupTemplate, BuildPickup);
  into.RegisterPrefab(kExperienceTemplate, BuildExperience);
  into.RegisterPrefab(kPortalTemplate, BuildPortal);
}

void AddWorldViews(EntityViewBinding& binding) {
  binding.AddTemplateFor<InteractableDoorFields>(kDoorTemplate);
  binding.AddTemplateFor<InteractableDoubleDoorFields>(kDoubleDoorTemplate);
  binding.AddTemplateFor<InteractableHideoutFields>(kHideoutTemplate);
  binding.AddTemplateFor<InteractableChest>(kChestTemplate);
  binding.AddTemplateFor<InteractablePortalFields>(kPortalTemplate);
  binding.AddTemplateFor<InteractablePX>(kExperienceTemplate);
  binding.AddTemplateAmong<InteractableFields>(kPickupTemplate, [](const Frame& f, EntityRef e) {
    if (!f.Has<InteractableFields>(e) || !f.Has<Transform3D>(e)) return false;
    return f.Has<WeaponFields>(e) || f.Has<AppleHealFields>(e) || f.Has<HealFields>(e) || f.Has<AmmunitionFields>(e) ||
           f.Has<InteractablePoc>(e);
  });
}

}  // namespace ht
