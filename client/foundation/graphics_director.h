// The scene look. GraphicsSettings describes one look (fog, sky colours, optional colour
// gradients across the map, skybox); GraphicsDirector applies a look through global shader
// values and the scene's fog, recolours the fog from the followed character's position
// when the look has gradients, shows a match's costly decoration only at the High and
// Ultra tiers, and holds the character shaders and outline colours character views use.
//
// The first director created is the instance for the whole run; a director enabled while
// another is the instance (a map scene's) pushes its own look into the instance.
//
// The match director is a layer above; what the look needs of it comes through hooks.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/material.h"
#include "platform/engine/math.h"
#include "platform/engine/sequence.h"

namespace ht {

struct GraphicsSettings {
  std::shared_ptr<Material> skyboxMat;
  Color FogColor{0.5f, 0.5f, 0.5f, 1};
  Color cloudColor = Color::White(), topColor = Color::White(), bottomColor = Color::White();
  float FogStartDistance = 0;
  float FogMultiplier = 1;
  bool useGradient = false;
  Gradient fogColorGradient, cloudColors, topColors, bottomColors;
  float startGradX = 0, endGradX = 0;
  float startGradY = 0, endGradY = 0;  // world z
};

class GraphicsDirector final : public Component {
 public:
  static inline GraphicsDirector* instance = nullptr;

  struct MatchDecoration {
    GameObject* ambientEffects = nullptr;
    std::vector<GameObject*> extraDecoration;
  };
  struct Hooks {
    // The running match director's decoration; nothing when no match director exists.
    std::function<std::optional<MatchDecoration>()> matchDecoration;
    // Where the match director's followed character is; nothing without one.
    std::function<std::optional<Vector3>()> followedCharacterPosition;
  };
  static inline Hooks hooks;

  std::shared_ptr<const GraphicsSettings> currentSceneSettings;
  Color allyLightColor{0.54f, 0.75f, 0.3f, 1}, allyDarkColor{0.46f, 0.65f, 0.28f, 1};
  Color seeThroughLightColor{0.1f, 0.68f, 0.7f, 1}, seeThroughDarkColor{0.03f, 0.6f, 0.6f, 1};
  float exposureValue = 1;  // 0 is read as 1

  // Copy of the current look's values.
  Color FogColor{0.5f, 0.5f, 0.5f, 1};
  Color cloudColor = Color::White(), topColor = Color::White(), bottomColor = Color::White();
  float FogStartDistance = 0, FogMultiplier = 1;
  bool useGradient = false;
  Gradient fogColorGradient, cloudColors, topColors, bottomColors;
  float startGradX = 0, endGradX = 0, startGradY = 0, endGradY = 0;

  std::optional<SequenceHandle> settingFog;  // the running gradient update

  const Shader* seeThrough = nullptr;
  const Shader* characterShader = nullptr;
  const Shader* charactersFrozen = nullptr;
  const Shader* charactersFrozenSeeThrough = nullptr;

  void Awake() override;
  void OnEnable() override;
  void OnDestroy() override;

  void SetGraphicSettings(std::shared_ptr<const GraphicsSettings> newSettings);
  void SetFog();
  void SetGradientFog(Vector3 camPos);
  void Init();
  void Setup();
  void CheckFogDistance();

 private:
  Sequence GradientUpdates();
};

}  // namespace ht
