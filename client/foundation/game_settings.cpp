/*
 * Keeps the player's settings in PlayerPrefs and turns them into engine quality, screen size,
 * frame rate and sound events. Getters read the preferences on each call and fall back to a
 * default when a key is missing or has the wrong type. The plain setters only store, so a change
 * shows once SetQualitySettings or SetAudioSettings runs; the former also applies resolution and
 * frame rate. What is applied depends on whether a match is running, and the derived values are
 * kept in RunState.
 */
#include "client/foundation/game_settings.h"

#include <cmath>
#include <set>

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/lights_manager.h"
#include "platform/engine/canvas.h"
#include "platform/engine/device.h"
#include "platform/engine/engine.h"
#include "platform/engine/lighting.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/quality.h"
#include "platform/engine/recorder.h"
#include "platform/engine/shader.h"

namespace ht {

namespace {
using Toggle = ToggleUIMod::ToggleUIType;
using SliderType = SliderUIMod::SliderUIType;

// realWidth and realHeight mean nothing until isSetResolution is true. They then hold the native
// screen size, from which the scaled sizes are computed.
struct RunState {
  bool isSetResolution = false;
  int32_t realWidth = 0, realHeight = 0;
  float factorScreen = 1;
  int32_t predictionCullingRadius = 40;
  std::set<std::string, std::less<>> reportedKeys;  // wrong-typed keys already logged
};
RunState& Run() { return Engine::Current().State<RunState>(); }

const char* TypeName(PreferenceType t) {
  switch (t) {
    case PreferenceType::Int: return "an integer";
    case PreferenceType::Float: return "a float";
    case PreferenceType::String: return "a text";
    default: return "nothing";
  }
}

// The stored value when it has the expected type; else the default, with one log line
// per key for a value of the wrong type.
bool Readable(std::string_view key, PreferenceType expected, std::string_view defaultText) {
  PreferenceType actual = PlayerPrefs::TypeOf(key);
  if (actual == expected) return true;
  // A missing key is normal before the defaults are written, so it is not logged.
  if (actual != PreferenceType::None) {
    auto& reported = Run().reportedKeys;
    if (reported.find(key) == reported.end()) {
      reported.emplace(key);
      EngineLog::Warning("settings: '" + std::string(key) + "' holds " + TypeName(actual) + ", not " +
                         TypeName(expected) + "; using the default " + std::string(defaultText));
    }
  }
  return false;
}

// The type is checked first, so a value of another type is not converted: a text stored under
// "Quality" reads as 3.
int32_t ReadInt(std::string_view key, int32_t defaultValue) {
  if (!Readable(key, PreferenceType::Int, std::to_string(defaultValue))) return defaultValue;
  return PlayerPrefs::GetInt(key, defaultValue);
}

float ReadFloat(std::string_view key, float defaultValue) {
  if (!Readable(key, PreferenceType::Float, FormatValue(defaultValue))) return defaultValue;
  return PlayerPrefs::GetFloat(key, defaultValue);
}

// A missing or wrong-typed switch counts as on; a stored integer other than 1 counts as off.
bool ReadSwitch(Toggle type) { return ReadInt(ToString(type), 1) == 1; }

// A write gives the key its expected type again, so if a wrong type turns up later it is logged
// afresh.
void Forget(std::string_view key) {
  auto& reported = Run().reportedKeys;
  if (auto it = reported.find(key); it != reported.end()) reported.erase(it);
}
void WriteInt(std::string_view key, int32_t value) {
  Forget(key);
  PlayerPrefs::SetInt(key, value);
}
void WriteFloat(std::string_view key, float value) {
  Forget(key);
  PlayerPrefs::SetFloat(key, value);
}

// Converts the catalogue's fixed-point number, which has 16 fractional bits: raw 98304 / 65536 =
// 1.5. Without catalogue data the result is 1.0. Types other than AimSensitivity get the camera
// value.
float CatalogueSensitivity(SliderType type) {
  const GameInfoData::Gameplay* gameplay = GameSettings::catalogueGameplay ? GameSettings::catalogueGameplay() : nullptr;
  if (gameplay == nullptr) return 1.0f;
  const FP value = type == SliderType::AimSensitivity ? gameplay->settingAimSensitivity : gameplay->settingCameraSensitivity;
  return static_cast<float>(static_cast<double>(value.raw) / 65536.0);
}

// Tests presence alone, so a value of the wrong type counts as set and SetupDefaultSettings leaves
// it in place.
bool MissingKey(Toggle type) { return !PlayerPrefs::HasKey(ToString(type)); }

// Quality, Resolution and FPS are left out because their defaults are tiers, which
// SetupDefaultSettings writes separately.
constexpr Toggle kSwitchesWithDefaults[] = {Toggle::AutoPickWeapon, Toggle::AutoFire,     Toggle::AutoDoor,
                                            Toggle::VisibleJoystick, Toggle::FixedJoystick, Toggle::AimAssistance,
                                            Toggle::AutoChest,       Toggle::MenuMusic,     Toggle::MenuSFX,
                                            Toggle::GameSFX,         Toggle::AmbientSound};
}  // namespace

// The names double as preference keys, picked by the enum's number. Renaming an entry would cut
// players off from their stored value, and reordering would mix settings up. A number outside the
// table becomes its own text, such as "14".
std::string ToString(ToggleUIMod::ToggleUIType type) {
  static const char* const names[] = {"AutoFire",     "AutoDoor",  "VisibleJoystick", "FixedJoystick", "AimAssistance",
                                      "AutoChest",    "MenuMusic", "MenuSFX",         "GameSFX",       "AmbientSound",
                                      "Quality",      "Resolution", "AutoPickWeapon", "FPS"};
  auto i = static_cast<int32_t>(type);
  return i >= 0 && i < 14 ? names[i] : std::to_string(i);
}

std::string ToString(SliderUIMod::SliderUIType type) {
  static const char* const names[] = {"CameraSensitivity", "AimSensitivity", "Resolution"};
  auto i = static_cast<int32_t>(type);
  return i >= 0 && i < 3 ? names[i] : std::to_string(i);
}

bool GameSettings::Autofire() { return ReadSwitch(Toggle::AutoFire); }
bool GameSettings::AutoDoor() { return ReadSwitch(Toggle::AutoDoor); }
bool GameSettings::AimAssistance() { return ReadSwitch(Toggle::AimAssistance); }
bool GameSettings::AutoEquip() { return ReadSwitch(Toggle::AutoPickWeapon); }
bool GameSettings::AutoChest() { return ReadSwitch(Toggle::AutoChest); }
bool GameSettings::VisibleJoystick() { return ReadSwitch(Toggle::VisibleJoystick); }
bool GameSettings::FixedJoystick() { return ReadSwitch(Toggle::FixedJoystick); }
bool GameSettings::MenuMusic() { return ReadSwitch(Toggle::MenuMusic); }
bool GameSettings::MenuSFX() { return ReadSwitch(Toggle::MenuSFX); }
bool GameSettings::GameSFX() { return ReadSwitch(Toggle::GameSFX); }
bool GameSettings::AmbientSound() { return ReadSwitch(Toggle::AmbientSound); }
bool GameSettings::IsOn(ToggleUIMod::ToggleUIType type) { return ReadSwitch(type); }
int32_t GameSettings::Quality() { return ReadInt("Quality", 3); }
int32_t GameSettings::Resolution() { return ReadInt("Resolution", 3); }
int32_t GameSettings::FPS() { return ReadInt("FPS", 1); }
bool GameSettings::QualityAuto() {
  if (!PlayerPrefs::HasKey("QualityAuto")) return true;
  // A readable value is on only when it is exactly 1.0; a wrong-typed one reads as the default (on).
  if (!Readable("QualityAuto", PreferenceType::Float, "on")) return true;
  return PlayerPrefs::GetFloat("QualityAuto", 0) == 1.0f;
}
float GameSettings::CameraSensitivity() {
  return ReadFloat("CameraSensitivity", CatalogueSensitivity(SliderType::CameraSensitivity));
}
float GameSettings::AimSensitivity() { return ReadFloat("AimSensitivity", CatalogueSensitivity(SliderType::AimSensitivity)); }

void GameSettings::SetSwitch(ToggleUIMod::ToggleUIType type, bool on) { WriteInt(ToString(type), on ? 1 : 0); }
void GameSettings::SetTier(ToggleUIMod::ToggleUIType type, int32_t tier) { WriteInt(ToString(type), tier); }
// Has to be a float: QualityAuto() treats an integer as unreadable and reports on, even for 0.
void GameSettings::SetQualityAuto(bool on) { WriteFloat("QualityAuto", on ? 1.0f : 0.0f); }
void GameSettings::SetSensitivity(SliderUIMod::SliderUIType type, float value) { WriteFloat(ToString(type), value); }

bool GameSettings::isSetResolution() { return Run().isSetResolution; }
int32_t GameSettings::realWidth() { return Run().realWidth; }
int32_t GameSettings::realHeight() { return Run().realHeight; }
float GameSettings::factorScreen() { return Run().factorScreen; }
int32_t GameSettings::PredictionCullingRadius() { return Run().predictionCullingRadius; }

// The limits are inclusive: 4096 gives tier 2 and 4097 gives 3.
int32_t GameSettings::DefaultQualityFor(int32_t memory) {
  if (memory <= 2048) return 0;
  if (memory <= 3072) return 1;
  if (memory <= 4096) return 2;
  return 3;
}

// Tier 0 is never a default here; the smallest devices get 1, which is half size in a match.
int32_t GameSettings::DefaultResolutionFor(int32_t memory) {
  if (memory <= 2048) return 1;
  if (memory <= 3072) return 2;
  return 3;
}

// Fills missing keys only, so a player's choices survive. Defaults are stored before the settings
// are applied because both Set calls read them back. A sensitivity is copied once, so a later
// catalogue value does not change it.
void GameSettings::SetupDefaultSettings() {
  for (Toggle t : kSwitchesWithDefaults)
    if (MissingKey(t)) WriteInt(ToString(t), 1);
  if (MissingKey(Toggle::Quality)) SetDefaultQuality();
  if (MissingKey(Toggle::Resolution)) SetDefaultResolution();
  if (MissingKey(Toggle::FPS)) WriteInt("FPS", static_cast<int32_t>(ToggleElementFPS::ToggleTypeFPS::FPS30));
  if (!PlayerPrefs::HasKey("CameraSensitivity"))
    WriteFloat("CameraSensitivity", CatalogueSensitivity(SliderType::CameraSensitivity));
  if (!PlayerPrefs::HasKey("AimSensitivity")) WriteFloat("AimSensitivity", CatalogueSensitivity(SliderType::AimSensitivity));
  SetQualitySettings();
  SetAudioSettings();
}

// Uses the phase at the time of the call, so a change of phase takes effect with the next call.
// Menus ignore the quality tier and use fixed values. In a match, tier 1 gives texture limit 1,
// LOD bias 1, culling radius 15 and no shadows.
void GameSettings::SetQualitySettings() {
  QualitySettings& quality = QualitySettings::Current();
  const int32_t q = Quality();
  if (AppPhaseSource::InMatch()) {
    // A tier outside the tables keeps the earlier values; the shadows are still set below.
    if (q >= 0 && q <= 3) {
      static constexpr int32_t textureLimit[] = {2, 1, 0, 0};
      static constexpr float lodBias[] = {0.3f, 1, 2, 5};
      static constexpr int32_t radius[] = {10, 15, 20, 25};
      quality.masterTextureLimit = textureLimit[q];
      quality.lodBias = lodBias[q];
      Run().predictionCullingRadius = radius[q];
      quality.antiAliasing = 0;
      // The keyword is global and stays on until disabled, so the other tiers have to clear it.
      if (q == 0)
        Shader::EnableKeyword("_LOWSPECS_ON");
      else
        Shader::DisableKeyword("_LOWSPECS_ON");
    }
    quality.shadowResolution = q == 3 ? ShadowResolution::VeryHigh : ShadowResolution::Medium;
    quality.shadows = q > 1 ? ShadowQuality::HardOnly : ShadowQuality::Disable;
    if (LightsManager* lights = LightsManager::instance) {
      if (q != 0) {
        // UpdateResolution clears the probes outside a match, so they are loaded again here for
        // the next one; the test avoids another load while some are set.
        if (!LightmapSettings::Current().lightProbes) lights->LoadLightProbes();
      } else {
        lights->UnloadLightProbes();
      }
    }
  } else {
    quality.masterTextureLimit = 0;
    quality.lodBias = 5;
    Run().predictionCullingRadius = 40;
    quality.antiAliasing = 0;
    quality.shadowResolution = ShadowResolution::VeryHigh;
    quality.shadows = ShadowQuality::HardOnly;
    Shader::SetGlobalFloat("_BlackInput", 0.05f);
    Shader::SetGlobalFloat("_Saturation", 0.6f);
  }
  UpdateResolution();
  UpdateFPS();
}

void GameSettings::UpdateResolution() {
  RunState& run = Run();
  // The size is read once, before this code first calls SetResolution. Reading it later could
  // return a scaled size, and a factor of 0.5 would turn 1920 into 960 and then 480.
  if (!run.isSetResolution) {
    run.realWidth = Screen::width();
    run.realHeight = Screen::height();
    run.isSetResolution = true;
  }
  const int32_t r = Resolution();
  if (AppPhaseSource::InMatch()) {
    static constexpr float factors[] = {0.3f, 0.5f, 0.7f, 1.0f};
    if (r >= 0 && r <= 3) run.factorScreen = factors[r];
  } else {
    if (r == 0 || r == 1) run.factorScreen = 0.7f;
    if (r == 2 || r == 3) run.factorScreen = 1.0f;
    LightmapSettings::Current().lightProbes = nullptr;
  }
  // Listeners run before the screen changes, so they see the new factorScreen() with the old
  // screen size. A 1920 x 1080 screen at 0.7 then becomes 1344 x 756.
  EventsManager::CastChangeResolution();
  Screen::SetResolution(static_cast<int32_t>(std::lround(run.factorScreen * static_cast<float>(run.realWidth))),
                        static_cast<int32_t>(std::lround(run.factorScreen * static_cast<float>(run.realHeight))), true);
  Canvas::ForceUpdateCanvases();
}

// In a match tier 1 targets 30 frames per second, and a tier outside 0 to 3 leaves the current
// target alone.
void GameSettings::UpdateFPS() {
  if (AppPhaseSource::InMatch()) {
    static constexpr int32_t rates[] = {20, 30, 60, 90};
    const int32_t f = FPS();
    if (f >= 0 && f <= 3) Application::SetTargetFrameRate(rates[f]);
  } else {
    Application::SetTargetFrameRate(60);
  }
}

void GameSettings::SetAudioSettings() {
  for (Toggle t : {Toggle::MenuMusic, Toggle::MenuSFX, Toggle::GameSFX, Toggle::AmbientSound}) SetAudioSettings(t);
}

// Reads the stored switch, so a new value must be written before this call. A type that is not one
// of the four sound switches posts nothing.
void GameSettings::SetAudioSettings(ToggleUIMod::ToggleUIType audioType) {
  const char* event = nullptr;
  const bool on = ReadSwitch(audioType);
  switch (audioType) {
    case Toggle::MenuMusic: event = on ? "UI_UNMUTEMUSIC" : "UI_MUTEMUSIC"; break;
    case Toggle::MenuSFX: event = on ? "UI_UNMUTEFXMENU" : "UI_MUTEFXMENU"; break;
    case Toggle::GameSFX: event = on ? "UI_UNMUTEFXGAME" : "UI_MUTEFXGAME"; break;
    case Toggle::AmbientSound: event = on ? "UI_UNMUTEAMBIENTFX" : "UI_MUTEAMBIENTFX"; break;
    default: return;
  }
  SoundEngine::PostEvent(event, AppPhaseSource::AppObject());
}

// Overwrites the stored tier, unlike SetupDefaultSettings; the engine keeps its settings until
// SetQualitySettings runs.
void GameSettings::SetDefaultQuality() { WriteInt("Quality", DefaultQualityFor(SystemInfo::systemMemorySize())); }
void GameSettings::SetDefaultResolution() {
  WriteInt("Resolution", DefaultResolutionFor(SystemInfo::systemMemorySize()));
}
void GameSettings::SetDefaultGraphics() {
  SetDefaultQuality();
  SetDefaultResolution();
}

// Outside the menu phase the five automatic-action switches keep their values; the joystick and
// sensitivity defaults are written in either case.
void GameSettings::SetDefaultGameplay() {
  if (AppPhaseSource::Current() == AppPhase::Menu)
    for (Toggle t : {Toggle::AutoPickWeapon, Toggle::AutoFire, Toggle::AutoDoor, Toggle::AimAssistance, Toggle::AutoChest})
      WriteInt(ToString(t), 1);
  WriteInt("VisibleJoystick", 1);
  WriteInt("FixedJoystick", 1);
  WriteFloat("CameraSensitivity", CatalogueSensitivity(SliderType::CameraSensitivity));
  WriteFloat("AimSensitivity", CatalogueSensitivity(SliderType::AimSensitivity));
}

// Unlike the graphics and gameplay defaults, these are applied at once through their sound events.
void GameSettings::SetDefaultAudio() {
  for (Toggle t : {Toggle::MenuMusic, Toggle::MenuSFX, Toggle::GameSFX, Toggle::AmbientSound}) WriteInt(ToString(t), 1);
  SetAudioSettings();
}

// Changes the engine without touching the stored tiers or factorScreen, so it lasts until the next
// SetQualitySettings applies its own values.
void GameSettings::SetQualityFull() {
  RunState& run = Run();
  if (!run.isSetResolution) {  // the native size must be known first
    run.realWidth = Screen::width();
    run.realHeight = Screen::height();
    run.isSetResolution = true;
  }
  QualitySettings& quality = QualitySettings::Current();
  quality.masterTextureLimit = 0;
  quality.shadowResolution = ShadowResolution::VeryHigh;
  quality.shadows = ShadowQuality::HardOnly;
  Screen::SetResolution(run.realWidth, run.realHeight, true);
}

}  // namespace ht
