/*
 * Runs the lobby between the menu and the match: it seats players and bots, counts down and asks
 * the network layer to prepare and then start the game. ShowMatchmaking resets the state and
 * leaves the phase at Searching. From there, hub events (player count, prepare, start, disconnect)
 * change phase and flags, while OnUpdate advances the timers behind those flags frame by frame.
 * The usual order is waiting, prepare, bot fill in public modes, map roulette, countdown, start.
 * Requests to the NetworkDirector change little by themselves: the lobby moves on when the
 * matching event comes back, and repeats the request until then.
 */
#include "client/menus/panel_matchmaking.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "client/foundation/app_phase.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/ui_touch_report.h"
#include "client/menus/map_roulette.h"
#include "client/menus/panel_emotes_matchmaking.h"
#include "client/menus/panel_registry.h"
#include "client/menus/panel_wait_game.h"
#include "client/online/chat_director.h"
#include "client/online/flow/menu_director.h"
#include "client/online/game_manager.h"
#include "client/online/network_director.h"
#include "client/profile/game_info_manager.h"
#include "client/profile/player_manager.h"
#include "client/services/analytics_manager.h"
#include "platform/engine/clock.h"
#include "platform/engine/game_object.h"
#include "platform/engine/localisation.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/random.h"
#include "platform/engine/recorder.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/shader.h"
#include "platform/engine/sprite_atlas.h"
#include "platform/engine/transform.h"
#include "platform/engine/tween.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/engine/ui_layout.h"
#include "platform/net/multiplayer_client.h"

namespace ht {

namespace {

std::string Term(std::string_view key) { return Localisation::Current().GetTerm(key); }

// Gives the image a fresh Sprite that carries just the name, so images never share a sprite object
// through this helper. A null image is ignored.
void SetSprite(Image* image, const std::string& name) {
  if (image == nullptr) return;
  auto sprite = std::make_shared<Sprite>();
  sprite->name = name;
  image->sprite = sprite;
}

void SetActive(GameObject* o, bool active) {
  if (o != nullptr) o->SetActive(active);
}

// The selected kid's neck over the ground, where the lobby's camera looks from.
float SelectedKidNeck() {
  if (!GameInfoManager::exists() || PlayerManager::instance == nullptr) return 0;
  const int32_t kid = PlayerManager::instance->data.kidSelected;
  // The neck height is a 16.16 fixed-point number, so dividing by 65536 gives units: a raw value
  // of 98304 becomes 1.5. If no character has the selected id, the result is 0, as it is when the
  // catalogue or the player is absent.
  for (const auto& c : GameInfoManager::data().listCharacters)
    if (c.idCharacters == kid) return float(c.neckHeight.raw) / 65536.0f;
  return 0;
}

}  // namespace

// Steps the lobby's camera progress once per frame, up when `enable` is true and down at
// kBackSpeed times the rate otherwise. The neck height is read once, so a kid selected during the
// move does not alter it.
Sequence CamTransitionRun(bool enable) {
  const float neck = SelectedKidNeck();
  while (true) {
    co_await WaitEndOfFrame();
    // Looked up again after each wait, because the lobby can be destroyed while the sequence is
    // suspended. No reference into it may be kept across the co_await.
    PanelMatchmaking* lobby = PanelMatchmaking::instance;
    if (lobby == nullptr) co_return;
    // A reference to the lobby's own field, not a copy: a move that is stopped halfway leaves its
    // progress there, and the opposite move continues from that value.
    float& p = lobby->transitionTime;
    // Progress outside the open range ends the move. It is clamped to 0..1 so the next move starts
    // from a clean end, and the handle is emptied so CamTransitionRunning no longer reports this
    // run.
    if (!(p > LobbyCameraMove::kLower && p < LobbyCameraMove::kUpper)) {
      p = std::clamp(p, 0.0f, 1.0f);
      lobby->camTransition = SequenceHandle();
      co_return;
    }
    LobbyCameraMove::Apply(LobbyCameraRig::instance, lobby->camMovementCurve, p, neck);
    p += enable ? Time::DeltaTime() : -LobbyCameraMove::kBackSpeed * Time::DeltaTime();
  }
}

// ---- one seat ----

void PlayerMatchMakingPrivate::Bind(GameObject* s, Image* i, Image* host, Text* name, GameObject* mark) {
  slot = s;
  icon = i;
  hostIcon = host;
  nameText = name;
  mystery = mark;
  // Other players name themselves: their names are drawn as they are, never as markup.
  nameText->richText = false;
}

// Puts the seat into its empty state, where `_id` is -1, and hides it until SetShown. The match
// type stored here decides later how Setup picks colours and whether ResetItem leaves the name
// label visible, so Init must run before either of them.
void PlayerMatchMakingPrivate::Init(bool publicMatch) {
  _id = -1;
  _publicMatch = publicMatch;
  SetSprite(icon, "IconMistery");
  icon->color = emptyColor;
  mystery->SetActive(true);
  nameText->text = "-";
  nameText->color = Color::White();
  nameText->gameObject()->SetActive(!publicMatch);
  hostIcon->gameObject()->SetActive(false);
  slot->SetActive(false);
  _isFakePlayer = false;
  _guid.clear();
  _nickname.clear();
}

// The tween's name contains `_id`, so the id must already be the seat's own when this runs. The
// scale goes back to 1 first: a punch killed halfway would otherwise leave the icon distorted and
// the new one would start from there.
void PlayerMatchMakingPrivate::Punch(float amount) {
  Tweens::Kill("PunchIcon" + std::to_string(_id));
  Transform* t = &icon->gameObject()->transform();
  t->SetLocalScale(Vector3{1, 1, 1});
  Tweens::PunchScale(*t, Vector3{amount, amount, amount}, 0.8f, 10, 1)->SetId("PunchIcon" + std::to_string(_id));
}

void PlayerMatchMakingPrivate::Setup(int32_t id, const std::string& guid, const std::string& nickname,
                                     bool isMasterClient, bool isFakePlayer) {
  // Stops the punch filed under the old id. Once `_id` changes, its name could no longer be
  // rebuilt and Punch would not find it.
  Tweens::Kill("PunchIcon" + std::to_string(_id));
  _id = id;
  _guid = guid;
  _nickname = nickname;
  _isFakePlayer = isFakePlayer;
  SetSprite(icon, isFakePlayer ? "IconBot" : "IconUsers");
  // Bots are told apart from people at a glance.
  Color colour = isFakePlayer ? botColor : Color::White();
  bool host = false;
  const PlayerManager* player = PlayerManager::instance;
  // In a private match the master's colour wins even when the master is the local player, and the
  // host mark also needs the Private game mode. In a public match just the local player stands
  // out; the test for an empty guid keeps a bot, which has none, from matching a profile whose
  // guid is still empty.
  if (!_publicMatch) {
    if (isMasterClient) {
      colour = hostNameColor;
      host = player != nullptr && player->gameModeSelected() == GameExtraData::GameMode::Private;
    } else if (player != nullptr && guid == player->data.guid) {
      colour = playerNameColor;
    }
  } else if (player != nullptr && !guid.empty() && guid == player->data.guid) {
    colour = playerNameColor;
  }
  nameText->color = colour;
  icon->color = colour;
  mystery->SetActive(false);
  hostIcon->gameObject()->SetActive(host);
  // Public lobbies show no names of their own; a person still tells the seats apart.
  nameText->gameObject()->SetActive(true);
  nameText->text = isFakePlayer ? "" : nickname;
  Punch(0.5f);
}

void PlayerMatchMakingPrivate::ResetItem() {
  // Empty seats have nothing to clear, and bots keep their seat when the player count changes.
  if (_id < 0 || _isFakePlayer) return;
  SetSprite(icon, "IconMistery");
  icon->color = emptyColor;
  mystery->SetActive(true);
  nameText->color = Color::White();
  hostIcon->gameObject()->SetActive(false);
  // Must come before `_id` becomes -1, since the tween is named after the id; afterwards emptied
  // seats would share one name and kill each other's punch.
  Punch(-0.5f);
  nameText->text = "-";
  nameText->gameObject()->SetActive(!_publicMatch);
  _id = -1;
  _nickname.clear();
  _guid.clear();
}

void PlayerMatchMakingPrivate::SetShown(bool shown) { slot->SetActive(shown); }

std::string PlayerMatchMakingPrivate::shownName() const { return nameText->text; }

// ---- the lobby ----

void PanelMatchmaking::Awake() {
  PanelTransitions::Awake();
  ClaimInstance(instance, this);
}

void PanelMatchmaking::OnDestroy() {
  PanelTransitions::OnDestroy();
  ReleaseInstance(instance, this);
}

// Resolves the widgets by path and wires the buttons. The layout has to offer Slot0 to Slot15 and
// Emote0 to Emote5, matching kSlots and kEmotePoolSize; changing either constant means changing
// the layout too.
void PanelMatchmaking::Bind() {
  amountOfPlayersLabel = Widget<Text>("Header/Players/Count");
  timeLeft = Widget<Text>("Header/Status");
  mapName = Widget<Text>("Header/Map");
  timeLeftTotalTitle = Widget<Text>("Countdown/Title");
  timeLeftTotal = Widget<Text>("Countdown/Seconds");
  adviceText = Widget<Text>("Advice/Text");
  gridPlayers = WidgetObject("Slots");
  for (int i = 0; i < kSlots; ++i) {
    const std::string path = fmt::format("Slots/Slot{}", i);
    slots[size_t(i)].Bind(WidgetObject(path), Widget<Image>(path + "/Icon"), Widget<Image>(path + "/HostIcon"),
                          Widget<Text>(path + "/Name"), WidgetObject(path + "/Icon/Mystery"));
  }
  cancelMatchmakingButton = WidgetObject("ButtonCancel");
  Widget<Button>("ButtonCancel")->onClick.Add([this] { ButtonCancel(); });
  emojiButton = WidgetObject("ButtonEmoji");
  emojiButtonDisabled = Widget<Image>("ButtonEmoji/Disabled");
  Widget<Button>("ButtonEmoji")->onClick.Add([this] { OpenEmotes(); });
  Widget<Button>("ButtonSettings")->onClick.Add([this] { ButtonSettings(); });
  panelPrivateGame = WidgetObject("PrivateBlock");
  idText = Widget<Text>("PrivateBlock/RoomId");
  Widget<Button>("PrivateBlock/ButtonShare")->onClick.Add([this] { SharePrivateGame(); });
  startPrivateGameButton = WidgetObject("ButtonStartPrivate");
  Widget<Button>("ButtonStartPrivate")->onClick.Add([this] {
    UiTouchReport::Report("START_PRIVATE");
    StartPrivateGame();
  });
  Widget<Button>("Advice/ButtonNext")->onClick.Add([this] { NextAdvice(); });
  Widget<Button>("Advice/ButtonPrevious")->onClick.Add([this] { PreviousAdvice(); });
  for (int i = 0; i < kEmotePoolSize; ++i) emotePool[size_t(i)] = WidgetObject(fmt::format("Emotes/Emote{}", i));
}

void PanelMatchmaking::OnEnable() {
  PanelTransitions::OnEnable();
  NetworkDirector::reconnecting = false;
  hub.On(EventsManager::OnUpdate, {this, &PanelMatchmaking::OnUpdate});
  hub.On(EventsManager::OnChangeAmountPlayers, {this, &PanelMatchmaking::OnChangeAmountPlayers});
  hub.On(EventsManager::OnPrepareGame, {this, &PanelMatchmaking::OnPrepareGameListener});
  hub.On(EventsManager::OnStartGame, {this, &PanelMatchmaking::OnStartGameListener});
  hub.On(EventsManager::OnDisconnect, {this, &PanelMatchmaking::OnDisconnectListener});
}

// The earlier move is stopped first, because two sequences running at once would both write
// transitionTime and pull the camera in opposite directions.
void PanelMatchmaking::CamTransition(bool enable) {
  GameManager* app = GameManager::instance;
  if (app == nullptr) return;
  app->StopSequence(camTransition);
  camTransition = app->StartSequence(CamTransitionRun(enable));
}

void PanelMatchmaking::OnDisable() {
  PanelTransitions::OnDisable();
  Shader::SetGlobalFloat("_Transition", 0);
  // Clears the flags that OnUpdate works from, so a countdown or bot fill cut off here does not
  // resume when the panel is enabled again.
  waiting = filling = countingDown = false;
}

int32_t PanelMatchmaking::RoomMap() const { return NetworkDirector::gameExtraData.idMap; }

// Takes the seat limit from the room's map, else from the room itself, else kSlots. The map id
// serves as an index into listMaps, hence the range check. Clamping to 1..16 keeps later seat
// indexes inside `slots`: a map that allows 20 players counts as 16.
int32_t PanelMatchmaking::MaxPlayers() const {
  if (GameInfoManager::exists()) {
    const auto& maps = GameInfoManager::data().listMaps;
    const int32_t map = RoomMap();
    if (map >= 0 && size_t(map) < maps.size()) return std::clamp(maps[size_t(map)].maxPlayers, 1, kSlots);
  }
  auto client = NetworkDirector::Client;
  if (client && client->InRoom()) return std::clamp(int(client->CurrentRoom()->maxPlayers), 1, kSlots);
  return kSlots;
}

// Starts a lobby from scratch, whatever the last one left behind. The buttons stay hidden and the
// count label says it is connecting until OnChangeAmountPlayers brings the first figures.
void PanelMatchmaking::ShowMatchmaking(MatchmakingType type) {
  Show(0);
  matchmakingType = type;
  isPreparing = false;
  SoundEngine::PostEvent("MusicMatchmaking", AppPhaseSource::AppObject());
  waiting = filling = countingDown = false;
  mapName->text = "";
  amountOfPlayersLabel->text = Term("ReconnectionConnecting");
  SetActive(cancelMatchmakingButton, false);
  SetActive(emojiButton, false);
  timeLeft->text = timeLeftTotalTitle->text = timeLeftTotal->text = "";
  lastPlayerConnected = 0;
  totalPlayersConnected = 0;
  // The tips in a shuffled order.
  adviceList.clear();
  for (int i = 0; i < kAdviceQuantity; ++i) adviceList.push_back(i);
  // A Fisher-Yates shuffle: each position from the last down swaps with a random one at or below
  // it. The min guards the upper bound: for i = 4 the range is 0 to 5, and a draw of exactly 5
  // would index past the five tips.
  for (int i = kAdviceQuantity - 1; i > 0; --i)
    std::swap(adviceList[size_t(i)], adviceList[size_t(std::min(i, int(Random::Range(0, float(i + 1)))))]);
  adviceIndex = 0;
  // A new lobby has no tip to fade from: its first one stands there at once.
  ShowAdvice(false);
  // Friends see the player as searching for a match.
  if (ChatDirector::instance != nullptr) ChatDirector::instance->ChangeStatus(kChatStatusSearching);
  auto* grid = gridPlayers->GetComponent<GridLayoutGroup>();
  if (type == MatchmakingType::Private) {
    idText->text = Term("PrivateGameID") + " " +
                   (NetworkDirector::instance != nullptr ? NetworkDirector::instance->privateGameID : std::string());
    if (grid != nullptr) {
      grid->spacing = {60, 20};
      grid->constraintCount = 2;
    }
    SetActive(panelPrivateGame, true);
  } else {
    if (grid != nullptr) {
      grid->spacing = {20, 20};
      grid->constraintCount = 6;
    }
    SetActive(panelPrivateGame, false);
    const PlayerManager* player = PlayerManager::instance;
    const bool duos = player != nullptr && player->gameModeSelected() == GameExtraData::GameMode::Duos;
    AnalyticsManager::instance().StartMatchmaking(duos ? "Duos" : "Solo", player != nullptr && player->data.allowParty);
  }
  // Hidden for both types; OnChangeAmountPlayers shows it once this client is known to be the
  // master of a private room.
  SetActive(startPrivateGameButton, false);
  PanelRegistry::Get().Close(PanelEmotesMatchmaking::kPanel);
  for (auto& s : slots) s.Init(type == MatchmakingType::Public);
  for (size_t i = 0; i < emotePool.size(); ++i) {
    SetActive(emotePool[i], false);
    emoteAge[i] = 0;
  }
  // Emojis already in the director's list count as seen, so a new lobby does not replay those of
  // an earlier one.
  emotesSeen = NetworkDirector::instance != nullptr ? NetworkDirector::instance->ReceivedEmojis().size() : 0;
  matchmakingPhase = MatchmakingPhase::Searching;
  transitionTime = 0;
  CamTransition(true);
  // The reconnection budget belongs to one showing of the lobby; successful reconnections do not
  // refill it.
  trysConnection = 0;
  Changed();
}

void PanelMatchmaking::Hide() {
  // Cleared away before the match started: the room is left.
  if (matchmakingPhase != MatchmakingPhase::Started && NetworkDirector::instance != nullptr &&
      gameObject()->activeSelf())
    NetworkDirector::instance->Disconnect();
  waiting = filling = countingDown = false;
  PanelRegistry::Get().Close(PanelRandomMap::kPanel);
  PanelRegistry::Get().Close(PanelEmotesMatchmaking::kPanel);
  Tweens::Kill("Emotes");
  CamTransition(false);
  PanelTransitions::Hide(false, 0, nullptr);
}

void PanelMatchmaking::ShowAdvice(bool fade) {
  if (adviceList.empty()) return;
  UiTouchReport::Report("TIP");
  // Both halves of a fade carry this one id, so pressing the arrows quickly stops whichever half
  // is running. The next fade then begins at the alpha reached so far.
  Tweens::Kill(kAdviceTween);
  Text* text = adviceText;
  const std::string next = Term(fmt::format("Advice{}", adviceList[size_t(adviceIndex)]));
  if (!fade) {
    text->text = next;
    text->color.a = 1;
    return;
  }
  // The old tip fades out, the new one in.
  auto alpha = [text] { return text->color.a; };
  auto setAlpha = [text](float a) { text->color.a = a; };
  Tweens::To(alpha, setAlpha, 0.0f, kAdviceFade)
      ->SetEase(Ease::InOutSine)
      ->SetId(kAdviceTween)
      ->SetTarget(text)
      ->OnComplete([text, next, alpha, setAlpha] {
        text->text = next;
        Tweens::To(alpha, setAlpha, 1.0f, kAdviceFade)->SetEase(Ease::InOutSine)->SetId(kAdviceTween)->SetTarget(text);
      });
}

void PanelMatchmaking::NextAdvice() {
  adviceIndex = (adviceIndex + 1) % kAdviceQuantity;
  ShowAdvice();
}

void PanelMatchmaking::PreviousAdvice() {
  // Adding kAdviceQuantity before the modulo avoids a negative index, as C++ keeps the sign of the
  // dividend: from tip 0 this gives (0 + 5 - 1) % 5 = 4.
  adviceIndex = (adviceIndex + kAdviceQuantity - 1) % kAdviceQuantity;
  ShowAdvice();
}

// Brings the seats in line with the room, then decides whether a public lobby may go ahead. Active
// players take the first seats in the order of the room's list. Once preparation has begun, the
// count label and the buttons are left alone, because the bot fill and OnPrepareGameListener own
// them from then on.
void PanelMatchmaking::OnChangeAmountPlayers(int32_t total) {
  if (!isShowing) return;
  totalPlayersConnected = total;
  const int32_t maxPlayers = MaxPlayers();
  mapName->text = Term("MatchmakingMap") + " " + PanelRandomMap::NameOf(RoomMap());
  if (!isPreparing) amountOfPlayersLabel->text = fmt::format("{}/{}", total, maxPlayers);
  auto client = NetworkDirector::Client;
  int32_t k = 0;
  if (client && client->InRoom()) {
    const mp::Room& room = *client->CurrentRoom();
    for (const auto& [actor, player] : room.players) {
      if (player.isInactive) continue;
      if (k >= kSlots) break;
      auto& slot = slots[size_t(k)];
      // A seat that already shows this nickname is not set up again, which would restart its punch
      // and count as a change on each event.
      if (!slot.CompareData(player.nickname)) {
        slot.Setup(k, player.userId, player.nickname, actor == room.masterClientId, false);
        Changed();
      }
      slot.SetShown(k < maxPlayers);
      ++k;
    }
  }
  // Clears the seats behind the players but skips bots. Starting at the larger of both counts
  // leaves seats alone that `total` includes but the room's list does not yet show. With 3 players
  // on a map for 8, seats 3 to 7 are shown empty and 8 to 15 are hidden.
  for (int32_t i = std::max(k, total); i < kSlots; ++i) {
    auto& slot = slots[size_t(i)];
    if (!slot.empty() && !slot.isBot()) {
      slot.ResetItem();
      Changed();
    }
    slot.SetShown(i < maxPlayers);
  }
  if (!isPreparing) {
    SetActive(cancelMatchmakingButton, total > 0);
    SetActive(emojiButton, total > 0);
    const bool master = client && client->InRoom() && client->IsMasterClient();
    SetActive(startPrivateGameButton, matchmakingType == MatchmakingType::Private && master &&
                                          PlayerManager::instance != nullptr &&
                                          PlayerManager::instance->gameModeSelected() == GameExtraData::GameMode::Private);
  }
  SoundEngine::PostEvent("UI_NewPlayer", gameObject());
  lastPlayerConnected = total;
  // Limited to Searching, so further count events after a prepare request do not send another from
  // here.
  if (matchmakingType == MatchmakingType::Public && matchmakingPhase == MatchmakingPhase::Searching) {
    if (total >= maxPlayers) {
      PrepareGame();
      return;
    }
    // Fallbacks for when there is no catalogue. With minPlayers equal to maxPlayers and initGames
    // 0, neither condition below can hold for a room that is not full, so such a lobby waits until
    // it is.
    int32_t minPlayers = maxPlayers, initGames = 0, wait = 30;
    if (GameInfoManager::exists()) {
      const auto& info = GameInfoManager::data();
      if (RoomMap() >= 0 && size_t(RoomMap()) < info.listMaps.size())
        minPlayers = info.listMaps[size_t(RoomMap())].minPlayerMatchmaking;
      initGames = info.gameplay.initGames;
      wait = info.gameplay.waitMatchmaking;
    }
    const int32_t games = PlayerManager::instance != nullptr ? PlayerManager::instance->data.totalGames : 0;
    // Newcomers get the countdown even when too few players are there: with initGames at 3,
    // somebody with 2 matches starts it alone, and bots fill the rest later.
    if (total >= minPlayers || games < initGames) {
      // A countdown in progress is not restarted by players who join or leave, so it cannot be
      // pushed back endlessly.
      if (!waiting) StartWaiting(float(wait));
      return;
    }
  }
  if (client && client->InRoom() && client->CurrentRoom()->isOpen && !waiting)
    timeLeft->text = Term("MatchmakingWaitingPlayers");
}

void PanelMatchmaking::StartWaiting(float delay) {
  waiting = true;
  waitLeft = delay;
  waitShown = int(std::floor(delay));
  timeLeft->text = Term("MatchmakingWaitingPlayers");
  timeLeftTotalTitle->text = Term("MatchmakingGameStartsIn");
  timeLeftTotal->text = fmt::format("{}s", waitShown);
  Changed();
}

// Sends the request but leaves isPreparing false; that flag is set by the prepare event. While it
// stays false in this phase, OnUpdate asks again every kStartRepeat seconds.
void PanelMatchmaking::PrepareGame() {
  waiting = false;
  matchmakingPhase = MatchmakingPhase::WaitingPrepare;
  prepareRepeat = kStartRepeat;
  if (NetworkDirector::instance != nullptr) NetworkDirector::instance->PrepareGame();
}

void PanelMatchmaking::OnPrepareGameListener() {
  // Since the request can be repeated, the event may arrive more than once; isPreparing lets just
  // the first through, otherwise the bot fill or the roulette would start over.
  if (!isShowing || isPreparing || matchmakingPhase == MatchmakingPhase::Started) return;
  isPreparing = true;
  waiting = false;
  // Members who did not ask for the prepare themselves are still in Searching here and catch up
  // with the others.
  if (matchmakingPhase == MatchmakingPhase::Searching) matchmakingPhase = MatchmakingPhase::WaitingPrepare;
  SetActive(cancelMatchmakingButton, false);
  SetActive(startPrivateGameButton, false);
  SetActive(emojiButton, false);
  PanelRegistry::Get().Close(PanelEmotesMatchmaking::kPanel);
  timeLeft->text = Term("MatchmakingPreparing");
  timeLeftTotalTitle->text = timeLeftTotal->text = "";
  Changed();
  const bool publicMode = PlayerManager::instance == nullptr || PlayerManager::instance->gameModePublic();
  if (!publicMode) {
    StartRoulette();
    return;
  }
  // The free seats fill with bots one by one.
  filling = true;
  // Seat numbers count from 1 during the fill: with 3 players the first bot gets number 4, which
  // is `slots[3]`. The wait of 0 lets OnUpdate seat it on its next pass.
  nextBotSeat = totalPlayersConnected + 1;
  nextBotIn = 0;
}

void PanelMatchmaking::StartRoulette() {
  filling = false;
  auto* random = PanelRegistry::Get().Instance<PanelRandomMap>(PanelRandomMap::kPanel);
  // Without a roulette panel nothing would ever report a landing, so the countdown starts directly
  // and with no extra wait.
  if (random == nullptr) {
    StartCountdown(0);
    return;
  }
  random->onLanded = [](float waitToClose) {
    // Goes through the static instance instead of capturing `this`, because the lobby may be gone
    // by the time the roulette lands.
    if (instance != nullptr) instance->StartCountdown(waitToClose);
  };
  const int32_t mapCount = GameInfoManager::exists() ? int32_t(GameInfoManager::data().listMaps.size()) : 0;
  random->StartRandom(PlayerPrefs::GetInt("MAPSELECTION", 2), mapCount, RoomMap());
  Changed();
}

// Arms two stages that OnUpdate runs one after the other: first closeWait, while the landed
// roulette stays in view, then the three seconds of startLeft.
void PanelMatchmaking::StartCountdown(float waitToClose) {
  countingDown = true;
  closeWait = waitToClose;
  startLeft = kStartCountdown;
  startShown = int(kStartCountdown);
  startRepeat = -1;
  mapName->text = Term("MatchmakingMap") + " " + PanelRandomMap::NameOf(RoomMap());
  Changed();
}

void PanelMatchmaking::OnStartGameListener() {
  // Set before anything else, because Hide and OnDisconnectListener read it: from here on, hiding
  // the lobby no longer leaves the room and a drop no longer returns to the menu.
  matchmakingPhase = MatchmakingPhase::Started;
  filling = waiting = countingDown = false;
  PanelWaitGame::Open(true);
  if (MenuDirector::instance != nullptr) MenuDirector::instance->StartGame();
}

void PanelMatchmaking::OnDisconnectListener(DisconnectCause cause) {
  if (!isShowing || matchmakingPhase == MatchmakingPhase::Started) return;
  waiting = false;
  // The old value is compared, so drops one to four reconnect with tries at 0 to 3, and the fifth
  // gives up. A disconnect the client asked for skips the retries.
  const int32_t tries = trysConnection++;
  if (cause != DisconnectCause::DisconnectByClientLogic && tries < kConnectRetries &&
      NetworkDirector::instance != nullptr) {
    NetworkDirector::instance->Connect();
    return;
  }
  EngineLog::Warning("the lobby lost the multiplayer service; back to the menu");
  SoundEngine::PostEvent("MusicMenu", AppPhaseSource::AppObject());
  PanelRegistry::Get().Close(PanelEmotesMatchmaking::kPanel);
  CamTransition(false);
  // Calls the base class directly: the lobby's own Hide would disconnect once more, although the
  // connection is already gone.
  PanelTransitions::Hide(true, 0, nullptr);
  PanelRegistry::Get().Close(PanelRandomMap::kPanel);
  if (MenuDirector::instance != nullptr) MenuDirector::instance->ReturnMenu();
}

// With a director, the way back to the menu runs through the disconnect event. Without one no
// event would come, so the listener is called by hand, with the cause that rules out a retry.
void PanelMatchmaking::ButtonCancel() {
  UiTouchReport::Report("CANCEL_MATCHMAKING");
  if (NetworkDirector::instance != nullptr) NetworkDirector::instance->Disconnect();
  else OnDisconnectListener(DisconnectCause::DisconnectByClientLogic);
}

void PanelMatchmaking::SharePrivateGame() {
  if (NetworkDirector::instance == nullptr || NetworkDirector::instance->privateGameID.empty()) return;
  if (GameManager::instance != nullptr) GameManager::instance->isSharingNative = true;
  shareFor = kShareTimeout;
  const std::string link = inviteHost + "/invite/privategame/?room=" + NetworkDirector::instance->privateGameID;
  // Ends the share in either case, by the sheet's report or at once when there is no sheet. It
  // looks up both instances when it runs, since the report may come after the lobby was destroyed.
  auto done = [] {
    if (GameManager::instance != nullptr) GameManager::instance->isSharingNative = false;
    if (instance != nullptr) instance->shareFor = -1;
  };
  if (shareSheet) shareSheet(Term("PrivateGameShare"), Term("PrivateShare") + " " + link, done);
  else done();
}

// Shows the emote in the first free object of the pool. It returns false for an unknown id and
// also when all six are floating; such an emote is dropped, not queued.
bool PanelMatchmaking::PlayEmote(int32_t id) {
  // Any room member can send any number: only an emote item of the catalogue shows.
  bool known = false;
  if (GameInfoManager::exists())
    for (const auto& item : GameInfoManager::data().listItems)
      if (item.idItem == id && item.type == GameInfoData::ItemType::Emotes) known = true;
  if (!known) {
    EngineLog::Warning("lobby: emote " + std::to_string(id) + " is no emote item; not shown");
    return false;
  }
  for (size_t i = 0; i < emotePool.size(); ++i) {
    GameObject* e = emotePool[i];
    if (e == nullptr || e->activeSelf()) continue;
    // The sprite name pads the id to four digits: item 7 uses "item0007".
    SetSprite(e->GetComponent<Image>(), fmt::format("item{:04}", id));
    if (auto* label = e->transform().Find("Label"))
      if (auto* text = label->gameObject()->GetComponent<Text>()) text->text = fmt::format("emote {}", id);
    if (auto* rect = e->GetComponent<RectTransform>())
      rect->anchoredPosition = Vector2{Random::Range(-700, 700), Random::Range(-120, 120)};
    emoteAge[i] = 0;
    e->SetActive(true);
    SoundEngine::PostEvent("Emote", gameObject());
    Changed();
    return true;
  }
  return false;  // every floating emote is in use
}

// Acts as a toggle: a second press closes the picker and still returns true. False means the press
// had no effect, because of the cool-down, a lobby that is preparing, or no registered picker.
bool PanelMatchmaking::OpenEmotes() {
  if (emoteCoolDown > 0 || isPreparing) return false;
  PanelRegistry& registry = PanelRegistry::Get();
  if (!registry.Has(PanelEmotesMatchmaking::kPanel)) return false;
  if (registry.Shown(PanelEmotesMatchmaking::kPanel)) registry.Close(PanelEmotesMatchmaking::kPanel);
  else registry.Open(PanelEmotesMatchmaking::kPanel);
  Changed();
  return true;
}

// Locks the button; OnUpdate drains the cool-down, shrinks the overlay with it and unlocks the
// button at zero.
void PanelMatchmaking::DisableButtonEmoji() {
  emoteCoolDown = kEmoteCoolDown;
  if (emojiButtonDisabled != nullptr) emojiButtonDisabled->fillAmount = 1;
  if (auto* b = emojiButton != nullptr ? emojiButton->GetComponent<Button>() : nullptr) b->interactable = false;
}

void PanelMatchmaking::ButtonSettings() {
  if (MenuDirector::instance == nullptr) return;
  MenuDirector::instance->ShowPanel([] {
    UiTouchReport::Report("OPTIONS");
    PanelRegistry& registry = PanelRegistry::Get();
    if (registry.Has(kSettingsPanel)) registry.Open(kSettingsPanel);
    else EngineLog::Warning("lobby: this client has no settings screen to open");
  });
}

int PanelMatchmaking::FloatingEmotes() const {
  int n = 0;
  for (GameObject* e : emotePool) n += e != nullptr && e->activeSelf() ? 1 : 0;
  return n;
}

// This and the other text getters return an empty string as long as Bind has not set their label.
std::string PanelMatchmaking::StatusText() const { return timeLeft != nullptr ? timeLeft->text : ""; }
std::string PanelMatchmaking::PlayersText() const {
  return amountOfPlayersLabel != nullptr ? amountOfPlayersLabel->text : "";
}
std::string PanelMatchmaking::RoomIdText() const { return idText != nullptr ? idText->text : ""; }
std::string PanelMatchmaking::CountdownText() const { return timeLeftTotal != nullptr ? timeLeftTotal->text : ""; }

// The lobby's clock, which does nothing while it is hidden. The stages below are separate checks,
// not one chain, so a stage that ends can set up the next within the same frame, as when the bot
// fill opens the roulette.
void PanelMatchmaking::OnUpdate() {
  if (!isShowing) return;
  const float dt = Time::DeltaTime();
  NetworkDirector* director = NetworkDirector::instance;
  // Floating emotes that came in from the room.
  if (director != nullptr) {
    const auto& received = director->ReceivedEmojis();
    // A list shorter than before must have been emptied or replaced, so reading starts again at
    // its beginning.
    if (received.size() < emotesSeen) emotesSeen = 0;
    // The index moves on whether or not PlayEmote accepted the id, so a refused emote is not tried
    // again each frame.
    for (; emotesSeen < received.size(); ++emotesSeen) PlayEmote(received[emotesSeen]);
  }
  for (size_t i = 0; i < emotePool.size(); ++i) {
    GameObject* e = emotePool[i];
    if (e == nullptr || !e->activeSelf()) continue;
    emoteAge[i] += dt;
    // Rising 120 units per second for two seconds, an emote travels about 240 units before it
    // returns to the pool.
    if (auto* rect = e->GetComponent<RectTransform>()) rect->anchoredPosition.y += 120 * dt;
    if (emoteAge[i] >= 2.0f) e->SetActive(false);
  }
  if (emoteCoolDown > 0) {
    // Because of the max, the cool-down ends at exactly 0, which makes the equality test below
    // reliable. The outer check then keeps the unlocking to a single frame.
    emoteCoolDown = std::max(0.0f, emoteCoolDown - dt);
    emojiButtonDisabled->fillAmount = emoteCoolDown / kEmoteCoolDown;
    if (emoteCoolDown == 0)
      if (auto* b = emojiButton->GetComponent<Button>()) b->interactable = true;
  }
  // A negative value means no share is pending. The branch inside therefore runs once, in the
  // frame where the time limit is crossed.
  if (shareFor >= 0) {
    shareFor -= dt;
    if (shareFor < 0 && GameManager::instance != nullptr) {
      EngineLog::Warning("lobby: the share sheet never reported; the lobby may go to the background again");
      GameManager::instance->isSharingNative = false;
    }
  }
  if (waiting) {
    // Tested before the time is taken off, so the last value is displayed for a frame before the
    // request goes out, and a delay of 0 prepares on the first pass.
    if (waitLeft <= 0) {
      waiting = false;
      matchmakingPhase = MatchmakingPhase::WaitingPrepare;
      prepareRepeat = kStartRepeat;
      if (director != nullptr) director->PrepareGame();
    } else {
      waitLeft -= dt;
      // Rounding up shows started seconds: 12.4 s left reads as 13, and 0 appears when the time is
      // really over.
      if (waitLeft < float(waitShown)) waitShown = std::max(0, int(std::ceil(waitLeft)));
      timeLeftTotal->text = fmt::format("{}s", waitShown);
    }
  }
  // The master's prepare may be lost on its way: while no prepare event came, it asks again.
  if (matchmakingPhase == MatchmakingPhase::WaitingPrepare && !isPreparing) {
    prepareRepeat -= dt;
    if (prepareRepeat <= 0) {
      prepareRepeat = kStartRepeat;
      if (director != nullptr) director->PrepareGame();
    }
  }
  if (filling) {
    nextBotIn -= dt;
    const int32_t maxPlayers = MaxPlayers();
    // A loop and not a single step, since several bots can be due after a long frame: with 0.2 s
    // gone and gaps of 0.08 s, it seats more than one. Adding to nextBotIn instead of assigning it
    // keeps the overrun, so the pace does not depend on the frame rate.
    while (filling && nextBotIn <= 0) {
      // Also covers a room that needs no bots: with 8 of 8 players the first number is 9, and the
      // roulette opens at once.
      if (nextBotSeat > maxPlayers) {
        StartRoulette();
        break;
      }
      slots[size_t(nextBotSeat - 1)].Setup(nextBotSeat, "", "", false, true);
      slots[size_t(nextBotSeat - 1)].SetShown(true);
      amountOfPlayersLabel->text = fmt::format("{}/{}", nextBotSeat, maxPlayers);
      Changed();
      ++nextBotSeat;
      nextBotIn += Random::Range(0.01f, 0.15f);
    }
  }
  if (countingDown) {
    // The three seconds do not run during this hold. The frame that ends it writes the countdown
    // texts, and startLeft begins to fall in the next one.
    if (closeWait > 0) {
      closeWait -= dt;
      if (closeWait <= 0) {
        timeLeftTotalTitle->text = Term("LoadingGame");
        timeLeft->text = Term("MatchmakingStartingGame") + fmt::format(" {}s", startShown);
        timeLeftTotal->text = fmt::format("{}s", startShown);
        if (auto* random = PanelRegistry::Get().Instance<PanelRandomMap>(PanelRandomMap::kPanel, false))
          random->SetCaption(timeLeft->text);
        Changed();
      }
    } else if (startLeft > 0) {
      // Fills the title when there was no hold to do it, as with a closeWait of 0.
      if (timeLeftTotalTitle->text.empty()) timeLeftTotalTitle->text = Term("LoadingGame");
      startLeft -= dt;
      if (startLeft < float(startShown)) {
        startShown = std::max(0, int(std::ceil(startLeft)));
        timeLeft->text = Term("MatchmakingStartingGame") + fmt::format(" {}s", startShown);
        timeLeftTotal->text = fmt::format("{}s", startShown);
        Changed();
      }
      // The roulette stays over the lobby: its line counts down too.
      if (auto* random = PanelRegistry::Get().Instance<PanelRandomMap>(PanelRandomMap::kPanel, false))
        random->SetCaption(timeLeft->text);
      // Reached once, as the branch needs startLeft above 0. Later frames fall through to the
      // repeat below until the start event clears countingDown.
      if (startLeft <= 0) {
        matchmakingPhase = MatchmakingPhase::WaitingStart;
        startRepeat = kStartRepeat;
        if (director != nullptr) director->StartGame();
      }
    } else if (matchmakingPhase == MatchmakingPhase::WaitingStart) {
      // A start event that does not come is asked for again (only the master's counts).
      startRepeat -= dt;
      if (startRepeat <= 0) {
        startRepeat = kStartRepeat;
        if (director != nullptr) director->StartGame();
      }
    }
  }
}

}  // namespace ht
