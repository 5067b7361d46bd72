#include "apps/hollowtide/match_pilot.h"

#include <cmath>

#include "client/view/world/camera_follow.h"
#include "client/view/world/match_controls.h"
#include "client/view/world/match_world_view.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {
constexpr int32_t kThumb = 1, kPadFinger = 2, kTapFinger = 3;

bool CentreOf(const std::string& control, Vector2& centre, Rect* rect = nullptr) {
  MatchWorldView* world = MatchWorldView::instance;
  if (world == nullptr || world->controls == nullptr) return false;
  GameObject* o = world->controls->Find(control);
  if (o == nullptr || !o->activeInHierarchy()) return false;
  auto* rt = o->GetComponent<RectTransform>();
  if (rt == nullptr) return false;
  const Rect r = rt->ScreenRect();
  centre = {r.x + r.width / 2, r.y + r.height / 2};
  if (rect != nullptr) *rect = r;
  return true;
}
// Where the player sees the own character: the follow camera's rig, which the screen
// is centred on.
Vector3 SeenPosition() {
  return CameraFollow::instance != nullptr ? CameraFollow::instance->transform().position() : Vector3{};
}
// Which way the view looks (degrees from +z toward +x).
double SeenYaw() {
  if (CameraFollow::instance == nullptr) return 0;
  const Vector3 f = CameraFollow::instance->transform().rotation() * Vector3{0, 0, 1};
  return std::atan2(f.x, f.z) * 180.0 / M_PI;
}
}  // namespace

void MatchPilot::Reset() {
  EventSystem& events = EventSystem::Current();
  events.TouchCancel(kThumb);
  events.TouchCancel(kPadFinger);
  events.TouchCancel(kTapFinger);
  frame = 0;
  thumbDown = padDown = false;
  heldFinger = -1;
}

void MatchPilot::Press(int32_t finger, const std::string& control) {
  Vector2 c;
  if (!CentreOf(control, c)) return;
  EventSystem::Current().TouchDown(finger, c);
  heldFinger = finger;
  heldX = c.x;
  heldY = c.y;
}

void MatchPilot::Lift(int32_t finger) {
  EventSystem& events = EventSystem::Current();
  if (events.IsTouching(finger)) events.TouchUp(finger, {heldX, heldY});
  if (heldFinger == finger) heldFinger = -1;
}

void MatchPilot::Frame() {
  Vector2 stick;
  Rect stickRect;
  if (!CentreOf("Stick", stick, &stickRect)) {
    if (thumbDown || padDown || heldFinger >= 0) Reset();
    return;
  }
  EventSystem& events = EventSystem::Current();
  const int64_t f = frame++;
  const double seconds = double(f) / 60.0;

  // The thumb: on the stick, pushed mostly straight ahead (up the screen), with a slow
  // sway to one side and the other.
  const double sway = std::sin(seconds * 0.8) * 0.25;
  const float reach = stickRect.width * 0.45f;
  const Vector2 push{stick.x + float(std::sin(sway)) * reach, stick.y + float(std::cos(sway)) * reach};
  if (!thumbDown) {
    events.TouchDown(kThumb, stick);
    thumbDown = true;
  }
  events.TouchMove(kThumb, push);

  // The camera: the player walks the maze with a hand on the left wall. Every seven
  // seconds it looks a quarter turn left for an opening; when the view stops moving (it
  // walked into something) it turns left, then right, then back. A turn is a drag on the camera pad, held
  // until the view on screen has turned that far.
  Vector2 pad;
  Rect padRect;
  if (CentreOf("CameraPad", pad, &padRect)) {
    const Vector3 seen = SeenPosition();
    const double seenYaw = SeenYaw();
    if (f == 0) targetYaw = std::round(seenYaw / 90) * 90;
    // A second of walking after each turn tells whether the way is open.
    const bool turning = padDown || std::abs(std::remainder(targetYaw - seenYaw, 360.0)) > 10;
    if (turning) {
      settledAt = f;
      lastSeenX = seen.x;
      lastSeenZ = seen.z;
    } else if (f - settledAt >= 60) {
      const float dx = seen.x - lastSeenX, dz = seen.z - lastSeenZ;
      const bool moved = dx * dx + dz * dz >= 0.36f;
      settledAt = f;
      lastSeenX = seen.x;
      lastSeenZ = seen.z;
      if (!moved && probing) {
        targetYaw += 90;  // no opening on the left: on as before
        probing = false;
      } else if (!moved) {
        // Blocked: left first, then right, then back the way it came.
        static constexpr double kTries[] = {-90, 180, 90};
        targetYaw += kTries[stuckTurns % 3];
        ++stuckTurns;
      } else {
        stuckTurns = 0;
        probing = false;
        if (++walkedSeconds >= 7) {
          walkedSeconds = 0;
          targetYaw -= 90;
          probing = true;
        }
      }
      targetYaw = std::round(targetYaw / 90) * 90;
    }
    const double turn = std::remainder(targetYaw - seenYaw, 360.0);
    if (!padDown && std::abs(turn) > 10) {
      padX = padRect.x + padRect.width * 0.5f;
      padY = padRect.y + padRect.height * 0.75f;
      events.TouchDown(kPadFinger, {float(padX), float(padY)});
      padDown = true;
    } else if (padDown && std::abs(turn) > 10 && padX > padRect.x + 20 && padX < padRect.xMax() - 20) {
      padX += turn > 0 ? 9 : -9;
      events.TouchMove(kPadFinger, {float(padX), float(padY)});
    } else if (padDown) {
      events.TouchUp(kPadFinger, {float(padX), float(padY)});
      padDown = false;
    }
  }

  // Taps with a third finger, on a ten-second round: a weapon slot, melee held for a
  // third of a second, aim on for two seconds, crouch on and off.
  const int64_t round = f % 600;
  switch (round) {
    case 60: Press(kTapFinger, (f / 600) % 2 == 0 ? "ButtonSlot1" : "ButtonSlot0"); break;
    case 66: Lift(kTapFinger); break;
    case 120: Press(kTapFinger, "ButtonMelee"); break;
    case 140: Lift(kTapFinger); break;
    case 240: Press(kTapFinger, "ButtonAim"); break;
    case 246: Lift(kTapFinger); break;
    case 360: Press(kTapFinger, "ButtonAim"); break;
    case 366: Lift(kTapFinger); break;
    case 420: Press(kTapFinger, "ButtonInteract"); break;
    case 424: Lift(kTapFinger); break;
    case 480: Press(kTapFinger, "ButtonCrouch"); break;
    case 484: Lift(kTapFinger); break;
    case 540: Press(kTapFinger, "ButtonCrouch"); break;
    case 544: Lift(kTapFinger); break;
    default: break;
  }
}

}  // namespace ht
