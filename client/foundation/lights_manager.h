// LightsManager: a map's lighting switch. Every extra light under the light parents is
// switched off and the main light kept on, at every quality tier; at the Low tier the
// map's light probes are unloaded, after a copy is kept so a later step up can put them
// back. The newest manager replaces an older one (which is destroyed).
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/lighting.h"
#include "platform/engine/signal.h"

namespace ht {

class PlayerView;

class LightsManager final : public Component {
 public:
  static inline LightsManager* instance = nullptr;

  std::vector<Ref<GameObject>> lightParents;
  Ref<Light> mainLight;
  int32_t maskLow = -1, maskNormal = -1, maskUltra = -1;  // only maskUltra is applied
  std::shared_ptr<const LightProbes> origLightProbes;     // the saved copy

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void OnLocalPlayerInstantiated(PlayerView* view);
  void ChangeLightSettings();
  void SetLightQuality(Light& light, int32_t qualitySetting);
  void LoadLightProbes();
  void UnloadLightProbes();
  void BakeLightProbesToFile() {}  // baking is an editor step

 private:
  ListenerId localPlayerListener = 0;
};

}  // namespace ht
