#include "client/menus/headless_menus.h"

#include <fmt/format.h>

#include "client/menus/menu_widgets.h"
#include "client/menus/panel_matchmaking.h"
#include "client/online/flow/menu_director.h"
#include "client/online/flow/splash_director.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/network_director.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/scene.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

using namespace menu_widgets;

namespace {

std::string Term(std::string_view key) { return Localisation::Current().GetTerm(key); }

const char* ModeName(GameExtraData::GameMode mode) {
  switch (mode) {
    case GameExtraData::GameMode::Solo: return "Solo";
    case GameExtraData::GameMode::Duos: return "Duos";
    case GameExtraData::GameMode::Private: return "Private";
    case GameExtraData::GameMode::Tutorial: return "Tutorial";
  }
  return "?";
}

bool Shown(const Ref<GameObject>& o) { return o && o->activeInHierarchy(); }

}  // namespace

void HeadlessMenus::InstallAlerts() {
  OnlineAlerts::show = [this](const OnlineAlert& alert) { ShowAlert(alert); };
}

GameObject* HeadlessMenus::MenuCanvas() const {
  return MenuDirector::instance != nullptr ? MenuDirector::instance->canvasScalerMenu : nullptr;
}

GameObject* HeadlessMenus::FrontCanvas() const {
  if (MenuDirector::instance != nullptr) return MenuDirector::instance->canvasScalerFrontMenu;
  if (SplashDirector::instance != nullptr) return SplashDirector::instance->canvasScaler;
  return nullptr;
}

void HeadlessMenus::ShowAlert(const OnlineAlert& alert) {
  GameObject* parent = FrontCanvas();
  // Without a screen of the scene to show it on, the box gets a canvas of its own in
  // the active scene, which goes with that scene.
  if (parent == nullptr) parent = MakeCanvas(nullptr, "CanvasMessage", 100);
  GameObject* box = Panel(parent, "PanelShowMessage", {0, 0, 0, 0.75f});
  GameObject* window = Box(box, "Window", {0.5f, 0.5f}, {0.5f, 0.5f}, {1000, 520});
  const Color back = alert.type == OnlineAlert::Type::Error   ? Color{0.55f, 0.1f, 0.1f, 1}
                     : alert.type == OnlineAlert::Type::Alert ? Color{0.55f, 0.4f, 0.05f, 1}
                                                              : Color{0.2f, 0.2f, 0.3f, 1};
  window->AddComponent<Image>()->color = back;
  Label(window, "Title", {0.5f, 0.85f}, {900, 80}, alert.titleIsKey ? Term(alert.title) : alert.title, 48);
  Label(window, "Info", {0.5f, 0.55f}, {900, 200}, alert.textIsKey ? Term(alert.text) : alert.text, 32);
  Ref<GameObject> self(box);
  const float n = static_cast<float>(alert.buttons.size());
  for (size_t i = 0; i < alert.buttons.size(); ++i) {
    const auto& b = alert.buttons[i];
    const float x = (static_cast<float>(i) + 1) / (n + 1);
    const Color colour = b.colour == OnlineAlert::ButtonColour::Ok ? Color{0.1f, 0.6f, 0.2f, 1}
                                                                   : Color{0.35f, 0.35f, 0.4f, 1};
    auto action = b.action;
    const bool closes = alert.closesOnPress;
    MakeButton(window, b.key, {x, 0.18f}, {360, 100}, Term(b.key), colour, [self, action, closes] {
      if (closes && self) self->SetActive(false);
      if (action) action();
    });
  }
  messages.push_back(self);
}

void HeadlessMenus::ShowTerms(GameObject* splashCanvas) {
  if (splashCanvas == nullptr) return;
  if (!terms) {
    GameObject* panel = Panel(splashCanvas, "PanelTermsPolicy", {0.1f, 0.1f, 0.15f, 0.95f});
    Label(panel, "Title", {0.5f, 0.8f}, {1400, 90}, Term("TermsTitle"), 56);
    Label(panel, "Info", {0.5f, 0.55f}, {1400, 300}, Term("TermsInfo"), 32);
    Ref<GameObject> self(panel);
    Button* accept = MakeButton(panel, "ButtonAcceptTerms", {0.5f, 0.2f}, {480, 120}, Term("ButtonAccept"),
                                {0.1f, 0.6f, 0.2f, 1}, [self] {
                                  PlayerPrefs::SetFloat("PRIVACY_POLICY", 1.0f);
                                  const int32_t age = GameManager::instance != nullptr ? GameManager::instance->currentAge : 18;
                                  PlayerPrefs::SetInt("SET_AGE", age);
                                  if (GameManager::instance != nullptr) GameManager::instance->acceptedTerms = true;
                                  if (self) self->SetActive(false);
                                });
    terms = Ref<GameObject>(panel);
    termsAccept = Ref<GameObject>(accept->gameObject());
  }
  terms->SetActive(true);
}

void HeadlessMenus::MainSetup() {
  GameObject* canvas = MenuCanvas();
  if (canvas == nullptr) return;
  if (!main) {
    GameObject* panel = Panel(canvas, "PanelMain", {0.12f, 0.16f, 0.22f, 1});
    Label(panel, "Title", {0.5f, 0.8f}, {1200, 100}, "HOLLOWTIDE", 72);
    modeLabel = Ref<GameObject>(Label(panel, "Mode", {0.5f, 0.35f}, {800, 60}, "", 36)->gameObject());
    preview = Ref<GameObject>(Label(panel, "PanelCharacterMenu", {0.5f, 0.55f}, {900, 80}, "", 40)->gameObject());
    Button* button = MakeButton(panel, "ButtonPlay", {0.5f, 0.2f}, {520, 140}, Term("ButtonPlay"),
                                {0.95f, 0.55f, 0.1f, 1}, [] {
                                  if (MenuDirector::instance != nullptr)
                                    MenuDirector::instance->ShowPanel([] { StartGame(false); });
                                });
    main = Ref<GameObject>(panel);
    play = Ref<GameObject>(button->gameObject());
  }
  main->SetActive(true);
  MainRefresh();
}

void HeadlessMenus::MainShow(float) {
  if (!main) MainSetup();
  if (main) main->SetActive(true);
}

void HeadlessMenus::MainHideAnim() {
  if (main) main->SetActive(false);
}

void HeadlessMenus::MainRefresh() {
  const PlayerManager* player = PlayerManager::instance;
  if (modeLabel && player != nullptr)
    if (auto* t = modeLabel->GetComponent<Text>())
      t->text = fmt::format("{}  |  {}  |  {}", ModeName(player->gameModeSelected()), player->data.nickName,
                            player->data.totalGames);
  if (topLabel && player != nullptr)
    if (auto* t = topLabel->GetComponent<Text>())
      t->text = fmt::format("Coins {}   Gems {}   Trophies {}", player->data.coins, player->data.gems,
                            player->data.totalTrophies());
  if (preview && player != nullptr)
    if (auto* t = preview->GetComponent<Text>())
      t->text = fmt::format("Kid {}  /  Horror {}", player->data.kidSelected, player->data.horrorSelected);
}

void HeadlessMenus::MainStartGame(bool, bool replay) {
  if (MenuDirector::instance != nullptr) MenuDirector::instance->ShowPanel([replay] { StartGame(replay); });
}

void HeadlessMenus::TopShow(float) {
  // The top bar sits over the full-screen menus: on the front canvas.
  GameObject* canvas = MenuDirector::instance != nullptr ? MenuDirector::instance->canvasScalerFrontMenu : nullptr;
  if (canvas == nullptr) return;
  if (!top) {
    GameObject* bar = Box(canvas, "PanelTop", {0, 1}, {1, 1}, {0, 120});
    bar->GetComponent<RectTransform>()->pivot = {0.5f, 1};
    bar->AddComponent<Image>()->color = {0.05f, 0.05f, 0.08f, 1};
    topLabel = Ref<GameObject>(Label(bar, "Resources", {0.5f, 0.5f}, {1600, 80}, "", 36)->gameObject());
    top = Ref<GameObject>(bar);
  }
  top->SetActive(true);
  MainRefresh();
}

void HeadlessMenus::TopHideAnim() {
  if (top) top->SetActive(false);
}

void HeadlessMenus::CharacterMenuShow(bool shown) {
  if (preview) preview->SetActive(shown);
}

bool HeadlessMenus::MatchmakingExists() const { return static_cast<bool>(lobby); }

void HeadlessMenus::MatchmakingShow(MatchmakingType type) {
  GameObject* canvas = FrontCanvas();
  if (canvas == nullptr) return;
  if (!lobby) {
    GameObject* panel = Panel(canvas, "PanelMatchmaking", {0.1f, 0.1f, 0.2f, 1});
    Label(panel, "Title", {0.5f, 0.75f}, {1200, 90}, Term("MatchmakingSearching"), 56);
    auto* component = panel->AddComponent<PanelMatchmaking>();
    component->status = Label(panel, "Players", {0.5f, 0.5f}, {800, 80}, "", 48);
    lobby = Ref<GameObject>(panel);
  }
  lobby->GetComponent<PanelMatchmaking>()->ShowMatchmaking(type);
}

void HeadlessMenus::MatchmakingHide() {
  if (lobby) lobby->GetComponent<PanelMatchmaking>()->Hide();
}

void HeadlessMenus::StartGame(bool replay) {
  (void)replay;
  GameVersionManager* feed = GameVersionManager::instance;
  NetworkDirector* network = NetworkDirector::instance;
  PlayerManager* player = PlayerManager::instance;
  if (network == nullptr || player == nullptr) {
    EngineLog::Error("the play button needs the network director and the player manager");
    return;
  }
  if (feed != nullptr && !feed->netState) {
    OnlineAlert alert;
    alert.title = "PlayNotAllowedTitle";
    alert.text = feed->netMessage;
    alert.textIsKey = false;
    alert.buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok, {}});
    alert.closesOnPress = true;
    OnlineAlerts::Show(std::move(alert));
    return;
  }
  // What matchmaking reads of the profile.
  MatchmakingProfile& profile = NetworkDirector::profile;
  const PlayerDataBase& data = player->data;
  profile.guid = data.guid;
  profile.nickName = data.nickName;
  profile.totalGames = data.totalGames;
  profile.currentRank = player->CurrentRank();
  profile.gameModeSelected = player->gameModeSelected();
  profile.partnerLinked = data.friendsManager.friendDuo.linked;
  profile.partnerIsMaster = data.friendsManager.friendDuo.master;
  profile.partnerGuid = data.friendsManager.friendDuo.guid;

  const bool privateMode = player->gameModeSelected() == GameExtraData::GameMode::Private;
  if (!privateMode) network->privateGameID.clear();
  network->gameIsLocal = false;
  network->gameHasIA = !privateMode;
  network->gameRandomSpawn = true;
  if (!privateMode) network->isMasterPrivateGame = false;

  if (data.totalGames == 0 && player->gameModeSelected() == GameExtraData::GameMode::Solo) {
    // The first match after the tutorial: local, against bots, on map 3.
    if (MenuDirector::instance != nullptr)
      MenuDirector::instance->StartManualScene(GameManager::GameState::Game, "FirstGame");
    network->gameIsLocal = true;
    NetworkDirector::gameExtraData.totalPlayers = 1;
    NetworkDirector::gameExtraData.idMap = 3;
    GameInfoManager::dataExtra().idMap = 3;  // the record the results report
    player->data.friendsManager.TeamId = data.guid;
    network->StartSimGame(true, true, false, 0);
    return;
  }
  NetworkDirector::ResetReconnectRecord();
  network->snapshot = NetworkDirector::Snapshot{};
  if (MenuDirector::instance != nullptr) MenuDirector::instance->StartMatchmaking();
  network->EnterConnect();
}

bool HeadlessMenus::TermsShown() const { return Shown(terms); }
bool HeadlessMenus::MainShown() const { return Shown(main); }
bool HeadlessMenus::LobbyShown() const { return Shown(lobby); }

bool HeadlessMenus::MessageShown() const {
  for (const auto& m : messages)
    if (Shown(m)) return true;
  return false;
}

Button* HeadlessMenus::TermsAcceptButton() const {
  return Shown(termsAccept) ? termsAccept->GetComponent<Button>() : nullptr;
}

Button* HeadlessMenus::PlayButton() const { return Shown(play) ? play->GetComponent<Button>() : nullptr; }

std::vector<Button*> HeadlessMenus::MessageButtons() const {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (!Shown(*it)) continue;
    GameObject* box = it->Get();
    return box->GetComponentsInChildren<Button>();
  }
  return {};
}

std::string HeadlessMenus::MessageTitle() const {
  for (auto it = messages.rbegin(); it != messages.rend(); ++it) {
    if (!Shown(*it)) continue;
    for (Text* t : it->Get()->GetComponentsInChildren<Text>())
      if (t->gameObject()->name == "Title") return t->text;
  }
  return {};
}

}  // namespace ht
