// The scene's look that is not a material's: fog, ambient light and the skybox.
#pragma once

#include <memory>

#include "platform/engine/material.h"
#include "platform/engine/math.h"

namespace ht {

enum class FogMode : int32_t { Linear = 1, Exponential = 2, ExponentialSquared = 3 };
enum class AmbientMode : int32_t { Skybox = 0, Trilight = 1, Flat = 3 };

class RenderSettings {
 public:
  static RenderSettings& Current();

  bool fog = false;
  Color fogColor{0.5f, 0.5f, 0.5f, 1};
  FogMode fogMode = FogMode::ExponentialSquared;
  float fogDensity = 0.01f;
  float fogStartDistance = 0, fogEndDistance = 300;

  AmbientMode ambientMode = AmbientMode::Skybox;
  Color ambientLight{0.2f, 0.2f, 0.2f, 1};
  float ambientIntensity = 1;

  std::shared_ptr<Material> skybox;
};

}  // namespace ht
