// PostProcess: the camera's full-screen colour pass, with the freeze effect that the end
// of a match drives. Enabled it sets the pass's global levels; disabled it resets them.
#pragma once

#include <memory>

#include "platform/engine/camera.h"
#include "platform/engine/material.h"

namespace ht {

class PostProcess final : public ImageEffect {
 public:
  std::shared_ptr<Material> postProcessMaterial;

  void OnEnable() override;
  void OnDisable() override;
  void OnRenderImage(const RenderTexture& source, RenderTexture& destination) override;

  void ResetValues();
  void SetFreeze(bool active);
  void SetFreezeAmount(float amount);
};

}  // namespace ht
