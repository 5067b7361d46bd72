/*
 * Builds the scene objects of a running match and answers the match director's calls with them.
 * AddMatchWorld wires the cameras and input components together, then Awake registers the view as
 * the installed MatchWorld and fills hook functions that other code calls. A typical director call
 * goes first to the headless world and then to the view object concerned, if its instance exists
 * at that moment. That null check lets the HUD, spectate points or input source come and go
 * independently of this view. OnDestroy takes the hooks out again, so none outlives the scene's
 * view.
 */
#include "client/view/world/match_world_view.h"

#include "client/foundation/character_view_signals.h"
#include "client/foundation/game_settings.h"
#include "client/online/game_director.h"
#include "client/online/headless_match.h"
#include "client/view/characters/character_animation_view.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/camera_follow.h"
#include "client/view/world/camera_manager.h"
#include "client/view/world/closet_chest_views.h"
#include "client/view/world/combat_hud.h"
#include "client/view/world/end_cinematic.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/input_manager.h"
#include "client/view/world/match_controls.h"
#include "client/view/world/my_local_input.h"
#include "client/view/world/spectate_points.h"
#include "client/view/world/touch_manager.h"
#include "client/view/world/tracker.h"
#include "client/view/world/world_drawing.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/camera.h"
#include "platform/engine/controller_input.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "platform/engine/virtual_camera.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"

namespace ht {

namespace {
HeadlessMatchWorld& Headless() { return HeadlessMatchWorld::Instance(); }
}  // namespace

MatchWorldView* AddMatchWorld(Scene& scene) { return AddMatchWorld(GameObject::Create("MatchWorld", scene)); }

// Order matters here: the components' pointers are filled in before ActivePlayerCam picks the
// first camera, and the view comes last because it needs the follow rig, the manager and the
// controls.
MatchWorldView* AddMatchWorld(GameObject* root) {
  Transform* parent = &root->transform();
  root->AddComponent<InputManager>();
  root->AddComponent<TouchManager>();
  root->AddComponent<MyLocalInput>();

  GameObject* rig = GameObject::Create("CameraRig", parent);
  GameObject* cameraObj = GameObject::Create("CameraObj", &rig->transform());
  auto* follow = rig->AddComponent<CameraFollow>();
  follow->CameraObj = &cameraObj->transform();
  // The camera object hangs behind the rig's pivot on its local z axis, so turning the rig swings
  // the camera around the pivot. With a currentDistance of 5 it would start at (0, 0, -5).
  cameraObj->transform().SetLocalPosition({0, 0, -follow->currentDistance});

  GameObject* path = GameObject::Create("CameraMapPath", parent);
  GameObject* move = GameObject::Create("CameraMapPathMove", &path->transform());
  GameObject* focus = GameObject::Create("CameraMapPathFocus", &path->transform());
  GameObject* closet = GameObject::Create("CameraCloset", parent);
  GameObject* main = GameObject::Create("Main Camera", parent);
  auto* cam = main->AddComponent<Camera>();
  auto* brain = main->AddComponent<CameraBrain>();

  auto* manager = root->AddComponent<CameraManager>();
  manager->brain = brain;
  manager->cam = cam;
  manager->cameraPlayer = cameraObj->AddComponent<VirtualCamera>();
  manager->cameraMap = move->AddComponent<VirtualCamera>();
  // The fly-over camera sits on the moving point but looks at the separate focus point, so
  // position and aim can be moved independently.
  manager->cameraMap->lookAt = &focus->transform();
  manager->cameraCloset = closet->AddComponent<VirtualCamera>();
  manager->cameraMapPath = &path->transform();
  manager->cameraMapPathMove = &move->transform();
  manager->cameraMapPathFocus = &focus->transform();
  // Needs the manager's brain and camera fields set above; it makes the player camera the starting
  // one until a fly-over is asked for.
  manager->ActivePlayerCam();

  // Who a defeated player can watch, and the end cinematic's stage: both go with the scene.
  root->AddComponent<SpectatePoints>();
  GameObject::Create("SceneExternalAnim", parent)->AddComponent<EndCinematicStage>();

  // These pointers are assigned after AddComponent returns, so Awake must not rely on them, and it
  // does not read them.
  auto* view = root->AddComponent<MatchWorldView>();
  view->follow = follow;
  view->cameras = manager;
  view->controls = root->AddComponent<MatchControls>();
  // Until the fly-over has led into play, the controls stay hidden.
  view->controls->Canvas()->SetActive(false);
  return view;
}

void MatchWorldView::Awake() {
  instance = this;
  // A new match's scene: whatever camera the last match's hideouts chose, this one starts
  // behind the player.
  ClosetAnimHandler::ResetCamMode();
  MatchWorld::Install(this);
  // The hooks capture nothing and look up the static instance on each call. Without a follow
  // camera they answer with a zero position, zero distance or identity rotation instead of
  // touching a dead object.
  MatchViewHooks& hooks = MatchViewHooks::Current();
  hooks.followCameraPosition = [] {
    return CameraFollow::instance != nullptr && CameraFollow::instance->CameraObj != nullptr
               ? CameraFollow::instance->CameraObj->position()
               : Vector3{};
  };
  hooks.followCameraDistance = [] { return CameraFollow::instance != nullptr ? CameraFollow::instance->currentDistance : 0.0f; };
  hooks.followCameraRotation = [] {
    return CameraFollow::instance != nullptr ? CameraFollow::instance->transform().rotation() : Quaternion::Identity();
  };
  hooks.updateZoom = [](EntityRef e) {
    if (CameraFollow::instance != nullptr) CameraFollow::instance->UpdateZoom(e);
  };
  // Ends the local jump flag that MyLocalInput::InitJump raises; while the flag is up, the
  // dragBlocked hook below reports true.
  CharacterAnimationHooks::Current().clearLocalJump = [] {
    if (MyLocalInput::instance != nullptr) MyLocalInput::instance->isJumping = false;
  };
  InputManager::dragBlocked = [] { return MyLocalInput::instance != nullptr && MyLocalInput::instance->isJumping; };
  InputManager::screenFactor = [] { return GameSettings::factorScreen(); };
  WorldDrawing::Install();
}

void MatchWorldView::OnDestroy() {
  // If a newer view has already replaced this one as instance, the hooks belong to that view.
  // Clearing them here would cut off the new match, so the older view leaves without touching
  // them.
  if (instance != this) return;
  instance = nullptr;
  // The HUD holds this scene's controls: it rests until its panel goes with the match.
  if (UIManager::instance != nullptr) UIManager::instance->gameObject()->SetActive(false);
  MatchWorld::Install(nullptr);
  MatchViewHooks& hooks = MatchViewHooks::Current();
  hooks.followCameraPosition = nullptr;
  hooks.followCameraDistance = nullptr;
  hooks.followCameraRotation = nullptr;
  hooks.updateZoom = nullptr;
  CharacterAnimationHooks::Current().clearLocalJump = nullptr;
  InputManager::dragBlocked = nullptr;
  InputManager::screenFactor = nullptr;
  WorldDrawing::Uninstall();
  ClosetAnimHandler::ResetCamMode();
}

void MatchWorldView::LateUpdate() {
  // The stick's knob shows where the thumb holds it.
  if (controls == nullptr) return;
  // Both objects are looked up by name every frame, and a missing one simply leaves the knob where
  // it is.
  GameObject* stick = controls->Find("Stick");
  GameObject* knob = controls->Find("Knob");
  if (stick == nullptr || knob == nullptr) return;
  auto* s = stick->GetComponent<OnScreenStick>();
  auto* rt = knob->GetComponent<RectTransform>();
  // The stick's value is scaled by 110 canvas units per axis: a value of (0.5, -1) puts the knob
  // at (55, -110).
  if (s != nullptr && rt != nullptr) rt->anchoredPosition = {s->value().x * 110, s->value().y * 110};
}

EntityRef MatchWorldView::ViewEntity(const PlayerView* view) { return Headless().ViewEntity(view); }
GameObject* MatchWorldView::ViewObject(const PlayerView* view) { return Headless().ViewObject(view); }

// The headless world is told even about a null view, while the camera part needs a real one. The
// follow camera switches to the new player view first, then its zoom is updated for that view's
// entity.
void MatchWorldView::FollowView(PlayerView* view) {
  Headless().FollowView(view);
  if (follow == nullptr || view == nullptr) return;
  follow->ChangePlayerView();
  follow->UpdateZoom(view->Entity());
}

void MatchWorldView::StartMapCamera(PlayerView* view) {
  // Here the call is entered by name in the headless world's list rather than forwarded to a
  // method; the fly-over itself is run by the camera manager.
  Headless().calls.push_back("StartMapCamera");
  if (cameras != nullptr) cameras->ActiveMapCam(view);
}

// Without a camera manager the answer is false, so nobody waits for a fly-over that cannot run.
bool MatchWorldView::MapCameraMoving() { return cameras != nullptr && cameras->pathIsMoving; }

void MatchWorldView::PlayerCamera() {
  Headless().PlayerCamera();
  if (cameras != nullptr) cameras->ActivePlayerCam();
}

void MatchWorldView::SetHudActive(bool active) {
  Headless().SetHudActive(active);
  // Stored even when no HUD exists yet, because the instance check below would otherwise lose the
  // request.
  hudShown = active;
  if (UIManager::instance != nullptr) UIManager::instance->gameObject()->SetActive(active);
  if (controls != nullptr && controls->Canvas() != nullptr) controls->Canvas()->SetActive(active);
}

void MatchWorldView::HideHudWaitPanel() { Headless().HideHudWaitPanel(); }
void MatchWorldView::RefreshHud(const Frame& verified, EntityRef character) {
  Headless().RefreshHud(verified, character);
  if (UIManager::instance != nullptr) UIManager::instance->UpdateUI(verified, character);
}

void MatchWorldView::ChangeTrackList(PlayerView* view) {
  Headless().ChangeTrackList(view);
  // The tracker is rebuilt from a verified frame, so it is skipped while there is none or when the
  // view is null. The HUD is still told of the change in both cases, and receives the null view as
  // it is.
  const Frame* verified = UIManager::Verified();
  if (TrackerManager::instance != nullptr && verified != nullptr && view != nullptr)
    TrackerManager::instance->ChangeTrackList(*verified, view->Entity());
  if (UIManager::instance != nullptr) UIManager::instance->ChangePlayerView(view);
}
void MatchWorldView::ClearDamageMarks() {
  Headless().ClearDamageMarks();
  if (PanelDamage::instance != nullptr) PanelDamage::instance->DisableDamageMarks();
}
double MatchWorldView::MatchTimeSeconds() {
  // The HUD's match time: the running match's portal phases end to end (notification,
  // appearance, end) on its map, the same for the whole match.
  const auto& info = MasterData::gameInfoData();
  const int32_t idMap = MasterData::currentMap();
  // Without master data, or with a map index outside the list, the headless world's time is used.
  // With three maps, indexes 0 to 2 are accepted, while -1 and 3 fall back.
  if (info == nullptr || idMap < 0 || idMap >= int32_t(info->listMaps.size())) return Headless().MatchTimeSeconds();
  const GameInfoData::Map& map = info->listMaps[size_t(idMap)];
  // Casting the first term makes the additions run in double. Phases of 120, 30 and 45 seconds
  // give 195.
  return double(map.portalTimeNotification) + map.portalTimeAppear + map.portalTimeEnd;
}

void MatchWorldView::AllowMultiTouch() {
  Headless().AllowMultiTouch();
  Input::SetMultiTouchEnabled(true);
}

void MatchWorldView::ResetAttackButtons() {
  Headless().ResetAttackButtons();
  if (InputManager::instance != nullptr) InputManager::instance->ResetAttackButton();
}

void MatchWorldView::SendLastInput() {
  Headless().SendLastInput();
  if (MyLocalInput::instance != nullptr) MyLocalInput::instance->SendLastInput();
}

void MatchWorldView::SetInitSpectatePoint(EntityRef character) {
  Headless().SetInitSpectatePoint(character);
  if (SpectatePoints::instance != nullptr) SpectatePoints::instance->SetInit(character);
}

void MatchWorldView::CheckSpectateDeads() {
  Headless().CheckSpectateDeads();
  const SimulationRunner* runner = SimulationRunner::running;
  // The verified frame is read from a runner that is still running; otherwise the pointer stays
  // null and the check for defeated players is skipped.
  const Frame* verified = runner != nullptr && runner->IsRunning() ? runner->VerifiedFrame() : nullptr;
  if (SpectatePoints::instance != nullptr && verified != nullptr) SpectatePoints::instance->CheckDeads(*verified);
}

// Unlike the other calls, this one goes to either the headless world or the stage, not to both.
// The finished callback is moved into whichever plays the cinematic, so it has a single owner and
// is not run twice by two players.
void MatchWorldView::PlayCinematic(const EndCinematic& cinematic, std::function<void()> finished) {
  if (EndCinematicStage::instance == nullptr) {
    Headless().PlayCinematic(cinematic, std::move(finished));
    return;
  }
  EndCinematicStage::instance->Play(cinematic, std::move(finished));
}

}  // namespace ht
