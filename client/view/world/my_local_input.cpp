/*
 * Turns the player's controls into the input record that the simulation runner polls for.
 * fullRotation is the shared state: drags in PollInput, auto-aim in OnUpdate and the jump and hide
 * events all change it, and the next poll sends the result. Subscribe is repeated on every update
 * because the runner can appear or restart after this object, and it does nothing while the
 * current poll subscription is alive. The local view is taken from a signal and dropped once the
 * director no longer holds the same one.
 */
#include "client/view/world/my_local_input.h"

#include <algorithm>
#include <cmath>

#include "client/foundation/character_view_signals.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/game_settings.h"
#include "client/foundation/tarvosk_utils.h"
#include "client/online/game_director.h"
#include "client/online/simulation_events.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/camera_follow.h"
#include "client/view/world/input_manager.h"
#include "client/view/world/world_catalogue.h"
#include "platform/engine/clock.h"
#include "platform/engine/transform.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/input.h"

namespace ht {

namespace {
// Fixed point with 16 fractional bits, rounded to the nearest step: 1.5 becomes raw 98304.
FP ToFP(float v) { return FP::FromRaw(static_cast<int64_t>(std::llround(double(v) * 65536.0))); }
using Key = InputManager::ButtonType;
}  // namespace

bool MyLocalInput::ReadRecord(const std::vector<uint8_t>& wire, Record& out) {
  WireInput w;
  // On a failed decode out keeps its old contents, so callers must check the result before using
  // it.
  if (!DecodeWireInput(wire, w, nullptr)) return false;
  out = {w.AngleX, w.AngleY, w.EncodedDirection, w.WeaponSlot, w.buttonsDown};
  return true;
}

// The result lies above -180 and up to and including 180. The remainder keeps the sign of the
// input, hence a correction on both sides: 725 gives 5, 190 gives -170, and -180 gives 180.
FP MyLocalInput::FoldAngle(FP degrees) {
  // A drag times a large sensitivity can be several turns: fold all of them.
  const int64_t turn = int64_t{360} * FP::kOneRaw;
  int64_t r = degrees.raw % turn;
  if (r > 180 * FP::kOneRaw) r -= turn;
  if (r <= -180 * FP::kOneRaw) r += turn;
  return FP::FromRaw(r);
}

void MyLocalInput::Awake() { instance = this; }

void MyLocalInput::Start() {
  // Tells OnDestroy that there are subscriptions to undo; an object destroyed before Start has
  // none.
  started = true;
  localViewId = CharacterViewSignals::OnLocalPlayerInstantiated.Add([this](PlayerView* v) { OnLocalPlayerInstantiated(v); });
  EventsManager::OnUpdate.Subscribe(EventsManager::ActionEvent(this, &MyLocalInput::OnUpdate));
  Subscribe();
}

void MyLocalInput::OnDestroy() {
  if (started) {
    Unsubscribe();
    CharacterViewSignals::OnLocalPlayerInstantiated.Remove(localViewId);
    EventsManager::OnUpdate.Unsubscribe(EventsManager::ActionEvent(this, &MyLocalInput::OnUpdate));
  }
  if (instance == this) instance = nullptr;
}

void MyLocalInput::Subscribe() {
  // The director's runner takes precedence; the globally running one is used when there is no
  // director.
  SimulationRunner* runner = GameDirector::instance != nullptr ? GameDirector::instance->Runner() : SimulationRunner::running;
  if (runner == nullptr) return;
  if (runner == subscribedRunner && runner->HasInputPoll(pollId)) return;
  // Only a change of runner drops the old subscription and registers the event handlers anew. A
  // restart on the same runner renews just the poll, which keeps the handlers from being
  // registered twice.
  if (runner != subscribedRunner) {
    Unsubscribe();
    subscribedRunner = runner;
    SubscribeEvents();
  }
  // A new match on the same runner (its Start ended the last subscription): again.
  pollId = runner->SubscribeInputPoll([this](int, SimulationRunner::InputAnswer& answer) {
    answer.answered = PollInput(answer.input);
    answer.repeatable = true;
  });
}

// The handlers are registered under this object as listener, which is how Unsubscribe removes all
// of them in one call.
void MyLocalInput::SubscribeEvents() {
  SimulationEvents::Subscribe<EventCharacterJumpAction>(this, [this](const EventCharacterJumpAction& e) { JumpAction(e.character, e.finalRotation); });
  SimulationEvents::Subscribe<EventCharacterInitJump>(this, [this](const EventCharacterInitJump& e) { InitJump(e.character); });
  SimulationEvents::Subscribe<EventCharacterInitHide>(this, [this](const EventCharacterInitHide& e) { InitHide(e.character, e.finalRotation); });
  SimulationEvents::Subscribe<EventCharacterExitHide>(this, [this](const EventCharacterExitHide& e) { ExitHide(e.character); });
}

void MyLocalInput::Unsubscribe() {
  // Only a runner still running can hold the subscription (a shut-down one dropped it).
  if (subscribedRunner != nullptr && SimulationRunner::running == subscribedRunner) subscribedRunner->UnsubscribeInputPoll(pollId);
  subscribedRunner = nullptr;
  pollId = 0;
  SimulationEvents::UnsubscribeListener(this);
}

bool MyLocalInput::PollInput(std::vector<uint8_t>& wire) {
  GameDirector* director = GameDirector::instance;
  if (_localPlayerView != nullptr && (director == nullptr || director->localPlayerView != _localPlayerView))
    _localPlayerView = nullptr;  // that view went: the next match's is taken
  const bool inPlay = director != nullptr && director->gameState == GameDirector::GameState::Game;
  // Returns false, meaning no input for this poll, when there is no local view, no match in play
  // and no last input requested.
  if (_localPlayerView == nullptr && !sendLastInput && !inPlay) return false;
  // The request is used up by this poll, so SendLastInput forces one answer rather than a stream
  // of them.
  sendLastInput = false;
  InputManager* controls = InputManager::instance;
  Input record;
  WireInput out;
  if (controls != nullptr) {
    record.SetDirection({ToFP(controls->StickMovement.x), ToFP(controls->StickMovement.y)});
    const Vector2 d = controls->GetDelta();
    const bool aiming = CameraFollow::instance != nullptr && CameraFollow::instance->zoomActive;
    const float sensitivity = aiming ? GameSettings::AimSensitivity() : GameSettings::CameraSensitivity();
    const FP clamp = WorldCatalogue::Gameplay() != nullptr ? WorldCatalogue::Gameplay()->cameraClampAngle : FP(kDefaultClampAngle);
    // Drag is added to the stored rotation. Pitch stops at the clamp angle while yaw wraps: a yaw
    // of 170 plus a drag of 30 makes 200, which FoldAngle turns into -160.
    FP yaw = fullRotation.X + ToFP(d.x * sensitivity);
    FP pitch = fullRotation.Y + ToFP(d.y * sensitivity);
    pitch = std::clamp(pitch, -clamp, clamp);
    yaw = FoldAngle(yaw);
    fullRotation = {yaw, pitch};
    record.SetFullRotation(fullRotation);

    // The interact and loot buttons run local callbacks and set no bit in the record; an unset
    // callback is skipped.
    if (controls->GetButtonDown(Key::InteractableAction) && interactAction) interactAction();
    if (controls->GetButtonDown(Key::InteractableLoot) && lootAction) lootAction();
    out.SetDown(kHealFriend, controls->GetButtonDown(Key::HealFriend));
    out.SetDown(kCrouch, controls->GetButtonDown(Key::Crouch));
    bool weapon = false;
    // The cast relies on the five weapon slot keys being consecutive in the enum. If slots 1 and 3
    // are both down, the loop ends with slot 3.
    for (int slot = 0; slot < 5; ++slot)
      if (controls->GetButtonDown(static_cast<Key>(int(Key::WeaponSlot0) + slot))) {
        weapon = true;
        out.WeaponSlot = uint8_t(slot);  // the highest slot pressed wins
      }
    out.SetDown(kWeapon, weapon);
    out.SetDown(kHorrorSummon, controls->GetButtonDown(Key::HorrorSummon));
    out.SetDown(kHorrorAbility, controls->GetButtonDown(Key::HorrorAbility));
    const bool melee = controls->GetButtonPressed(Key::MeleeAtack);
    // Two different buttons feed the one melee bit, so the record does not tell which was used.
    out.SetDown(kMelee, melee || controls->GetButtonDown(Key::HorrorAttack));
    out.SetDown(kRanged, controls->GetButtonPressed(Key::RangedAttack));
    out.SetDown(kAim, controls->GetButtonDown(Key::Aim));
  } else {
    // Without controls the record still carries the last known rotation, so the heading does not
    // jump to zero.
    record.SetFullRotation(fullRotation);
  }
  // The record's setters produce the encoded angles and direction; these are copied over because
  // the wire struct is what gets encoded.
  out.AngleX = record.AngleX;
  out.AngleY = record.AngleY;
  out.EncodedDirection = record.EncodedDirection;
  EncodeWireInput(out, wire);
  return true;
}

void MyLocalInput::OnUpdate() {
  // A match's runner may be built after this object started (or again after a rejoin).
  Subscribe();
  GameDirector* director = GameDirector::instance;
  if (director == nullptr || director->localPlayerView == nullptr) return;
  SimulationRunner* runner = director->Runner();
  // Auto-aim works from the predicted frame and turns the local heading only; the simulation
  // learns of it through the next polled record. Bosses and characters without doAutoAim are left
  // alone.
  const Frame* predicted = runner != nullptr ? runner->PredictedFrame() : nullptr;
  if (predicted == nullptr) return;
  const CharacterFields* c = predicted->Get<CharacterFields>(director->localPlayerView->Entity());
  if (c == nullptr || !c->doAutoAim || c->isBoss) return;
  const FP speed = WorldCatalogue::MatchGameplay() != nullptr ? WorldCatalogue::MatchGameplay()->autoAimSpeed : FP(0);
  // The share of the way to turn this frame, held between 0 and 1 so that a long frame cannot
  // overshoot. At speed 5, a frame of 0.02 s gives 0.1, while one of 0.5 s gives 2.5, cut to 1.
  const FP t = std::clamp(ToFP(Time::DeltaTime()) * speed, FP(0), FP(1));
  const auto drag = InputManager::instance != nullptr ? InputManager::instance->directionDelta : InputManager::DirectionDelta::None;
  FP yaw;
  if (AutoAimYaw(c->autoAimPoint - c->aimPosition, fullRotation.X, t, int(drag), yaw)) fullRotation.X = yaw;
}

// Writes yaw only when it returns true; on false the caller keeps its heading.
bool MyLocalInput::AutoAimYaw(FPVector3 dir, FP current, FP t, int drag, FP& yaw) {
  // A zero direction (the aim point on the aim origin) has no heading: the yaw stays.
  if (dir.X.raw == 0 && dir.Z.raw == 0) return false;
  // With X as the first argument, heading 0 points along +Z and 90 along +X. The vertical part of
  // dir is ignored.
  const double degrees = std::atan2(double(dir.X.raw), double(dir.Z.raw)) * 180.0 / 3.14159265358979323846;
  const FP target = TarvoskUtils::SimplifyAngle(ToFP(float(degrees)));
  const FP candidate = TarvoskUtils::Lerp180(current, target, t);
  // Never against the player's drag.
  if (drag == int(InputManager::DirectionDelta::Left) && candidate >= current && !(candidate > FP(0) && current < FP(0)))
    return false;
  if (drag == int(InputManager::DirectionDelta::Right) && candidate <= current && !(candidate < FP(0) && current > FP(0)))
    return false;
  yaw = candidate;
  return true;
}

void MyLocalInput::OnLocalPlayerInstantiated(PlayerView* view) {
  // The first view is kept and later signals are ignored until PollInput has dropped it.
  if (_localPlayerView != nullptr || view == nullptr) return;
  _localPlayerView = view;
  // The starting yaw comes from the view's forward vector, so a view facing +X starts at 90; pitch
  // starts level at 0.
  fullRotation = {ToFP(view->transform().rotation() == Quaternion::Identity() ? 0.0f : [&] {
                    const Vector3 f = view->transform().rotation() * Vector3{0, 0, 1};
                    return float(std::atan2(f.x, f.z) * 180.0 / 3.14159265358979323846);
                  }()),
                  FP(0)};
  fullRotation.X = TarvoskUtils::SimplifyAngle(fullRotation.X);
}

// Compares against the director's current view, because the simulation's events arrive for other
// characters as well.
bool MyLocalInput::IsLocal(EntityRef character) const {
  GameDirector* director = GameDirector::instance;
  return _localPlayerView != nullptr && director != nullptr && director->localPlayerView != nullptr &&
         director->localPlayerView->Entity() == character;
}

void MyLocalInput::JumpAction(EntityRef character, FP finalRotation) {
  // Takes over the heading the simulation settled on; otherwise the next record would send the yaw
  // from before the jump.
  if (IsLocal(character)) fullRotation.X = finalRotation;
}
void MyLocalInput::InitJump(EntityRef character) {
  // Stays set until the clearLocalJump hook resets it.
  if (IsLocal(character)) isJumping = true;
}
void MyLocalInput::InitHide(EntityRef character, FP finalRotation) {
  if (IsLocal(character)) fullRotation.X = finalRotation;
}
void MyLocalInput::ExitHide(EntityRef character) {
  // Leaving a hiding place turns the player around: a yaw of 30 becomes 210 before SimplifyAngle
  // is applied.
  if (IsLocal(character)) fullRotation.X = TarvoskUtils::SimplifyAngle(fullRotation.X + FP(180));
}

}  // namespace ht
