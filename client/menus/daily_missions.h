// The main menu's daily-missions carousel (panel "PanelDailyMissions", a part of the main
// menu: it goes under the main menu's own object, so it shows and hides with it):
//
// - ChallengeSetter: the day's missions the player has not done yet (a mission reserved
//   to pass owners still counts as open for a player without the pass), one at a time on
//   its card, with previous / next arrows that wrap around (shown and pressable only with
//   two missions or more), a page dot per open mission (the shown one lit) and the time
//   left to the daily reset. With no open mission the card turns to its coming-soon face,
//   without dots or arrows. Each arrow press gives the carousel a short scale punch.
//   While active it redraws on a season change and when a mission progresses (the main
//   menu's missions changed), and counts the reset down every frame; it redraws
//   whenever it becomes active.
// - ChallengeItem: the card: the mission's text, "progress/target" with its bar (pink,
//   green once finished; full past the target), its experience, the pass badge of a
//   pass-only mission and a glow once such a mission is finished; its text is rewritten
//   when the language changes.
//
// Colours come from the shared palette (ui_palette.h).
#pragma once

#include <string>
#include <vector>

#include "client/foundation/hub_scope.h"
#include "client/menus/panel_transitions.h"
#include "client/profile/player_data_base.h"

namespace ht {

class Button;
class CanvasGroup;
class Image;
class Text;

class ChallengeItem final : public Component {
 public:
  GameObject* missionGlowVFX = nullptr;
  Text* expText = nullptr;
  Text* missionName = nullptr;
  Text* amountText = nullptr;
  Image* fillAmount = nullptr;
  GameObject* seasonPass = nullptr;
  GameObject* containerChallenge = nullptr;
  GameObject* containerComingSoon = nullptr;
  PlayerDataBase::Challenge challenge;

  void Setup(const PlayerDataBase::Challenge& mission);
  void SetupComingSoon();
  void LocalizeEvent();
  void OnEnable() override;
  void OnDisable() override;

 private:
  bool showing = false;  // a mission (not the coming-soon face) is on the card
  HubScope hub;
};

class ChallengeSetter final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelDailyMissions";
  static constexpr const char* kPunchId = "ChallengeSetter";

  Text* challengesTimer = nullptr;
  std::vector<Image*> listCounters;
  Button* nextChallengeButton = nullptr;
  Button* previousChallengeButton = nullptr;
  ChallengeItem* challengeItem = nullptr;
  int32_t _challengeIndex = 0;

  void Bind() override;
  void OnEnable() override;
  void Setup();
  void NextChallenge();
  void PreviousChallenge();
  void DoPunch();
  void OnUpdate();
  // The open missions shown (what Setup counted last).
  int32_t OpenCount() const { return openCount; }

 private:
  void OnMissionChanged(const PlayerDataBase::Challenge&) { Setup(); }
  void Arrow(Button* button, bool shown);
  int32_t openCount = 0;
};

}  // namespace ht
