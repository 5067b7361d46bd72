/*
 * Guides the player through a lost connection. Drops come in through the director's hook and
 * OnDrop, and CheckReconnectLoop answers them by alternating between an automatic attempt and a
 * choice of buttons. OnUpdate watches for the return to Joined and then times the hide, using
 * flags that scene and character events keep current. The message box is independent of the
 * overlay: its state is static, and it reports back to the director when a message is over.
 */
#include "client/menus/panel_reconnect.h"

#include "client/foundation/character_view_signals.h"
#include "client/foundation/events_manager.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_show_message.h"
#include "client/online/flow/menu_director.h"
#include "client/online/flow/menu_panels.h"
#include "client/online/game_manager.h"
#include "client/online/headless_match.h"
#include "client/online/network_director.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/object.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui_controls.h"

namespace ht {

namespace {

std::string Term(std::string_view key) { return Localisation::Current().GetTerm(key); }

// Map scenes are known by "LevelMap" anywhere in their name; a null scene is not one.
bool IsMapScene(const Scene* scene) { return scene != nullptr && scene->name().find("LevelMap") != std::string::npos; }

// The open reconnection box, while it lives.
Ref<PanelShowMessage> openBox;

}  // namespace

void PanelReconnect::Install() {
  NetworkDirector::reconnectScreen = [] { OnDrop(); };
  NetworkDirector::showReconnectMessage = [](const std::string& term) {
    // The director's messages end the match for this player: their button leads to the
    // menu, unless the end screens are up (they have their own way back).
    ReconnectMessage(Term(term), [] {
      // The stage is read when the button is pressed, not when the message opens, so end screens
      // that came up in between still count.
      if (HeadlessMatchScreens::Instance().stage != MatchScreens::GameOverStage::None) return;
      ExitToMenu();
    });
  };
}

void PanelReconnect::Uninstall() {
  NetworkDirector::reconnectScreen = nullptr;
  NetworkDirector::showReconnectMessage = nullptr;
  // The static flag would outlive the hooks and hold back the first message after a new Install,
  // so it is reset along with the box reference.
  reconnectMsg = false;
  openBox = Ref<PanelShowMessage>();
}

void PanelReconnect::OnDrop() {
  auto* panel = PanelRegistry::Get().Instance<PanelReconnect>(kPanel);
  if (panel == nullptr) {
    // No overlay to show: the one automatic attempt, as the overlay would make.
    if (NetworkDirector::instance != nullptr) NetworkDirector::instance->Reconnect();
    return;
  }
  // The state is passed in rather than read from the client, because OnUpdate forwards Joined
  // only; drops enter the loop here.
  panel->CheckReconnectLoop(mp::ClientState::Disconnected);
}

// Every way a message ends, be it the button, a close, a failed opening or a box found gone,
// clears reconnectMsg and tells the director through ReconnectMessageClosed. A new way out has to
// do both, or later messages are dropped.
void PanelReconnect::ReconnectMessage(const std::string& msg, std::function<void()> action) {
  // A box that went without its button (destroyed with its canvas) no longer counts.
  if (reconnectMsg && (!openBox || !openBox->isShowing)) {
    reconnectMsg = false;
    if (NetworkDirector::instance != nullptr) NetworkDirector::instance->ReconnectMessageClosed();
  }
  if (reconnectMsg) {
    // The action of a dropped message is dropped with it and does not run.
    EngineLog::Info("reconnection message not shown, one is open: " + msg);
    return;
  }
  reconnectMsg = true;
  EngineLog::Info("reconnection message: " + msg);
  PanelShowMessage* box = PanelShowMessage::ShowMessage1Button(
      Term("ReconnectionTitle"), msg, PanelShowMessage::PanelMessageType::Neutral, ButtonColorType::Ok,
      Term("ButtonAccept"), [action = std::move(action)] {
        // The state is cleared before the action runs, so the action may itself open another
        // message.
        reconnectMsg = false;
        openBox = Ref<PanelShowMessage>();
        if (NetworkDirector::instance != nullptr) NetworkDirector::instance->ReconnectMessageClosed();
        if (action) action();
      },
      true);
  // No box means no button to press: the message counts as over at once and its action does not
  // run.
  if (box == nullptr) {
    reconnectMsg = false;
    if (NetworkDirector::instance != nullptr) NetworkDirector::instance->ReconnectMessageClosed();
    return;
  }
  openBox = Ref<PanelShowMessage>(box);
  box->onClosed = [] {
    reconnectMsg = false;
    openBox = Ref<PanelShowMessage>();
    if (NetworkDirector::instance != nullptr) NetworkDirector::instance->ReconnectMessageClosed();
  };
}

void PanelReconnect::ExitToMenu() {
  // With the overlay up, the Exit button's path is taken, because that one also hides the overlay.
  if (instance != nullptr && instance->isShowing) {
    instance->ButtonExitAction();
    return;
  }
  if (MenuDirector::instance != nullptr) MenuDirector::instance->ReturnMenu();
  if (NetworkDirector::instance != nullptr) NetworkDirector::instance->ForceDisconnect(true);
}

void PanelReconnect::Awake() {
  PanelTransitions::Awake();
  ClaimInstance(instance, this);
  // The map may have been loaded before this panel existed, and its load event is then past, so
  // the scenes already open are looked through once.
  for (int i = 0; i < SceneManager::sceneCount(); ++i)
    if (IsMapScene(SceneManager::GetSceneAt(i))) sceneGameLoaded = true;
  flags.On(SceneManager::sceneLoaded(), [this](Scene* scene, LoadSceneMode) {
    if (IsMapScene(scene)) sceneGameLoaded = true;
  });
  flags.On(SceneManager::sceneUnloaded(), [this](Scene* scene) {
    if (!IsMapScene(scene)) return;
    sceneGameLoaded = false;
    // The character belongs to the map that went, so both flags have to be earned again before the
    // overlay may hide.
    playerInstantiated = false;
  });
  flags.On(CharacterViewSignals::OnLocalPlayerInstantiated, [this](PlayerView*) { playerInstantiated = true; });
}

void PanelReconnect::OnDestroy() {
  // The handlers capture this, so they are taken off before the panel goes.
  flags.End();
  PanelTransitions::OnDestroy();
  ReleaseInstance(instance, this);
}

void PanelReconnect::Bind() {
  panelReconnect = WidgetObject("Window/PanelReconnect");
  panelReconnecting = WidgetObject("Window/PanelReconnecting");
  Widget<Button>("Window/PanelReconnect/ButtonReconnect")->onClick.Add([this] { ButtonReconnectAction(); });
  Widget<Button>("Window/PanelReconnect/ButtonExit")->onClick.Add([this] { ButtonExitAction(); });
}

void PanelReconnect::OnEnable() {
  PanelTransitions::OnEnable();
  hub.On(EventsManager::OnUpdate, {this, &PanelReconnect::OnUpdate});
  // The present state becomes the baseline, so OnUpdate reacts only to a change that comes after
  // enabling.
  if (NetworkDirector::Client) lastState = NetworkDirector::Client->State();
}

// One sign is enough: a forced disconnect, a dead character or finished match, or one of three
// match phases. A missing director, game or phase hook counts as no sign.
bool PanelReconnect::MatchOverForMe() {
  NetworkDirector* director = NetworkDirector::instance;
  GameManager* game = GameManager::instance;
  if (director != nullptr && director->forceDisconnect) return true;
  if (game != nullptr && (game->characterDead || game->preGameFinish)) return true;
  if (NetworkDirector::matchPhase) {
    const auto phase = NetworkDirector::matchPhase();
    if (phase && (*phase == NetworkDirector::MatchPhase::Finish || *phase == NetworkDirector::MatchPhase::Spectate ||
                  *phase == NetworkDirector::MatchPhase::GameOver))
      return true;
  }
  return false;
}

void PanelReconnect::CheckReconnectLoop(mp::ClientState state) {
  if (MatchOverForMe()) {
    HeadlessMatchScreens& screens = HeadlessMatchScreens::Instance();
    // End screens already up are moved on to Resume once; at None nothing is opened from here.
    if (screens.stage != MatchScreens::GameOverStage::None && screens.stage != MatchScreens::GameOverStage::Resume)
      screens.ShowGameOverStage(MatchScreens::GameOverStage::Resume);
    return;
  }
  switch (state) {
    case mp::ClientState::Joined:
      currentStates = States::None;
      HideWhenPlayerInstantiated();
      break;
    case mp::ClientState::Disconnected:
      if (MenuDirector::instance != nullptr) MenuDirector::instance->ForceHideGameOver();
      if (!isShowing) shownThisDrop = false;
      // The count switches between 0 and 1. The first drop finds 0, makes it 1 and reconnects; the
      // next finds 1, resets it to 0 and shows the buttons. Hide also resets it, but Joined does
      // not, so after an automatic attempt a drop during the wait to hide goes straight to the
      // buttons.
      if (currentAmountOfTries <= 0) {
        ++currentAmountOfTries;
        currentStates = States::Reconnecting;
        ShowReconnecting();
        if (NetworkDirector::instance != nullptr) NetworkDirector::instance->Reconnect();
      } else {
        currentAmountOfTries = 0;
        currentStates = States::Reconnect;
        ShowReconnect();
      }
      break;
    default:
      break;
  }
}

void PanelReconnect::ShowReconnecting() {
  if (currentReconnectionPanel == ReconectionPanels::Reconnecting) return;
  if (!isShowing) {
    Show(0);
    // Both views share shownThisDrop, so going from the reconnecting view to the buttons counts as
    // one drop.
    if (!shownThisDrop) ++shownForDrops;
    shownThisDrop = true;
  }
  waitingHide = false;
  panelReconnect->SetActive(false);
  panelReconnecting->SetActive(true);
  currentReconnectionPanel = ReconectionPanels::Reconnecting;
}

void PanelReconnect::ShowReconnect() {
  if (currentReconnectionPanel == ReconectionPanels::Reconnect) return;
  if (!isShowing) {
    Show(0);
    if (!shownThisDrop) ++shownForDrops;
    shownThisDrop = true;
  }
  // Changing to this view cancels a hide that was waiting, since the connection it waited on is
  // gone.
  waitingHide = false;
  panelReconnecting->SetActive(false);
  panelReconnect->SetActive(true);
  currentReconnectionPanel = ReconectionPanels::Reconnect;
}

void PanelReconnect::ButtonReconnectAction() {
  if (currentStates == States::Reconnecting) return;
  // Starting again at 0 means that if this attempt drops too, one automatic attempt follows before
  // the buttons return.
  currentAmountOfTries = 0;
  currentStates = States::Reconnecting;
  ShowReconnecting();
  if (NetworkDirector::instance != nullptr) NetworkDirector::instance->Reconnect();
}

void PanelReconnect::ButtonExitAction() {
  Hide();
  if (MenuDirector::instance != nullptr) MenuDirector::instance->ReturnMenu();
  if (NetworkDirector::instance != nullptr) NetworkDirector::instance->ForceDisconnect(true);
  if (MenuDirector::instance != nullptr) MenuDirector::instance->ForceHideGameOver();
}

void PanelReconnect::HideWhenPlayerInstantiated() {
  // One wait at a time: a second request joins the one running.
  if (waitingHide) return;
  waitingHide = true;
  waitedHide = 0;
  // Minus one stands for "match not visible yet"; from 0 up the value is the time since it became
  // visible.
  visibleFor = -1;
}

void PanelReconnect::Hide() {
  currentAmountOfTries = 0;
  waitingHide = false;
  shownThisDrop = false;
  PanelTransitions::Hide(false, 0, nullptr);
  // Unless this goes back to None, the next drop could find its view marked as already open and
  // return before showing the panel.
  currentReconnectionPanel = ReconectionPanels::None;
}

void PanelReconnect::OnUpdate() {
  if (!isShowing) return;
  // The multiplayer client's state, as it changes.
  const mp::ClientState state = NetworkDirector::Client ? NetworkDirector::Client->State() : mp::ClientState::Disconnected;
  if (state != lastState) {
    lastState = state;
    if (state == mp::ClientState::Joined) CheckReconnectLoop(state);
  }
  if (!waitingHide) return;
  const float dt = Time::DeltaTime();
  waitedHide += dt;
  // The flags are needed together only to start this clock; once started it runs on by itself.
  if (visibleFor < 0 && playerInstantiated && sceneGameLoaded) visibleFor = 0;
  if (visibleFor >= 0) visibleFor += dt;
  // The limit is 30 + 5 = 35 s of waiting in all. A match visible after 10 s hides the overlay at
  // 15 s; one visible after 33 s is cut off at 35 s, not 38 s.
  if (visibleFor >= kShownAfterVisible) {
    Hide();
  } else if (waitedHide >= kHideWaitLimit + kShownAfterVisible) {
    // The match never became visible again: the overlay goes rather than stay for ever.
    EngineLog::Warning("reconnect overlay: the match did not come back into view; hidden");
    Hide();
  }
}

}  // namespace ht
