// The tutorial match's overlay: a pointer arrow the director shows is drawn, and read as
// pointing at its control, only while that control is on screen; an arrow the director
// hides stays hidden whatever its control does.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "client/foundation/tests/client_fixture.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_tutorial_game.h"
#include "platform/engine/game_object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/ui_graphics.h"

namespace ht::test {
namespace {

class TutorialOverlayTest : public ClientTest {
 protected:
  TutorialOverlayTest() {
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    canvas = menu_widgets::MakeCanvas(nullptr, "Match", 50);
    registry.Add<PanelTutorialGame>(PanelTutorialGame::kPanel, [this] { return canvas; });
    PanelTutorialGame::controlOnScreen = [this](const std::string& c) { return onScreen.count(c) > 0; };
    registry.Open(PanelTutorialGame::kPanel);
    overlay = registry.Instance<PanelTutorialGame>(PanelTutorialGame::kPanel, false);
  }
  ~TutorialOverlayTest() override {
    PanelTutorialGame::controlOnScreen = nullptr;
    registry.Clear();
  }
  float Alpha(const std::string& arrow) { return overlay->WidgetObject(arrow)->GetComponent<CanvasGroup>()->alpha; }
  bool Pointed(const std::string& control) {
    for (const std::string& c : overlay->PointedControls())
      if (c == control) return true;
    return false;
  }

  PanelRegistry& registry = PanelRegistry::Get();
  GameObject* canvas = nullptr;
  PanelTutorialGame* overlay = nullptr;
  std::set<std::string> onScreen;
};

TEST_F(TutorialOverlayTest, AnArrowIsDrawnOnlyWhileTheControlItPointsAtIsOnScreen) {
  ASSERT_NE(overlay, nullptr);
  overlay->Init();
  // USE comes up only while something is within reach (in the last lesson nothing is).
  overlay->ShowArrow("interactActionArrow", true);
  Frame();
  EXPECT_EQ(Alpha("interactActionArrow"), 0.0f);
  EXPECT_FALSE(Pointed("ButtonInteract"));
  onScreen.insert("ButtonInteract");
  Frame();
  EXPECT_EQ(Alpha("interactActionArrow"), 1.0f);
  EXPECT_TRUE(Pointed("ButtonInteract"));
  onScreen.erase("ButtonInteract");
  Frame();
  EXPECT_FALSE(Pointed("ButtonInteract")) << "the control went again";
  // An arrow the director hides is not drawn over a control that is there.
  onScreen.insert("ButtonLoot");
  Frame();
  EXPECT_FALSE(overlay->WidgetObject("interactLootArrow")->activeInHierarchy());
  EXPECT_FALSE(Pointed("ButtonLoot"));
}

}  // namespace
}  // namespace ht::test
