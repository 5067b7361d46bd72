// EndOfMatchScreens: what a player sees from the end of their match to the menu, as the
// match director's end screens (MatchScreens). It lives on the persistent root, draws on
// a canvas of its own above the match's, and opens these registry panels (files under
// data/ui/, classes in end_of_match_panels.h):
//   finish     PanelGameOver: victory or defeat, the final place, the winner (only when
//              there is one) and, after the local defeat, the continue button;
//   spectate   PanelSpectate: watching a teammate or the killer, previous / next (the
//              spectating points skip the defeated and wrap), the exit and its
//              confirmation, and the stats frame of the watched character;
//   cinematic  PanelCinematic while the end cinematic's stage is shown, with the winner
//              banner (PanelWinOver) after its delay;
//   results    PanelResumeOver: place, experience, soul points, coins and trophies as the
//              backend granted them, the coin doubling by ad, play again and the menu;
//              with it the missions changed in the match (PanelQuestResults, paged);
//   portrait   PanelPortraitLevelUp over the results when the matches played reached a
//              new portrait step; the coin offer waits until it has hidden;
//   doublecoins PanelDuplicateCoins: the coin-multiplier offer after the summary.
//
// The stages (Finish, Spectate, Resume) only move forward; None (both exits) closes
// everything, so no end screen stays over the menu. The winner and local records are
// copies (a frame's records do not outlive the tick). The kill and pick-up feeds and the
// reconnect message are still the headless screens' (recorded for the HUD stand-in).
//
//   root->AddComponent<EndOfMatchScreens>();  // installs itself as MatchScreens
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "client/foundation/hub_scope.h"
#include "client/menus/end_of_match_results.h"
#include "client/online/match_services.h"
#include "platform/engine/component.h"
#include "platform/engine/sequence.h"

namespace ht {

class PanelRegistry;
struct AdReward;

// The end screens' panels and their canvas.
void RegisterEndOfMatchPanels(PanelRegistry& registry);

class EndOfMatchScreens final : public Component, public MatchScreens {
 public:
  using Stage = GameOverStage;
  static inline EndOfMatchScreens* instance = nullptr;
  // The running total of the matches since the menu last took it (play again chains
  // matches without the menu).
  static inline ResumeOverInfo runningTotal;

  // Whether a stage request is taken: never the one shown, never an earlier one; None
  // always.
  static bool Accepts(Stage current, Stage next);

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;

  GameObject* canvas() const { return canvas_; }
  GameObject* toastCanvas() const { return toastCanvas_; }
  Stage stage() const { return stage_; }
  EndGameType endGameType() const { return endGameType_; }
  const std::optional<CharacterFields>& winner() const { return winner_; }
  const CharacterFields& you() const { return you_; }
  const ResumeOverInfo& resume() const { return resume_; }
  bool teammateAlive() const;

  // The finish view's continue, the spectate exit and its confirmation, previous/next,
  // the results' exits (the menu, play again).
  void ConfirmActionButton();
  void SpectateExitActionButton();
  void SpectateConfirmExitActionButton();
  void LeftActionButton();
  void RightActionButton();
  void ResumeExitActionButton();
  void PlayAgainActionButton();
  // The coin doubling the summary's ad or the offer's paid for.
  void DuplicateCoins(int32_t factor, const std::string& adToken);

  // ---- MatchScreens ----
  bool MenuDirectorExists() override;
  void SetMenuCanvasesActive(bool active) override;
  void HideMatchWaitScreen() override;
  void ShowGameOverSideButtons(bool shown) override;
  void ShowSpectateExitButton(bool shown) override;
  void HideExitConfirmation() override;
  void ResetGameOverStage() override;
  void SetupGameOver(EndGameType type, const CharacterFields* winner, const CharacterFields& you) override;
  void ShowGameOverStage(GameOverStage stage) override;
  void ShowWinBanner(const std::string& nicks, bool soloGame, float delaySeconds) override;
  void HideWinBanner() override;
  void ShowPlayerDefeated(const std::string& killer, const std::string& victim) override;
  void ShowYouDefeatedPlayer(const std::string& killer, const std::string& victim) override;
  void ShowTakeItem(const std::string& text, PickItemType type, int32_t rarity, EntityRef character) override;
  void ReconnectMessage(const std::string& term) override;

 private:
  void ShowFinish();
  void ShowSpectate();
  void ShowResume();
  void CloseAll();
  static Sequence ResumeSequence(EndOfMatchScreens* self);
  static Sequence BannerSequence(EndOfMatchScreens* self, float delay);
  // The coin offer when due, else the interstitial (never after the portrait's
  // celebration); buttons usable again.
  void PostSummary(bool afterCelebration);
  void OnReward(const AdReward& reward);

  GameObject* canvas_ = nullptr;
  GameObject* toastCanvas_ = nullptr;
  Stage stage_ = Stage::None;
  EndGameType endGameType_ = EndGameType::None;
  std::optional<CharacterFields> winner_;
  CharacterFields you_;
  ResumeOverInfo resume_;
  bool sideButtons_ = false, spectateExit_ = true;
  std::string bannerNicks_;
  bool bannerSolo_ = true;
  SequenceHandle banner_, resumeRoutine_;
  ListenerId rewardListener_ = 0;
  HubScope hub;
};

}  // namespace ht
