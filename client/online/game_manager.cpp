/*
 * Runs the app-wide manager that outlasts a match: it claims the single instance, publishes the
 * app phase to foundation code, loads saved progress and handles trips away from the app. Awake
 * must claim the instance before Start runs Setup, because a rejected copy skips Setup. Focus and
 * pause callbacks both end in OnVanish, which either resumes or restarts from scene 0, depending
 * on the time away. A second component, GlobalDirectors, keeps its object tree alive across scene
 * loads.
 */
#include "client/online/game_manager.h"

#include "client/foundation/hub_scope.h"

#include "client/foundation/app_phase.h"
#include "client/foundation/game_settings.h"

#include "platform/engine/clock.h"
#include "platform/engine/device.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "platform/engine/resources.h"
#include "platform/engine/scene.h"
#include "platform/engine/sequence.h"
#include "platform/engine/tween.h"

namespace ht {

// Awake casts the phase by number, so a shift in either of these two values stops the build.
static_assert(static_cast<int32_t>(GameManager::GameState::GameOver) == static_cast<int32_t>(AppPhase::GameOver) &&
                  static_cast<int32_t>(GameManager::GameState::Tutorial) == static_cast<int32_t>(AppPhase::Tutorial),
              "the foundation's view of the app phase must match the phase's values");

namespace {
// The flag is stored as a float and only exactly 1 reads as true: 0.5 gives false, while a missing
// key gives the default.
bool ReadPreferenceBool(std::string_view key, bool defaultValue) {
  if (!PlayerPrefs::HasKey(key)) return defaultValue;
  return PlayerPrefs::GetFloat(key, 0) == 1.0f;
}

Sequence UnloadUnusedAssetsSoon() {
  co_await WaitSeconds(0.5f);
  Resources::UnloadUnusedAssets();
}
}  // namespace

void GameManager::Awake() {
  if (instance != nullptr && instance != this) {
    // A reloaded start-up scene brings a copy; the first object and its state stay.
    duplicate = true;
    Object::Destroy(gameObject());
    return;
  }
  instance = this;
  // Foundation code (settings, frame-rate measure, lights) reads the phase through this.
  AppPhaseSource::read = [] {
    // These callbacks capture nothing and look up the instance on each call, so without a manager
    // they answer Splash, null or nullopt.
    return instance != nullptr ? static_cast<AppPhase>(instance->gameState) : AppPhase::Splash;
  };
  AppPhaseSource::appObject = [] { return instance != nullptr ? instance->gameObject() : nullptr; };
  AppPhaseSource::backKeyButtons = []() -> std::optional<BackKeyButtons> {
    if (instance == nullptr) return std::nullopt;
    return BackKeyButtons{instance->listButtonBack, instance->currentButtonBackSelected};
  };
}

void GameManager::Start() {
  if (!duplicate) Setup();
}

void GameManager::OnDisable() { StopAllSequences(); }

void GameManager::OnDestroy() {
  ReleaseInstance(instance, this);
}

void GameManager::Setup() {
  // Tweens are not recycled; one whose target is gone is dropped (safe mode), and only
  // errors are logged. Room for the most the menus and the match run at once.
  Tweens::Init(false, true, TweenLogBehaviour::ErrorsOnly);
  Tweens::SetTweensCapacity(500, 100);
  // A match is watched without touching the screen, and a short trip to another app
  // must not stop the match's clock and connection.
  Screen::SetSleepTimeout(Screen::NeverSleep);
  Application::SetRunInBackground(true);
  // The hook replaces the default settings step; the two never both run.
  if (hooks.setupDefaultSettings)
    hooks.setupDefaultSettings();
  else
    GameSettings::SetupDefaultSettings();
  ftueStep = PlayerPrefs::GetInt("FTUE_STEP", 0);
  // -1 stands for no stored season, since 0 could be a real index.
  seasonIndex = PlayerPrefs::GetInt("SEASON_INDEX", -1);
  seasonLevelIndex = PlayerPrefs::GetInt("SEASON_LEVEL_INDEX", -1);
  isSharingNative = false;
  acceptedTerms = ReadPreferenceBool("PRIVACY_POLICY", false);
  currentAge = PlayerPrefs::GetInt("SET_AGE", 18);
}

void GameManager::UpdateGameStepInfo() { PlayerPrefs::SetInt("FTUE_STEP", ftueStep); }

void GameManager::UpdateSeasonInfo(int seasonId, int seasonLevel) {
  seasonIndex = seasonId;
  seasonLevelIndex = seasonLevel;
  PlayerPrefs::SetInt("SEASON_INDEX", seasonIndex);
  PlayerPrefs::SetInt("SEASON_LEVEL_INDEX", seasonLevelIndex);
}

void GameManager::LoadScene(const std::string& scene) { SceneManager::LoadScene(scene, LoadSceneMode::Single); }

void GameManager::LoadSceneAdditive(const std::string& scene) {
  SceneManager::LoadScene(scene, LoadSceneMode::Additive);
}

// The unload waits half a second as a sequence of this component, so StopAllSequences within that
// time cancels it.
void GameManager::ClearUnusedAssets() { StartSequence(UnloadUnusedAssetsSoon()); }

void GameManager::OnApplicationFocus(bool hasFocus) {
  OnVanish(!hasFocus);
  if (hasFocus && hooks.refreshCanvases) hooks.refreshCanvases();
}

void GameManager::OnApplicationPause(bool paused) { OnVanish(paused); }

void GameManager::OnVanish(bool isPaused) {
  // One trip away can arrive as both a focus loss and a pause. Only the first changes the state,
  // so the sound is suspended once and the departure time is not overwritten.
  if (isPaused == isStopped) return;
  isStopped = isPaused;
  if (isPaused) {
    if (hooks.suspendSound) hooks.suspendSound();
    lastExileTime = Time::UtcNow();
    return;
  }
  if (hooks.wakeUpSound) hooks.wakeUpSound();
  // The minimum time means no departure is on record, so there is nothing to measure.
  if (lastExileTime == UtcTime::min()) return;
  const auto away = Time::UtcNow() - lastExileTime;
  const bool adPlaying = hooks.isAdPlaying && hooks.isAdPlaying();
  // 59 seconds away resumes in place; exactly 60 goes on to the restart, unless the tutorial or an
  // ad is running.
  if (away < std::chrono::minutes(1) || gameState == GameState::Tutorial || adPlaying) {
    lastExileTime = UtcTime::min();
    return;
  }
  lastExileTime = UtcTime::min();
  // The connection is dropped and running sequences stopped before the load, so none carries on
  // into the restarted app.
  if (hooks.forceDisconnect) hooks.forceDisconnect();
  StopAllSequences();
  SceneManager::LoadScene(0);
}

void GlobalDirectors::Awake() {
  if (instance != nullptr && instance != this) {
    Object::Destroy(gameObject());
    return;
  }
  instance = this;
  // Persistence is applied to the root object, so when this component sits deeper, its whole tree
  // is kept.
  GameObject::DontDestroyOnLoad(&gameObject()->transform().root() == &gameObject()->transform()
                                    ? gameObject()
                                    : gameObject()->transform().root().gameObject());
  if (geo != nullptr) geo->SetActive(true);
}

void GlobalDirectors::OnDestroy() {
  ReleaseInstance(instance, this);
}

}  // namespace ht
