// Autoplay: an input source that plays the game as a player would, by touching what is
// on screen: it finds a button by its panel path ("PanelMain/ButtonPlay") among the shown
// panels and puts a finger down and up at its centre through the event system; it accepts the terms, presses the connection box's restart after a short wait,
// plays a first run's tutorial through its lessons (TutorialPilot) and, back on the menu,
// confirms a first nickname, presses the menu's play button once, greets the lobby with
// one emote from its picker, plays the
// match by touching its on-screen controls (MatchPilot), and goes through the end screens
// to the menu: after a defeat it continues to spectating, looks at the next, next and
// previous character and watches until the match ends (an online one for a minute, then
// it leaves through the exit and its confirmation); on the summary it takes the coin
// offer's ad, looks at the doubled coins and goes back to the menu.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "apps/hollowtide/client_app.h"
#include "apps/hollowtide/match_pilot.h"
#include "apps/hollowtide/tutorial_pilot.h"

namespace ht {

class Button;
class GameObject;

class Autoplay {
 public:
  Autoplay(ClientApp& app, const ClientOptions& options);
  ~Autoplay();

  void OnPersistentRoot(GameObject& root);
  void BeforeFrame();
  void AfterFrame();
  nlohmann::json MatchSummary() const;
  nlohmann::json TutorialSummary() const;
  // The message boxes it read ("title: text"), in order.
  const std::vector<std::string>& Messages() const { return messages; }
  // A match was played to its end and left.
  void MatchEnded();
  // It left a lobby where no match was coming (no one else came): the run ends on the menu.
  bool GaveUpLobby() const { return lobbyGivenUp; }

 private:
  // Presses the shown button at the path; false when none is there to press.
  bool Press(std::string_view path);
  void Pilot();
  void Menu();
  void CutConnection();
  // An offer paid by one ad (its panel's Window/ButtonVideo): watched once; closed when
  // the ad has not paid after a while.
  void TakeOffer(const std::string& panel, bool& pressed, double& pressedAt);
  void PrivateRoom();
  void Lobby();
  void Spectate();
  void RecordMatch();

  ClientApp& app;
  ClientOptions options;
  static constexpr double kLookSeconds = 0.5;
  std::string lastScreen;
  double screenSince = 0;
  double messageSince = -1, resultsSince = -1;
  bool modeChosen = false, mapChosen = false;
  int32_t matchesPlayed = 0;
  double pressedAt = -10;
  int mapGroup = 2;
  double reconnectSince = -1;
  const void* lastBox = nullptr;
  std::vector<std::string> messages;
  std::string shownRoomId;
  bool connectionCut = false;
  int64_t cutAtTick = 0;
  int64_t lastTick = 0;  // the last verified tick of the match being played
  // Spectating: since when (game time), how many looks around, and how long at most. A
  // match away from the service runs on the game's own clock, which the autoplay runs
  // ahead of the wall's: it is watched to its end (the portal's time-out ends every match
  // well within the bound), so its end cinematic is seen. An online match runs on the
  // wall clock: after a minute the spectator leaves through the exit, as a person who
  // does not wait out the others' match does.
  static constexpr double kSpectateSeconds = 900;
  static constexpr double kOnlineSpectateSeconds = 60;
  double spectateSince = -1, spectateBound = kSpectateSeconds;
  int spectateSteps = 0;
  bool adPressed = false;
  double adPressedAt = 0;
  // The results' list of the missions the match changed: read a page at a time.
  bool MissionPageToTurn() const;
  double missionPageSince = -1;
  int32_t missionPagesTurned = 0;
  bool expAdPressed = false;
  double expAdPressedAt = 0;
  static constexpr double kAdPatienceSeconds = 15;
  // playAsked: it pressed play (or a private room's create or join) since the last match.
  bool playAsked = false;
  bool playPressed = false, nicknameSent = false, modeSet = false;
  // The first run's tutorial: played through its lessons (TutorialPilot), then, back on
  // the menu, the first nickname confirmed as the nickname entry does.
  bool inTutorial = false;
  void AfterTutorial();
  bool roomNoted = false;
  bool emoteSent = false;  // the lobby's greeting, once a lobby
  double lobbyIdleSince = -1;  // since when the lobby counts down to nothing
  bool lobbyGivenUp = false;
  double emoteAt = -1;
  std::string room;  // the multiplayer room the match was played in, if any
  int32_t roomPlayers = 0;
  std::unique_ptr<nlohmann::json> match;  // the last match left; null before one
  MatchPilot pilot;
  TutorialPilot tutorialPilot;
};

}  // namespace ht
