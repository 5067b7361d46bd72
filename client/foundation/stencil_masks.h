// Stencil masks that also clip particle effects. A MaskSelector on a mask's image makes
// that image write its stencil level (drawing no colour) and gives every listed image,
// text and particle effect a material that draws only where the stencil holds that
// level. Levels nest: no mask above gives reference 1, one mask above 3, two 7, and so
// on; seven masks above is too deep and only logs a warning. Both stencil materials are
// shared by the whole application, so their reference is the one set last.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/canvas_renderer.h"
#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/object.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

class ParticleSystem;
class ParticleSystemRenderer;

struct IMaskable {
  virtual ~IMaskable() = default;
  virtual void SetMaterial(std::shared_ptr<Material> material) = 0;
  virtual std::shared_ptr<Material> GetMaterial() const = 0;
};

class MaskableImage : public Image, public IMaskable {
 public:
  Ref<CanvasRenderer> _myCanvasRenderer;
  void OnEnable() override { SetMaskableMaterial(); }
  void SetMaskableMaterial();
  void SetMaterial(std::shared_ptr<Material>) override { SetMaskableMaterial(); }
  std::shared_ptr<Material> GetMaterial() const override { return material; }
  void ForceUpdateGeometry() { SetMaskableMaterial(); }
};

class MaskableText : public Text, public IMaskable {
 public:
  Ref<CanvasRenderer> _myCanvasRenderer;
  void OnEnable() override { SetMaskableMaterial(); }
  void SetMaskableMaterial();
  void SetMaterial(std::shared_ptr<Material>) override { SetMaskableMaterial(); }
  std::shared_ptr<Material> GetMaterial() const override { return material; }
};

class MaskableParticle : public Component, public IMaskable {
 public:
  Ref<ParticleSystem> particleSystem;
  Ref<ParticleSystemRenderer> particleSystemRenderer;
  void OnEnable() override;
  void SetMaterial(int32_t stencilDepthBit) { SetMaskableMaterial(stencilDepthBit); }
  void SetMaterial(std::shared_ptr<Material>) override {}
  std::shared_ptr<Material> GetMaterial() const override;
  void SetMaskableMaterial(int32_t stencilDepthBit);
};

class MaskSelector : public Component {
 public:
  static inline std::shared_ptr<Material> SharedStencilMaterial;
  static inline std::shared_ptr<Material> MaskStencilMaterial;

  std::vector<Ref<MaskableImage>> maskableImages;
  std::vector<Ref<MaskableText>> maskableTexts;
  std::vector<Ref<MaskableParticle>> maskableParticles;
  Ref<Image> maskImage;

  void OnEnable() override { SetMaskableMaterial(); }
  void SetMaskableMaterial();
  // 1 + the masks above this object, up to the nearest canvas that overrides sorting.
  int32_t StencilDepth() const;
  // Forgets both shared materials (a new run of the client).
  static void ResetSharedMaterials();
};

}  // namespace ht
