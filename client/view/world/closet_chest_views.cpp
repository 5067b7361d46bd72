/*
 * Turns the simulation's hideout and chest events into door and lid motion, sounds, particles,
 * camera switches and analytics reports. Both handlers subscribe while enabled, ignore events
 * naming another entity, and note an event's tick before reacting to it. Since an event may come
 * from a prediction, Reconcile takes back what the verified frame does not bear out, while
 * UpdateState applies lasting state, looted or used, from a frame. For closets, camMode records
 * which camera is wanted, and the two methods that change it first stop any sequence still
 * waiting.
 */
#include "client/view/world/closet_chest_views.h"

#include <cmath>

#include "client/foundation/app_phase.h"
#include "client/foundation/structs.h"
#include "client/online/entity_view.h"
#include "client/online/game_director.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/camera_manager.h"
#include "client/view/world/world_view_hooks.h"
#include "platform/engine/animator.h"
#include "platform/engine/clock.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/particle_system.h"
#include "platform/engine/recorder.h"
#include "platform/engine/transform.h"
#include "platform/engine/virtual_camera.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"

namespace ht {

WorldViewHooks& WorldViewHooks::Current() { return Engine::Current().State<WorldViewHooks>(); }

// Fills in what the frame holds; a character without one of the components leaves those fields of
// the report at their defaults.
MatchPlaceReport WorldViewHooks::Place(const Frame& frame, EntityRef character, std::string type) const {
  MatchPlaceReport r;
  r.type = std::move(type);
  if (const CharacterFields* c = frame.Get<CharacterFields>(character)) {
    r.mapZone = ToString(static_cast<Structs::Zones>(c->currentZone));
    // The shift drops the fraction: a raw value of 163840, which is 2.5, reports 2.
    r.health = int32_t(c->currentHealthPoints.raw >> 16);
  }
  if (const Transform3D* t = frame.Get<Transform3D>(character)) {
    // Positions round to the nearest whole number with halves away from zero, unlike the health
    // above: 2.5 gives 3 and -2.5 gives -3.
    r.x = int32_t(std::lround(double(t->position.X.raw) / 65536.0));
    r.y = int32_t(std::lround(double(t->position.Y.raw) / 65536.0));
    r.z = int32_t(std::lround(double(t->position.Z.raw) / 65536.0));
  }
  // Whole seconds of the clock, as its fixed-point value shifted right by 16 bits.
  r.time = timeLeftGame ? int32_t(std::floor(timeLeftGame())) : 0;
  return r;
}

namespace {
// Without the validity test, an unset local reference could match an equally unset character.
bool IsLocal(EntityRef character) {
  const EntityRef local = MatchViewHooks::Current().Local();
  return local.IsValid() && local == character;
}
// The range is tested first, so an index outside the frame's capacity never reaches the frame's
// own lookup.
bool Exists(const Frame& f, EntityRef e) { return e.index >= 0 && e.index < f.EntityCapacity() && f.Exists(e); }
void HideWaitPanel() {
  if (auto& h = WorldViewHooks::Current().hideWaitPanel) h();
}
// The frame the analytics read the local character from: the predicted one.
const Frame* Predicted() {
  SimulationRunner* game = SimulationRunner::running;
  if (game == nullptr) return nullptr;
  return game->PredictedFrame() != nullptr ? game->PredictedFrame() : game->VerifiedFrame();
}
// Events of other players' characters arrive here too; only the local one is reported, and nothing
// is sent without a hook or a frame.
void ReportInteraction(EntityRef character, const char* type) {
  auto& hooks = WorldViewHooks::Current();
  const Frame* f = Predicted();
  if (!hooks.interactAnalytics || f == nullptr || !IsLocal(character)) return;
  hooks.interactAnalytics(hooks.Place(*f, character, type));
}
}  // namespace

// --- hideouts ---

void ClosetAnimHandler::Awake() {
  openingHash = StringToHash("opening");
  lootingHash = StringToHash("looting");
}

void ClosetAnimHandler::OnEnable() {
  ViewCallbacks::OnEnable();
  SimulationEvents::Subscribe<EventCharacterOpenClosetAction>(this, [this](const EventCharacterOpenClosetAction& e) {
    if (e.closet != Entity()) return;
    NoteEvent(e.tick);
    OnOpen(e.character);
  });
  SimulationEvents::Subscribe<EventCharacterHideInClosetAction>(this, [this](const EventCharacterHideInClosetAction& e) {
    if (e.closet != Entity()) return;
    NoteEvent(e.tick);
    OnHideIn(e.character);
  });
  SimulationEvents::Subscribe<EventCharacterHideOutClosetAction>(this, [this](const EventCharacterHideOutClosetAction& e) {
    if (e.closet != Entity()) return;
    NoteEvent(e.tick);
    OnHideOut(e.character);
  });
  // Both ways out share OnHideOut, so the camera, sound and door respond alike.
  SimulationEvents::Subscribe<EventCharacterHideOutNoOxygenClosetAction>(
      this, [this](const EventCharacterHideOutNoOxygenClosetAction& e) {
        if (e.closet != Entity()) return;
        NoteEvent(e.tick);
        OnHideOut(e.character);
      });
}

void ClosetAnimHandler::OnDisable() {
  // The subscribed callbacks capture this object, so they are dropped before the base class
  // disables the view.
  SimulationEvents::UnsubscribeListener(this);
  ViewCallbacks::OnDisable();
}

void ClosetAnimHandler::OnGameStart(SimulationRunner& game) {
  ReconciledView::OnGameStart(game);
  ResetCamMode();
}

void ClosetAnimHandler::OnGameResync(SimulationRunner& game) {
  ReconciledView::OnGameResync(game);
  ResetCamMode();
}

void ClosetAnimHandler::Reconcile(const Frame& verified) {
  // The local player shown hidden here while the verified frame, past the last event,
  // has nobody of ours inside: a mispredicted hide; back to the player camera.
  if (camMode != CamModes::Hide) return;
  // A closet that still names the local character as its occupant confirms the hide, so the camera
  // stays.
  const auto* h = verified.Get<InteractableHideoutFields>(Entity());
  if (h != nullptr && IsLocal(h->characterHided)) return;
  const CharacterFields* local = verified.Get<CharacterFields>(MatchViewHooks::Current().Local());
  // A local character missing from the frame or still marked hidden changes nothing, nor does a
  // closet whose last event tick is negative.
  if (local != nullptr && !local->isHide && LastEventTick() >= 0) SetCamPlayer();
}

void ClosetAnimHandler::UpdateState(const Frame& frame) {
  if (!Exists(frame, Entity())) return;
  const auto* h = frame.Get<InteractableHideoutFields>(Entity());
  // Stops the glow of a looted closet even when this view never received the opening event that
  // would have stopped it in OnOpen.
  if (h != nullptr && h->isLooted && closetGlowVFX != nullptr) closetGlowVFX->Stop();
}

const char* ClosetAnimHandler::Sound(const char* locker, const char* closet) const {
  return hideType == HideTypes::Locker ? locker : closet;
}

// The name and the hash must stand for the same motion, as callers pass them separately. The name
// and time are recorded even when there is no animator.
void ClosetAnimHandler::DoorMotion(const char* trigger, int hash) {
  if (anim != nullptr) anim->SetTrigger(hash);
  lastDoorMotion = trigger;
  lastDoorMotionAt = Time::GameTime();
}

void ClosetAnimHandler::OnOpen(EntityRef character) {
  DoorMotion("looting", lootingHash);
  SoundEngine::PostEvent(Sound("Scene_LockerOpen", "Scene_ClosetOpen"), entityView != nullptr ? entityView->gameObject() : gameObject());
  if (handVFX != nullptr) handVFX->Emit(1);
  if (closetGlowVFX != nullptr) closetGlowVFX->Stop();
  // Everyone sees and hears the door; the camera and the report belong to the local player alone.
  if (!IsLocal(character)) return;
  SetCamPlayer();
  ReportInteraction(character, hideType == HideTypes::Locker ? "Locker" : "Closet");
}

void ClosetAnimHandler::OnHideIn(EntityRef character) {
  DoorMotion("opening", openingHash);
  SoundEngine::PostEvent(Sound("Scene_LockerEnterClose", "Scene_ClosetEnterClose"),
                         entityView != nullptr ? entityView->gameObject() : gameObject());
  if (handVFX != nullptr) handVFX->Clear();
  if (closetGlowVFX != nullptr) closetGlowVFX->Stop();
  // The inside sound follows the watched character, so a spectator hears it too, whereas the
  // camera below moves only for the local one.
  const EntityRef watched = MatchViewHooks::Current().Watched();
  if (watched.IsValid() && watched == character) SoundEngine::PostEvent("Character_Inside", AppPhaseSource::AppObject());
  if (!IsLocal(character)) return;
  // Only the camera switch waits for delayTime; the analytics report goes out at once.
  SetCamCloset(delayTime);
  auto& hooks = WorldViewHooks::Current();
  if (const Frame* f = Predicted(); hooks.hideAnalytics && f != nullptr)
    hooks.hideAnalytics(hooks.Place(*f, character, hideType == HideTypes::Locker ? "Locker" : "Closet"));
}

void ClosetAnimHandler::OnHideOut(EntityRef character) {
  const EntityRef watched = MatchViewHooks::Current().Watched();
  // The door moves only when a valid watched character is someone other than the one leaving.
  if (watched.IsValid() && watched != character) DoorMotion("opening", openingHash);
  SoundEngine::PostEvent(Sound("Scene_LockerGetOut", "Scene_ClosetGetOut"),
                         entityView != nullptr ? entityView->gameObject() : gameObject());
  if (closetGlowVFX != nullptr) closetGlowVFX->Stop();
  if (IsLocal(character)) SetCamPlayer();
}

// Safe to call repeatedly: when the player camera is already wanted, it returns before touching
// sequences or panels.
void ClosetAnimHandler::SetCamPlayer() {
  if (camMode == CamModes::Player) return;
  camMode = CamModes::Player;
  // A character may leave while DoSetCamCloset is still waiting. Without this stop, the sequence
  // would later switch to the closet camera although the player is already out.
  StopAllSequences();
  // A sequence stopped after showing the wait panel never reaches its own call to hide it, so it
  // is hidden here.
  HideWaitPanel();
  if (mainCloset != nullptr) mainCloset->SetActive(true);
  if (mainDoor != nullptr) mainDoor->SetActive(true);
  if (maskCloset != nullptr) maskCloset->SetActive(false);
  if (CameraManager::instance != nullptr) CameraManager::instance->ActivePlayerCam();
  ShowMeshes(true, 0);
}

void ClosetAnimHandler::SetCamCloset(float delay) {
  if (camMode == CamModes::Hide) return;
  // Set before the wait, not after it: a second hide event then does not restart the delay, and
  // SetCamPlayer knows there is a pending switch to cancel.
  camMode = CamModes::Hide;
  StopAllSequences();
  HideWaitPanel();
  StartSequence(DoSetCamCloset(delay));
}

// With a delay of 1 second and a fade time of 0.2, the panel appears and the character's meshes
// vanish at 1 second, and the camera switches at 1.5. The extra 0.3 seconds let the fade finish
// before the cut.
Sequence ClosetAnimHandler::DoSetCamCloset(float delay) {
  co_await WaitSeconds(delay);
  auto& hooks = WorldViewHooks::Current();
  if (hooks.showWaitPanel) hooks.showWaitPanel(0.2f);
  ShowMeshes(false, 0);
  co_await WaitSeconds((hooks.waitPanelFadeTime ? hooks.waitPanelFadeTime() : 0.2f) + 0.3f);
  SetCamCloset();
  HideWaitPanel();
}

// Swaps the closet's outer parts for the mask even when there is no camera to switch. It leaves
// camMode alone, so the delayed overload must have set it.
void ClosetAnimHandler::SetCamCloset() {
  if (mainCloset != nullptr) mainCloset->SetActive(false);
  if (mainDoor != nullptr) mainDoor->SetActive(false);
  if (maskCloset != nullptr) maskCloset->SetActive(true);
  CameraManager* cams = CameraManager::instance;
  if (cams == nullptr || cams->cameraCloset == nullptr) return;
  Transform& closetCam = cams->cameraCloset->transform();
  // Without a camPoint the camera takes the closet's own placement. It is placed before
  // ActiveClosetCam raises its priority, so the view does not start from the last closet used.
  const Transform& at = camPoint != nullptr ? *camPoint : transform();
  closetCam.SetPosition(at.position());
  closetCam.SetRotation(at.rotation());
  cams->closetFieldOfView = fieldOfView;
  cams->ActiveClosetCam();
}

// Acts on the local player's model whichever character raised the event, so callers check IsLocal
// first or, as in Reconcile, look at the local character's own fields.
void ClosetAnimHandler::ShowMeshes(bool show, float delay) {
  GameDirector* director = GameDirector::instance;
  if (director == nullptr || director->localPlayerView == nullptr) return;
  // A positive delay goes through a sequence that calls back with 0, which ends the recursion. The
  // director and view are then looked up afresh, as they may have changed during the wait.
  if (delay > 0) {
    StartSequence(DoShowMeshesDelay(show, delay));
    return;
  }
  CharacterModelsManager* models = director->localPlayerView->characterModelsManager;
  if (models != nullptr && models->CommonModel != nullptr) models->CommonModel->ShowMeshes(show);
}

Sequence ClosetAnimHandler::DoShowMeshesDelay(bool show, float delay) {
  co_await WaitSeconds(delay);
  ShowMeshes(show, 0);
}

// --- chests ---

void ChestAnimHandler::Awake() { openHash = StringToHash("open"); }

void ChestAnimHandler::OnEnable() {
  ViewCallbacks::OnEnable();
  SimulationEvents::Subscribe<EventCharacterOpenChestAction>(this, [this](const EventCharacterOpenChestAction& e) {
    if (e.chest != Entity()) return;
    NoteEvent(e.tick);
    // The chest opens for whichever character used it; ReportInteraction filters out all but the
    // local one.
    SetOpen(true);
    OnChestOpenVFXAction();
    ReportInteraction(e.character, "Chest");
  });
}

void ChestAnimHandler::OnDisable() {
  SimulationEvents::UnsubscribeListener(this);
  ViewCallbacks::OnDisable();
}

void ChestAnimHandler::Reconcile(const Frame& verified) {
  // Shown open from a predicted opening that the verified frame, past that tick, does not
  // have: the lid goes back down (and the verified opening, when it comes, opens it again).
  if (!shownOpen || !Exists(verified, Entity())) return;
  const InteractableFields* i = verified.Get<InteractableFields>(Entity());
  // A chest without these fields stays as shown; only a definite unused state closes it.
  if (i != nullptr && !i->IsUsed) {
    // Also clears shownOpen, so later calls return early and the glow is not started again each
    // time.
    SetOpen(false);
    if (LODLid != nullptr) LODLid->SetLocalRotation(Quaternion::Identity());
    if (chestGlowVFX != nullptr) chestGlowVFX->Play();
  }
}

void ChestAnimHandler::UpdateState(const Frame& frame) {
  if (!Exists(frame, Entity())) return;
  const InteractableFields* i = frame.Get<InteractableFields>(Entity());
  // An unused chest is left alone here, since closing a mispredicted one is the work of Reconcile.
  if (i == nullptr || !i->IsUsed) return;
  SetOpen(true);
  OnChestOpenVFXAction();
}

void ChestAnimHandler::SetOpen(bool open) {
  // Recorded even without an animator, because Reconcile relies on it to know that there is an
  // opening to take back.
  shownOpen = open;
  if (anim != nullptr) anim->SetBool(openHash, open);
}

void ChestAnimHandler::OnChestOpenVFXAction() {
  if (chestGlowVFX != nullptr) chestGlowVFX->Stop();
  if (handVFX != nullptr) handVFX->Emit(1);
  // The lid is tilted directly, apart from the animator's flag, so Reconcile has to reset this
  // rotation as well as call SetOpen(false).
  if (LODLid != nullptr) LODLid->SetLocalRotation(Quaternion::Euler(-35, 0, 0));
}

}  // namespace ht
