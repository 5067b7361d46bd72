/*
 * Turns pointer events on a HUD button into button and drag state in the InputManager, with a
 * scale and colour tween as feedback. A press records its finger, and the matching release or a
 * disable ends it.
 */
#include "client/view/world/button_game_events.h"

#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
// Looked up at each use and possibly null, so callers test it first.
InputManager* Store() { return InputManager::instance; }
}  // namespace

// Restores the resting look, because OnDisable may have killed a tween halfway.
void ButtonGameEvents::OnEnable() {
  if (clickeable) {
    transform().SetLocalScale(Vector3{scaleNormal, scaleNormal, scaleNormal});
    if (icon != nullptr) icon->color = colorNormal;
  }
  isDown = false;
  finger = -1;
}

void ButtonGameEvents::OnDisable() {
  // Every held button goes up with its widget (not only the attack buttons): a hidden
  // button can never be lifted by the finger that held it.
  if (InputManager* store = Store(); store != nullptr && buttonType != InputManager::ButtonType::None &&
                                     store->GetButtonPressed(buttonType))
    store->SetButtonUp(buttonType);
  if (twScale) twScale->Kill();
  if (twColor) twColor->Kill();
  isDown = false;
  finger = -1;
}

bool ButtonGameEvents::CheckLockTime() {
  if (!blockAlone) return true;
  const double now = Time::GameTime();
  // A negative time means the lock is free: this press takes it and passes, and another 0.4 s
  // later is refused.
  if (lastLockTime < 0) {
    lastLockTime = now;
    return true;
  }
  if (now - lastLockTime > 1.0) {
    lastLockTime = -1;
    return true;
  }
  return false;
}

void ButtonGameEvents::TweenTo(float scale, Color color) {
  if (tweenScale) {
    if (twScale) twScale->Kill();
    twScale = Tweens::Scale(transform(), Vector3{scale, scale, scale}, durationAction);
    twScale->SetEase(Ease::InOutSine);
  }
  if (tweenColor && icon != nullptr) {
    if (twColor) twColor->Kill();
    // The colour setter checks this reference before touching the image, in case the button was
    // destroyed meanwhile.
    Ref<GameObject> owner = gameObject();
    Image* image = icon;
    const Color from = image->color;
    // Runs t from 0 to 1 and blends from the icon's present colour, so an interrupted tween
    // continues without a jump.
    twColor = Tweens::To([] { return 0.0f; },
                         [owner, image, from, color](float t) {
                           if (owner.Get() != nullptr) image->color = Color::Lerp(from, color, t);
                         },
                         1.0f, durationAction);
    twColor->SetTarget(gameObject());
  }
}

void ButtonGameEvents::OnPointerDown(PointerEventData& data) {
  // Comes first so that a refused press changes nothing, not even the drag value.
  if (!CheckLockTime()) return;
  if (clickeable) {
    isDown = true;
    finger = data.pointerId;
    if (InputManager* store = Store()) store->SetButtonDown(buttonType);
    TweenTo(scaleNormal * scaleFactorClick, colorClick);
    // Fires on the press, not on the release.
    if (OnClick) OnClick(data);
  }
  if (draggable)
    if (InputManager* store = Store()) store->SetDragValue({0, 0}, false);
}

void ButtonGameEvents::OnPointerUp(PointerEventData& data) {
  if (isDown && data.pointerId != finger) return;  // another finger's lift
  if (InputManager* store = Store()) store->SetButtonUp(buttonType);
  if (isDown) {
    isDown = false;
    finger = -1;
    TweenTo(scaleNormal, colorNormal);
  }
  if (draggable)
    if (InputManager* store = Store()) store->SetDragValue({0, 0}, false);
}

void ButtonGameEvents::OnDrag(PointerEventData& data) {
  if (!draggable) return;
  // Passes on the movement of this step, not the total since the press.
  if (InputManager* store = Store()) store->SetDragValue(data.delta, false);
}

}  // namespace ht
