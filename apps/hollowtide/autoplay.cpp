#include "apps/hollowtide/autoplay.h"

#include <fmt/format.h>

#include "client/menus/headless_menus.h"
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

namespace ht {

Autoplay::Autoplay(ClientApp& owner, const ClientOptions& opts) : app(owner), options(opts) {}

void Autoplay::OnPersistentRoot(GameObject&) {}

void Autoplay::Tap(Button* button) {
  if (button == nullptr) return;
  auto* rect = button->gameObject()->GetComponent<RectTransform>();
  if (rect == nullptr) return;
  const Rect r = rect->ScreenRect();
  EventSystem::Current().Tap({r.x + r.width / 2, r.y + r.height / 2});
}

void Autoplay::BeforeFrame() {}

void Autoplay::AfterFrame() {
  HeadlessMenus& menus = app.Menus();
  const std::string screen = app.CurrentScreen();
  if (screen == "message") {
    // The connection box: wait a moment, then take its restart (the first button).
    if (messageSince < 0) messageSince = Time::UnscaledTime();
    if (Time::UnscaledTime() - messageSince >= 3.0) {
      auto buttons = menus.MessageButtons();
      if (!buttons.empty()) Tap(buttons.front());
      messageSince = -1;
    }
    return;
  }
  messageSince = -1;
  if (screen == "terms") {
    Tap(menus.TermsAcceptButton());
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
    if (Button* play = menus.PlayButton()) {
      Tap(play);
      playPressed = true;
    }
    return;
  }
  if (screen == "match") Pilot();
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
  if (app.matchPilot) app.matchPilot();
}

nlohmann::json Autoplay::MatchSummary() const { return match; }

}  // namespace ht
