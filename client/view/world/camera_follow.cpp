#include "client/view/world/camera_follow.h"

#include <algorithm>
#include <cmath>

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/game_settings.h"
#include "client/online/game_director.h"
#include "client/online/simulation_events.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/my_local_input.h"
#include "client/view/world/world_catalogue.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"

namespace ht {

namespace {
float ToFloat(FP v) { return float(v.raw) / 65536.0f; }
// llround(v * 65536), without the library call (ten a look): a float times a power of two
// is exact in a double, and so is adding a half to it whenever the half changes the
// truncated result (a value under 2^-31 truncates to 0 either way), so truncating the sum
// rounds halves away from zero as llround does. Values far out of range take llround.
FP ToFP(float v) {
  const double scaled = double(v) * 65536.0;
  if (!(std::abs(scaled) < 0x1p52)) return FP::FromRaw(static_cast<int64_t>(std::llround(scaled)));
  return FP::FromRaw(static_cast<int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5)));
}
FPVector3 ToFP(Vector3 v) { return {ToFP(v.x), ToFP(v.y), ToFP(v.z)}; }

bool InMatchPhase() {
  const AppPhase phase = AppPhaseSource::read ? AppPhaseSource::read() : AppPhase::Splash;
  return phase == AppPhase::Tutorial || phase == AppPhase::Game;
}

PlayerView* Watched() { return GameDirector::instance != nullptr ? GameDirector::instance->currentPlayerView : nullptr; }
PlayerView* Local() { return GameDirector::instance != nullptr ? GameDirector::instance->localPlayerView : nullptr; }
SimulationRunner* Runner() {
  return GameDirector::instance != nullptr ? GameDirector::instance->Runner() : SimulationRunner::running;
}
}  // namespace

void CameraFollow::Awake() {
  instance = this;
  if (const GameInfoData::Gameplay* g = WorldCatalogue::Gameplay()) {
    minDistance = ToFloat(g->cameraMinDistance);
    maxDistance = ToFloat(g->cameraMaxDistance);
    maxDistanceHorror = ToFloat(g->cameraMaxDistanceHorror);
    smoothDistance = ToFloat(g->cameraSmoothDistance);
    minRadiusRay = ToFloat(g->cameraMinRadiusRay);
    maxRadiusRay = ToFloat(g->cameraMaxRadiusRay);
    stepRay = ToFloat(g->cameraStepRay);
  }
  // A step of zero would never end a search.
  if (!(stepRay > 0)) stepRay = 0.05f;
  zoomActive = false;
  currentDistance = finalDistance = currentMaxDistance = maxDistance;
  currentRadiusRay = maxRadiusRay;
  initialized = false;
}

void CameraFollow::OnEnable() {
  ViewCallbacks::OnEnable();
  if (subscribed) return;
  subscribed = true;
  EventsManager::OnLateUpdate.Subscribe(EventsManager::ActionEvent(this, &CameraFollow::LateStep));
  auto watchedIs = [](EntityRef character) {
    PlayerView* w = Watched();
    return w != nullptr && w->Entity() == character;
  };
  SimulationEvents::Subscribe<EventCharacterAimState>(this, [this, watchedIs](const EventCharacterAimState& e) {
    if (watchedIs(e.character)) ChangeZoom(bool(e.active));
  });
  SimulationEvents::Subscribe<EventCharacterSelectWeapon>(this, [this, watchedIs](const EventCharacterSelectWeapon& e) {
    if (!watchedIs(e.character)) return;
    SimulationRunner* runner = Runner();
    const Frame* verified = runner != nullptr ? runner->VerifiedFrame() : nullptr;
    const CharacterFields* c = verified != nullptr ? verified->Get<CharacterFields>(e.character) : nullptr;
    maxZoomValue = c != nullptr ? ToFloat(WorldCatalogue::SlotZoom(*verified, *c, e.weaponSlot)) : 0.0f;
    ChangeZoom(zoomActive);
  });
  SimulationEvents::Subscribe<EventCharacterTurnIntoBoss>(this, [this, watchedIs](const EventCharacterTurnIntoBoss& e) {
    if (watchedIs(e.character)) currentMaxDistance = e.active ? maxDistanceHorror : maxDistance;
  });
}

void CameraFollow::OnDisable() {
  ViewCallbacks::OnDisable();
  if (!subscribed) return;
  subscribed = false;
  EventsManager::OnLateUpdate.Unsubscribe(EventsManager::ActionEvent(this, &CameraFollow::LateStep));
  SimulationEvents::UnsubscribeListener(this);
  if (twZoom) twZoom->Kill();
}

void CameraFollow::OnDestroy() {
  if (instance == this) instance = nullptr;
}

float CameraFollow::maxDisZoomCombo() const {
  // The zoom never brings the maximum below the minimum distance.
  return std::max(currentMaxDistance - zoomValue, minDistance);
}

float CameraFollow::RadiusFor(float distance) const {
  const float range = maxDisZoomCombo() - minDistance;
  if (!(range > 1e-6f)) return minRadiusRay;  // no range: the smallest sphere
  return minRadiusRay + (distance - minDistance) / range * (maxRadiusRay - minRadiusRay);
}

void CameraFollow::PlaceCamera(float distance) {
  if (CameraObj != nullptr) CameraObj->SetLocalPosition(Vector3{0, 0, -distance});
}

void CameraFollow::ChangePlayerView() {
  PlayerView* view = Watched();
  if (view == nullptr || !InMatchPhase() || view->CameraDirection == nullptr) return;
  transform().SetPosition(view->CameraDirection->position());
  CameraFollowObj = view->CameraDirection;
  const Vector3 f = view->transform().rotation() * Vector3{0, 0, 1};
  const float yaw = float(std::atan2(f.x, f.z) * 180.0 / 3.14159265358979323846);
  transform().SetRotation(Quaternion::Euler(-ToFloat(view->currentRotation.Y), yaw, 0));
  initialized = false;
}

void CameraFollow::ChangeZoom(bool active) {
  zoomActive = active;
  if (twZoom) twZoom->Kill();
  twZoom = Tweens::To([this] { return zoomValue; }, [this](float v) { zoomValue = v; }, active ? maxZoomValue : 0.0f,
                      active ? zoomInDuration : zoomOutDuration);
  twZoom->SetEase(Ease::InOutSine)->SetTarget(gameObject());
}

void CameraFollow::UpdateZoom(EntityRef entity) {
  SimulationRunner* runner = Runner();
  const Frame* verified = runner != nullptr ? runner->VerifiedFrame() : nullptr;
  const CharacterFields* c = verified != nullptr ? verified->Get<CharacterFields>(entity) : nullptr;
  if (c != nullptr) ChangeZoom(bool(c->isAim));
}

void CameraFollow::LateStep() {
  PlayerView* watched = Watched();
  if (!InMatchPhase() || watched == nullptr) return;
  if (SimulationRunner* runner = Runner()) {
    const float r = static_cast<float>(GameSettings::PredictionCullingRadius());
    const Vector3 centre = transform().position() + transform().rotation() * Vector3{0, 0, r - 3};
    runner->SetPredictionArea(ToFP(centre), ToFP(r));
  }
  // Read the watched view's own pivot each frame: a view made again (a character the
  // tutorial or a rejoin builds anew) leaves a kept pointer to the old, destroyed one.
  CameraFollowObj = watched->CameraDirection;
  if (CameraFollowObj == nullptr) return;
  transform().SetPosition(CameraFollowObj->position());
  PlaceCamera(currentDistance);
  PlayerView* local = Local();
  if (local == nullptr) return;
  FPVector2 rotation;
  if (watched == local) {
    if (MyLocalInput::instance == nullptr) return;
    rotation = MyLocalInput::instance->fullRotation;
  } else {
    rotation = watched->currentRotation;
  }
  const Quaternion target = Quaternion::Euler(-ToFloat(rotation.Y), ToFloat(rotation.X), 0);
  const float t = std::clamp(Time::DeltaTime() * 10.0f, 0.0f, 1.0f);
  const Quaternion from = transform().rotation();
  // A normalised linear blend, the short way round.
  const float dot = from.x * target.x + from.y * target.y + from.z * target.z + from.w * target.w;
  const float s = dot < 0 ? -1.0f : 1.0f;
  Quaternion q{from.x + (s * target.x - from.x) * t, from.y + (s * target.y - from.y) * t,
               from.z + (s * target.z - from.z) * t, from.w + (s * target.w - from.w) * t};
  const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  if (n > 0) transform().SetRotation({q.x / n, q.y / n, q.z / n, q.w / n});
}

bool CameraFollow::BlockedAt(const Frame& f, Vector3 p, bool& atRig) {
  const Vector3 rig = transform().position();
  const Vector3 d = p - rig;
  atRig = d.x * d.x + d.y * d.y + d.z * d.z == 0;
  if (atRig) return false;
  return looks.Blocked(f, ToFP(p), ToFP(currentRadiusRay), ToFP(rig));
}

void CameraFollow::Search(const Frame& verified, EntityRef watched) {
  auto cameraAt = [&] { return CameraObj != nullptr ? CameraObj->position() : transform().position(); };
  bool atRig = false;
  pulledIn = false;
  // Whether the camera's place was found free (and not at the rig) by the pull-in's last
  // look and has not moved since: the push-out then starts one step out without looking
  // there again (the same casts against the same frame give the same answer).
  bool freeHere = false;
  looks.Against(verified, MasterData::gameExtraData().layerSetup.cameraFollowMask);
  // 1. Pull in while blocked (or at the rig).
  while (finalDistance > minDistance) {
    const bool blocked = BlockedAt(verified, cameraAt(), atRig);
    if (!blocked && !atRig) {
      freeHere = true;
      break;
    }
    finalDistance -= stepRay;
    RecomputeRadius();
    PlaceCamera(finalDistance);
    pulledIn = true;
  }
  // 2. The weapon's zoom, read once per watched character.
  if (!initialized) {
    initialized = true;
    const CharacterFields* c = verified.Get<CharacterFields>(watched);
    maxZoomValue = c != nullptr ? ToFloat(WorldCatalogue::SlotZoom(verified, *c, c->selectedItem)) : 0.0f;
    ChangeZoom(zoomActive);
  }
  // 3. Push out while free.
  const float limit = maxDisZoomCombo();
  if (!pulledIn && finalDistance < limit) {
    do {
      if (!freeHere && BlockedAt(verified, cameraAt(), atRig) && !atRig) break;
      freeHere = false;
      finalDistance += stepRay;
      RecomputeRadius();
      PlaceCamera(finalDistance);
    } while (finalDistance < limit);
    if (finalDistance < limit) {
      finalDistance -= stepRay;
      RecomputeRadius();
    }
  }
  // 4. Within the range.
  finalDistance = std::clamp(finalDistance, minDistance, limit);
  RecomputeRadius();
}

void CameraFollow::OnUpdateView(SimulationRunner& game) {
  PlayerView* watched = Watched();
  if (!InMatchPhase() || watched == nullptr) return;
  const Frame* verified = game.VerifiedFrame();
  if (verified == nullptr || !verified->Exists(watched->Entity())) return;
  if (searchEnabled) Search(*verified, watched->Entity());
  // 5. The visible distance follows smoothly.
  const float t = std::clamp(Time::DeltaTime() * smoothDistance, 0.0f, 1.0f);
  currentDistance += (finalDistance - currentDistance) * t;
  PlaceCamera(currentDistance);
}

}  // namespace ht
