// ChallengesManager: turns what the local player does in a match into mission progress.
// It hears the running match's simulation events about the local character (defeats,
// chests, heals, damage, hiding, pick-ups, the horror and its ability, the portal) and
// the end of the match (EndGame, from the match director), and reports each happening
// (a mission kind, an amount, up to two parameters) to PlayerManager's progress pool,
// which matches the daily, season and task missions. Reports count only in the menu or
// in a public match (Solo, Duos): never in a private room or the tutorial. A defeat, a
// chest, becoming the horror and a costume piece also show the HUD's experience notice
// of the catalogue's gain.
//
// Time in play (`timeSurvive`) is match time: the verified ticks that passed while the
// match director was in play, each one tick length, however many frames drew them.
//
// It also keeps the queue of the in-match toast of a finished mission (shown one after
// the other, 4 seconds each, while the game state is Game or GameOver) and hands every
// changed mission to the results screen's list. The toast and the list are the menus'
// widgets; they install `ui` (nothing is shown until then). Texts and icons of missions:
// GetChallengeTranslate and GetIconChallenge.
//
// One per process (the first is `instance`); it lives on the persistent root.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "client/foundation/hub_scope.h"
#include "client/online/sim_event_relays.h"
#include "client/online/view_callbacks.h"
#include "client/profile/enums_id.h"
#include "client/profile/player_data_base.h"
#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "simulation/model/end_game_type.h"
#include "simulation/model/team.h"

namespace ht {

class Frame;
class EventBase;

class ChallengesManager final : public ViewCallbacks {
 public:
  using Challenge = PlayerDataBase::Challenge;
  using Challenges = EnumsID::Challenges;
  static inline ChallengesManager* instance = nullptr;

  // The widgets the menus provide.
  struct Widgets {
    // Shows the toast of `challenge` (in over 1 s, out after 3 s more) and calls `done`
    // when it is out; false when there is no toast widget.
    std::function<bool(const Challenge& challenge, std::function<void()> done)> showToast;
    std::function<void(const Challenge&)> addToResults;  // the results screen's list
    std::function<void()> resetResults;
    std::function<void(int32_t amount)> addExp;  // the HUD's experience notice
  };
  static inline Widgets ui;

  bool isShowingChallenge = false;
  FP timeSurvive;  // seconds of match time in play
  bool summonHorror = false;
  std::deque<Challenge> listChallenges;  // copies of finished missions waiting for their toast

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void OnUpdateView(SimulationRunner& game) override;
  void OnGameStart(SimulationRunner&) override { Init(); }

  // The report entry: forwarded only in the menu or a public match.
  static void ProgressChallenge(Challenges challenge, int32_t progress, int32_t param1, bool minorEqual);
  static void ProgressChallenge(Challenges challenge, int32_t progress, int32_t param1, int32_t param2,
                                bool minorEqualParam1, bool minorEqualParam2);

  void Init();
  void OnBeginGame();
  void OnUpdateChallenge(const Challenge& challenge);
  void OnGetReward(int32_t idRewarded);
  // The end of the match for a local player still in play.
  void EndGame(const Frame& frame, EndGameType endGameType, const Team& winner, EntityRef killed);
  // Whole minutes of `seconds`, halves going up (89 s is 1 minute, 90 s is 2).
  static int32_t WholeMinutes(FP seconds);

  static std::string GetChallengeTranslate(const Challenge& challenge);
  static std::string GetIconChallenge(const Challenge& challenge);

  // The match event handlers (public so tests hand events over).
  void HandleEvent(const Frame& frame, const EventBase& event);

 private:
  void SubscribeTo(SimulationRunner& runner);
  void ShowNext();
  EntityRef LocalCharacter() const;

  HubScope hub;
  SimSubscriptions sim;
  int32_t lastTick_ = -1;
};

}  // namespace ht
