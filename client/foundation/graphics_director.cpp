/*
 * Pushes a scene look into global shader values and the render settings, and keeps the fog colours
 * following a position while the look has gradients. SetGraphicSettings copies the look into the
 * director's own fields, SetFog writes the flat values, and the GradientUpdates sequence
 * overwrites them through SetGradientFog as the followed character moves. Setup does the match
 * start: base shader values, costly decoration by quality tier, then the quality settings.
 */
#include "client/foundation/graphics_director.h"

#include "client/foundation/hub_scope.h"

#include "client/foundation/game_settings.h"
#include "client/foundation/tarvosk_utils.h"
#include "platform/engine/game_object.h"
#include "platform/engine/render_settings.h"
#include "platform/engine/shader.h"

namespace ht {

namespace {
// Where v lies between start and end, clamped to 0..1; 0 for an empty range.
float Fraction(float v, float start, float end) {
  // Also keeps the division below from dividing by zero.
  if (end == start) return 0;
  // A reversed range works too: start 100, end 0 and v 25 give -75 / -100 = 0.75.
  float t = (v - start) / (end - start);
  return t < 0 ? 0 : (t > 1 ? 1 : t);
}
}  // namespace

void GraphicsDirector::Awake() {
  ClaimInstance(instance, this);
}

void GraphicsDirector::OnDestroy() {
  ReleaseInstance(instance, this);
}

void GraphicsDirector::OnEnable() {
  if (instance != nullptr) instance->SetGraphicSettings(currentSceneSettings);
  if (exposureValue == 0) exposureValue = 1;
  Shader::SetGlobalFloat("_Exposure", exposureValue);
  SetFog();
  if (useGradient && !settingFog) settingFog = StartSequence(GradientUpdates());
}

void GraphicsDirector::SetGraphicSettings(std::shared_ptr<const GraphicsSettings> newSettings) {
  // Ends the gradient loop of the old look before its gradients are replaced below.
  StopAllSequences();
  if (!newSettings) return;  // nothing to switch to: the look in use stays
  currentSceneSettings = std::move(newSettings);
  const GraphicsSettings& s = *currentSceneSettings;
  FogColor = s.FogColor;
  cloudColor = s.cloudColor;
  topColor = s.topColor;
  bottomColor = s.bottomColor;
  FogStartDistance = s.FogStartDistance;
  FogMultiplier = s.FogMultiplier;
  useGradient = s.useGradient;
  fogColorGradient = s.fogColorGradient;
  cloudColors = s.cloudColors;
  topColors = s.topColors;
  bottomColors = s.bottomColors;
  startGradX = s.startGradX;
  endGradX = s.endGradX;
  startGradY = s.startGradY;
  endGradY = s.endGradY;
  Shader::SetGlobalFloat("_GlobalFogOffset", s.FogStartDistance);
  RenderSettings::Current().skybox = s.skyboxMat;
  SetFog();
}

void GraphicsDirector::SetFog() {
  if (!currentSceneSettings) return;
  const GraphicsSettings& s = *currentSceneSettings;
  Shader::SetGlobalColor("_GlobalFogColor", s.FogColor);
  RenderSettings::Current().fogColor = s.FogColor;
  Shader::SetGlobalColor("_CloudColor", s.cloudColor);
  Shader::SetGlobalColor("_ColorTop", s.topColor);
  Shader::SetGlobalColor("_ColorBot", s.bottomColor);
  Shader::SetGlobalFloat("_GlobalFogOffset", FogStartDistance);
  Shader::SetGlobalFloat("_GlobalFogMult", s.FogMultiplier);
}

void GraphicsDirector::SetGradientFog(Vector3 camPos) {
  if (instance == nullptr || !instance->useGradient) return;
  float u = Fraction(camPos.x, startGradX, endGradX);
  float v = Fraction(camPos.z, startGradY, endGradY);
  // The two map axes add up to one gradient position, capped at 1. With both ranges 0..100, x 30
  // and z 50 give 0.8, while x 70 and z 60 give 1.3 and so 1.
  float t = u + v > 1 ? 1 : u + v;
  RenderSettings::Current().fogColor = fogColorGradient.Evaluate(t);
  Shader::SetGlobalColor("_CloudColor", cloudColors.Evaluate(t));
  Shader::SetGlobalColor("_ColorTop", topColors.Evaluate(t));
  Shader::SetGlobalColor("_ColorBot", bottomColors.Evaluate(t));
  Shader::SetGlobalFloat("_GlobalFogOffset", FogStartDistance);
  Shader::SetGlobalFloat("_GlobalFogMult", FogMultiplier);
}

void GraphicsDirector::Init() {
  Shader::SetGlobalFloat("_Exposure", exposureValue);
  Shader::SetGlobalFloat("_Transition", 0);
  SetFog();
}

void GraphicsDirector::Setup() {
  Init();
  if (hooks.matchDecoration) {
    if (auto decoration = hooks.matchDecoration()) {
      const int32_t q = GameSettings::Quality();
      // The tier decides both ways, so decoration hidden at a low tier comes back when Setup runs
      // again at tier 2 or 3.
      const bool show = q == 2 || q == 3;
      if (decoration->ambientEffects != nullptr) decoration->ambientEffects->SetActive(show);
      for (GameObject* o : decoration->extraDecoration)
        if (o != nullptr) o->SetActive(show);
    }
  }
  GameSettings::SetQualitySettings();
}

void GraphicsDirector::CheckFogDistance() { TarvoskUtils::Log("fog offset " + std::to_string(FogStartDistance)); }

Sequence GraphicsDirector::GradientUpdates() {
  for (;;) {
    // The position is asked for on each pass, so a missing character only skips that pass and the
    // loop goes on.
    if (hooks.followedCharacterPosition)
      if (auto position = hooks.followedCharacterPosition()) SetGradientFog(*position);
    // Two waits per pass: the fog is recoloured on every second frame.
    co_await WaitFrame();
    co_await WaitFrame();
  }
}

}  // namespace ht
