/*
 * Builds settings rows in code, touches them through OnToggle or the slider, and compares what is
 * stored, which option is marked as selected and what takes effect at once. A row is made first,
 * its options are appended, and Setup then brings the row in line with the stored value, so
 * preferences, phase and hooks are put in place before Setup runs. Tests address options by index,
 * which makes the order of adding them part of each expectation. GameSettings is reached through
 * static members, so the fixture resets the hooks it leaves behind.
 */
#include "client/foundation/settings_widgets.h"

#include <gtest/gtest.h>

#include "client/foundation/game_settings.h"
#include "client/foundation/graphics_director.h"
#include "client/foundation/tests/client_fixture.h"
#include "platform/engine/preferences.h"
#include "platform/engine/recorder.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

using Type = ToggleUIMod::ToggleUIType;

class SettingsWidgetsTest : public ClientTest {
 protected:
  // The hooks are static and outlive the test body. A test may install a lambda that captures a
  // local counter by reference, so leaving it in place would let a later test call into a dead
  // stack frame.
  ~SettingsWidgetsTest() override { GameSettings::hooks = {}; }
  template <class Option>
  Option* AddOption(ToggleUIMod* row, const char* name, std::function<void(Option&)> setUp) {
    GameObject* o = GameObject::Create(name, &row->transform());
    // The option stays inactive until its images, label and setUp values are assigned, so code
    // that runs on activation finds them filled in.
    o->SetActive(false);
    auto* option = o->AddComponent<Option>();
    option->buttonIcon = o->AddComponent<Image>();
    GameObject* back = GameObject::Create("Back", &o->transform());
    option->backImage = back->AddComponent<Image>();
    option->labText = GameObject::Create("Label", &o->transform())->AddComponent<Text>();
    setUp(*option);
    o->SetActive(true);
    // The position in this list is the index the tests use, so options must be added in the order
    // the expectations assume.
    row->listToggleElements.emplace_back(option);
    return option;
  }
  // Leaves the row without options and without Setup; the caller adds options, then calls Setup.
  ToggleUIMod* MakeRow(Type type, bool switchOnAny) {
    GameObject* o = GameObject::Create("Row");
    auto* row = o->AddComponent<ToggleUIMod>();
    row->canvasGroup = o->AddComponent<CanvasGroup>();
    row->toggleUIType = type;
    row->switchOnAnyToggle = switchOnAny;
    return row;
  }
  ToggleUIMod* BooleanRow(Type type) {
    ToggleUIMod* row = MakeRow(type, true);
    // No goes in first, so the list index equals the stored value: 0 for No, 1 for Yes.
    for (auto value : {ToggleElementBoolean::ToggleTypeBoolean::No, ToggleElementBoolean::ToggleTypeBoolean::Yes})
      AddOption<ToggleElementBoolean>(row, value == ToggleElementBoolean::ToggleTypeBoolean::No ? "No" : "Yes",
                                      [&](ToggleElementBoolean& e) { e.toggleTypeBoolean = value; });
    return row;
  }
  // An option counts as selected when its back image is enabled.
  static bool Shown(const Ref<ToggleElementUI>& e) { return e->backImage->enabled(); }
};

TEST_F(SettingsWidgetsTest, TwoOptionRowsFlipOnAnyTouchAndAMissingKeySelectsZero) {
  ToggleUIMod* row = BooleanRow(Type::AutoChest);
  row->Setup();
  EXPECT_TRUE(Shown(row->listToggleElements[0])) << "never written: the option with value 0";
  EXPECT_FALSE(Shown(row->listToggleElements[1]));
  // Starting from a missing key, read as 0, the touches on 0, 0 and 1 store 1, 0 and 1: the
  // touched index does not decide the result.
  for (int touched : {0, 0, 1}) {  // the selected option too flips the row
    const int before = PlayerPrefs::GetInt("AutoChest", 0);
    row->listToggleElements[touched]->OnToggle();
    // The default of -1 can never equal 1 - before, which is 0 or 1, so a key that was not written
    // fails here.
    EXPECT_EQ(PlayerPrefs::GetInt("AutoChest", -1), 1 - before);
    EXPECT_EQ(Shown(row->listToggleElements[1]), before == 0);
    EXPECT_EQ(Shown(row->listToggleElements[0]), before == 1);
  }
  ToggleUIMod* music = BooleanRow(Type::MenuMusic);
  music->Setup();
  // Clearing after Setup makes the count below cover the touch alone.
  Engine::Current().recorder().Clear();
  music->listToggleElements[1]->OnToggle();
  EXPECT_EQ(Engine::Current().recorder().Count("sound", "PostEvent", "UI_UNMUTEMUSIC"), 1);
}

TEST_F(SettingsWidgetsTest, InAMatchTheRecordSettingsAreLockedAndOthersReapplyTheGraphics) {
  phase = AppPhase::Game;
  int cameraSetups = 0;
  GameSettings::hooks.cameraQualitySetup = [&] { ++cameraSetups; };
  struct Case {
    Type type;
    bool locked;
  };
  for (Case c : {Case{Type::AutoFire, true}, {Type::AutoDoor, true}, {Type::AimAssistance, true},
                 {Type::AutoPickWeapon, true}, {Type::GameSFX, false}, {Type::FixedJoystick, false}}) {
    SCOPED_TRACE(ToString(c.type));
    ToggleUIMod* row = BooleanRow(c.type);
    row->Setup();
    EXPECT_FLOAT_EQ(row->canvasGroup->alpha, c.locked ? 0.5f : 1.0f);
    EXPECT_EQ(row->listToggleElements[0]->buttonIcon->raycastTarget, !c.locked);
  }
  ToggleUIMod* fps = MakeRow(Type::FPS, false);
  for (auto tier : {ToggleElementFPS::ToggleTypeFPS::FPS30, ToggleElementFPS::ToggleTypeFPS::FPS60})
    AddOption<ToggleElementFPS>(fps, "Rate", [&](ToggleElementFPS& e) { e.toggleTypeFPS = tier; });
  // The second option stores 2, so starting from 1 makes the first touch a real change.
  GameSettings::SetTier(Type::FPS, 1);
  fps->Setup();
  fps->listToggleElements[1]->OnToggle();
  EXPECT_EQ(GameSettings::FPS(), 2);
  EXPECT_EQ(Application::targetFrameRate(), 60) << "applied at once";
  // The counter has run since the hook was installed, so this also shows that the Setup calls
  // above did not fire it.
  EXPECT_EQ(cameraSetups, 1);
  fps->listToggleElements[1]->OnToggle();
  EXPECT_EQ(cameraSetups, 1) << "the selected option again stores nothing";
}

TEST_F(SettingsWidgetsTest, AutoQualityKeepsTheTierAndATierTurnsAutoOff) {
  ToggleUIMod* row = MakeRow(Type::Quality, false);
  using Q = ToggleElementQuality::ToggleTypeQuality;
  for (Q q : {Q::Low, Q::Mid, Q::High, Q::Ultra, Q::Auto})
    AddOption<ToggleElementQuality>(row, "Quality", [&](ToggleElementQuality& e) { e.toggleTypeQuality = q; });
  // Storing a tier directly leaves auto on, as the first expectation shows; touching a tier option
  // is what turns it off.
  GameSettings::SetTier(Type::Quality, 2);
  row->Setup();
  // Reads the marks afresh on each call, in list order: Low, Mid, High, Ultra, Auto.
  auto shown = [&] {
    std::vector<bool> s;
    for (const auto& e : row->listToggleElements) s.push_back(Shown(e));
    return s;
  };
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, true})) << "auto is on by default: only Auto";
  row->listToggleElements[0]->OnToggle();
  EXPECT_FALSE(GameSettings::QualityAuto());
  EXPECT_EQ(GameSettings::Quality(), 0);
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false, false}));
  row->listToggleElements[4]->OnToggle();
  EXPECT_TRUE(GameSettings::QualityAuto());
  EXPECT_EQ(GameSettings::Quality(), 0) << "Auto stores no tier";
  EXPECT_EQ(shown(), (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(SettingsWidgetsTest, SliderPercentRoundsHalvesToEven) {
  struct Case {
    float value;
    const char* text;
  };
  // 0.125, 0.375, 0.625 and 0.875 are exact in binary, so they give true ties: 12.5 goes down to
  // 12 and 37.5 up to 38, both even.
  for (Case c : {Case{0.125f, "12%"}, {0.375f, "38%"}, {1.0f, "100%"}, {0.0f, "0%"}, {0.005f, "0%"}, {0.625f, "62%"}, {0.875f, "88%"}})
    EXPECT_EQ(SliderUIMod::PercentText(c.value), c.text) << c.value;

  GameObject* o = GameObject::Create("Sensitivity");
  o->SetActive(false);
  auto* mod = o->AddComponent<SliderUIMod>();
  mod->slider = o->AddComponent<Slider>();
  // The range must reach past 1 for the 1.25 set below to fit.
  mod->slider->maxValue = 2;
  mod->labValue = o->AddComponent<Text>();
  mod->sliderUIType = SliderUIMod::SliderUIType::AimSensitivity;
  o->SetActive(true);
  // Stored before Setup, which carries it to both the slider and the label.
  PlayerPrefs::SetFloat("AimSensitivity", 0.5f);
  mod->Setup();
  EXPECT_FLOAT_EQ(mod->slider->value(), 0.5f);
  EXPECT_EQ(mod->labValue->text, "50%");
  // Nothing is called on mod here: moving the slider has to refresh the label and store the
  // setting by itself.
  mod->slider->SetValue(1.25f);
  EXPECT_EQ(mod->labValue->text, "125%");
  EXPECT_FLOAT_EQ(GameSettings::AimSensitivity(), 1.25f);
}

}  // namespace
}  // namespace ht::test
