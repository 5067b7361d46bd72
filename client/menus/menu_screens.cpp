/*
 * Holds the behaviour of the terms, main menu and top bar panels. Bind finds the widgets and
 * attaches the button actions, and the Refresh methods rewrite the texts from the player's
 * profile. The play button leads to PanelMain::StartGame, which fills the matchmaking profile and
 * then chooses between a local first match, the double-experience offer and online matchmaking.
 * The map group lives in a stored preference, which UpdateMapInfo writes and Refresh reads.
 */
#include "client/menus/menu_screens.h"

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/map_roulette.h"
#include "client/menus/panel_duplicate_exp.h"
#include "client/menus/panel_game_modes.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_tutorial.h"
#include "client/online/flow/menu_director.h"
#include "client/online/flow/menu_panels.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/network_director.h"
#include "client/online/online_alerts.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/sprite_atlas.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"

namespace ht {

namespace {

const char* ModeName(GameExtraData::GameMode mode) {
  switch (mode) {
    case GameExtraData::GameMode::Solo: return "Solo";
    case GameExtraData::GameMode::Duos: return "Duos";
    case GameExtraData::GameMode::Private: return "Private";
    case GameExtraData::GameMode::Tutorial: return "Tutorial";
  }
  // Reached only by a value outside the four modes, such as a number cast to the enum.
  return "?";
}

}  // namespace

// ---- terms ----

void PanelTermsPolicy::Bind() {
  Widget<Button>("Window/ButtonAcceptTerms")->onClick.Add([this] { Accept(); });
}

void PanelTermsPolicy::Accept() {
  // Stored as a float, so it has to be read back as a float too.
  PlayerPrefs::SetFloat("PRIVACY_POLICY", 1.0f);
  // Without a game manager the age falls back to 18.
  const int32_t age = GameManager::instance != nullptr ? GameManager::instance->currentAge : 18;
  PlayerPrefs::SetInt("SET_AGE", age);
  // The preferences keep the answer for later runs; this flag tells the running game.
  if (GameManager::instance != nullptr) GameManager::instance->acceptedTerms = true;
  Hide();
}

// ---- main menu ----

void PanelMain::Bind() {
  mode = Widget<Text>("Mode");
  preview = Widget<Text>("CharacterPreview");
  mapInfo = Widget<Text>("MapInfo");
  mapButton = Widget<Image>("ButtonMap");
  duplicateExp = Widget<Text>("DuplicateExp");
  // The button actions capture nothing and look up directors and panels when pressed, so they hold
  // no pointer that could go stale.
  Widget<Button>("ButtonModes")->onClick.Add([] {
    UiTouchReport::Report("GAME_MODES");
    if (MenuDirector::instance != nullptr)
      MenuDirector::instance->ShowPanel([] {
        if (auto* modes = PanelRegistry::Get().Instance<PanelGameModes>(PanelGameModes::kPanel)) modes->Setup();
      });
  });
  Widget<Button>("ButtonMap")->onClick.Add([] {
    UiTouchReport::Report("MAP_SELECTOR");
    PanelRegistry::Get().Open(PanelMapSelector::kPanel);
  });
  Widget<Button>("ButtonTips")->onClick.Add([] {
    UiTouchReport::Report("TUTORIAL");
    PanelRegistry::Get().Open(PanelTutorial::kPanel);
  });
  Widget<Button>("ButtonPlay")->onClick.Add([] {
    // Goes through the director's ShowPanel, as MainStartGame does, so both ways into a match take
    // the same path.
    if (MenuDirector::instance != nullptr) MenuDirector::instance->ShowPanel([] { StartGame(false); });
  });
}

void PanelMain::Refresh() {
  const PlayerManager* player = PlayerManager::instance;
  // Without a profile the texts keep what they last showed.
  if (player == nullptr) return;
  mode->text = fmt::format("<b>{}</b>  |  {}  |  games played {}", ModeName(player->gameModeSelected()),
                           player->data.nickName, player->data.totalGames);
  const int32_t group = PlayerPrefs::GetInt("MAPSELECTION", 2);
  std::string maps;
  const int32_t mapCount = GameInfoManager::exists() ? int32_t(GameInfoManager::data().listMaps.size()) : 0;
  // Group 1 lists maps 1 and 2, group 2 runs from map 3 to the end of the catalogue. With 5 maps
  // that is 1, 2 or 3, 4. Without a catalogue the count is 0 and the list stays empty.
  for (int32_t m = MapRoulette::FirstOf(group); m < mapCount && (group == 2 || m <= 2); ++m)
    maps += (maps.empty() ? "" : ", ") + PanelRandomMap::NameOf(m);
  mapInfo->text = fmt::format("Maps  <b>{}</b>", maps);
  if (mapButton != nullptr) {
    auto sprite = std::make_shared<Sprite>();
    sprite->name = group == 1 ? "ButtonModeTimeLong" : "ButtonModeTimeShort";
    mapButton->sprite = sprite;
  }
  preview->text = fmt::format("Kid <color=#8fd3ff>{}</color>   vs   Horror <color=#ff8f8f>{}</color>",
                              player->data.kidSelected, player->data.horrorSelected);
  // The badge while double experience runs: one mark a match, lit while it is left.
  const int32_t left = player->data.matchsRemainExp;
  duplicateExp->gameObject()->SetActive(left > 0);
  std::string marks;
  // Three marks, the first ones lit: with 2 matches left, two are lit and one is dim. Above 3 all
  // are lit and the number in the text tells the rest.
  for (int32_t i = 1; i <= 3; ++i) marks += i <= left ? "<color=#8fd3ff>#</color>" : "<color=#4a5468>#</color>";
  duplicateExp->text = fmt::format("x2 XP  {}  {} matches left", marks, left);
}

void PanelMain::ShowCharacterPreview(bool shown) { preview->gameObject()->SetActive(shown); }

// Checks come first, then the profile and match settings, then one of three ways on: local match,
// offer or matchmaking. The replay flag affects only the touch report.
void PanelMain::StartGame(bool replay, bool forceNoShowDuplicate) {
  UiTouchReport::Report(replay ? "REPLAY" : "PLAY");
  GameVersionManager* feed = GameVersionManager::instance;
  NetworkDirector* network = NetworkDirector::instance;
  PlayerManager* player = PlayerManager::instance;
  if (network == nullptr || player == nullptr) {
    EngineLog::Error("the play button needs the network director and the player manager");
    return;
  }
  // A missing feed does not block play; only a feed that reports the state as off does, and its
  // message is shown.
  if (feed != nullptr && !feed->netState) {
    OnlineAlert alert;
    alert.title = "PlayNotAllowedTitle";
    alert.text = feed->netMessage;
    // The feed's message is finished text, so it must not be looked up as a translation key.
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
  profile.sessionTicket = player->sessionTicket;
  profile.nickName = data.nickName;
  profile.totalGames = data.totalGames;
  profile.currentRank = player->CurrentRank();
  profile.gameModeSelected = player->gameModeSelected();
  profile.partnerLinked = data.friendsManager.friendDuo.linked;
  profile.partnerIsMaster = data.friendsManager.friendDuo.master;
  profile.partnerGuid = data.friendsManager.friendDuo.guid;

  const bool privateMode = player->gameModeSelected() == GameExtraData::GameMode::Private;
  // The private game's id and master flag are left alone in private mode, since the match needs
  // them, and cleared otherwise so that an earlier private game does not carry over.
  if (!privateMode) network->privateGameID.clear();
  // Set back on every start because the first-match branch below turns it on.
  network->gameIsLocal = false;
  network->gameHasIA = !privateMode;
  network->gameRandomSpawn = true;
  if (!privateMode) network->isMasterPrivateGame = false;

  // Holds only while the profile counts no games and the mode is Solo. With any other mode a new
  // player goes on to the steps below.
  if (data.totalGames == 0 && player->gameModeSelected() == GameExtraData::GameMode::Solo) {
    // The first match after the tutorial: local, against bots, on map 3.
    if (MenuDirector::instance != nullptr)
      MenuDirector::instance->StartManualScene(GameManager::GameState::Game, "FirstGame");
    network->gameIsLocal = true;
    NetworkDirector::gameExtraData.totalPlayers = 1;
    // Map 3 is given three times here, to the match settings, the results record and
    // StartLocalMatch. Change them together, or the results would name another map than the one
    // played.
    NetworkDirector::gameExtraData.idMap = 3;
    GameInfoManager::dataExtra().idMap = 3;  // the record the results report
    // The player's own id serves as the team id, so the player is a team of one.
    player->data.friendsManager.TeamId = data.guid;
    // The backend's id for this match, which its results name.
    player->StartLocalMatch(3);
    network->StartSimGame(true, true, false, 0);
    return;
  }
  if (PanelDuplicateExp::Due(PlayerPrefs::GetInt("MATCHS_EXP2", 3), data.matchsRemainExp, forceNoShowDuplicate)) {
    // The offer instead of the match; it starts the match itself when it closes.
    PlayerPrefs::SetInt("MATCHS_EXP2", 0);
    if (auto* offer = PanelRegistry::Get().Instance<PanelDuplicateExp>(PanelDuplicateExp::kPanel)) {
      offer->Show(0);
      return;
    }
  }
  // Clears the reconnect record and the last snapshot before connecting, so the new match does not
  // start with data of the one before.
  NetworkDirector::ResetReconnectRecord();
  network->snapshot = NetworkDirector::Snapshot{};
  if (MenuDirector::instance != nullptr) MenuDirector::instance->StartMatchmaking();
  network->EnterConnect();
}

void PanelMain::UpdateMapInfo(int32_t mapGroup) {
  // Written before the refresh, because MainRefresh leads back to PanelMain::Refresh, which reads
  // this preference for the map list and the button picture. Any group but 1 is stored as 2.
  PlayerPrefs::SetInt("MAPSELECTION", mapGroup == 1 ? 1 : 2);
  MenuPanels::Get().MainRefresh();
}

// ---- top bar ----

void PanelTop::Bind() {
  resources = Widget<Text>("Resources");
  nickname = Widget<Text>("Nickname");
}

void PanelTop::OnEnable() {
  // The base class is enabled first, then the handlers are added, so the bar follows coin and gem
  // changes while it is up.
  PanelTransitions::OnEnable();
  hub.On(EventsManager::OnChangeCoins, {this, &PanelTop::OnAmount});
  hub.On(EventsManager::OnChangeGems, {this, &PanelTop::OnAmount});
}

void PanelTop::Refresh() {
  const PlayerManager* player = PlayerManager::instance;
  // The null test on the resources text covers a refresh that arrives before Bind has found the
  // widgets.
  if (player == nullptr || resources == nullptr) return;
  nickname->text = player->data.nickName;
  resources->text = fmt::format("Coins <b>{}</b>     Gems <b>{}</b>     Trophies <b>{}</b>", player->data.coins,
                                player->data.gems, player->data.totalTrophies());
}

}  // namespace ht
