// PanelTransitions: the base of every menu panel. It shows and hides the panel in one of
// four styles (None, Fade: its canvas group's alpha, Punch: its content punches in and
// shrinks away, Scale: no animation), decides what becomes of a hidden panel
// (deactivated, destroyed or left in place), hides it when the menu is cleared back to
// the main screen (HideOnClear), and names the last shown panel in MenuDirector for the
// back key. A panel made from a panel file takes its styles, times, flags and the
// widgets it animates from the file (ApplySettings).
//
// Timed steps (a delayed activation, the deactivation or destruction that ends a hide,
// the hide of ShowWithHide) belong to the show or hide that scheduled them: a later show
// or hide cancels them, so a panel shown again during its hide's fade stays shown and a
// panel hidden before its delayed activation stays hidden. A hide's callback runs once,
// when the panel is deactivated or destroyed (the Scale style, which changes nothing,
// runs it at once); a panel is destroyed once; a destroyed panel never stays named as
// MenuDirector's last shown panel.
//
// Subclasses that override OnEnable/OnDisable/OnDestroy call the base's.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "client/foundation/hub_scope.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/sequence.h"
#include "platform/engine/tween.h"

namespace ht {

class CanvasGroup;
class GameObject;

class PanelTransitions : public Component {
 public:
  using TypeTransitions = PanelTransitionSettings::Style;

  Ref<CanvasGroup> panelFade;
  Ref<CanvasGroup> backgroundFadeForPunch;
  Ref<GameObject> panelPunch;
  TypeTransitions typeShow = TypeTransitions::None;
  TypeTransitions typeHide = TypeTransitions::None;
  float fadeTime = 0;
  float delayShow = 0;
  bool DesactiveWhenHide = true;
  bool DestroyWhenHide = false;
  bool HideOnClear = false;
  bool HandleLastPanel = true;
  std::string SoundEventIn = "Panel_In";
  std::string SoundEventOut = "Panel_Out";

  bool isShowing = false;
  std::function<void()> callback;
  std::vector<TweenHandle> listTweens;

  // Takes the file's settings; the widgets it names get a canvas group where they have
  // none (the fade's and the background's).
  void ApplySettings(const PanelTransitionSettings& settings);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  virtual void OnHideOnClear();
  virtual void HideForceDestroy();
  virtual void Hide();
  virtual void Hide(bool obligue, float delay, std::function<void()> onHidden);
  virtual void Show(float delay);
  virtual void ShowWithFade(float localFadeTime);
  virtual void ShowWithHide(float timeToHide, float delay);

  // Binds the code to the panel's widgets (by path below the root) once the panel is
  // made from its file; Widget throws PanelFileError naming what is missing.
  virtual void Bind() {}
  template <class T>
  T* Widget(std::string_view path) const {
    T* found = nullptr;
    if (GameObject* o = WidgetObject(path)) found = o->GetComponent<T>();
    if (found == nullptr) MissingWidget(path);
    return found;
  }
  GameObject* WidgetObject(std::string_view path) const;

  // The timed steps (run by name as delayed calls).
  void ActiveInTime();
  void DesactiveInTime();
  void DestroyInTime();

 protected:
  // Subscriptions of the panel while it is active; they end when it stops.
  HubScope hub;
  // Keeps a tween with the show or hide that started it (the next one kills it).
  void Keep(TweenHandle tween);
  // A routine for StartSequence: after `wait` seconds, switches `group`'s object on and
  // fades it in over `fade` seconds (an offer's close button that comes late).
  Sequence FadeInAfter(CanvasGroup* group, float wait, float fade);

 private:
  [[noreturn]] void MissingWidget(std::string_view path) const;
  void ShowCommon(bool fromShow, float delay, float time);
  void KillTweens();
  void CancelTimedSteps();
  void RunCallback();
  bool destroying = false;
};

}  // namespace ht
