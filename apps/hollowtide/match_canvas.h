// MatchCanvas: the program's match screens while the world presentation and the end
// screens are headless forms that only record. On a canvas of its own (over the menu's)
// it opens, by the game's state each frame, one of three registry panels (files under
// data/ui/): the loading screen (PanelWaitGame) while the match's map loads, the match
// stand-in (PanelHud: phase, tick and kill feed, over the drawn world) while a match
// runs, and the end screen (PanelGameOver) once the match director reaches its end
// screens, whose exit button is the end screen's exit (back to the menu). Outside a
// match all three are closed.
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

class PanelGameOver final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelGameOver";
  void Bind() override;
  void Refresh();

 private:
  Text* title = nullptr;
  Text* result = nullptr;
};

class MatchCanvas final : public Component {
 public:
  static inline MatchCanvas* instance = nullptr;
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
