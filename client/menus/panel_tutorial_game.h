// PanelTutorialGame: the overlay of the scripted tutorial match (panel file
// "PanelTutorialGame"): one info panel per tutorial phase ("Info0" ... "Info19"), the
// pointing hand over the camera pad, the skip button, and the pointer arrows over the
// controls the script points at ("movementArrow" over the stick, "interactActionArrow"
// over USE, ..., "slotArrow1" over weapon slot 1). It is the tutorial director's
// TutorialOverlay while it exists; the skip button asks the director to skip.
//
// An arrow the director shows is drawn only while the control it points at is on screen
// (`controlOnScreen`, set by the app): the HUD brings some up only when they can be used
// (USE while something is within reach), and an arrow at an empty place points at
// nothing. PointedControls() names the controls the drawn arrows point at, and
// HandShown() tells whether the hand asks for a drag on the camera pad: what a player
// reads off the screen.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/menus/panel_transitions.h"
#include "client/view/world/tutorial_director.h"

namespace ht {

class PanelTutorialGame final : public PanelTransitions, public TutorialOverlay {
 public:
  static constexpr const char* kPanel = "PanelTutorialGame";
  static constexpr int32_t kInfoPanels = 20;
  // Whether a match control ("ButtonInteract") is on screen now; unset: always.
  static inline std::function<bool(const std::string& control)> controlOnScreen;

  void Bind() override;
  void OnDestroy() override;
  // After the HUD and the director have had their say on the controls this frame.
  void LateUpdate() override;

  void Init() override;
  void ShowInfo(int32_t panel) override;
  void HideInfo(int32_t panel) override;
  void OnlyShowInfo(int32_t panel) { ShowInfo(panel); }
  void ShowSkip(bool shown) override;
  void ShowHand(bool shown) override;
  void ShowArrow(const std::string& arrow, bool shown) override;
  void ButtonSkipTutorial();

  // The info panels shown, the controls the shown arrows point at.
  std::vector<int32_t> ShownInfo() const;
  std::vector<std::string> PointedControls() const;
  bool HandShown() const;
  // The control an arrow points at ("movementArrow" -> "Stick").
  static std::string ControlOf(const std::string& arrow);

 private:
  // Shown by the director and pointing at a control on screen.
  bool Drawn(const std::string& arrow) const;
  std::map<std::string, GameObject*> arrows;  // by name, those the panel file holds
  std::vector<GameObject*> listInfo;
  GameObject* tutorialHand = nullptr;
  GameObject* buttonSkip = nullptr;
};

}  // namespace ht
