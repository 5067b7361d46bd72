// Drawing order inside the UI. CanvasLayerChanger makes its canvas draw just above the
// canvas it is nested in (that canvas's order plus overrideSortingOrder, same layer);
// VFXLayerCanvas does the same for a particle effect inside a panel. CanvasCurrentFront
// marks the canvas the shared message box is created under (the last created wins).
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ht {

class Canvas;
class ParticleSystemRenderer;

class CanvasLayerChanger final : public Component {
 public:
  int32_t overrideSortingOrder = 1;
  Ref<Canvas> myCanvas;  // found on the object when missing
  void OnEnable() override;
};

class CanvasCurrentFront final : public Component {
 public:
  static inline CanvasCurrentFront* instance = nullptr;
  void Awake() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
};

class VFXLayerCanvas final : public Component {
 public:
  int32_t overrideSortingOrder = 1;
  Ref<ParticleSystemRenderer> vfxRenderer;
  void OnEnable() override;
};

}  // namespace ht
