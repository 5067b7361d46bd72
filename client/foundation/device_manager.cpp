/*
 * Polls the screen for size and orientation changes and passes them on as events that keep UI
 * rectangles clear of the notch. DeviceManager measures the notch insets in Start and then checks
 * on a timer driven by the update event. ContainerFixRatio combines those insets with the edges it
 * recorded in Awake and rewrites its anchors when the orientation changes. ResizeUI is separate:
 * it rescales its targets when the resolution setting changes.
 */
#include "client/foundation/device_manager.h"

#include "client/foundation/hub_scope.h"

#include <cmath>

#include "client/foundation/events_manager.h"
#include "client/foundation/game_settings.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"

namespace ht {

void DeviceManager::Awake() {
  ClaimInstance(instance, this);
}

void DeviceManager::OnDestroy() {
  ReleaseInstance(instance, this);
}

void DeviceManager::OnEnable() { EventsManager::OnUpdate.Subscribe({this, &DeviceManager::DoUpdate}); }
void DeviceManager::OnDisable() { EventsManager::OnUpdate.Unsubscribe({this, &DeviceManager::DoUpdate}); }

void DeviceManager::Start() {
  // This records the orientation, so the check that follows normally reports just a size. It also
  // leaves a computed size in currentResolution, which the check replaces with the real screen
  // size, raising OnResolutionChange if they differ.
  CalculateResolution();
  CheckForChange();
}

void DeviceManager::DoUpdate() {
  checkTimer += Time::DeltaTime();
  if (checkTimer > checkDelay) {
    checkTimer = 0;
    CheckForChange();
  }
}

void DeviceManager::CalculateResolution() {
  currentOrientation = Screen::orientation();
  const double w = Screen::width(), h = Screen::height();
  const bool landscape =
      currentOrientation == ScreenOrientation::LandscapeLeft || currentOrientation == ScreenOrientation::LandscapeRight;
  const double ratio = landscape ? w / h : h / w;
  // The ratio is height to width when upright: 1536 by 2048 gives 1.33 and counts, 1080 by 1920
  // gives 1.78 and does not.
  isIpad = ratio <= 1.55;
  currentResolution = isIpad ? Vector2{static_cast<float>(w * 1920.0 / h), 3016.0f}
                             : Vector2{1694.0f, static_cast<float>(h * 1080.0 / w)};
  const Rect safe = Screen::safeArea();
  const auto x = static_cast<int32_t>(std::trunc(safe.x));
  const auto width = static_cast<int32_t>(std::trunc(safe.width));
  const int32_t W = Screen::width();
  // In landscape the insets are stored by device edge, not screen side. With W = 2400 and a 100
  // pixel notch, LandscapeLeft has x = 100 and LandscapeRight has x = 0, width = 2300; both give
  // notchTop = 100.
  switch (currentOrientation) {
    case ScreenOrientation::PortraitUpsideDown:
    case ScreenOrientation::LandscapeRight:
      notchTop = W - width - x;
      notchBottom = x;
      break;
    case ScreenOrientation::Portrait:
    case ScreenOrientation::LandscapeLeft:
      notchTop = x;
      notchBottom = W - width - x;
      break;
    default:
      break;
  }
}

void DeviceManager::CheckForChange() {
  const Vector2 screen{static_cast<float>(Screen::width()), static_cast<float>(Screen::height())};
  if (!(currentResolution == screen)) {
    // Stored before the event, so listeners that read the field see the new size. They still see
    // the old orientation, which is updated afterwards.
    currentResolution = screen;
    OnResolutionChange.Invoke(screen);
  }
  if (Screen::orientation() != currentOrientation) {
    currentOrientation = Screen::orientation();
    OnOrientationChange.Invoke(currentOrientation);
  }
}

void ContainerFixRatio::Awake() {
  if (!container) container = gameObject()->GetComponent<RectTransform>();
  if (RectTransform* rect = container.Get()) {
    const auto W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
    // The edges are kept in pixels as first laid out. ChangeContainer starts from them each time,
    // so repeated turns do not add up insets.
    topAbsolute = rect->anchorMax.y * H;
    bottomAbsolute = rect->anchorMin.y * H;
    rightAbsolute = rect->anchorMax.x * W;
    leftAbsolute = rect->anchorMin.x * W;
  }
  ChangeContainer(DeviceManager::instance != nullptr ? DeviceManager::instance->currentOrientation
                                                     : ScreenOrientation::Unknown);
}

void ContainerFixRatio::OnEnable() {
  // The returned handle is what OnDisable needs to remove this lambda.
  orientationListener =
      DeviceManager::OnOrientationChange.Add([this](ScreenOrientation o) { ChangeContainer(o); });
}

void ContainerFixRatio::OnDisable() {
  DeviceManager::OnOrientationChange.Remove(orientationListener);
  orientationListener = 0;
}

void ContainerFixRatio::ChangeContainer(ScreenOrientation orientation) {
  RectTransform* rect = container.Get();
  const DeviceManager* device = DeviceManager::instance;
  if (rect == nullptr || device == nullptr) return;
  // Near moves the edge beside the notch, far the opposite one. With W = 2400, edges at 0 and 600
  // and an inset of 120, near alone narrows the anchors to 0.05 and 0.25; both shift them to 0.05
  // and 0.30.
  const bool near = anchorChange == AnchorChange::OnlyNearNotch || anchorChange == AnchorChange::Both;
  const bool far = anchorChange == AnchorChange::OnlyFarNotch || anchorChange == AnchorChange::Both;
  const auto nt = static_cast<float>(device->notchTop), nb = static_cast<float>(device->notchBottom);
  const auto W = static_cast<float>(Screen::width()), H = static_cast<float>(Screen::height());
  // Both sizes are divisors below.
  if (W <= 0 || H <= 0) return;
  Vector2 min = rect->anchorMin, max = rect->anchorMax;
  // The inset on the rectangle's own side: the notch's side depends on which way the
  // device is turned.
  switch (orientation) {
    case ScreenOrientation::LandscapeLeft:
    case ScreenOrientation::LandscapeRight: {
      const bool left = orientation == ScreenOrientation::LandscapeLeft;
      if (anchorType == AnchorType::Left) {
        const float inset = left ? nt : nb;
        if (far) max.x = (rightAbsolute + inset) / W;
        if (near) min.x = (leftAbsolute + inset) / W;
      } else if (anchorType == AnchorType::Right) {
        const float inset = left ? nb : nt;
        if (near) max.x = (rightAbsolute - inset) / W;
        if (far) min.x = (leftAbsolute - inset) / W;
      }
      break;
    }
    case ScreenOrientation::Portrait:
    case ScreenOrientation::PortraitUpsideDown:
      // Upright, the notch is on the top or bottom edge: the same moves, vertically.
      if (anchorType == AnchorType::Top) {
        if (near) max.y = (topAbsolute - nt) / H;
        if (far) min.y = (bottomAbsolute - nt) / H;
      } else if (anchorType == AnchorType::Bottom) {
        if (far) max.y = (topAbsolute + nb) / H;
        if (near) min.y = (bottomAbsolute + nb) / H;
      }
      break;
    default:
      return;
  }
  rect->anchorMax = max;
  rect->anchorMin = min;
}

void ResizeUI::OnEnable() {
  EventsManager::OnChangeResolution.Subscribe({this, &ResizeUI::ChangeSize});
  // Catches up with a setting changed while this was disabled.
  ChangeSize();
}

void ResizeUI::OnDisable() { EventsManager::OnChangeResolution.Unsubscribe({this, &ResizeUI::ChangeSize}); }

void ResizeUI::ChangeSize() {
  const float factor = GameSettings::Resolution() == 0 ? targetSizeMultiplier : 1.0f;
  // Scaling starts from the stored original, so repeated calls do not compound: 1 with a
  // multiplier of 1.2 becomes 1.2 and later returns to 1. Targets pair with originals by index,
  // and extras in the longer list are ignored.
  for (size_t i = 0; i < targets.size() && i < originalSize.size(); ++i)
    if (GameObject* target = targets[i].Get()) target->transform().SetLocalScale(originalSize[i] * factor);
}

}  // namespace ht
