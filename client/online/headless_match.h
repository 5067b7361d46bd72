// Headless forms of the match director's neighbours (match_services.h): each records what
// it was asked, in order, as text lines ("PlayCinematic KidWin 3 1 2 reset=0 delay=4"),
// and keeps the little state a headless match needs to reach its end screens:
//   - the world: the fly-over moves for `mapPathSeconds` of game time; a cinematic ends
//     at once (or, with `holdCinematics`, when FinishCinematics is called); views are
//     the ones registered with AddView, others are read through MatchViewLookup;
//   - the screens: the end screen's stage, moving only forward and setting the match
//     director's phase as it goes (Finish, Spectate, GameOver); Exit ends the match's
//     online part (as the result screen does) and runs `exitAction`, by default the
//     way back to the menu;
//   - analytics: the events with the parameters set before them.
// The forms are in use until a layer installs its own; Instance() reaches them.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "client/online/match_services.h"

namespace ht {

class HeadlessMatchWorld final : public MatchWorld {
 public:
  struct View {
    EntityRef entity;
    GameObject* object = nullptr;
  };
  std::vector<std::string> calls;
  std::map<const PlayerView*, View> views;
  bool hudActive = true;
  double mapPathSeconds = 5.0;
  double mapPathEndsAt = -1;  // game time; -1: no path started
  double matchTimeSeconds = 0;
  bool holdCinematics = false;
  std::vector<std::function<void()>> heldCinematics;
  EntityRef spectateStart;
  PlayerView* followed = nullptr;

  void AddView(const PlayerView* view, EntityRef entity, GameObject* object = nullptr) {
    views[view] = View{entity, object};
  }
  // Ends every held cinematic, in the order they began.
  void FinishCinematics();

  EntityRef ViewEntity(const PlayerView* view) override;
  GameObject* ViewObject(const PlayerView* view) override;
  void FollowView(PlayerView* view) override;
  void StartMapCamera(PlayerView* view) override;
  bool MapCameraMoving() override;
  void PlayerCamera() override { calls.push_back("PlayerCamera"); }
  void SetHudActive(bool active) override;
  void HideHudWaitPanel() override { calls.push_back("HideHudWaitPanel"); }
  void RefreshHud(const Frame& verified, EntityRef character) override;
  void ChangeTrackList(PlayerView*) override { calls.push_back("ChangeTrackList"); }
  void ClearDamageMarks() override { calls.push_back("ClearDamageMarks"); }
  double MatchTimeSeconds() override { return matchTimeSeconds; }
  void AllowMultiTouch() override { calls.push_back("AllowMultiTouch"); }
  void ResetAttackButtons() override { calls.push_back("ResetAttackButtons"); }
  void SendLastInput() override { calls.push_back("SendLastInput"); }
  void SetInitSpectatePoint(EntityRef character) override;
  void CheckSpectateDeads() override { calls.push_back("CheckSpectateDeads"); }
  void PlayCinematic(const EndCinematic& cinematic, std::function<void()> finished) override;

  static HeadlessMatchWorld& Instance();
  void Clear() { *this = HeadlessMatchWorld{}; }
};

class HeadlessMatchScreens final : public MatchScreens {
 public:
  struct Banner {
    std::string nicks;
    bool soloGame = true;
    float delaySeconds = 0;
  };
  struct GameOver {
    EndGameType type = EndGameType::None;
    bool hasWinner = false;
    std::string winnerNick, localNick;
  };
  std::vector<std::string> calls;
  bool menuDirectorExists = true;
  bool menuCanvasesActive = true;
  bool sideButtonsShown = false;
  bool spectateExitShown = false;
  GameOverStage stage = GameOverStage::None;
  std::vector<GameOver> gameOvers;
  std::vector<Banner> banners;
  bool bannerShown = false;
  // Kill-feed lines: "killer > victim", with "!" in front when the watched character won.
  std::vector<std::string> killFeed;
  // Pick-up feed lines: "text|type|rarity" (the type's number).
  std::vector<std::string> takeItemFeed;
  std::vector<std::string> reconnectMessages;
  std::function<void()> exitAction;  // the exit button's own action; none: back to the menu
  // The match's notification layer (the HUD's), told of each defeat and pick-up as they
  // are recorded; unset: recorded only. Kept across Clear (the layer outlives a match).
  static inline std::function<void(const std::string& killer, const std::string& victim, bool youDefeated)> defeatNotice;
  static inline std::function<void(const std::string& text, PickItemType type, int32_t rarity, EntityRef character)>
      takeItemNotice;

  // The end screen's exit button (after the result stage).
  void Exit();

  bool MenuDirectorExists() override { return menuDirectorExists; }
  void SetMenuCanvasesActive(bool active) override;
  void HideMatchWaitScreen() override { calls.push_back("HideMatchWaitScreen"); }
  void ShowGameOverSideButtons(bool shown) override { sideButtonsShown = shown; }
  void ShowSpectateExitButton(bool shown) override { spectateExitShown = shown; }
  void HideExitConfirmation() override { calls.push_back("HideExitConfirmation"); }
  void ResetGameOverStage() override { stage = GameOverStage::None; }
  void SetupGameOver(EndGameType type, const CharacterFields* winner, const CharacterFields& you) override;
  void ShowGameOverStage(GameOverStage next) override;
  void ShowWinBanner(const std::string& nicks, bool soloGame, float delaySeconds) override;
  void HideWinBanner() override { bannerShown = false; }
  void ShowPlayerDefeated(const std::string& killer, const std::string& victim) override;
  void ShowYouDefeatedPlayer(const std::string& killer, const std::string& victim) override;
  void ShowTakeItem(const std::string& text, PickItemType type, int32_t rarity, EntityRef character) override;
  void ReconnectMessage(const std::string& term) override { reconnectMessages.push_back(term); }

  static HeadlessMatchScreens& Instance();
  void Clear() { *this = HeadlessMatchScreens{}; }

 private:
  // A kill-feed line "killer > victim" (with "!" in front when the watched character
  // won), in storage made at the match's intro when some is left.
  void AppendFeedLine(bool youDefeated, const std::string& killer, const std::string& victim);
  // Strings made as a match's intro starts (SetMenuCanvasesActive) that the kill feed's
  // lines take their storage from, instead of the heap at each kill mid-match.
  std::vector<std::string> spareFeedLines;
};

class HeadlessMatchAnalytics final : public MatchAnalytics {
 public:
  struct Event {
    std::string name;
    std::map<std::string, std::string> parameters;  // those set so far, and the event's own
  };
  std::map<std::string, std::string> parameters;
  std::map<std::string, int32_t> ints;
  std::vector<Event> events;

  void SetInt(const std::string& key, int32_t value) override {
    ints[key] = value;
    parameters[key] = std::to_string(value);
  }
  void AddToInt(const std::string& key, int32_t amount) override { SetInt(key, ints[key] + amount); }
  void SetString(const std::string& key, const std::string& value) override { parameters[key] = value; }
  void LevelStart() override { Add("level_start", {}); }
  void LevelEnd(bool win, const std::string& endType, bool localDefeated) override;
  void GameKill(EntityRef) override { Add("game_kill", {}); }
  void GameDie(EntityRef) override { Add("game_die", {}); }
  void GamePortalEscape() override { Add("game_portal_escape", {}); }
  void EarnVirtualCurrency(const std::string& currency, int32_t value, const std::string& source) override;
  void SceneLoaded() override { Add("scene_loaded", {}); }
  // The character goes in the parameter "character" as "index:version".
  void GameTransformation(EntityRef character) override { Add("game_transformation", {{"character", Name(character)}}); }
  void GameHorrorSkill(EntityRef character) override { Add("game_horror_skill", {{"character", Name(character)}}); }
  static std::string Name(EntityRef e) { return std::to_string(e.index) + ":" + std::to_string(e.version); }
  // Names of the recorded events, in order.
  std::vector<std::string> Names() const;

  static HeadlessMatchAnalytics& Instance();
  void Clear() { *this = HeadlessMatchAnalytics{}; }

 private:
  void Add(const std::string& name, std::map<std::string, std::string> own);
};

}  // namespace ht
