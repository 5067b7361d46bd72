// The loading screen: its bar eases towards the share of players joined and stays empty
// without a total; hiding it lets go of the assets nothing uses half a second later.
#include <gtest/gtest.h>

#include <filesystem>

#include "client/foundation/tests/client_fixture.h"
#include "client/foundation/update_manager.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_wait_game.h"
#include "client/online/game_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/resources.h"

namespace ht::test {
namespace {

TEST(LoadingBarTest, ItEasesTowardsThePlayersJoinedAndStaysEmptyWithoutATotal) {
  struct Case {
    const char* what;
    float fill;
    int current, total;
    float dt, expected;
  };
  // The expected values come from a step of ten times dt, capped at one, applied to the gap to the
  // share. With one of two joined the share is 0.5, so from 0 a 60th of a second covers 10/60 of
  // the gap, 0.5/6. At dt 0.5 the step would be 5, and the cap makes it land on 0.5. Without a
  // positive total the bar drops from 0.4 to 0 at once, with no easing.
  const Case cases[] = {
      {"no total yet", 0.4f, 3, 0, 1.0f / 60, 0.0f},
      {"a negative total", 0.4f, 3, -2, 1.0f / 60, 0.0f},
      {"a sixth of the way in a 60th of a second", 0.0f, 1, 2, 1.0f / 60, 0.5f / 6},
      {"a long frame lands on the share, never past it", 0.1f, 1, 2, 0.5f, 0.5f},
      {"more joined than the total is a full bar", 0.9f, 5, 4, 0.5f, 1.0f},
      {"a player leaving eases it back", 1.0f, 1, 2, 1.0f / 60, 1.0f - 0.5f / 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_NEAR(PanelWaitGame::Eased(c.fill, c.current, c.total, c.dt), c.expected, 1e-5f);
  }
}

class LoadingScreenTest : public ClientTest {
 protected:
  LoadingScreenTest() {
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    GameObject* app = GameObject::Create("App");
    app->AddComponent<GameManager>();
    app->AddComponent<UpdateManager>();  // the hub's per-frame event
    canvas = menu_widgets::MakeCanvas(nullptr, "Match", 40);
    // The lambda reads canvas when the panel is made, not here.
    registry.Add<PanelWaitGame>(PanelWaitGame::kPanel, [this] { return canvas; },
                                PanelRegistry::Options::Screen("loading"));
  }
  // The registry is a singleton that outlives the fixture, and its lambda captures this, so the
  // panels must be cleared before the next test.
  ~LoadingScreenTest() override { registry.Clear(); }
  PanelRegistry& registry = PanelRegistry::Get();
  GameObject* canvas = nullptr;
};

TEST_F(LoadingScreenTest, ItsBarFollowsThePlayersAndItsHideLetsUnusedAssetsGoHalfASecondLater) {
  PanelWaitGame* loading = PanelWaitGame::Open(true);
  ASSERT_NE(loading, nullptr);
  loading->OnPlayersConnected(2, 2);
  // If a frame is a 60th of a second, each one leaves 5/6 of the gap, so after 60 frames only
  // about 0.00002 is left, well inside the tolerance.
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_NEAR(loading->fill(), 1.0f, 0.01f);
  const int before = engine->resources().unloadUnusedAssetsCount();
  registry.Close(PanelWaitGame::kPanel);
  // At 60 frames a second these 24 frames are 0.4 s, and the 12 further down bring it to 0.6 s, so
  // the two checks stand on either side of the half second.
  for (int i = 0; i < 24; ++i) Frame();
  EXPECT_EQ(engine->resources().unloadUnusedAssetsCount(), before) << "not before half a second";
  for (int i = 0; i < 12; ++i) Frame();
  EXPECT_EQ(engine->resources().unloadUnusedAssetsCount(), before + 1);
  // Opened again it starts empty, and without the bar it never fills.
  loading = PanelWaitGame::Open(false);
  loading->OnPlayersConnected(2, 2);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_FLOAT_EQ(loading->fill(), 0.0f);
}

}  // namespace
}  // namespace ht::test
