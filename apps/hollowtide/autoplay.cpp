#include "apps/hollowtide/autoplay.h"

#include <cstdio>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apps/hollowtide/match_canvas.h"
#include "apps/hollowtide/match_pilot.h"
#include "apps/sim/hollowtide_adapter.h"
#include "client/menus/challenge_widgets.h"
#include "client/menus/panel_emotes_matchmaking.h"
#include "client/menus/panel_matchmaking.h"
#include "client/menus/panel_private_game.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_show_message.h"
#include "client/online/simulation_runner.h"
#include "client/online/flow/menu_director.h"
#include "client/online/flow/splash_director.h"
#include "client/online/game_manager.h"
#include "client/online/network_director.h"
#include "client/profile/player_manager.h"
#include "platform/engine/clock.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_controls.h"
#include "client/online/headless_match.h"
#include "platform/simengine/frame.h"

namespace ht {

Autoplay::Autoplay(ClientApp& owner, const ClientOptions& opts) : app(owner), options(opts) {}

Autoplay::~Autoplay() = default;

void Autoplay::OnPersistentRoot(GameObject&) {}

bool Autoplay::Press(std::string_view path) {
  Button* button = PanelRegistry::Get().FindButton(path);
  if (button == nullptr) return false;
  auto* rect = button->gameObject()->GetComponent<RectTransform>();
  if (rect == nullptr) return false;
  const Rect r = rect->ScreenRect();
  const Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
  EventSystem& events = EventSystem::Current();
  events.PointerDown(centre);
  events.PointerUp(centre);
  return true;
}

void Autoplay::BeforeFrame() {}

void Autoplay::AfterFrame() {
  const std::string screen = app.ScreenAfterFrame();
  // A person looks at a new screen a moment before touching it.
  if (screen != lastScreen) {
    // Fingers left on the match's controls come off when the match screen goes (the
    // reconnect overlay, the end screens), as a person's do.
    if (lastScreen == "match") pilot.Reset();
    lastScreen = screen;
    screenSince = Time::UnscaledTime();
  }
  if (screen == "message") {
    // What the box says, once per box.
    if (auto* box = PanelRegistry::Get().Instance<PanelShowMessage>(PanelShowMessage::kPanel, false);
        box != nullptr && box != lastBox) {
      lastBox = box;
      messages.push_back(box->title() + ": " + box->info());
    }
  }
  if (screen == "match") CutConnection();
  // How far the match ran: the runner is gone by the time the results are read.
  if (const SimulationRunner* runner = SimulationRunner::running; runner != nullptr && runner->IsRunning())
    if (const Frame* frame = runner->VerifiedFrame()) lastTick = frame->Number();
  if (Time::UnscaledTime() - screenSince < kLookSeconds) return;
  if (screen == "message") {
    // The box's text, once per box; then, after a moment, its first button.
    if (messageSince < 0) messageSince = Time::UnscaledTime();
    if (Time::UnscaledTime() - messageSince >= 3.0) {
      Press("PanelShowMessage/Window/Buttons/ButtonOk");
      messageSince = -1;
    }
    return;
  }
  messageSince = -1;
  // Play led somewhere: the menu's part is done until the next match. Only what its own
  // press opened counts: a first run's tutorial puts the loading screen up too, over the
  // menu's return, for as long as the backend takes to store the nickname.
  if (playAsked && (screen == "lobby" || screen == "loading" || screen == "match")) playPressed = true;
  if (screen == "terms") {
    Press("PanelTermsPolicy/Window/ButtonAcceptTerms");
    return;
  }
  if (screen == "menu" && inTutorial) AfterTutorial();
  if (screen == "menu" && lobbyGivenUp) return;  // done playing
  if (screen == "menu" && !playPressed) {
    Menu();
    return;
  }
  if (screen == "modes") {
    // The mode the run asks for.
    Press(options.mode == "duos"      ? "PanelGameModes/Window/ButtonDuos"
          : options.mode == "private" ? "PanelGameModes/Window/ButtonPrivate"
                                      : "PanelGameModes/Window/ButtonSolo");
    modeChosen = true;
    return;
  }
  if (screen == "doubleexp") {
    // The double-experience offer that play shows now and then: watch the ad; the match
    // starts once it has paid.
    TakeOffer("PanelDuplicateExp", expAdPressed, expAdPressedAt);
    return;
  }
  expAdPressed = false;
  if (screen == "maps") {
    Press(mapGroup == 1 ? "PanelMapSelector/Window/ButtonGroup1" : "PanelMapSelector/Window/ButtonGroup2");
    mapChosen = true;
    return;
  }
  if (screen == "private") {
    PrivateRoom();
    return;
  }
  if (screen == "lobby") {
    Lobby();
    return;
  }
  if (screen == "reconnect") {
    // The overlay's buttons, when it offers them: a person tries again.
    if (reconnectSince < 0) reconnectSince = Time::UnscaledTime();
    if (Time::UnscaledTime() - reconnectSince >= 2.0 && Press("PanelReconnect/Window/PanelReconnect/ButtonReconnect"))
      reconnectSince = -1;
    return;
  }
  reconnectSince = -1;
  if (GameManager::instance != nullptr && GameManager::instance->gameState == GameManager::GameState::Tutorial) {
    Pilot();
    return;
  }
  if (screen == "match") {
    resultsSince = -1;
    missionPageSince = -1;
    missionPagesTurned = 0;
    spectateSince = -1;
    adPressed = false;
    if (!roomNoted) {
      roomNoted = true;
      if (NetworkDirector::Client && NetworkDirector::Client->InRoom()) {
        room = NetworkDirector::Client->CurrentRoom()->name;
        roomPlayers = NetworkDirector::instance != nullptr ? NetworkDirector::instance->currentPlayers() : 0;
      }
    }
    Pilot();
    return;
  }
  if (screen == "finish") {
    // After a defeat: continue, to watch the others.
    Press("PanelGameOver/ButtonConfirm");
    return;
  }
  if (screen == "spectate") {
    Spectate();
    return;
  }
  if (screen == "doublecoins") {
    // The coin-multiplier offer: watch the ad once.
    TakeOffer("PanelDuplicateCoins", adPressed, adPressedAt);
    return;
  }
  if (screen == "results") {
    // A look at the result (and at the doubled coins once the ad paid), then the menu.
    if (resultsSince < 0) resultsSince = Time::UnscaledTime();
    // The missions the match changed, a page at a time: the next page once this one was read.
    if (missionPageSince < 0) missionPageSince = resultsSince;
    if (MissionPageToTurn()) {
      if (Time::UnscaledTime() - missionPageSince >= 2.0 && Press("PanelQuestResults/QuestPages/ButtonNext")) {
        missionPageSince = Time::UnscaledTime();
        ++missionPagesTurned;
      }
      return;
    }
    const PlayerManager* player = PlayerManager::instance;
    const bool doubledShown = !adPressed || (player != nullptr && player->lastMatchGrant.doubleAnswered) ||
                              Time::UnscaledTime() - adPressedAt > kAdPatienceSeconds;
    if (Time::UnscaledTime() - resultsSince >= 2.0 && Time::UnscaledTime() - missionPageSince >= 2.0 && doubledShown &&
        PanelRegistry::Get().FindButton("PanelResumeOver/ButtonExit")) {
      RecordMatch();
      Press("PanelResumeOver/ButtonExit");
      resultsSince = -1;
      missionPageSince = -1;
    }
  }
}

bool Autoplay::MissionPageToTurn() const {
  // What the list's label says ("1/3"): a page after this one.
  const QuestManager* list = QuestManager::instance;
  if (list == nullptr || !list->isShowing || !list->gameObject()->activeInHierarchy()) return false;
  int page = 0, pages = 0;
  return std::sscanf(list->PageLabel().c_str(), "%d/%d", &page, &pages) == 2 && page < pages;
}

void Autoplay::TakeOffer(const std::string& panel, bool& pressed, double& offerPressedAt) {
  if (!pressed && Press(panel + "/Window/ButtonVideo")) {
    pressed = true;
    offerPressedAt = Time::UnscaledTime();
  } else if (pressed && Time::UnscaledTime() - offerPressedAt > kAdPatienceSeconds) {
    Press(panel + "/Window/ButtonClose");  // an ad that never paid
  }
}

void Autoplay::CutConnection() {
  if (options.cutConnectionAt < 0 || connectionCut || !NetworkDirector::Client ||
      !NetworkDirector::Client->IsConnected())
    return;
  const SimulationRunner* runner = SimulationRunner::running;
  const Frame* frame = runner != nullptr && runner->IsRunning() ? runner->VerifiedFrame() : nullptr;
  if (frame == nullptr) return;
  const double tick = frame->DeltaTime().raw > 0 ? double(frame->DeltaTime().raw) / 65536.0 : 1.0 / 60.0;
  if (double(frame->Number()) * tick < options.cutConnectionAt) return;
  // The network goes away under the client, as a lost signal would take it.
  connectionCut = true;
  cutAtTick = frame->Number();
  fmt::print(stderr, "autoplay: the connection is cut at tick {}\n", cutAtTick);
  NetworkDirector::Client->Disconnect(DisconnectCause::ClientTimeout);
}

void Autoplay::Menu() {
  PlayerManager* player = PlayerManager::instance;
  if (player == nullptr) return;
  // A first match after the tutorial is played at once; any other goes through the modes
  // and maps screens to the lobby, as a person chooses before playing.
  const bool firstMatch =
      player->data.totalGames == 0 && matchesPlayed == 0 && (options.mode.empty() || options.mode == "solo");
  // A press that led nowhere (the menu was still busy) is tried again after a while.
  if (Time::UnscaledTime() - pressedAt < 2.0) return;
  pressedAt = Time::UnscaledTime();
  if (!firstMatch && !modeChosen) {
    Press("PanelMain/ButtonModes");
    return;
  }
  if (!firstMatch && !mapChosen) {
    if (player->gameModeSelected() == GameExtraData::GameMode::Private) return;  // its own screen leads on
    mapGroup = PlayerPrefs::GetInt("MAPSELECTION", 2);
    Press("PanelMain/ButtonMap");
    return;
  }
  playAsked = Press("PanelMain/ButtonPlay") || playAsked;
}

void Autoplay::PrivateRoom() {
  if (options.privateMaster || options.privateRoom.empty()) {
    playAsked = Press("PanelPrivateGame/Window/ButtonCreate") || playAsked;
    return;
  }
  auto* screen = PanelRegistry::Get().Instance<PanelPrivateGame>(PanelPrivateGame::kPanel, false);
  if (screen == nullptr || screen->idText == nullptr) return;
  if (!screen->idText->isFocused() && screen->idText->text.empty()) {
    // A touch on the field brings the keyboard up.
    if (auto* rect = screen->idText->gameObject()->GetComponent<RectTransform>()) {
      const Rect r = rect->ScreenRect();
      const Vector2 centre{r.x + r.width / 2, r.y + r.height / 2};
      EventSystem::Current().PointerDown(centre);
      EventSystem::Current().PointerUp(centre);
    }
    return;
  }
  if (screen->idText->text.empty()) {
    screen->idText->Type(options.privateRoom);
    screen->idText->EndEdit();
    return;
  }
  playAsked = Press("PanelPrivateGame/Window/ButtonJoin") || playAsked;
}

void Autoplay::Lobby() {
  auto* lobby = PanelMatchmaking::instance;
  if (lobby == nullptr) return;
  // A public lobby with no countdown waits for more real players (a player past the new
  // players' matches never gets one alone); a person waits only so long for them, then
  // leaves through the cancel button and stops playing.
  const bool countsDownToNothing = lobby->matchmakingType == PanelMatchmaking::MatchmakingType::Public &&
                                   lobby->matchmakingPhase == PanelMatchmaking::MatchmakingPhase::Searching &&
                                   !lobby->isPreparing && lobby->CountdownText().empty();
  if (!countsDownToNothing || lobbyGivenUp) {
    lobbyIdleSince = -1;
  } else if (lobbyIdleSince < 0) {
    lobbyIdleSince = Time::UnscaledTime();
  } else if (Time::UnscaledTime() - lobbyIdleSince >= options.lobbyPatienceSeconds &&
             Press("PanelMatchmaking/ButtonCancel")) {
    lobbyGivenUp = true;
    fmt::print(stderr, "autoplay: no match came in {:.0f} s in the lobby ({} players); leaving it\n",
               Time::UnscaledTime() - lobbyIdleSince, lobby->PlayersText());
    std::fflush(stderr);
    return;
  }
  const std::string id = lobby->RoomIdText();
  if (lobby->matchmakingType == PanelMatchmaking::MatchmakingType::Private && id != shownRoomId) {
    // What the creator reads out to a friend.
    shownRoomId = id;
    fmt::print(stderr, "autoplay: the lobby shows \"{}\"\n", id);
    std::fflush(stderr);
  }
  int seated = 0;
  for (int i = 0; i < PanelMatchmaking::kSlots; ++i) seated += lobby->Slot(i).empty() ? 0 : 1;
  // A person greets the room once: the emote button, a look at the picker, the first
  // sticker it offers (or, with none, the picker closed again).
  if (!emoteSent && seated >= 1 && !lobby->isPreparing) {
    const double now = Time::UnscaledTime();
    if (!PanelRegistry::Get().Shown(PanelEmotesMatchmaking::kPanel)) {
      if (Press("PanelMatchmaking/ButtonEmoji")) emoteAt = now;
      else if (emoteAt < 0) emoteSent = true;  // no emote button in this lobby
      return;
    }
    if (now - emoteAt < 1.0) return;
    for (int i = 0; i < PanelEmotesMatchmaking::kSlots && !emoteSent; ++i)
      emoteSent = Press(fmt::format("PanelEmotesMatchmaking/Window/Emote{}", i));
    if (!emoteSent) Press("PanelEmotesMatchmaking/Window/ButtonClose");
    emoteSent = true;
    return;
  }
  // The room's creator starts once a friend has taken a seat.
  if (seated >= 2) Press("PanelMatchmaking/ButtonStartPrivate");
}

void Autoplay::Spectate() {
  // A person looks around: the next character, the next again, back one; then watches
  // until the match ends for everyone (the cinematic takes over). A match that goes on
  // too long is left through the exit and its confirmation.
  const double now = Time::GameTime();
  if (spectateSince < 0) {
    spectateSince = now;
    spectateSteps = 0;
    // The game clock is the wall's while the client is connected to the service.
    spectateBound = NetworkDirector::Client && NetworkDirector::Client->IsConnected() ? kOnlineSpectateSeconds
                                                                                        : kSpectateSeconds;
  }
  const double watched = now - spectateSince;
  static constexpr const char* kSteps[] = {"PanelSpectate/ButtonRight", "PanelSpectate/ButtonRight",
                                           "PanelSpectate/ButtonLeft"};
  if (spectateSteps < 3 && watched >= 2.0 * (spectateSteps + 1)) {
    Press(kSteps[spectateSteps]);
    ++spectateSteps;
    return;
  }
  if (watched < spectateBound) return;
  if (!Press("PanelSpectate/PopUpConfirmExit/ButtonConfirm") &&
      !Press("PanelSpectate/PopUpConfirmDuosExit/ButtonConfirm"))
    Press("PanelSpectate/ButtonExit");
}

void Autoplay::RecordMatch() {
  const HeadlessMatchScreens& screens = HeadlessMatchScreens::Instance();
  nlohmann::json m;
  if (!screens.gameOvers.empty()) {
    const auto& last = screens.gameOvers.back();
    m["endType"] = static_cast<int>(last.type);
    m["winner"] = last.hasWinner ? nlohmann::json(last.winnerNick) : nlohmann::json(nullptr);
    m["local"] = last.localNick;
    m["won"] = last.hasWinner && last.winnerNick == last.localNick;
  }
  m["killFeed"] = screens.killFeed;
  m["pilot"] = pilot.Done();
  m["room"] = room;
  if (connectionCut) m["connectionCutAtTick"] = cutAtTick;
  m["roomPlayers"] = roomPlayers;
  m["ticks"] = lastTick;
  // The missions the match changed, as the results listed them, and the pages read.
  m["missions"] = {{"listed", QuestManager::updatedChallenges().size()}, {"pagesTurned", missionPagesTurned}};
  match = std::make_unique<nlohmann::json>(std::move(m));
}

void Autoplay::Pilot() {
  if (GameManager::instance == nullptr) return;
  if (GameManager::instance->gameState == GameManager::GameState::Tutorial) {
    inTutorial = true;
    tutorialPilot.Frame();
    return;
  }
  if (app.matchPilot) {
    app.matchPilot();
    return;
  }
  // The match is played through the on-screen controls alone.
  pilot.Frame();
}

void Autoplay::AfterTutorial() {
  // The tutorial is over (through the portal or skipped): the menu's play button is the
  // player's next touch, once the first nickname is confirmed.
  inTutorial = false;
  tutorialPilot.Reset();
  playPressed = playAsked = false;
  pressedAt = Time::UnscaledTime();
  PlayerManager* player = PlayerManager::instance;
  if (player == nullptr || player->data.tutorialGame || nicknameSent) return;
  nicknameSent = true;
  player->UpdateNickName(player->data.nickName.empty() ? "Autoplayer" : player->data.nickName, [] {});
}

nlohmann::json Autoplay::MatchSummary() const { return match ? *match : nlohmann::json(); }

nlohmann::json Autoplay::TutorialSummary() const { return tutorialPilot.Summary(); }

void Autoplay::MatchEnded() {
  // Back at the menu for the next match, if the run plays another.
  playPressed = playAsked = modeChosen = mapChosen = false;
  ++matchesPlayed;
  pressedAt = -10;
  roomNoted = false;
  lastTick = 0;
  emoteSent = false;
  emoteAt = -1;
}

}  // namespace ht
