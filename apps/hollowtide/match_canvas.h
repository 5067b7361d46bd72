// MatchCanvas: the program's drawn form of the match screens while the world
// presentation and the end screens are headless forms that only record: each frame it
// shows on a canvas of its own the loading screen while the match's map loads, the HUD of a running match (phase, tick, kill feed) and,
// once the match director reaches its end screens, the end screen with the result and
// its exit button, whose press is the end screen's exit (back to the menu).
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/object.h"

namespace ht {

class Button;
class GameObject;
class Text;

class MatchCanvas final : public Component {
 public:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  bool HudShown() const;
  bool EndScreenShown() const;
  bool LoadingShown() const;
  Button* ExitButton() const;

 private:
  void Refresh();
  bool subscribed = false;
  GameObject* hud = nullptr;
  GameObject* end = nullptr;
  GameObject* loading = nullptr;
  Text* hudText = nullptr;
  Text* feedText = nullptr;
  Text* endTitle = nullptr;
  Text* endText = nullptr;
  Button* exit = nullptr;
};

}  // namespace ht
