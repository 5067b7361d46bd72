// PanelTutorial (data/ui/PanelTutorial.json): the menu's carousel of tips, one page per
// tip row ("Tips/Viewport/Content/Tip0" ...), paged with the previous and next buttons or
// by a quick sideways swipe, with one dot per page ("Steps/Step0" ...) lit on the page
// shown. The previous button dims on the first page; on the last the close button takes
// the next button's place. Each page turn reports "TUTORIALPHASE_" and the new page;
// closing reports "CLOSE_TUTORIAL" and, for a player without a nickname yet, opens the
// first nickname entry ("PanelChangeName", when the menus have it).
//
//   PanelRegistry::Get().Open(PanelTutorial::kPanel);   // the main menu's TIPS button
#pragma once

#include <cstdint>
#include <vector>

#include "client/menus/panel_transitions.h"
#include "platform/engine/event_system.h"
#include "platform/engine/math.h"

namespace ht {

class Button;
class CanvasGroup;
class Image;
class ScrollSnap;

class PanelTutorial final : public PanelTransitions, public IPointerDownHandler, public IPointerUpHandler {
 public:
  static constexpr const char* kPanel = "PanelTutorial";
  static constexpr const char* kNicknamePanel = "PanelChangeName";

  Color stepOff{1, 1, 1, 0.3f}, stepOn{1, 0.82f, 0.3f, 1};
  float swipeMaxTime = 0.5f;  // a swipe ends sooner than this

  void Bind() override;
  void OnEnable() override;
  void OnDisable() override;
  void Show(float delay) override;
  void Hide() override;
  using PanelTransitions::Hide;

  int32_t currentPhase() const { return currentPhaseR; }
  // A negative page is the first, one past the last is the last; a new page is shown.
  void currentPhase(int32_t page);
  int32_t pages() const { return int32_t(tips.size()); }
  void NextTip();
  void PreviousTip();
  void ShowTip();
  void SetChangingButtons(bool left, bool right);
  void SetSteps();

  void OnPointerDown(PointerEventData& data) override;
  void OnPointerUp(PointerEventData& data) override;
  void DoUpdate();

 private:
  Button* previousButton = nullptr;
  Button* nextButton = nullptr;
  Button* closeButton = nullptr;
  CanvasGroup* previousGroup = nullptr;
  ScrollSnap* hss = nullptr;
  std::vector<Image*> steps;
  std::vector<GameObject*> tips;
  int32_t currentPhaseR = 0;
  bool swiping = false;
  float swipeTimer = 0;
  Vector2 swipeStartPos;
};

}  // namespace ht
