// MatchCanvas: the program's match screens while the HUD is a headless form that only
// records. On a canvas of its own (over the menu's) it opens, by the game's state each
// frame, one of two registry panels (files under data/ui/): the loading screen
// (PanelWaitGame) while the match's map loads, and the match stand-in (PanelHud: phase,
// tick and kill feed, over the drawn world) while a match runs until its end screens
// (client/menus/end_of_match.h) take over, and the loading screen again on the way back
// to the menu. Outside a match both are closed.
#pragma once

#include "client/menus/panel_transitions.h"
#include "client/menus/panel_wait_game.h"
#include "platform/engine/component.h"

namespace ht {

class PanelRegistry;
class Text;

class PanelHud final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelHud";
  void Bind() override;
  void Refresh();

 private:
  Text* status = nullptr;
  Text* feed = nullptr;
};

class MatchCanvas final : public Component {
 public:
  static inline MatchCanvas* instance = nullptr;
  // The way back from a match shows the loading screen until the menu is up again.
  static inline bool returningToMenu = false;
  // The match screens and their canvas.
  static void Register(PanelRegistry& registry);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  GameObject* canvas() const { return canvas_; }

 private:
  void Refresh();
  HubScope hub;
  GameObject* canvas_ = nullptr;
};

}  // namespace ht
