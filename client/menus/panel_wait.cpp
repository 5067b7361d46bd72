/*
 * Drives one shared wait overlay through two hooks that take a plain true or false. Shows are not
 * counted, so a single Hide takes the overlay down however many shows came before. The stone's
 * endless tween is kept apart from the base's tween list, so this code has to kill it itself.
 */
#include "client/menus/panel_wait.h"

#include "client/foundation/hub_scope.h"
#include "client/menus/panel_registry.h"
#include "client/profile/profile_screens.h"
#include "client/services/ads_controller.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math.h"
#include "platform/engine/transform.h"
#include "platform/engine/tween.h"

namespace ht {

namespace {

// Showing may create the panel through Get, while hiding goes only to an existing one, so a hide
// without a show builds nothing.
void SetUp(bool up) {
  if (up) {
    if (PanelWait* panel = PanelWait::Get()) panel->Show(0);
  } else if (PanelWait::instance != nullptr) {
    PanelWait::instance->Hide();
  }
}

}  // namespace

void PanelWait::Install() {
  HeadlessProfileScreens::waitOverlay = SetUp;
  AdsBridge::waitOverlay = SetUp;
}

void PanelWait::Uninstall() {
  HeadlessProfileScreens::waitOverlay = nullptr;
  AdsBridge::waitOverlay = nullptr;
}

PanelWait* PanelWait::Get() {
  if (instance != nullptr) return instance;
  return PanelRegistry::Get().Instance<PanelWait>(kPanel);
}

bool PanelWait::Up() { return instance != nullptr && instance->isShowing; }

void PanelWait::Awake() {
  PanelTransitions::Awake();
  ClaimInstance(instance, this);
}

void PanelWait::OnDestroy() {
  if (stoneTween) stoneTween->Kill(false);
  PanelTransitions::OnDestroy();
  ReleaseInstance(instance, this);
}

void PanelWait::Bind() { stone = &WidgetObject("Window/Stone")->transform(); }

void PanelWait::Show(float delay) {
  EngineLog::Info("wait overlay: shown");
  PanelTransitions::Show(delay);
  // A repeated show leaves the stone turning instead of starting a second tween.
  if (stoneTween && stoneTween->IsActive()) return;
  Transform* t = stone;
  auto angle = std::make_shared<float>(0.0f);
  stoneTween = Tweens::To([angle] { return *angle; },
                          [t, angle](float a) {
                            *angle = a;
                            t->SetLocalRotation(Quaternion::Euler(0, 0, -a));
                          },
                          360.0f, kStoneTurn);
  // With linear easing the angle reaches 90 after 0.3 of the 1.2 seconds; 360 looks the same as 0,
  // so the loop has no visible jump.
  stoneTween->SetEase(Ease::Linear)->SetLoops(-1)->SetTarget(t->gameObject());
}

void PanelWait::Hide() {
  EngineLog::Info("wait overlay: hidden");
  if (stoneTween) stoneTween->Kill(false);
  stoneTween.reset();
  PanelTransitions::Hide(false, 0, nullptr);
}

}  // namespace ht
