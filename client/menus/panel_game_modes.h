// The screens that decide what the next match is:
//   PanelGameModes (data/ui/PanelGameModes.json): Solo, Duos, a private room or the
//     tutorial; a choice that breaks up a duo party asks first (PlayerManager::CheckDuoLink).
//   PanelMapSelector (data/ui/PanelMapSelector.json): the hub's pop-up with the two map
//     groups ("MAPSELECTION" 1: maps 1 and 2; 2: map 3 to the catalogue's last).
// The roulette that lands on the room's map is the lobby's (map_roulette.h).
#pragma once

#include <cstdint>
#include <vector>

#include "client/menus/panel_transitions.h"
#include "simulation/model/game_extra_data.h"

namespace ht {

class Button;
class CanvasGroup;
class Transform;

class PanelGameModes final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelGameModes";
  using GameMode = GameExtraData::GameMode;

  void Bind() override;
  void Setup();
  void OnClickButton(GameMode gameMode);
  void OnClickTutorial();
  void OnBubbleInfo();
  bool bubbleInfoShowing = false;

 private:
  void Chosen(GameMode mode);
  Transform* bubbleInfo = nullptr;
};

// The pop-up unfolds (fades in while it grows tall, then wide) and folds away again; its
// two group buttons answer only once it stands open, and no button while it folds.
class PanelMapSelector final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelMapSelector";
  void Bind() override;
  void Show(float delay) override;
  using PanelTransitions::Hide;
  void Hide() override;
  // Stores the group, refreshes the hub and tells the menu's backdrop, then hides.
  void ChangeMapSelection(int32_t mapIndex);
  bool ButtonsOpen() const;  // both group buttons answer

 private:
  void KillTweens();
  void SetButtons(bool groups, bool closing);
  CanvasGroup* selectorContainer = nullptr;
  Button* eagleSchoolButton = nullptr;
  Button* neighborhoodButton = nullptr;
  Button* closingButton = nullptr;
  std::vector<TweenHandle> tweenlist;
};

}  // namespace ht
