// The menus' canvases: a screen-space canvas with a screen-size scaler (1920 x 1080
// reference) that panels from data/ui/ go under. Widgets themselves come from the
// panel files, not from code.
#pragma once

#include <string>

namespace ht {

class GameObject;

namespace menu_widgets {

// A canvas with a screen-size scaler under `parent` (or at the active scene's root).
GameObject* MakeCanvas(GameObject* parent, const std::string& name, int order);

}  // namespace menu_widgets
}  // namespace ht
