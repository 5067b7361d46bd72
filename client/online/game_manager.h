// GameManager: the persistent app object: the global app phase, the flags and counters
// that outlive scene changes, the per-run set-up, and the rule that restarts the whole
// client when the player comes back after at least a minute away (not during the
// tutorial or an ad). GlobalDirectors: the persistent root of the start-up scene that
// keeps itself and the holder of the persistent directors alive across scene loads.
//
// Neighbours not built here are reached through the hooks below; each defaults to
// doing nothing, except the settings defaults, which default to GameSettings's.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ht {

class GameObject;

class GameManager final : public Component {
 public:
  enum class GameState : int32_t { Splash = 0, Menu = 1, Tutorial = 2, Game = 3, GameOver = 4 };
  using UtcTime = std::chrono::system_clock::time_point;

  struct Hooks {
    std::function<void()> setupDefaultSettings;  // fills missing user settings; none: GameSettings's
    std::function<void()> suspendSound;
    std::function<void()> wakeUpSound;
    std::function<bool()> isAdPlaying;
    std::function<void()> forceDisconnect;  // the multiplayer connection, state kept
    std::function<void()> refreshCanvases;  // after focus comes back
  };
  static inline Hooks hooks;
  static inline GameManager* instance = nullptr;
  static inline std::string packageIdentifier = "com.hollowtide.game";

  int32_t ftueStep = 0;
  int32_t seasonIndex = -1;
  int32_t seasonLevelIndex = -1;
  bool isSharingNative = false;
  bool preGameFinish = false;
  bool characterDead = false;
  bool acceptedTerms = false;
  int32_t currentAge = 18;
  Object* globalAudioListener = nullptr;
  std::vector<Object*> listButtonBack;
  Object* currentButtonBackSelected = nullptr;
  GameState gameState = GameState::Splash;

  static inline bool isStopped = false;
  static inline UtcTime lastExileTime = UtcTime::min();  // min: none

  void Awake() override;
  void Start() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnApplicationFocus(bool hasFocus) override;
  void OnApplicationPause(bool paused) override;

  void Setup();
  void UpdateGameStepInfo();
  void UpdateSeasonInfo(int seasonId, int seasonLevel);
  void LoadScene(const std::string& scene);
  void LoadSceneAdditive(const std::string& scene);
  void ClearUnusedAssets();
  void OnVanish(bool isPaused);

 private:
  bool duplicate = false;
};

class GlobalDirectors final : public Component {
 public:
  static inline GlobalDirectors* instance = nullptr;
  GameObject* geo = nullptr;  // the holder of the persistent directors and managers

  void Awake() override;
  void OnDestroy() override;
};

}  // namespace ht
