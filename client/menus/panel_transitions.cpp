/*
 * Runs a panel's show and hide as tweens on its canvas groups plus delayed steps called by name.
 * Both directions start alike: they cancel pending steps, kill the kept tweens and only then
 * schedule their own, so the latest call wins. The show calls meet in ShowCommon and the hide
 * calls in the three-argument Hide. Awake has to run before any delayed step, because it ties the
 * names to the methods.
 */
#include "client/menus/panel_transitions.h"

#include "client/foundation/events_manager.h"
#include "client/online/flow/menu_director.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {

// Hide compares kDestroy by address, so steps are passed as these constants and not as retyped
// literals.
constexpr const char* kActive = "ActiveInTime";
constexpr const char* kDeactivate = "DesactiveInTime";
constexpr const char* kDestroy = "DestroyInTime";
constexpr const char* kHide = "Hide";

CanvasGroup* GroupAt(GameObject& root, const std::string& path) {
  Transform* at = path.empty() ? &root.transform() : root.transform().Find(path);
  if (at == nullptr) return nullptr;
  GameObject* o = at->gameObject();
  if (auto* g = o->GetComponent<CanvasGroup>()) return g;
  return o->AddComponent<CanvasGroup>();
}

// The start value is read from the group, so a hide that cuts a show short at alpha 0.4 fades down
// from 0.4.
TweenHandle Fade(CanvasGroup* group, float to, float time) {
  auto tween = Tweens::To([group] { return group->alpha; }, [group](float v) { group->alpha = v; }, to, time);
  tween->SetTarget(group);
  return tween;
}

}  // namespace

GameObject* PanelTransitions::WidgetObject(std::string_view path) const {
  Transform* at = path.empty() ? &transform() : transform().Find(path);
  return at != nullptr ? at->gameObject() : nullptr;
}

void PanelTransitions::MissingWidget(std::string_view path) const {
  throw PanelFileError(gameObject()->name + ": the code needs a widget at '" + std::string(path) +
                       "' of the kind it binds, and the panel's file has none");
}

void PanelTransitions::ApplySettings(const PanelTransitionSettings& s) {
  typeShow = s.show;
  typeHide = s.hide;
  fadeTime = s.fadeTime;
  delayShow = s.delayShow;
  DesactiveWhenHide = s.deactivateWhenHide;
  DestroyWhenHide = s.destroyWhenHide;
  HideOnClear = s.hideOnClear;
  HandleLastPanel = s.handleLastPanel;
  GameObject& root = *gameObject();
  panelFade = Ref<CanvasGroup>(GroupAt(root, s.fade));
  if (Transform* punch = s.punch.empty() ? &root.transform() : root.transform().Find(s.punch))
    panelPunch = Ref<GameObject>(punch->gameObject());
  // The flag is needed because an empty path already stands for the root: an empty path alone
  // could not say that there is no background.
  backgroundFadeForPunch = s.hasBackgroundFade ? Ref<CanvasGroup>(GroupAt(root, s.backgroundFade)) : nullptr;
}

void PanelTransitions::Awake() {
  DefineOperation(kActive, [this] { ActiveInTime(); });
  DefineOperation(kDeactivate, [this] { DesactiveInTime(); });
  DefineOperation(kDestroy, [this] { DestroyInTime(); });
  DefineOperation(kHide, [this] { Hide(); });
}

void PanelTransitions::OnEnable() { hub.On(EventsManager::OnClearMainMenu, {this, &PanelTransitions::OnHideOnClear}); }

void PanelTransitions::OnDisable() { hub.End(); }

void PanelTransitions::OnDestroy() {
  hub.End();
  // The back key's prompt reads the last shown panel: it must never name one that is gone.
  if (MenuDirector::instance != nullptr && MenuDirector::instance->lastPanelShow == this)
    MenuDirector::instance->lastPanelShow = nullptr;
}

void PanelTransitions::OnHideOnClear() {
  if (HideOnClear) Hide();
}

// The shrink of a Punch hide is in this list too: a show that comes during it drops the tween
// whose completion would switch the panel off.
void PanelTransitions::KillTweens() {
  for (auto& tween : listTweens)
    if (tween) tween->Kill(false);
  listTweens.clear();
}

void PanelTransitions::CancelTimedSteps() {
  CancelInvoke(kActive);
  CancelInvoke(kDeactivate);
  CancelInvoke(kDestroy);
  CancelInvoke(kHide);
}

void PanelTransitions::Keep(TweenHandle tween) { listTweens.push_back(std::move(tween)); }

Sequence PanelTransitions::FadeInAfter(CanvasGroup* group, float wait, float fade) {
  co_await WaitSeconds(wait);
  group->gameObject()->SetActive(true);
  Keep(Tweens::To([group] { return group->alpha; }, [group](float a) { group->alpha = a; }, 1.0f, fade));
}

void PanelTransitions::RunCallback() {
  // Taken before it runs: a hide's callback runs once, even when a deactivation and a
  // destruction both end the same hide.
  auto done = std::move(callback);
  // A moved-from function has unspecified content, hence the explicit null. Clearing before the
  // call also means that a callback which starts another hide does not get that hide's callback
  // wiped.
  callback = nullptr;
  if (done) done();
}

void PanelTransitions::ShowCommon(bool fromShow, float delay, float time) {
  // This comes before the Invoke below, which it would otherwise cancel with the rest; likewise
  // the old tweens are killed before new ones are kept.
  CancelTimedSteps();
  if (fromShow && delay > 0)
    Invoke(kActive, delay);
  else
    gameObject()->SetActive(true);
  isShowing = true;
  transform().SetLocalScale(Vector3::One());
  KillTweens();
  const float d = fromShow ? delay : 0;
  CanvasGroup* fade = panelFade.Get();
  GameObject* punch = panelPunch.Get();
  switch (typeShow) {
    case TypeTransitions::Punch:
      if (fade != nullptr) fade->alpha = 1;
      if (CanvasGroup* back = backgroundFadeForPunch.Get()) {
        back->alpha = 0;
        Keep(Fade(back, 1, time)->SetDelay(d)->shared_from_this());
      }
      if (punch != nullptr) {
        punch->transform().SetLocalScale(Vector3::One());
        Keep(Tweens::PunchScale(punch->transform(), {0.1f, 0.1f, 0.1f}, time, 4, 1)->SetDelay(d)->shared_from_this());
      }
      break;
    case TypeTransitions::Fade:
      if (fade != nullptr) {
        fade->alpha = 0;
        // The two waits add up: delayShow 0.5 with a delay of 1 starts the fade after 1.5 seconds.
        // ShowWithFade waits delayShow alone.
        Keep(Fade(fade, 1, time)->SetDelay(delayShow + d)->shared_from_this());
      }
      break;
    case TypeTransitions::None:
      if (fade != nullptr) fade->alpha = 1;
      break;
    case TypeTransitions::Scale: break;
  }
}

void PanelTransitions::Show(float delay) {
  ShowCommon(true, delay, fadeTime);
  if (HandleLastPanel && MenuDirector::instance != nullptr) MenuDirector::instance->lastPanelShow = this;
}

void PanelTransitions::ShowWithFade(float localFadeTime) { ShowCommon(false, 0, localFadeTime); }

void PanelTransitions::ShowWithHide(float timeToHide, float delay) {
  Show(delay);
  // Scheduled after Show, which cancels a pending kHide. The time counts from this call: with
  // timeToHide 3 and delay 1 the panel is active for about 2 seconds before it hides.
  Invoke(kHide, timeToHide);
}

void PanelTransitions::Hide() { Hide(false, 0, nullptr); }

void PanelTransitions::Hide(bool obligue, float delay, std::function<void()> onHidden) {
  callback = std::move(onHidden);
  CancelTimedSteps();
  KillTweens();
  transform().SetLocalScale(Vector3::One());
  CanvasGroup* fade = panelFade.Get();
  GameObject* punch = panelPunch.Get();
  auto later = [this](const char* step, float seconds) {
    // With no wait the step runs inside this call, so its callback has already run when Hide
    // returns.
    if (seconds <= 0) {
      if (step == kDestroy) DestroyInTime();
      else DesactiveInTime();
    } else {
      Invoke(step, seconds);
    }
  };
  switch (typeHide) {
    case TypeTransitions::Punch:
      if (fade != nullptr) Keep(Fade(fade, 0, fadeTime)->SetDelay(delay)->shared_from_this());
      if (punch != nullptr) {
        auto shrink = Tweens::Scale(punch->transform(), {0.3f, 0.3f, 0.3f}, fadeTime * 0.5f);
        // The shrink takes half of fadeTime (0.2 of 0.4 seconds), and its completion ends the hide
        // in place of a timed step, whatever the deactivate and destroy flags say.
        shrink->SetEase(Ease::InBack)->OnComplete([this] {
          gameObject()->SetActive(false);
          RunCallback();
        });
        Keep(shrink);
      } else {
        gameObject()->SetActive(false);
        RunCallback();
      }
      break;
    case TypeTransitions::Fade:
      if (obligue) {
        if (fade != nullptr) fade->alpha = 0;
        if (DestroyWhenHide) later(kDestroy, delay);
        else if (DesactiveWhenHide) later(kDeactivate, delay);
      } else {
        if (fade != nullptr) Keep(Fade(fade, 0, fadeTime)->SetDelay(delay)->shared_from_this());
        // The step waits out the fade: with fadeTime 0.3 and no delay, the fade ends at 0.3 and
        // the panel is deactivated at 0.4 or destroyed at 0.5. Destruction wins when both flags
        // are set.
        if (DestroyWhenHide) Invoke(kDestroy, fadeTime + delay + 0.2f);
        else if (DesactiveWhenHide) Invoke(kDeactivate, fadeTime + delay + 0.1f);
      }
      break;
    case TypeTransitions::None:
      gameObject()->SetActive(false);
      if (DestroyWhenHide) Invoke(kDestroy, fadeTime + delay + 0.2f);
      else RunCallback();
      break;
    case TypeTransitions::Scale:
      // Nothing moves, so the panel is as hidden as it will get: its caller goes on.
      RunCallback();
      break;
  }
  isShowing = false;
  if (HandleLastPanel && MenuDirector::instance != nullptr) MenuDirector::instance->DisableLastPanel(this);
}

void PanelTransitions::HideForceDestroy() {
  Hide();
  // Only a Fade or None hide destroys a destroy-on-hide panel; after any other the
  // destruction is this call's own.
  const bool hideDestroys = DestroyWhenHide && (typeHide == TypeTransitions::Fade || typeHide == TypeTransitions::None);
  // Must follow Hide, which cancels kDestroy. For a Fade panel that only deactivates, with
  // fadeTime 0.3, the callback runs at 0.4 and the destruction at 0.5 finds it already taken.
  if (!hideDestroys && !destroying) Invoke(kDestroy, fadeTime + 0.2f);
}

void PanelTransitions::ActiveInTime() { gameObject()->SetActive(true); }

void PanelTransitions::DesactiveInTime() {
  gameObject()->SetActive(false);
  RunCallback();
}

void PanelTransitions::DestroyInTime() {
  if (destroying) return;
  // Set before the callback runs and never cleared, so a second call returns without destroying
  // again.
  destroying = true;
  Object::Destroy(gameObject());
  RunCallback();
}

}  // namespace ht
