// MatchCanvas: the program's match screens. On a canvas of its own (over the menu's) it
// opens, by the game's state each frame, registry panels (files under data/ui/): the
// loading screen (PanelWaitGame) while the match's map loads, and the match HUD
// (PanelHud, over the drawn world) with the combat feedback while a match runs until its
// end screens (client/menus/end_of_match.h) take over, and the loading screen again on
// the way back to the menu. Outside a match all are closed.
#pragma once

#include "client/menus/panel_transitions.h"
#include "client/menus/panel_wait_game.h"
#include "platform/engine/component.h"

namespace ht {

class PanelRegistry;
class Text;

class MatchWorldView;
class PanelCombatFeedback;
class PanelNotifications;
class UIManager;

// The match HUD's panel: its file's "Hud" object carries the HUD (UIManager, with the
// tracker) bound to the map scene's on-screen controls, "Notifications" the
// notification layer; the match director's defeat and pick-up notices go to that layer.
// Made anew for each match (destroyed when it hides), as the controls are the match's.
class PanelHud final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelHud";
  void Bind() override;
  void OnDestroy() override;
  // Hands the HUD the combat panel's crosshair and duo card (once per HUD).
  void Join(PanelCombatFeedback& combat);
  // The match world whose controls the HUD was bound to.
  const MatchWorldView* BoundWorld() const { return world_; }
  UIManager* hud = nullptr;
  PanelNotifications* notices = nullptr;

 private:
  bool joined_ = false;
  const MatchWorldView* world_ = nullptr;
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
