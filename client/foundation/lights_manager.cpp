/*
 * Light settings are applied when the component is enabled and again once the local player appears
 * in a game, after the map scene has become the active one. Both passes go through
 * ChangeLightSettings, which switches lights and, at quality 0, drops the light probes. Disabling
 * removes the listener, reactivates the scene with build index 1 and clears the probes from the
 * global lightmap settings.
 */
#include "client/foundation/lights_manager.h"

#include "client/foundation/hub_scope.h"

#include "client/foundation/app_phase.h"
#include "client/foundation/character_view_signals.h"
#include "client/foundation/game_settings.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"

namespace ht {

void LightsManager::Awake() {
  if (instance != nullptr && instance != this) Object::Destroy(instance);
  instance = this;
}

void LightsManager::OnDestroy() {
  ReleaseInstance(instance, this);
}

void LightsManager::OnEnable() {
  ChangeLightSettings();
  localPlayerListener =
      CharacterViewSignals::OnLocalPlayerInstantiated.Add([this](PlayerView* view) { OnLocalPlayerInstantiated(view); });
}

void LightsManager::OnDisable() {
  CharacterViewSignals::OnLocalPlayerInstantiated.Remove(localPlayerListener);
  localPlayerListener = 0;
  // Back to the menu scene's lighting; without a menu scene there is nothing to go back to.
  for (int i = 0; i < SceneManager::sceneCount(); ++i)
    if (Scene* s = SceneManager::GetSceneAt(i); s != nullptr && s->buildIndex() == 1) SceneManager::SetActiveScene(s);
  LightmapSettings::Current().lightProbes = nullptr;
  GameSettings::SetQualitySettings();
}

void LightsManager::OnLocalPlayerInstantiated(PlayerView*) {
  // The signal is ignored outside the game phase, so the active scene stays as it is there.
  if (AppPhaseSource::Current() != AppPhase::Game) return;
  LightmapSettings::Tetrahedralize();
  // The map's lighting must be the active scene's for its probes and lightmaps to apply.
  for (int i = 0; i < SceneManager::sceneCount(); ++i)
    if (Scene* s = SceneManager::GetSceneAt(i); s != nullptr && s->name().find("LevelMap") != std::string::npos) {
      SceneManager::SetActiveScene(s);
      break;
    }
  // A second pass is needed because OnEnable's ran before the map scene was made active.
  ChangeLightSettings();
}

void LightsManager::ChangeLightSettings() {
  try {
    const int32_t quality = GameSettings::Quality();
    for (const Ref<GameObject>& parent : lightParents)
      for (Light* light : parent->GetComponentsInChildren<Light>(true)) SetLightQuality(*light, quality);
    SetLightQuality(*mainLight, quality);
    // Must follow the loop and the call above: SetLightQuality switches off whatever light it is
    // given, the main light included.
    mainLight->gameObject()->SetActive(true);
    if (quality == 0) UnloadLightProbes();
  } catch (const std::exception&) {
    // A missing light parent or main light leaves the rest as it is.
  }
}

// The tier is ignored: each light gets maskUltra and its whole object is deactivated, not just the
// light component.
void LightsManager::SetLightQuality(Light& light, int32_t) {
  light.cullingMask = maskUltra;
  light.gameObject()->SetActive(false);
}

void LightsManager::LoadLightProbes() {
  if (origLightProbes) LightmapSettings::Current().lightProbes = origLightProbes;
}

void LightsManager::UnloadLightProbes() {
  auto& settings = LightmapSettings::Current();
  // Copies only the first probes found, so a repeated unload, when the current probes are already
  // null, cannot overwrite the saved copy.
  if (!origLightProbes && settings.lightProbes) origLightProbes = std::make_shared<const LightProbes>(*settings.lightProbes);
  settings.lightProbes = nullptr;
}

}  // namespace ht
