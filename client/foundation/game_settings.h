// GameSettings: the player's device settings, kept in the preferences store under fixed
// keys and read from there on every access (nothing is cached), their first-start
// defaults by device memory, and the tables that turn the quality, render-resolution and
// frame-rate tiers into engine settings: the match table in a match or the tutorial, the
// menu table in every other phase.
//
// A stored value of the wrong type (a text where a tier belongs, say) reads as the
// setting's default and is reported once per key on the engine log.
//
// What lives for the whole run (the native screen size captured at the first resolution
// change, the render scale, the prediction radius) is kept per engine.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "client/foundation/settings_widgets.h"
#include "simulation/model/game_info_data.h"

namespace ht {

// The preference key of a switch, tier or sensitivity: the value's name.
std::string ToString(ToggleUIMod::ToggleUIType type);
std::string ToString(SliderUIMod::SliderUIType type);

class GameSettings {
 public:
  GameSettings() = delete;

  // The catalogue's gameplay record, for the sensitivity defaults (the profile layer
  // serves the catalogue). Without one both sensitivities default to 1.
  static inline std::function<const GameInfoData::Gameplay*()> catalogueGameplay;
  struct Hooks {
    // The camera's quality set-up (far clip, culling distances, post-processing), a layer above.
    std::function<void()> cameraQualitySetup;
  };
  static inline Hooks hooks;

  // Settings.
  static bool Autofire();
  static bool AutoDoor();
  static bool AimAssistance();
  static bool AutoEquip();  // key "AutoPickWeapon"
  static bool AutoChest();
  static bool VisibleJoystick();
  static bool FixedJoystick();
  static bool MenuMusic();
  static bool MenuSFX();
  static bool GameSFX();
  static bool AmbientSound();
  static int32_t Quality();     // 0..3, default 3
  static int32_t Resolution();  // 0..3, default 3
  static int32_t FPS();         // 0..3, default 1
  static bool QualityAuto();    // on unless stored as a float other than 1.0
  static float CameraSensitivity();
  static float AimSensitivity();
  static bool IsOn(ToggleUIMod::ToggleUIType type);  // a switch read as above

  // Writes (the settings widgets and the automatic quality use these).
  static void SetSwitch(ToggleUIMod::ToggleUIType type, bool on);  // stored as 1 or 0
  static void SetTier(ToggleUIMod::ToggleUIType type, int32_t tier);  // Quality, Resolution or FPS
  static void SetQualityAuto(bool on);
  static void SetSensitivity(SliderUIMod::SliderUIType type, float value);

  // Run state.
  static bool isSetResolution();
  static int32_t realWidth();
  static int32_t realHeight();
  static float factorScreen();
  static int32_t PredictionCullingRadius();

  // Operations.
  static void SetupDefaultSettings();
  static void SetQualitySettings();
  static void UpdateResolution();
  static void UpdateFPS();
  static void SetAudioSettings();
  static void SetAudioSettings(ToggleUIMod::ToggleUIType audioType);
  static void SetDefaultQuality();
  static void SetDefaultResolution();
  static void SetDefaultGraphics();
  static void SetDefaultGameplay();
  static void SetDefaultAudio();
  static void SetQualityFull();

  // The memory-based first-start tiers.
  static int32_t DefaultQualityFor(int32_t systemMemoryMB);
  static int32_t DefaultResolutionFor(int32_t systemMemoryMB);
};

}  // namespace ht
