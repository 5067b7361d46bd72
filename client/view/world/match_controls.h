// MatchControls: the match HUD's on-screen controls on a canvas of their own: the
// movement stick (bottom left), the camera pad (the right half of the screen; drags on
// it turn the camera) and the buttons over it (melee, shoot, aim, crouch, interact, loot,
// heal a friend, horror summon, ability and attack, and the weapon slots 0 to 3). Each button is
// a ButtonGameEvents on its InputManager button; Find(name) gives a control's object, so
// a player (or the autoplay) can find it on screen.
#pragma once

#include <string>
#include <vector>

#include "client/view/world/input_manager.h"
#include "platform/engine/component.h"

namespace ht {

class GameObject;
class RectTransform;

class MatchControls final : public Component {
 public:
  struct ButtonSpec {
    std::string name, caption;
    InputManager::ButtonType type;
    float x, y, size;  // anchor (share of the screen) and side in canvas units
  };
  static const std::vector<ButtonSpec>& Buttons();

  void Awake() override;
  GameObject* Canvas() const { return canvas; }
  // "Stick", "CameraPad" or a button's name ("ButtonMelee", ...); null when missing.
  GameObject* Find(const std::string& name) const;

 private:
  GameObject* canvas = nullptr;
};

}  // namespace ht
