// Invite links in the whole client: a link that opens the game is held through start-up
// and offered in the menu; only the player's confirmation acts on it; a link of another
// host never reaches the player.
#include <gtest/gtest.h>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/menus/panel_registry.h"
#include "client/online/network_director.h"
#include "client/online/online_alerts.h"
#include "client/profile/player_manager.h"
#include "platform/device/deep_links.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_controls.h"

namespace ht::test {
namespace {

void Tap(const char* path) {
  Button* button = PanelRegistry::Get().FindButton(path);
  ASSERT_NE(button, nullptr) << path;
  const Rect r = button->gameObject()->GetComponent<RectTransform>()->ScreenRect();
  EventSystem::Current().Tap({r.x + r.width / 2, r.y + r.height / 2});
}

TEST_F(ClientTest, AnInviteLinkIsHeldThroughStartUpAndActsOnlyAfterThePlayerConfirms) {
  StartBackend();
  Launch();
  ASSERT_TRUE(RunUntilScreen("terms"));
  Tap("PanelTermsPolicy/Window/ButtonAcceptTerms");
  ASSERT_TRUE(RunUntil([] { return GameManager::instance->gameState == GameManager::GameState::Tutorial; }));
  bool confirmed = false;
  PlayerManager::instance->UpdateNickName("Pip", [&] { confirmed = true; });
  ASSERT_TRUE(RunUntil([&] { return confirmed; }));

  // The game is opened by a link: start-up holds it until the menu is there.

  OnlineAlerts::shown.clear();
  Launch();
  DeepLinkService::Shared().Activate("https://hollowtide.game/invite/privategame/?room=kxpa");
  ASSERT_TRUE(RunUntilScreen("message"));
  ASSERT_EQ(OnlineAlerts::shown.size(), 1u);
  EXPECT_EQ(OnlineAlerts::shown[0].title, "DeepLinkTitle");
  EXPECT_NE(OnlineAlerts::shown[0].text.find("kxpa"), std::string::npos);
  for (int i = 0; i < 30; ++i) app->Frame();
  EXPECT_TRUE(NetworkDirector::instance->privateGameID.empty()) << "nothing before the player confirms";
  Tap("PanelShowMessage/Window/Buttons/ButtonCancel");
  ASSERT_TRUE(RunUntilScreen("menu"));
  EXPECT_TRUE(NetworkDirector::instance->privateGameID.empty()) << "declined: nothing";

  // In the menu: a foreign host's link is no invitation at all; a valid one asks first.
  DeepLinkService::Shared().Activate("https://evil.example/invite/privategame/?room=kxpa");
  for (int i = 0; i < 30; ++i) app->Frame();
  EXPECT_EQ(app->CurrentScreen(), "menu");
  EXPECT_EQ(OnlineAlerts::shown.size(), 1u);
  DeepLinkService::Shared().Activate("https://hollowtide.game/invite/privategame/?room=kxpa");
  ASSERT_TRUE(RunUntilScreen("message"));
  Tap("PanelShowMessage/Window/Buttons/ButtonOk");
  ASSERT_TRUE(RunUntil([] { return !NetworkDirector::instance->privateGameID.empty(); }, 200));
  EXPECT_EQ(NetworkDirector::instance->privateGameID, "KXPA") << "the id as a person types it";
  EXPECT_FALSE(NetworkDirector::instance->isMasterPrivateGame);
  EXPECT_EQ(PlayerManager::instance->gameModeSelected(), GameExtraData::GameMode::Private);
}

}  // namespace
}  // namespace ht::test
