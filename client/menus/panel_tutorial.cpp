#include "client/menus/panel_tutorial.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "client/foundation/events_manager.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/panel_registry.h"
#include "client/profile/player_manager.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/engine/ui_scroll_snap.h"

namespace ht {

void PanelTutorial::Bind() {
  previousButton = Widget<Button>("ButtonPrevious");
  nextButton = Widget<Button>("ButtonNext");
  closeButton = Widget<Button>("ButtonClose");
  previousGroup = previousButton->gameObject()->GetComponent<CanvasGroup>();
  if (previousGroup == nullptr) previousGroup = previousButton->gameObject()->AddComponent<CanvasGroup>();
  GameObject* viewport = WidgetObject("Tips/Viewport");
  auto* content = Widget<RectTransform>("Tips/Viewport/Content");
  if (viewport == nullptr) Widget<RectTransform>("Tips/Viewport");  // names what is missing
  hss = viewport->GetComponent<ScrollSnap>();
  if (hss == nullptr) hss = viewport->AddComponent<ScrollSnap>();
  hss->content = Ref<RectTransform>(content);
  hss->viewport = Ref<RectTransform>(viewport->GetComponent<RectTransform>());
  tips.clear();
  steps.clear();
  // A page per tip row, a dot per page: the two lists are as long as each other.
  for (int32_t i = 0; GameObject* tip = WidgetObject("Tips/Viewport/Content/Tip" + std::to_string(i)); ++i) {
    tips.push_back(tip);
    steps.push_back(Widget<Image>("Steps/Step" + std::to_string(i)));
  }
  if (tips.empty()) Widget<RectTransform>("Tips/Viewport/Content/Tip0");
  previousButton->onClick.Add([this] { PreviousTip(); });
  nextButton->onClick.Add([this] { NextTip(); });
  closeButton->onClick.Add([this] { Hide(); });
}

// The carousel's own hooks replace the base's: it is not hidden when the menu is cleared
// back to the main screen, and it counts a swipe's time only while it is up.
void PanelTutorial::OnEnable() { hub.On(EventsManager::OnUpdate, {this, &PanelTutorial::DoUpdate}); }
void PanelTutorial::OnDisable() { hub.End(); }

void PanelTutorial::Show(float delay) {
  PanelTransitions::Show(delay);
  currentPhaseR = 0;
  swiping = false;
  ShowTip();
  if (hss != nullptr) hss->GoTo(0, false);
}

void PanelTutorial::Hide() {
  PanelTransitions::Hide(false, 0, nullptr);
  const PlayerManager* player = PlayerManager::instance;
  if (player != nullptr && !player->data.tutorialGame && PanelRegistry::Get().Has(kNicknamePanel))
    PanelRegistry::Get().Open(kNicknamePanel);
  UiTouchReport::Report("CLOSE_TUTORIAL");
}

void PanelTutorial::currentPhase(int32_t page) {
  const int32_t before = currentPhaseR;
  currentPhaseR = page < 0 ? 0 : std::min(page, std::max(0, pages() - 1));
  if (currentPhaseR != before) ShowTip();
}

void PanelTutorial::ShowTip() {
  SetChangingButtons(currentPhaseR > 0, currentPhaseR < pages() - 1);
  SetSteps();
}

void PanelTutorial::SetChangingButtons(bool left, bool right) {
  previousButton->interactable = left;
  previousGroup->alpha = left ? 1.0f : 0.5f;
  nextButton->interactable = right;
  nextButton->gameObject()->SetActive(right);
  // On the last page the close button stands where the next button was.
  closeButton->interactable = !right;
  closeButton->gameObject()->SetActive(!right);
}

void PanelTutorial::SetSteps() {
  for (size_t i = 0; i < steps.size(); ++i) steps[i]->color = int32_t(i) == currentPhaseR ? stepOn : stepOff;
}

void PanelTutorial::NextTip() {
  if (currentPhaseR >= pages() - 1) return;
  currentPhase(currentPhaseR + 1);
  if (hss != nullptr) hss->GoTo(currentPhaseR);
  UiTouchReport::Report("TUTORIALPHASE_" + std::to_string(currentPhaseR));
}

void PanelTutorial::PreviousTip() {
  if (currentPhaseR <= 0) return;
  currentPhase(currentPhaseR - 1);
  if (hss != nullptr) hss->GoTo(currentPhaseR);
  UiTouchReport::Report("TUTORIALPHASE_" + std::to_string(currentPhaseR));
}

void PanelTutorial::OnPointerDown(PointerEventData& data) {
  swiping = true;
  swipeTimer = 0;
  swipeStartPos = data.position;
}

void PanelTutorial::OnPointerUp(PointerEventData& data) {
  if (!swiping) return;
  swiping = false;
  const float dx = data.position.x - swipeStartPos.x, dy = data.position.y - swipeStartPos.y;
  // Quick and sideways: to the right is back, to the left is on.
  if (swipeTimer >= swipeMaxTime || std::fabs(dx) <= std::fabs(dy)) return;
  dx > 0 ? PreviousTip() : NextTip();
}

void PanelTutorial::DoUpdate() {
  if (swiping) swipeTimer += float(Time::DeltaTime());
}

}  // namespace ht
