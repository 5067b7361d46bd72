// The double-experience offer that play shows every third match without the bonus, on
// the real menu: its close button is off for the first second; closed, the match starts
// without the offer coming again; watched (the scripted ad), the backend grants three
// double matches, the match starts once its answer is in, and the menu's badge shows them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/menus/menu_screens.h"
#include "client/menus/panel_registry.h"
#include "client/profile/player_manager.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/preferences.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "servers/backend/profile_methods.h"

namespace ht::test {
namespace {

class DoubleExpOfferTest : public ClientTest {
 protected:
  static constexpr const char* kAdKey = "0123456789abcdef0123456789abcdef";
  ~DoubleExpOfferTest() override { AdNetwork::Shared().rewardKey.clear(); }
  // A player back on the menu after the first match (which never shows the offer).
  void AfterTheFirstMatch() {
    // The game's content with a short portal: the first match ends by time after about
    // ten seconds of match time, where the game's runs for minutes (the offer hangs only
    // on the match being counted, and the whole match played frame by frame took most
    // of the test's time).
    data = EditedContent([](nlohmann::ordered_json& catalogue) {
      for (auto& map : catalogue["listMaps"]) {
        map["portalTimeNotification"] = 3;
        map["portalTimeAppear"] = 2;
        map["portalTimeEnd"] = 5;
      }
    });
    // The ad service signs its reward tokens with the key the backend checks.
    BackendSettings s;
    s.database = dir / "backend.db";
    s.dataRoot = data;
    s.minLocalMatchSeconds = 0;  // the headless client's clock runs ahead of the wall's
    s.adRewardKey = kAdKey;
    AdNetwork::Shared().rewardKey = kAdKey;
    backend = std::make_unique<BackendServer>(s);
    ASSERT_TRUE(backend->Start()) << backend->lastError();
    ClientOptions o;
    o.autoplay = true;
    o.dataDir = data;
    Launch(o);
    ASSERT_TRUE(RunUntil([&] { return app->Done(); }, 200000));
    ASSERT_TRUE(app->ReachedGoal());
  }
  void AtTheMenu() {
    ClientOptions o;
    o.dataDir = data;
    Launch(o);
    ASSERT_TRUE(RunUntilScreen("menu", 20000));
  }
  static bool Press(const char* path) {
    Button* button = PanelRegistry::Get().FindButton(path);
    if (button == nullptr) return false;
    button->onClick.Invoke();
    return true;
  }
  // Play shows the offer; its close button comes after a second.
  void PlayShowsTheOffer() {
    ASSERT_TRUE(Press("PanelMain/ButtonPlay"));
    ASSERT_TRUE(RunUntilScreen("doubleexp", 600));
    EXPECT_EQ(PlayerPrefs::GetInt("MATCHS_EXP2", 3), 0);
    const double shown = Time::UnscaledTime();
    EXPECT_FALSE(Press("PanelDuplicateExp/Window/ButtonClose")) << "switched off for the first second";
    ASSERT_TRUE(RunUntil([] { return PanelRegistry::Get().FindButton("PanelDuplicateExp/Window/ButtonClose"); }, 600));
    EXPECT_GE(Time::UnscaledTime() - shown, 0.95);
  }
  bool MatchStarting() { return RunUntil([&] { return app->CurrentScreen() == "lobby"; }, 2000); }

  std::filesystem::path data;  // the content the backend and the client read
};

TEST_F(DoubleExpOfferTest, ClosedTheMatchStartsWithoutTheOfferComingAgain) {
  AfterTheFirstMatch();
  AtTheMenu();
  EXPECT_EQ(PlayerPrefs::GetInt("MATCHS_EXP2", 3), 4) << "the default 3, plus the first match";
  PlayShowsTheOffer();
  ASSERT_TRUE(Press("PanelDuplicateExp/Window/ButtonClose"));
  EXPECT_TRUE(MatchStarting());
  EXPECT_EQ(PlayerManager::instance->data.matchsRemainExp, 0);
  EXPECT_EQ(PlayerPrefs::GetInt("MATCHS_EXP2", 3), 0);
}

TEST_F(DoubleExpOfferTest, WatchedTheBackendGrantsThreeDoubleMatchesAndTheMatchStartsOnItsAnswer) {
  AfterTheFirstMatch();
  AtTheMenu();
  Text* badge = PanelRegistry::Get().Instance(PanelMain::kPanel, false)->Widget<Text>("DuplicateExp");
  EXPECT_FALSE(badge->gameObject()->activeSelf());
  PlayShowsTheOffer();
  ASSERT_TRUE(Press("PanelDuplicateExp/Window/ButtonVideo"));
  ASSERT_TRUE(MatchStarting());
  EXPECT_EQ(PlayerManager::instance->data.matchsRemainExp, 3);
  EXPECT_EQ(PlayerPrefs::GetInt("MATCHS_EXP2", 3), 3);
  // The backend holds the grant.
  ProfileMethods stored;
  std::string error;
  ASSERT_TRUE(stored.Open((dir / "backend.db").string(), error)) << error;
  const auto reply = stored.Call("player_load", {{"guid", PlayerManager::instance->data.guid}}, "");
  ASSERT_EQ(reply.code, 0);
  EXPECT_EQ(ProfileMethods::Json::parse(reply.data).at("matchsRemainExp").get<int>(), 3);
  // Back on the menu, the badge shows the three matches.
  AtTheMenu();
  EXPECT_TRUE(badge = PanelRegistry::Get().Instance(PanelMain::kPanel, false)->Widget<Text>("DuplicateExp"));
  EXPECT_TRUE(badge->gameObject()->activeSelf());
  EXPECT_NE(badge->text.find("3 matches left"), std::string::npos) << badge->text;
}

}  // namespace
}  // namespace ht::test
