// Screen shape. DeviceManager classifies the screen as phone or tablet (a landscape
// aspect ratio of 1.55 or less is a tablet), measures the notch insets from the safe area
// on its first frame, and every half second of game time reports a changed screen size
// or orientation. ContainerFixRatio moves one UI rectangle's anchors away from the notch
// in landscape; ResizeUI enlarges chosen UI objects at the lowest render-resolution tier.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/device.h"
#include "platform/engine/math.h"
#include "platform/engine/signal.h"

namespace ht {

class RectTransform;

class DeviceManager final : public Component {
 public:
  static inline DeviceManager* instance = nullptr;
  static inline Signal<Vector2> OnResolutionChange;
  static inline Signal<ScreenOrientation> OnOrientationChange;

  int32_t notchTop = 0;
  int32_t notchBottom = 0;
  Vector2 currentResolution{};
  ScreenOrientation currentOrientation = ScreenOrientation::Unknown;
  bool isIpad = false;
  float checkDelay = 0.5f;
  float checkTimer = 0;

  void Awake() override;
  void OnEnable() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;

  void DoUpdate();
  void CalculateResolution();
  void CheckForChange();
  // The canvas scaler's width-or-height match: 0 (by width) on a tablet, 1 (by height) on a phone.
  float GetCanvasScaler() const { return isIpad ? 0.0f : 1.0f; }
};

class ContainerFixRatio final : public Component {
 public:
  enum class AnchorType : int32_t { Top = 0, Bottom = 1, Right = 2, Left = 3 };
  enum class AnchorChange : int32_t { OnlyNearNotch = 0, OnlyFarNotch = 1, Both = 2 };

  Ref<RectTransform> container;  // found on the object when missing
  AnchorType anchorType = AnchorType::Left;
  AnchorChange anchorChange = AnchorChange::Both;
  float topAbsolute = 0, bottomAbsolute = 0, rightAbsolute = 0, leftAbsolute = 0;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void ChangeContainer(ScreenOrientation orientation);

 private:
  ListenerId orientationListener = 0;
};

class ResizeUI final : public Component {
 public:
  std::vector<Ref<GameObject>> targets;
  std::vector<Vector3> originalSize;  // one per target
  float targetSizeMultiplier = 1.5f;

  void OnEnable() override;
  void OnDisable() override;
  void ChangeSize();
};

}  // namespace ht
