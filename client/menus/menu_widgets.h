// Small builders of the headless menu screens' widgets: a panel stretched over its
// parent, a label, a coloured button with a caption. The screens draw with these on the
// UI canvas, so a drawn frame shows what is on screen.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/math.h"

namespace ht {

class Button;
class GameObject;
class Text;

namespace menu_widgets {

// A rectangle anchored between two points of the parent (0..1), of the given size.
GameObject* Box(GameObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax, Vector2 size = {});
// A full-size panel with a background colour.
GameObject* Panel(GameObject* parent, const std::string& name, Color background);
Text* Label(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 size, const std::string& text,
            float fontSize, Color colour = Color::White());
Button* MakeButton(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 size,
                   const std::string& caption, Color colour, std::function<void()> onClick);
// A canvas with a screen-size scaler under `parent` (or at the active scene's root).
GameObject* MakeCanvas(GameObject* parent, const std::string& name, int order);

}  // namespace menu_widgets
}  // namespace ht
