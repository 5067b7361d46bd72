#include "client/menus/menu_widgets.h"

#include "platform/engine/canvas.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/sprite_atlas.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht::menu_widgets {

GameObject* Box(GameObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax, Vector2 size) {
  GameObject* o = GameObject::Create(name, parent != nullptr ? &parent->transform() : nullptr);
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->sizeDelta = size;
  return o;
}

GameObject* Panel(GameObject* parent, const std::string& name, Color background) {
  GameObject* o = Box(parent, name, {0, 0}, {1, 1});
  o->AddComponent<Image>()->color = background;
  return o;
}

Text* Label(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 size, const std::string& text,
            float fontSize, Color colour) {
  auto* label = Box(parent, name, anchor, anchor, size)->AddComponent<Text>();
  label->text = text;
  label->fontSize = fontSize;
  label->color = colour;
  return label;
}

Button* MakeButton(GameObject* parent, const std::string& name, Vector2 anchor, Vector2 size,
                   const std::string& caption, Color colour, std::function<void()> onClick) {
  GameObject* o = Box(parent, name, anchor, anchor, size);
  auto* image = o->AddComponent<Image>();
  image->color = colour;
  image->sprite = std::make_shared<Sprite>(Sprite{name});
  auto* button = o->AddComponent<Button>();
  button->onClick.Add(std::move(onClick));
  Label(o, "Caption", {0.5f, 0.5f}, size, caption, size.y * 0.45f);
  return button;
}

GameObject* MakeCanvas(GameObject* parent, const std::string& name, int order) {
  GameObject* o = GameObject::Create(name, parent != nullptr ? &parent->transform() : nullptr);
  o->AddComponent<RectTransform>();
  o->AddComponent<Canvas>()->sortingOrder = order;
  auto* scaler = o->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};
  return o;
}

}  // namespace ht::menu_widgets
