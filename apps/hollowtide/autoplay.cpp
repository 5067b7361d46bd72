#include "apps/hollowtide/autoplay.h"

#include <fmt/format.h>

#include "apps/hollowtide/match_canvas.h"
#include "apps/hollowtide/match_pilot.h"
#include "apps/sim/hollowtide_adapter.h"
#include "client/menus/panel_registry.h"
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
#include "platform/engine/rect_transform.h"
#include "platform/engine/ui_controls.h"
#include "client/online/headless_match.h"
#include "platform/simengine/frame.h"

namespace ht {

Autoplay::Autoplay(ClientApp& owner, const ClientOptions& opts) : app(owner), options(opts) {}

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
  const std::string screen = app.CurrentScreen();
  // A person looks at a new screen a moment before touching it.
  if (screen != lastScreen) {
    lastScreen = screen;
    screenSince = Time::UnscaledTime();
  }
  if (Time::UnscaledTime() - screenSince < kLookSeconds) return;
  if (screen == "message") {
    // The connection box: wait a moment, then take its restart (the first button).
    if (messageSince < 0) messageSince = Time::UnscaledTime();
    if (Time::UnscaledTime() - messageSince >= 3.0) {
      Press("PanelShowMessage/Window/Buttons/ButtonOk");
      messageSince = -1;
    }
    return;
  }
  messageSince = -1;
  if (screen == "terms") {
    Press("PanelTermsPolicy/Window/ButtonAcceptTerms");
    return;
  }
  if (screen == "menu" && !playPressed) {
    PlayerManager* player = PlayerManager::instance;
    if (player != nullptr && !modeSet && !options.mode.empty()) {
      modeSet = true;
      player->gameModeSelected(options.mode == "duos"      ? GameExtraData::GameMode::Duos
                               : options.mode == "private" ? GameExtraData::GameMode::Private
                                                           : GameExtraData::GameMode::Solo);
    }
    if (NetworkDirector::instance != nullptr && !options.privateRoom.empty()) {
      NetworkDirector::instance->privateGameID = options.privateRoom;
      NetworkDirector::instance->isMasterPrivateGame = options.privateMaster;
    }
    if (Press("PanelMain/ButtonPlay")) playPressed = true;
    return;
  }
  if (GameManager::instance != nullptr && GameManager::instance->gameState == GameManager::GameState::Tutorial) {
    Pilot();
    return;
  }
  if (screen == "match") {
    resultsSince = -1;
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
  if (screen == "results") {
    // A look at the result, then the end screen's exit.
    if (resultsSince < 0) resultsSince = Time::UnscaledTime();
    if (Time::UnscaledTime() - resultsSince >= 2.0 && PanelRegistry::Get().FindButton("PanelGameOver/ButtonExit")) {
      RecordMatch();
      Press("PanelGameOver/ButtonExit");
      resultsSince = -1;
    }
  }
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
  m["room"] = room;
  m["roomPlayers"] = roomPlayers;
  if (const SimulationRunner* r = SimulationRunner::running)
    if (const Frame* f = r->VerifiedFrame()) m["ticks"] = f->Number();
  match = std::move(m);
}

void Autoplay::Pilot() {
  if (GameManager::instance == nullptr) return;
  if (GameManager::instance->gameState == GameManager::GameState::Tutorial) {
    // The tutorial's own director is not part of this client yet: leave the tutorial
    // match after a short look and confirm the first nickname, as its end does.
    if (++tutorialFrames < 120 || tutorialLeft) return;
    tutorialLeft = true;
    if (SplashDirector::instance != nullptr) SplashDirector::instance->HideSplash();
    if (NetworkDirector::instance != nullptr) NetworkDirector::instance->runner.Shutdown();
    PlayerManager* player = PlayerManager::instance;
    if (player != nullptr && !nicknameSent) {
      nicknameSent = true;
      player->UpdateNickName(player->data.nickName.empty() ? "Autoplayer" : player->data.nickName, [] {
        if (MenuDirector::instance != nullptr) MenuDirector::instance->ReturnMenu();
      });
    }
    return;
  }
  if (app.matchPilot) {
    app.matchPilot();
    return;
  }
  // The match is played through the on-screen controls alone.
  pilot.Frame();
}

nlohmann::json Autoplay::MatchSummary() const { return match; }

}  // namespace ht
