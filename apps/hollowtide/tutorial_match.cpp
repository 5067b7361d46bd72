#include "apps/hollowtide/tutorial_match.h"

#include <filesystem>

#include "apps/hollowtide/match_canvas.h"
#include "apps/hollowtide/screen_controls.h"
#include "client/menus/menu_widgets.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_tutorial_game.h"
#include "client/online/network_director.h"
#include "client/online/sim_scene_loader.h"
#include "client/online/game_manager.h"
#include "client/profile/player_manager.h"
#include "client/services/analytics_manager.h"
#include "client/services/analytics_parameters.h"
#include "client/view/world/button_game_events.h"
#include "client/view/world/match_controls.h"
#include "client/view/world/match_world_view.h"
#include "client/view/world/tutorial_director.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
// The overlay's own canvas over the match controls' (the skip button lies on the camera
// pad, which would take its touches), made once under the match screens' object.
GameObject* OverlayParent() {
  if (MatchCanvas::instance == nullptr) return nullptr;
  GameObject* owner = MatchCanvas::instance->gameObject();
  if (Transform* t = owner->transform().Find("CanvasTutorial")) return t->gameObject();
  return menu_widgets::MakeCanvas(owner, "CanvasTutorial", 50);
}

// What a lesson holds back is not drawn and takes no touch, whatever its owner (the HUD
// showing its action button when a closet is within reach) does with it meanwhile. A
// button it shows but makes not clickable is drawn dimmed and takes a touch that presses
// nothing (its button events are not clickable until the lesson lets them be again).
class LessonGate final : public CanvasGroup {
 public:
  static LessonGate& On(GameObject& o) {
    if (auto* gate = o.GetComponent<LessonGate>()) return *gate;
    return *o.AddComponent<LessonGate>();
  }
  void Let(bool shown, bool touchable) {
    alpha = !shown ? 0.0f : touchable ? 1.0f : 0.45f;
    blocksRaycasts = shown;
    interactable = shown && touchable;
    if (auto* button = gameObject()->GetComponent<ButtonGameEvents>(); button != nullptr && touchable == heldUnclickable) {
      button->clickeable = touchable;
      heldUnclickable = !touchable;
    }
  }

 private:
  bool heldUnclickable = false;
};

// A match control by name, or a shown panel's widget by "Panel/path".
GameObject* LessonObject(const std::string& name) {
  const size_t slash = name.find('/');
  if (slash == std::string::npos) {
    MatchWorldView* world = MatchWorldView::instance;
    return world != nullptr && world->controls != nullptr ? world->controls->Find(name) : nullptr;
  }
  PanelTransitions* panel = PanelRegistry::Get().Instance(name.substr(0, slash), false);
  return panel != nullptr ? panel->WidgetObject(name.substr(slash + 1)) : nullptr;
}
}  // namespace

std::string TutorialPhaseName(int32_t phase) {
  static const char* const kNames[] = {"Camera",       "Movement",        "Jump",        "Chest",      "Loot",
                                       "Crouch",       "Heal",            "Shot",        "DefeatLoot", "DefendEnemy",
                                       "AppearVesperine", "Hide",         "HoldHide",    "ExitHide",   "LootLast",
                                       "SummonHorror", "FindKid",         "KillKid",     "CancelSummon", "GoPortal"};
  if (phase < 0 || phase >= int32_t(std::size(kNames))) return "MapPath";
  return kNames[phase];
}

void RegisterTutorialPanels(PanelRegistry& registry) {
  // Not a screen of its own: the tutorial is played on the match screen, the overlay over it.
  registry.Add<PanelTutorialGame>(PanelTutorialGame::kPanel, OverlayParent);
}

void WireTutorialDirector(const std::string& dataDir) {
  TutorialGameDirector::guideFile =
      (std::filesystem::path(dataDir) / "maps" / "tutorial_house" / "tutorial_house.tutorial.json").string();
  TutorialGameDirector::showControl = [](const std::string& control, bool shown, bool touchable) {
    if (GameObject* o = LessonObject(control)) LessonGate::On(*o).Let(shown, touchable);
  };
  PanelTutorialGame::controlOnScreen = [](const std::string& control) { return Visible(MatchControl(control)); };
  TutorialGameDirector::ftueStep = [](int32_t step) {
    PersistentDataObject::instance().SetFtueStep(static_cast<FTUE_STEP_NAME>(step));
    AnalyticsManager::instance().FtueStepEvent();
  };
  TutorialGameDirector::leaveTutorial = [] {
    // The director has sent the last first-run step and shut the simulation down.
    const PlayerManager* player = PlayerManager::instance;
    if (player != nullptr && !player->data.tutorialGame) AnalyticsManager::instance().SkipTutorial();
    PanelRegistry::Get().Close(PanelTutorialGame::kPanel);
    if (SimSceneLoader::instance != nullptr) SimSceneLoader::instance->UnloadScene(nullptr);
    if (GameManager::instance != nullptr) GameManager::instance->StopAllSequences();
    if (NetworkDirector::instance != nullptr) NetworkDirector::instance->ReturnToMainMenu(false);
  };
}

void AddTutorialMatch(Scene& scene) {
  // The world first: the director hides the HUD controls the lessons have not reached
  // as it awakes, and the overlay must be there for its first lesson.
  AddMatchWorld(scene);
  PanelRegistry::Get().Open(PanelTutorialGame::kPanel);
  GameObject::Create("GameDirector", scene)->AddComponent<TutorialGameDirector>();
}

}  // namespace ht
