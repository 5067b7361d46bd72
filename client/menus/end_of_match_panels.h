// The end-of-match panels (files under data/ui/ of the same names), driven by
// EndOfMatchScreens (end_of_match.h), which opens and closes them by stage:
//   PanelGameOver      the finish view: logos, place, winner, continue;
//   PanelSpectate      spectating with previous / next / exit, the exit confirmations
//                      and the StatsFrame of the watched character;
//   PanelCinematic     the end cinematic's stage as it plays; PanelWinOver, the banner
//                      naming the winners over it;
//   PanelResumeOver    the summary (its experience, soul-point and coin lines);
//   PanelDuplicateCoins the offer that multiplies the match's coins for one ad.
// Each binds its widgets by path in Bind() and redraws from EndOfMatchScreens and the
// profile; buttons call the controller.
#pragma once

#include <cstdint>
#include <string>

#include "client/menus/panel_transitions.h"
#include "platform/simengine/entity.h"

namespace ht {

class Button;
class Image;
class Text;
class CanvasGroup;
class Frame;

class PanelGameOver final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelGameOver";
  void Bind() override;
  // Fills the view from the controller's end (type, winner, you) and starts the logo.
  void Setup();

 private:
  GameObject *victoryLogo = nullptr, *defeatedLogo = nullptr, *defeatedTimeTitle = nullptr,
             *winnerContainer = nullptr, *confirmButton = nullptr;
  Text *rankLabel = nullptr, *youLabel = nullptr, *winnerTitle = nullptr, *killerLabel = nullptr;
  static Sequence ShowLogo(GameObject* logo, float delay);
  SequenceHandle logoRoutine;
};

// The watched character's frame: nickname, kills, portrait, banner and horror-pass
// badge, redrawn only when the watched character changes.
class StatsFrame {
 public:
  void Bind(PanelTransitions& panel, const std::string& root);
  // `watched` in `verified`; returns whether it redrew.
  bool Refresh(const Frame& verified, EntityRef watched);
  void Reset() { current = EntityRef::None(); }
  EntityRef Current() const { return current; }

 private:
  Text *nameLabel = nullptr, *levelLabel = nullptr, *victoriesLabel = nullptr, *defeatedEnemiesLabel = nullptr,
       *spectatePlayerName = nullptr, *portrait = nullptr, *banner = nullptr;
  GameObject* hasHorrorPass = nullptr;
  EntityRef current = EntityRef::None();
};

class PanelSpectate final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelSpectate";
  void Bind() override;
  void OnEnable() override;
  void Refresh();
  void ShowSideButtons(bool shown);
  void ShowExitButton(bool shown);
  void ShowExitConfirmation(bool duo);
  void HideExitConfirmation();
  StatsFrame stats;

 private:
  GameObject *leftButton = nullptr, *rightButton = nullptr, *exitButton = nullptr, *popUpConfirmExit = nullptr,
             *popUpConfirmDuosExit = nullptr;
  Text* watchedCount = nullptr;
};

class PanelCinematic final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelCinematic";
  void Bind() override;
  void Refresh();

 private:
  Text *title = nullptr, *character = nullptr;
  Image* progress = nullptr;
};

class PanelWinOver final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelWinOver";
  void Bind() override;
  void Setup(const std::string& nicks, bool soloGame);

 private:
  Text *textPlayer = nullptr, *textWonGame = nullptr;
};

class PanelResumeOver final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelResumeOver";
  static constexpr const char* kPlacement = "DUPLICATE_COINS";
  void Bind() override;
  void OnEnable() override;
  // Fills every line from the controller's record and the backend's grant.
  void Fill();
  // Play again and the exit grow in, not yet usable until the summary's end.
  void SetButtonsUsable(bool usable);
  void Update() override;  // the grant, once the backend's answer is in
  void ShowExpInfo(bool shown);
  void OnClickVideoAds();

 private:
  void FillGranted();
  Text *playerLabel = nullptr, *portrait = nullptr, *characterName = nullptr, *characterCups = nullptr,
       *characterRank = nullptr, *rankRewardLabel = nullptr, *matchRewardLabel = nullptr,
       *totalRewardLabel = nullptr, *resumeRankLabel = nullptr, *duplicateFactorText = nullptr;
  GameObject *expValues = nullptr, *expLimit = nullptr, *expX2 = nullptr, *duplicateCoinsButton = nullptr,
             *playAgainButton = nullptr, *resumeExitButton = nullptr, *details = nullptr,
             *rankCharacterContainer = nullptr, *expInfo = nullptr, *pending = nullptr;
  // The experience details, soul-point and coin lines.
  Text *expRank = nullptr, *expKills = nullptr, *expChests = nullptr, *expChaos = nullptr, *expSummons = nullptr,
       *expEscape = nullptr, *expEmblems = nullptr;
  Text *soulsText = nullptr, *soulsBarText = nullptr, *soulsBreakdown = nullptr, *soulsLimit = nullptr;
  Image* soulsBar = nullptr;
  Text *amountCoins = nullptr, *coinsLimit = nullptr, *coinsInfo = nullptr;
  bool grantShown = false, doubledShown = false;
};

class PanelDuplicateCoins final : public PanelTransitions {
 public:
  static constexpr const char* kPanel = "PanelDuplicateCoins";
  static constexpr const char* kPlacement = "DUPLICATE_COINS_PANEL";
  void Bind() override;
  void ShowPanel(int32_t coins, int32_t factor);
  void Show(float delay) override;
  void OnClickVideo();
  void ButtonClose();
  int32_t factorCoins = 1;

 private:
  Text *factorCoinsText = nullptr, *coinsText = nullptr, *state = nullptr;
  CanvasGroup* buttonClose = nullptr;
  SequenceHandle closeRoutine;
};

}  // namespace ht
