/*
 * Checks how stored preferences turn into engine state such as resolution, frame rate, shadows,
 * light probes and sound events. Most tests store a tier or switch, choose the phase, call an
 * apply method such as SetQualitySettings and then read the engine's global objects. The phase
 * matters as much as the tier, because a match and the menu turn the same stored number into
 * different values. Other tests start the engine again on the same data directory to see what was
 * saved, or put wrong values in the store to see which default is read.
 */
#include "client/foundation/game_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "client/foundation/lights_manager.h"
#include "client/foundation/tests/client_fixture.h"
#include "platform/engine/canvas.h"
#include "platform/engine/lighting.h"
#include "platform/engine/preferences.h"
#include "platform/engine/quality.h"
#include "platform/engine/recorder.h"
#include "platform/engine/shader.h"

namespace ht::test {
namespace {

using Toggle = ToggleUIMod::ToggleUIType;

class GameSettingsTest : public ClientTest {};

TEST_F(GameSettingsTest, FirstStartDefaultsFollowTheDeviceMemory) {
  struct Case {
    int32_t memory, quality, resolution;
  };
  // The upper bounds are inclusive: 2048 still gives quality 0 and 2049 gives 1, with the same
  // pattern at 3072 and 4096. Resolution sits one tier above quality until both reach 3.
  for (Case c : {Case{1024, 0, 1}, {2048, 0, 1}, {2049, 1, 2}, {3072, 1, 2}, {3073, 2, 3}, {4096, 2, 3}, {4097, 3, 3},
                 {12288, 3, 3}}) {
    SCOPED_TRACE(c.memory);
    // Defaults do not replace stored values, so the directory is emptied to make each start a
    // first start.
    std::filesystem::remove_all(dataDir);
    Start(Phone(c.memory));
    GameSettings::SetupDefaultSettings();
    // The fallback of -1 tells a missing key from a stored tier 0.
    EXPECT_EQ(PlayerPrefs::GetInt("Quality", -1), c.quality);
    EXPECT_EQ(PlayerPrefs::GetInt("Resolution", -1), c.resolution);
  }
}

TEST_F(GameSettingsTest, AThreeGigabyteFirstStartInTheMenuAndInAMatch) {
  Start(Phone(3072, 2400, 1080));
  GameSettings::catalogueGameplay = [] {
    // The hook returns a pointer, so the record is static and stays valid after the call. The raw
    // values have 16 fractional bits: 98304 / 65536 = 1.5 and 32768 / 65536 = 0.5.
    static GameInfoData::Gameplay g = [] {
      GameInfoData::Gameplay v;
      v.settingCameraSensitivity = FP::FromRaw(98304);  // 1.5
      v.settingAimSensitivity = FP::FromRaw(32768);     // 0.5
      return v;
    }();
    return &g;
  };
  GameSettings::SetupDefaultSettings();
  // With the catalogue gone, the sensitivities checked below come from what the setup stored.
  GameSettings::catalogueGameplay = nullptr;

  EXPECT_EQ(PlayerPrefs::GetInt("Quality", -1), 1);
  EXPECT_EQ(PlayerPrefs::GetInt("Resolution", -1), 2);
  EXPECT_EQ(PlayerPrefs::GetInt("FPS", -1), 1);
  for (const char* key : {"AutoPickWeapon", "AutoFire", "AutoDoor", "VisibleJoystick", "FixedJoystick", "AimAssistance",
                          "AutoChest", "MenuMusic", "MenuSFX", "GameSFX", "AmbientSound"})
    EXPECT_EQ(PlayerPrefs::GetInt(key, -1), 1) << key;
  // Automatic quality is not written at first start. It still reads as on, because a missing key
  // counts as on.
  EXPECT_FALSE(PlayerPrefs::HasKey("QualityAuto"));
  EXPECT_TRUE(GameSettings::QualityAuto());
  EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat("CameraSensitivity"), 1.5f);
  EXPECT_FLOAT_EQ(GameSettings::AimSensitivity(), 0.5f);
  // The four audio switches were posted as on.
  auto& rec = Engine::Current().recorder();
  for (const char* event : {"UI_UNMUTEMUSIC", "UI_UNMUTEFXMENU", "UI_UNMUTEFXGAME", "UI_UNMUTEAMBIENTFX"})
    EXPECT_EQ(rec.Count("sound", "PostEvent", event), 1) << event;

  // Menu: full scale, 60 frames per second.
  EXPECT_FLOAT_EQ(GameSettings::factorScreen(), 1.0f);
  EXPECT_EQ(Screen::width(), 2400);
  EXPECT_EQ(Application::targetFrameRate(), 60);

  phase = AppPhase::Game;
  // The stored tiers are the same as in the menu, but a match reads them by its own table.
  // Resolution 2 gives 0.7, so 2400 x 1080 becomes 1680 x 756, and FPS 1 gives 30 instead of 60.
  GameSettings::SetQualitySettings();
  EXPECT_FLOAT_EQ(GameSettings::factorScreen(), 0.7f);
  EXPECT_EQ(Screen::width(), 1680);
  EXPECT_EQ(Screen::height(), 756);
  EXPECT_EQ(Application::targetFrameRate(), 30);
}

TEST_F(GameSettingsTest, QualityTablesInTheMenuAndInAMatch) {
  struct Case {
    AppPhase phase;
    int32_t tier;
    int32_t textureLimit;
    float lodBias;
    int32_t radius;
    bool lowSpecs;
    ShadowResolution shadowResolution;
    ShadowQuality shadows;
  };
  // The tier decides the values in Game and Tutorial only. The Menu row with tier 0 and the
  // GameOver row with tier 3 expect the same numbers, and their culling radius of 40 is above the
  // 25 of the highest match tier.
  const Case cases[] = {
      {AppPhase::Game, 0, 2, 0.3f, 10, true, ShadowResolution::Medium, ShadowQuality::Disable},
      {AppPhase::Game, 1, 1, 1, 15, false, ShadowResolution::Medium, ShadowQuality::Disable},
      {AppPhase::Tutorial, 2, 0, 2, 20, false, ShadowResolution::Medium, ShadowQuality::HardOnly},
      {AppPhase::Game, 3, 0, 5, 25, false, ShadowResolution::VeryHigh, ShadowQuality::HardOnly},
      {AppPhase::Menu, 0, 0, 5, 40, false, ShadowResolution::VeryHigh, ShadowQuality::HardOnly},
      {AppPhase::GameOver, 3, 0, 5, 40, false, ShadowResolution::VeryHigh, ShadowQuality::HardOnly},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "phase " << static_cast<int>(c.phase) << " tier " << c.tier);
    // The keyword is global and the first row switches it on. Clearing it here makes each row show
    // what its own call did.
    Shader::DisableKeyword("_LOWSPECS_ON");
    phase = c.phase;
    GameSettings::SetTier(Toggle::Quality, c.tier);
    GameSettings::SetQualitySettings();
    const QualitySettings& q = QualitySettings::Current();
    EXPECT_EQ(q.masterTextureLimit, c.textureLimit);
    EXPECT_FLOAT_EQ(q.lodBias, c.lodBias);
    EXPECT_EQ(GameSettings::PredictionCullingRadius(), c.radius);
    EXPECT_EQ(q.antiAliasing, 0);
    EXPECT_EQ(Shader::IsKeywordEnabled("_LOWSPECS_ON"), c.lowSpecs);
    EXPECT_EQ(q.shadowResolution, c.shadowResolution);
    EXPECT_EQ(q.shadows, c.shadows);
  }
  // The menu row also sets the menu's colour levels; a match leaves them alone.
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_BlackInput"), 0.05f);
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Saturation"), 0.6f);
  // The planted 0.1 differs from the menu's 0.6, so a match that wrote the level would show.
  Shader::SetGlobalFloat("_Saturation", 0.1f);
  phase = AppPhase::Game;
  GameSettings::SetQualitySettings();
  EXPECT_FLOAT_EQ(Shader::GetGlobalFloat("_Saturation"), 0.1f);

  // A stored tier outside 0..3 in a match leaves the tier rows as they were.
  GameSettings::SetTier(Toggle::Quality, 0);
  GameSettings::SetQualitySettings();
  // Tier 7 matches no row, so the texture limit keeps the 2 that tier 0 has just set.
  GameSettings::SetTier(Toggle::Quality, 7);
  GameSettings::SetQualitySettings();
  EXPECT_EQ(QualitySettings::Current().masterTextureLimit, 2);
  // Shadows are not carried over in the same way. Tier 0 had them disabled, and with no matching
  // row they read HardOnly.
  EXPECT_EQ(QualitySettings::Current().shadows, ShadowQuality::HardOnly);
}

TEST_F(GameSettingsTest, RenderScaleAndFrameRateTiers) {
  struct Case {
    AppPhase phase;
    int32_t tier;
    float factor;
    int32_t frameRate;
  };
  // In a match each tier has its own scale and rate. Outside it, resolution tiers 0 and 1 share
  // 0.7, tiers 2 and 3 share 1.0, and the rate is 60 in each row.
  const Case cases[] = {
      {AppPhase::Game, 0, 0.3f, 20}, {AppPhase::Game, 1, 0.5f, 30}, {AppPhase::Game, 2, 0.7f, 60},
      {AppPhase::Game, 3, 1.0f, 90}, {AppPhase::Menu, 0, 0.7f, 60}, {AppPhase::Menu, 1, 0.7f, 60},
      {AppPhase::Splash, 2, 1.0f, 60}, {AppPhase::Menu, 3, 1.0f, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "phase " << static_cast<int>(c.phase) << " tier " << c.tier);
    phase = c.phase;
    GameSettings::SetTier(Toggle::Resolution, c.tier);
    GameSettings::SetTier(Toggle::FPS, c.tier);
    GameSettings::SetQualitySettings();
    EXPECT_FLOAT_EQ(GameSettings::factorScreen(), c.factor);
    // The width is a share of the native 2400 in each row, whatever scale the row before left
    // behind.
    EXPECT_EQ(Screen::width(), std::lround(c.factor * 2400.0f));
    EXPECT_EQ(Application::targetFrameRate(), c.frameRate);
  }
  // Unknown tiers in a match keep the scale and the rate.
  phase = AppPhase::Game;
  GameSettings::SetTier(Toggle::Resolution, 9);
  GameSettings::SetTier(Toggle::FPS, -1);
  GameSettings::SetQualitySettings();
  // The last table row, Menu with tier 3, left a scale of 1.0 and a rate of 60. Seeing 60 and not
  // the match's 90 shows that the old rate was kept.
  EXPECT_FLOAT_EQ(GameSettings::factorScreen(), 1.0f);
  EXPECT_EQ(Application::targetFrameRate(), 60);
}

TEST_F(GameSettingsTest, TheRenderScaleIsMeasuredAgainstTheNativeSizeOfTheFirstCall) {
  phase = AppPhase::Game;
  int resolutionEvents = 0;
  const EventsManager::ActionEvent counter{this, 1, [&] { ++resolutionEvents; }};
  EventsManager::OnChangeResolution.Subscribe(counter);
  // The count runs on across calls, so the test compares it with this starting value.
  const int64_t canvasUpdates = Canvas::forceUpdateCount();
  // The first call comes while the screen still has its full size, which becomes the base for the
  // later scales.
  GameSettings::SetTier(Toggle::Resolution, 3);
  GameSettings::UpdateResolution();
  EXPECT_EQ(GameSettings::realWidth(), 2400);
  GameSettings::SetTier(Toggle::Resolution, 2);
  GameSettings::UpdateResolution();
  EXPECT_EQ(Screen::width(), 1680);
  GameSettings::SetTier(Toggle::Resolution, 0);
  GameSettings::UpdateResolution();
  EXPECT_EQ(Screen::width(), 720) << "0.3 of 2400, not of the already reduced 1680";
  // The height follows the same rule: 0.3 of 1080 is 324.
  EXPECT_EQ(Screen::height(), 324);
  EXPECT_EQ(GameSettings::realWidth(), 2400);
  // Each of the three calls forces one canvas update and raises one event, even the first, which
  // leaves the size at 2400.
  EXPECT_EQ(Canvas::forceUpdateCount() - canvasUpdates, 3);
  EXPECT_EQ(resolutionEvents, 3);
  // The handler refers to a local variable, so it is removed before the test returns.
  EventsManager::OnChangeResolution.Unsubscribe(counter);
}

TEST_F(GameSettingsTest, LightProbesAreSavedAtLowAndPutBackAtMid) {
  auto probes = std::make_shared<LightProbes>();
  probes->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  LightmapSettings::Current().lightProbes = probes;
  GameObject* map = GameObject::Create("Lights");
  // The manager has to exist before the settings are applied, because it holds the saved probes
  // while the scene has none.
  auto* lights = map->AddComponent<LightsManager>();
  ASSERT_EQ(LightsManager::instance, lights);

  phase = AppPhase::Game;
  GameSettings::SetTier(Toggle::Quality, 0);
  GameSettings::SetQualitySettings();
  // Low takes the probes out of the scene, and the manager keeps the set of four for later.
  EXPECT_EQ(LightmapSettings::Current().lightProbes, nullptr);
  ASSERT_NE(lights->origLightProbes, nullptr);
  EXPECT_EQ(lights->origLightProbes->count(), 4);

  // Going up to Mid restores the scene's probes after Low removed them. The count of four shows
  // that the set came back whole.
  GameSettings::SetTier(Toggle::Quality, 1);
  GameSettings::SetQualitySettings();
  ASSERT_NE(LightmapSettings::Current().lightProbes, nullptr);
  EXPECT_EQ(LightmapSettings::Current().lightProbes->count(), 4);

  // The menu clears the scene's probes whatever the tier.
  phase = AppPhase::Menu;
  // The stored tier is still 1, which kept the probes in the match above. Here the phase alone
  // decides.
  GameSettings::SetQualitySettings();
  EXPECT_EQ(LightmapSettings::Current().lightProbes, nullptr);
}

TEST_F(GameSettingsTest, ASettingsChangeSurvivesARestartAndDefaultsDoNotOverwriteIt) {
  GameSettings::SetupDefaultSettings();
  GameSettings::SetTier(Toggle::Quality, 0);
  GameSettings::SetSwitch(Toggle::AutoFire, false);
  GameSettings::SetQualityAuto(false);
  GameSettings::SetSensitivity(SliderUIMod::SliderUIType::AimSensitivity, 2.25f);
  Frame();  // the end of the frame saves

  // The second start uses the same data directory. 4096 MB would give quality 2 by default, so
  // reading 0 below shows that the stored tier won.
  Start(Phone(4096));
  GameSettings::SetupDefaultSettings();
  EXPECT_EQ(GameSettings::Quality(), 0);
  EXPECT_FALSE(GameSettings::Autofire());
  // This switch was not changed by the test, so it still has the default that the first start
  // wrote.
  EXPECT_TRUE(GameSettings::AutoDoor());
  EXPECT_FALSE(GameSettings::QualityAuto());
  EXPECT_FLOAT_EQ(GameSettings::AimSensitivity(), 2.25f);
  // The setup posts the audio state at this start too, though the stored settings stay as they
  // were. The recorder is reached through the current engine, so the count covers the second start
  // alone.
  EXPECT_EQ(Engine::Current().recorder().Count("sound", "PostEvent", "UI_UNMUTEMUSIC"), 1);
}

TEST_F(GameSettingsTest, WrongTypedOrUnreadableValuesReadAsTheDefaultWithOneLogLine) {
  // Each key gets a type its reader does not accept: text for a tier, a float for a switch and an
  // integer for the automatic quality flag.
  PlayerPrefs::SetString("Quality", "high");
  PlayerPrefs::SetFloat("AutoFire", 0.0f);
  PlayerPrefs::SetInt("QualityAuto", 0);
  auto warnings = [&] {
    int n = 0;
    // Log lines are recognised by the start of the settings message, so other engine output does
    // not count.
    for (const auto& line : EngineLog::recent())
      if (line.find("settings: '") != std::string::npos) ++n;
    return n;
  };
  for (int i = 0; i < 3; ++i) {
    // The fallback is a fixed 3 and not the tier that the device memory would give at first start.
    EXPECT_EQ(GameSettings::Quality(), 3);
    EXPECT_TRUE(GameSettings::Autofire());
    EXPECT_TRUE(GameSettings::QualityAuto());
  }
  EXPECT_EQ(warnings(), 3) << "one line per key, however often it is read";
  // Writing the key mends it.
  GameSettings::SetTier(Toggle::Quality, 1);
  EXPECT_EQ(GameSettings::Quality(), 1);
  EXPECT_EQ(warnings(), 3);

  // An entry the store cannot read is dropped when the file is loaded; the setting
  // then reads as missing.
  Frame();
  // The engine is closed before the file is replaced, so the next Start loads the text written
  // here.
  engine.reset();
  {
    std::ofstream out(dataDir / "preferences.json");
    // Only the Resolution entry is bad, with text where an integer belongs. The FPS entry beside
    // it is still loaded.
    out << R"({"format":"hollowtide-preferences","version":1,"values":{"Resolution":{"int":"two"},"FPS":{"int":2}}})";
  }
  Start(Phone(4096));
  EXPECT_EQ(GameSettings::Resolution(), 3);
  EXPECT_EQ(GameSettings::FPS(), 2);
}

TEST_F(GameSettingsTest, QualityAutoIsOnOnlyForExactlyOne) {
  struct Case {
    float stored;
    bool on;
  };
  EXPECT_TRUE(GameSettings::QualityAuto()) << "missing";
  // The flag is stored as a float and compared exactly, with no rounding or threshold: 0.5 and
  // 1.0001 both read as off.
  for (Case c : {Case{1.0f, true}, {0.0f, false}, {0.5f, false}, {1.0001f, false}}) {
    PlayerPrefs::SetFloat("QualityAuto", c.stored);
    EXPECT_EQ(GameSettings::QualityAuto(), c.on) << c.stored;
  }
}

TEST_F(GameSettingsTest, AudioSwitchesPostTheirMuteStates) {
  struct Case {
    Toggle type;
    const char* on;
    const char* off;
  };
  const Case cases[] = {{Toggle::MenuMusic, "UI_UNMUTEMUSIC", "UI_MUTEMUSIC"},
                        {Toggle::MenuSFX, "UI_UNMUTEFXMENU", "UI_MUTEFXMENU"},
                        {Toggle::GameSFX, "UI_UNMUTEFXGAME", "UI_MUTEFXGAME"},
                        {Toggle::AmbientSound, "UI_UNMUTEAMBIENTFX", "UI_MUTEAMBIENTFX"}};
  auto& rec = Engine::Current().recorder();
  for (const Case& c : cases) {
    // Clearing for each row leaves just its own two events, so the indexes below match the order
    // off, then on.
    rec.Clear();
    GameSettings::SetSwitch(c.type, false);
    GameSettings::SetAudioSettings(c.type);
    GameSettings::SetSwitch(c.type, true);
    // Storing a switch and posting its state are separate steps. The four calls here give two
    // events.
    GameSettings::SetAudioSettings(c.type);
    auto posted = rec.Find("sound", "PostEvent");
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].values[0], c.off);
    EXPECT_EQ(posted[1].values[0], c.on);
  }
  rec.Clear();
  GameSettings::SetAudioSettings(Toggle::Quality);
  EXPECT_TRUE(rec.calls().empty()) << "not an audio switch";
}

TEST_F(GameSettingsTest, ResetButtons) {
  // The settings are first moved away from their defaults, so that a reset can be told from a
  // value left alone.
  for (Toggle t : {Toggle::AutoPickWeapon, Toggle::AutoFire, Toggle::VisibleJoystick, Toggle::MenuMusic})
    GameSettings::SetSwitch(t, false);
  GameSettings::SetTier(Toggle::Quality, 0);
  GameSettings::SetTier(Toggle::FPS, 3);
  GameSettings::SetQualityAuto(false);

  // In a match the gameplay reset leaves the switches that go into the player record.
  phase = AppPhase::Game;
  // In a match this reset brings back the joystick switch but leaves automatic pickup and fire
  // off. The same call in the menu resets those two as well.
  GameSettings::SetDefaultGameplay();
  EXPECT_FALSE(GameSettings::AutoEquip());
  EXPECT_FALSE(GameSettings::Autofire());
  EXPECT_TRUE(GameSettings::VisibleJoystick());
  phase = AppPhase::Menu;
  GameSettings::SetDefaultGameplay();
  EXPECT_TRUE(GameSettings::AutoEquip());
  EXPECT_TRUE(GameSettings::Autofire());
  EXPECT_FALSE(GameSettings::MenuMusic()) << "audio has its own reset";

  GameSettings::SetDefaultAudio();
  EXPECT_TRUE(GameSettings::MenuMusic());
  // The graphics reset takes its tiers from the device memory, as the first start does, so quality
  // goes from 0 to 2.
  GameSettings::SetDefaultGraphics();
  EXPECT_EQ(GameSettings::Quality(), 2);  // 4096 MB
  EXPECT_EQ(GameSettings::Resolution(), 3);
  EXPECT_EQ(GameSettings::FPS(), 3);
  // The automatic quality flag was switched off above, and the graphics reset does not turn it
  // back on.
  EXPECT_FALSE(GameSettings::QualityAuto());
}

}  // namespace
}  // namespace ht::test
