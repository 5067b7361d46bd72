#include "client/view/world/interactable_views.h"

#include <fmt/format.h>

#include <iterator>
#include <string_view>

#include "client/foundation/tarvosk_utils.h"
#include "client/online/entity_view.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/world/world_view_hooks.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/recorder.h"
#include "platform/engine/renderer.h"
#include "platform/engine/resources.h"
#include "platform/engine/transform.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"

namespace ht {

namespace {
Vector3 ToVector(const FPVector3& v) {
  return {float(v.X.raw) / 65536.0f, float(v.Y.raw) / 65536.0f, float(v.Z.raw) / 65536.0f};
}
}  // namespace

// --- an item jumping out of its chest ---

void InteractablePositionController::OnEnable() {
  ViewCallbacks::OnEnable();
  SimulationEvents::Subscribe<EventCreateItemByChest>(
      this, [this](const EventCreateItemByChest& e) { CreateItemByChestListener(e); });
}

void InteractablePositionController::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  ViewCallbacks::OnDisable();
}

void InteractablePositionController::OnDestroy() {
  if (twScale) twScale->Kill();
  if (twJump) twJump->Kill();
}

void InteractablePositionController::CreateItemByChestListener(const EventCreateItemByChest& e) {
  if (entityView == nullptr || mesh == nullptr || e.item != entityView->Entity()) return;
  const Vector3 chest = ToVector(e.position);
  TarvoskUtils::Log(fmt::format("Chest Pos: ({}, {}, {})", chest.x, chest.y, chest.z));
  // The item's view stands where the item rests; the mesh starts at the chest, inside it.
  // The chest makes the item in the tick it raises this event, so the view may be new and
  // not placed yet: it is put on the item's place first, or the jump would start from it.
  if (SimulationRunner* game = SimulationRunner::running)
    if (const Frame* f = game->PredictedFrame() != nullptr ? game->PredictedFrame() : game->VerifiedFrame())
      if (const Transform3D* t = f->Get<Transform3D>(e.item)) gameObject()->transform().SetPosition(ToVector(t->position));
  const Vector3 restLocal = mesh->localPosition();
  const Vector3 restScale = mesh->localScale();
  if (twScale) twScale->Kill();
  if (twJump) twJump->Kill();
  mesh->SetPosition(chest);
  mesh->SetLocalScale(Vector3::Zero());
  jumpedFrom = chest;
  jumped = true;
  twScale = Tweens::Scale(*mesh, restScale, kScaleSeconds)->SetEase(Ease::OutElastic)->SetTarget(mesh->gameObject())
                ->shared_from_this();
  twJump = Tweens::LocalJump(*mesh, restLocal, kJumpHeight, 1, kJumpSeconds)->SetTarget(mesh->gameObject())
               ->shared_from_this();
}

// --- the item's model ---

std::string InteractableMeshInstantiate::ModelName(const std::string& prefix, int id) {
  return fmt::format("item/{}{:04d}", prefix, id);
}

void InteractableMeshInstantiate::Instantiate() {
  Transform* parent = meshParent != nullptr ? meshParent : &transform();
  // ModelName's text, made in room of its own: the pick-ups of a match come and go all
  // along, and most of their names are too long for a string's own room.
  fmt::basic_memory_buffer<char, 64> name;
  fmt::format_to(std::back_inserter(name), "item/{}{:04d}", resourceName, idItem);
  GameObject* model = Resources::Instantiate(std::string_view(name.data(), name.size()), parent);
  placeholder = model == nullptr;
  if (placeholder) {
    // Shown as a plain box so the item can still be seen and taken.
    EngineLog::Warning(fmt::format("item model {} is not in the item pack: a placeholder is shown",
                                   ModelName(resourceName, idItem)));
    model = GameObject::Create("Placeholder", parent);
  }
  model->transform().SetLocalScale(Vector3::One());
  model->transform().SetLocalRotation(Quaternion::Identity());
  model->transform().SetLocalPosition(Vector3::Zero());
}

// --- the experience pick-up ---

void PxListener::OnEnable() {
  ViewCallbacks::OnEnable();
  SimulationEvents::Subscribe<EventOnGetPx>(this, [this](const EventOnGetPx& e) { OnGetPxListener(e); });
}

void PxListener::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  ViewCallbacks::OnDisable();
}

void PxListener::OnGetPxListener(const EventOnGetPx& e) {
  TarvoskUtils::Log("GET PX");
  if (entityView == nullptr || e.interactable != entityView->Entity()) return;
  const EntityRef watched = MatchViewHooks::Current().Watched();
  if (!watched.IsValid() || e.character != watched) return;
  SimulationRunner* game = SimulationEvents::Delivering();
  EntityView* view = game != nullptr ? game->views.ViewOf(watched) : nullptr;
  if (view != nullptr) {
    SoundEngine::PostEvent("Character_PickUpExp", view->gameObject());
    if (auto* vfx = view->gameObject()->GetComponent<CharacterVFXManager>(); vfx != nullptr && vfx->PickExperienceVFX)
      vfx->PickExperienceVFX->Play();
  }
  if (mesh != nullptr) mesh->SetActive(false);
  taken = true;
  const auto& catalogue = MasterData::gameInfoData();
  if (auto& add = WorldViewHooks::Current().addExp; add && catalogue) add(catalogue->economy.endExpGetCoin);
}

// --- the crack ---

void CrackOpening::Start() {
  SetValue();
  if (startOnPlay) DoAnimation();
}

void CrackOpening::SetValue() {
  const float v = offset + opening;
  if (meshRenderer != nullptr) meshRenderer->EditPropertyBlock().SetFloat("_OpenCrack", v);
  if (glow != nullptr) {
    if (glowTime > v) {
      if (!glow->isPlaying()) glow->Play();
      glow->startSize = (1 - v) * 5;
    } else {
      glow->Stop();
    }
  }
  if (snow != nullptr) {
    if (snowTime > v) {
      if (!snow->isPlaying()) snow->Play();
      snow->rateOverTime = (1 - v) * 8;
    } else {
      snow->Stop();
    }
  }
}

Sequence CrackOpening::DoingAnimation() {
  for (float waited = 0; waited < 3; waited += Time::DeltaTime()) co_await WaitFrame();
  for (float counter = opening + 1; counter > 0;) {
    SetValue();
    const float step = Time::DeltaTime() * animationSpeed;
    opening -= step;
    counter -= step;
    co_await WaitFrame();
  }
}

}  // namespace ht
