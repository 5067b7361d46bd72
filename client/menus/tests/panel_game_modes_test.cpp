// The mode screen and the hub's map pop-up: a choice that breaks up a duo party asks
// once (Duos never does) and a refusal keeps the party and the screen; the pop-up's
// group buttons answer only once it stands open, none while it folds away, and the
// chosen group is stored.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "client/foundation/tests/client_fixture.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_game_modes.h"
#include "client/menus/panel_registry.h"
#include "client/profile/player_manager.h"
#include "client/profile/profile_screens.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/preferences.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_controls.h"

namespace ht::test {
namespace {

using GameMode = GameExtraData::GameMode;

class ModesAndMapsTest : public ClientTest {
 protected:
  ModesAndMapsTest() {
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    canvas = menu_widgets::MakeCanvas(nullptr, "Menu", 10);
    auto on = [this] { return canvas; };
    registry.Add<PanelGameModes>(PanelGameModes::kPanel, on, PanelRegistry::Options::Screen("modes"));
    registry.Add<PanelMapSelector>(PanelMapSelector::kPanel, on, PanelRegistry::Options::Screen("maps"));
    player = GameObject::Create("Player")->AddComponent<PlayerManager>();
    HeadlessProfileScreens::Instance().Clear();
  }
  ~ModesAndMapsTest() override {
    HeadlessProfileScreens::Instance().Clear();
    registry.Clear();
  }
  void Seconds(double s) {
    for (int i = 0; i < int(s * 60 + 0.5); ++i) Frame();
  }
  // A finger on the button's centre, as a person presses it.
  void Touch(const std::string& path) {
    Button* b = registry.FindButton(path);
    ASSERT_NE(b, nullptr) << path;
    const Rect r = b->gameObject()->GetComponent<RectTransform>()->ScreenRect();
    EventSystem::Current().PointerDown({r.x + r.width / 2, r.y + r.height / 2});
    EventSystem::Current().PointerUp({r.x + r.width / 2, r.y + r.height / 2});
  }
  PanelRegistry& registry = PanelRegistry::Get();
  GameObject* canvas = nullptr;
  PlayerManager* player = nullptr;
};

TEST_F(ModesAndMapsTest, InADuoPartyOnlyTheChoicesThatBreakItAskAndNoKeepsThePartyAndTheScreen) {
  struct Case {
    const char* button;
    int asks;
  };
  const Case cases[] = {{"ButtonSolo", 1}, {"ButtonPrivate", 1}, {"ButtonTutorial", 1}, {"ButtonDuos", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    auto& screens = HeadlessProfileScreens::Instance();
    screens.Clear();
    screens.alertAnswerYes = false;
    player->gameModeSelected(GameMode::Duos);
    player->data.friendsManager.friendDuo.linked = true;
    auto* modes = registry.Instance<PanelGameModes>(PanelGameModes::kPanel);
    ASSERT_NE(modes, nullptr);
    modes->Setup();
    Seconds(0.5);
    Touch(std::string("PanelGameModes/Window/") + c.button);
    Seconds(0.5);
    EXPECT_EQ(int(screens.alerts.size()), c.asks);
    EXPECT_EQ(player->gameModeSelected(), GameMode::Duos);
    EXPECT_TRUE(player->data.friendsManager.friendDuo.linked);
    EXPECT_EQ(registry.Shown(PanelGameModes::kPanel), c.asks > 0) << "a refusal keeps the screen; Duos closes it";
  }
}

TEST_F(ModesAndMapsTest, TheMapPopUpAnswersOnlyOnceOpenAndNotWhileItFoldsAway) {
  PlayerPrefs::SetInt("MAPSELECTION", 1);
  auto* maps = dynamic_cast<PanelMapSelector*>(registry.Open(PanelMapSelector::kPanel));
  ASSERT_NE(maps, nullptr);
  const std::string group1 = "PanelMapSelector/Window/ButtonGroup1", group2 = "PanelMapSelector/Window/ButtonGroup2";
  Frame();
  EXPECT_FALSE(maps->ButtonsOpen());
  EXPECT_EQ(registry.FindButton(group2), nullptr) << "still unfolding: nothing to press";
  EXPECT_NE(registry.FindButton("PanelMapSelector/Window/ButtonClose"), nullptr) << "it can be closed at once";
  Seconds(0.35);
  ASSERT_TRUE(maps->ButtonsOpen());
  const Rect one = registry.FindButton(group1)->gameObject()->GetComponent<RectTransform>()->ScreenRect();
  Touch(group2);
  EXPECT_EQ(PlayerPrefs::GetInt("MAPSELECTION", 0), 2);
  // Folding away: a finger on the other group changes nothing, and the pop-up goes once folded.
  EXPECT_EQ(registry.FindButton(group1), nullptr);
  EventSystem::Current().PointerDown({one.x + one.width / 2, one.y + one.height / 2});
  EventSystem::Current().PointerUp({one.x + one.width / 2, one.y + one.height / 2});
  EXPECT_EQ(PlayerPrefs::GetInt("MAPSELECTION", 0), 2);
  EXPECT_TRUE(registry.Shown(PanelMapSelector::kPanel));
  Seconds(0.5);
  EXPECT_FALSE(registry.Shown(PanelMapSelector::kPanel));
  // Opened again, it unfolds anew and answers.
  registry.Open(PanelMapSelector::kPanel);
  Seconds(0.35);
  Touch(group1);
  EXPECT_EQ(PlayerPrefs::GetInt("MAPSELECTION", 0), 1);
}

}  // namespace
}  // namespace ht::test
