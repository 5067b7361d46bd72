/*
 * Switches the tutorial's info panels, hand, skip button and arrows on and off for the code that
 * holds the overlay. Bind collects the objects and must run before they are switched. An arrow's
 * active flag records what was asked for; LateUpdate turns that wish and the control's presence
 * into alpha, and PointedControls applies the same Drawn test.
 */
#include "client/menus/panel_tutorial_game.h"

#include <map>

#include "platform/engine/game_object.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {
// The map is sorted by arrow name, which also fixes the order of PointedControls: "actionArrow"
// sorts first, so "ButtonShoot" leads the list when its arrow is drawn.
const std::map<std::string, std::string>& Pointers() {
  static const std::map<std::string, std::string> pointers = {
      {"movementArrow", "Stick"},           {"interactActionArrow", "ButtonInteract"},
      {"interactLootArrow", "ButtonLoot"},  {"crouchArrow", "ButtonCrouch"},
      {"actionArrow", "ButtonShoot"},       {"horrorAttackArrow", "ButtonHorrorAttack"},
      {"horrorCancelArrow", "ButtonHorrorSummon"}, {"slotArrow0", "ButtonSlot0"},
      {"slotArrow1", "ButtonSlot1"},        {"slotArrow2", "ButtonSlot2"},
      {"slotArrow3", "ButtonSlot3"},
  };
  return pointers;
}
}  // namespace

std::string PanelTutorialGame::ControlOf(const std::string& arrow) {
  const auto it = Pointers().find(arrow);
  return it != Pointers().end() ? it->second : std::string();
}

void PanelTutorialGame::Bind() {
  listInfo.clear();
  for (int32_t i = 0; i < kInfoPanels; ++i) {
    GameObject* o = WidgetObject("Info" + std::to_string(i));
    // With the panel absent its child is absent too, so this throws and listInfo never receives a
    // null.
    if (o == nullptr) Widget<Text>("Info" + std::to_string(i) + "/Text");  // names the missing panel
    listInfo.push_back(o);
  }
  tutorialHand = WidgetObject("TutorialHand");
  buttonSkip = WidgetObject("ButtonSkip");
  arrows.clear();
  for (const auto& [arrow, control] : Pointers()) {
    GameObject* o = WidgetObject(arrow);
    if (o == nullptr) {
      Widget<Text>(arrow + "/Label");  // names the missing arrow
      continue;
    }
    // An arrow lies over the control it points at, so the added group lets touches through to it;
    // a group that is already there keeps its own setting.
    if (o->GetComponent<CanvasGroup>() == nullptr) o->AddComponent<CanvasGroup>()->blocksRaycasts = false;
    arrows[arrow] = o;
  }
  Widget<Button>("ButtonSkip")->onClick.Add([this] { ButtonSkipTutorial(); });
  if (TutorialOverlay::instance == nullptr) TutorialOverlay::instance = this;
}

void PanelTutorialGame::OnDestroy() {
  // Only the holder gives the place up: a second overlay that never claimed it leaves the first
  // one's claim alone.
  if (TutorialOverlay::instance == this) TutorialOverlay::instance = nullptr;
  PanelTransitions::OnDestroy();
}

void PanelTutorialGame::LateUpdate() {
  // Alpha is changed and not the active flag, because Drawn reads that flag: switching the object
  // off here would lose the director's wish, and the arrow would not return with its control.
  for (const auto& [arrow, o] : arrows)
    if (o->activeSelf())
      if (auto* group = o->GetComponent<CanvasGroup>()) group->alpha = Drawn(arrow) ? 1.0f : 0.0f;
}

bool PanelTutorialGame::Drawn(const std::string& arrow) const {
  const auto it = arrows.find(arrow);
  return it != arrows.end() && it->second->activeSelf() && (!controlOnScreen || controlOnScreen(ControlOf(arrow)));
}

void PanelTutorialGame::Init() {
  ShowSkip(false);
  ShowHand(false);
  for (GameObject* o : listInfo) o->SetActive(false);
  for (const auto& [arrow, control] : Pointers()) ShowArrow(arrow, false);
}

void PanelTutorialGame::ShowInfo(int32_t panel) {
  // With 20 panels, 0 to 19 are accepted; -1 and 20 are ignored. Panels already shown stay shown.
  if (panel >= 0 && size_t(panel) < listInfo.size()) listInfo[size_t(panel)]->SetActive(true);
}

void PanelTutorialGame::HideInfo(int32_t panel) {
  if (panel >= 0 && size_t(panel) < listInfo.size()) listInfo[size_t(panel)]->SetActive(false);
}

void PanelTutorialGame::ShowSkip(bool shown) { buttonSkip->SetActive(shown); }
void PanelTutorialGame::ShowHand(bool shown) { tutorialHand->SetActive(shown); }

void PanelTutorialGame::ShowArrow(const std::string& arrow, bool shown) {
  if (GameObject* o = WidgetObject(arrow)) o->SetActive(shown);
}

void PanelTutorialGame::ButtonSkipTutorial() {
  if (TutorialGameDirector::instanceTutorial != nullptr) TutorialGameDirector::instanceTutorial->SkipTutorial();
}

std::vector<int32_t> PanelTutorialGame::ShownInfo() const {
  std::vector<int32_t> shown;
  for (size_t i = 0; i < listInfo.size(); ++i)
    if (listInfo[i]->activeSelf()) shown.push_back(int32_t(i));
  return shown;
}

std::vector<std::string> PanelTutorialGame::PointedControls() const {
  std::vector<std::string> pointed;
  for (const auto& [arrow, control] : Pointers())
    if (Drawn(arrow)) pointed.push_back(control);
  return pointed;
}

bool PanelTutorialGame::HandShown() const { return tutorialHand != nullptr && tutorialHand->activeSelf(); }

}  // namespace ht
