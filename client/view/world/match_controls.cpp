/*
 * Builds the touch controls in code when the component awakes: a canvas, then the camera pad, the
 * stick and one button per row of a fixed table. Two small helpers place each piece by anchors and
 * give it a caption. Creation order matters, since later siblings lie over earlier ones and so
 * take touches first. Once built, controls are looked up by object name, so the names in the table
 * serve as keys.
 */
#include "client/view/world/match_controls.h"

#include "client/view/world/button_game_events.h"
#include "platform/engine/canvas.h"
#include "platform/engine/controller_input.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
using Type = InputManager::ButtonType;

// With equal anchors the size is the box's own width and height; with anchors apart it is added to
// the stretch between them, so {0, 0} fills that area exactly.
GameObject* Box(GameObject* parent, const std::string& name, Vector2 anchorMin, Vector2 anchorMax, Vector2 size) {
  GameObject* o = GameObject::Create(name, &parent->transform());
  auto* rt = o->AddComponent<RectTransform>();
  rt->anchorMin = anchorMin;
  rt->anchorMax = anchorMax;
  rt->sizeDelta = size;
  return o;
}

// The label fills its parent and takes no raycasts, so a touch on the words still reaches the
// control beneath.
void Caption(GameObject* parent, const std::string& text, float size) {
  GameObject* o = Box(parent, "Caption", {0, 0}, {1, 1}, {0, 0});
  auto* label = o->AddComponent<Text>();
  label->text = text;
  label->fontSize = size;
  label->fontStyle = FontStyle::Bold;
  label->raycastTarget = false;
}
}  // namespace

// Built on the first call and kept, so the returned reference stays valid. On a 1920 by 1080
// canvas ButtonMelee is centred at (1747.2, 237.6) with a side of 190.
const std::vector<MatchControls::ButtonSpec>& MatchControls::Buttons() {
  static const std::vector<ButtonSpec> buttons = {
      {"ButtonMelee", "MELEE", Type::MeleeAtack, 0.91f, 0.22f, 190},
      {"ButtonShoot", "SHOOT", Type::RangedAttack, 0.80f, 0.13f, 150},
      {"ButtonAim", "AIM", Type::Aim, 0.93f, 0.45f, 120},
      {"ButtonCrouch", "CROUCH", Type::Crouch, 0.80f, 0.34f, 120},
      {"ButtonInteract", "USE", Type::InteractableAction, 0.69f, 0.22f, 120},
      {"ButtonLoot", "LOOT", Type::InteractableLoot, 0.69f, 0.40f, 100},
      {"ButtonHeal", "HELP", Type::HealFriend, 0.58f, 0.30f, 100},
      {"ButtonHorrorSummon", "HORROR", Type::HorrorSummon, 0.93f, 0.66f, 120},
      {"ButtonHorrorAbility", "SKILL", Type::HorrorAbility, 0.82f, 0.58f, 100},
      // The horror's attack, where the kid's melee button is (the HUD shows one or the other).
      {"ButtonHorrorAttack", "ATTACK", Type::HorrorAttack, 0.91f, 0.22f, 190},
      {"ButtonSlot0", "SLOT 0", Type::WeaponSlot0, 0.38f, 0.07f, 110},
      {"ButtonSlot1", "SLOT 1", Type::WeaponSlot1, 0.46f, 0.07f, 110},
      {"ButtonSlot2", "SLOT 2", Type::WeaponSlot2, 0.54f, 0.07f, 110},
      {"ButtonSlot3", "SLOT 3", Type::WeaponSlot3, 0.62f, 0.07f, 110},
  };
  return buttons;
}

void MatchControls::Awake() {
  canvas = GameObject::Create("CanvasControls", &transform());
  canvas->AddComponent<RectTransform>();
  // The ht:: is needed because the member function Canvas() hides the type's name in here.
  canvas->AddComponent<ht::Canvas>()->sortingOrder = 45;  // over the HUD's texts
  auto* scaler = canvas->AddComponent<CanvasScaler>();
  scaler->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
  scaler->referenceResolution = {1920, 1080};

  // The camera pad under the buttons: a faint area a finger drags on.
  GameObject* pad = Box(canvas, "CameraPad", {0.5f, 0.0f}, {1.0f, 1.0f}, {0, 0});
  pad->AddComponent<Image>()->color = {1, 1, 1, 0.04f};
  // The pad takes drags but no clicks, and with both tweens off it keeps its faint look while
  // touched.
  auto* padEvents = pad->AddComponent<ButtonGameEvents>();
  padEvents->clickeable = false;
  padEvents->draggable = true;
  padEvents->tweenScale = padEvents->tweenColor = false;

  GameObject* stick = Box(canvas, "Stick", {0.13f, 0.25f}, {0.13f, 0.25f}, {320, 320});
  stick->AddComponent<Image>()->color = {1, 1, 1, 0.18f};
  stick->AddComponent<OnScreenStick>();
  GameObject* knob = Box(stick, "Knob", {0.5f, 0.5f}, {0.5f, 0.5f}, {110, 110});
  auto* knobImage = knob->AddComponent<Image>();
  knobImage->color = {1, 1, 1, 0.45f};
  // Touches on the knob fall through to the stick's own image.
  knobImage->raycastTarget = false;
  Caption(stick, "MOVE", 26);

  for (const ButtonSpec& spec : Buttons()) {
    GameObject* o = Box(canvas, spec.name, {spec.x, spec.y}, {spec.x, spec.y}, {spec.size, spec.size});
    auto* image = o->AddComponent<Image>();
    auto* button = o->AddComponent<ButtonGameEvents>();
    button->buttonType = spec.type;
    button->icon = image;
    button->colorNormal = {0.15f, 0.15f, 0.2f, 0.7f};
    button->colorClick = {0.95f, 0.55f, 0.1f, 0.95f};
    // Gives the resting colour at once, before any press.
    image->color = button->colorNormal;
    // Sides of 150 and 190 get the larger text, 120 and below the smaller.
    Caption(o, spec.caption, spec.size > 140 ? 30 : 22);
  }
}

GameObject* MatchControls::Find(const std::string& name) const {
  // Before Awake there is no canvas to search.
  if (canvas == nullptr) return nullptr;
  Transform* t = canvas->transform().FindDeep(name);
  return t != nullptr ? t->gameObject() : nullptr;
}

}  // namespace ht
