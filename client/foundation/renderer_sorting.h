// Fixed drawing set-ups placed on scene objects: RendererSorting gives its renderer a
// sorting layer and order when enabled; ReplacementShader makes a camera draw everything
// with one shader (matched by the "RenderType" tag) from its first frame; RenderersManager
// is told when the followed character enters a map zone.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/object.h"

namespace ht {

class Renderer;
class Camera;

class RendererSorting final : public Component {
 public:
  Ref<Renderer> renderer;
  int32_t sortingLayerID = 0;
  int32_t sortingOrder = 0;
  bool inCanvas = false;                // not read
  std::shared_ptr<Material> material;   // not read
  void OnEnable() override;
};

class RenderersManager final : public Component {
 public:
  static inline RenderersManager* instance = nullptr;
  struct RendererZone {
    std::vector<Ref<GameObject>> renderers;
  };
  int32_t fps = 60;                        // not read
  std::vector<RendererZone> rendererZones;  // not read
  void OnEnable() override { instance = this; }
  void OnDestroy() override {
    if (instance == this) instance = nullptr;
  }
  // Zones draw alike wherever the character is, so entering one changes nothing.
  void EnterZone(int32_t zone) { (void)zone; }
};

class ReplacementShader final : public Component {
 public:
  Ref<Camera> cam;
  const Shader* shader = nullptr;
  void Start() override;
};

}  // namespace ht
