// PanelMatchmaking: the lobby between the menu's play button and the match
// (data/ui/PanelMatchmaking.json). It shows the room's players in slots as the
// multiplayer service reports them (PlayerMatchMakingPrivate), the map, the players
// count, a status line and countdown, rotating tips, floating emotes, a cancel button
// and, in a private room, the room id with its share button and the creator's start
// button. It runs the lobby's part of the start protocol:
//   - public: a full room prepares at once; with at least the map's
//     minPlayerMatchmaking players, or for a player with fewer than initGames matches,
//     the waitMatchmaking countdown runs once and then prepares (the room master's
//     prepare is the one that counts); a private room waits for its master's start;
//   - the prepare event (every member): bots take the free seats one by one (public
//     rooms), then the map roulette (PanelRandomMap) stops on the room's map;
//   - the start countdown (waitToClose, then 3 s) asks for the start, again every 5 s
//     while no start event came; the start event opens the loading screen with its bar
//     and hands over to MenuDirector::StartGame.
// Sounds: the lobby's music on show, a jingle per change of the players count, the
// emote sound for each floating emote, the menu's music back after the last drop.
// A drop before the start is retried up to 4 times unless the client itself ended the
// connection; after that the menu comes back.
//
// `changes` counts what a person would notice (a slot filled or freed, a bot seated,
// the roulette opening or landing, the countdown starting), so the program can keep a
// picture of each lobby change.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "client/menus/lobby_camera.h"
#include "client/menus/panel_transitions.h"
#include "client/online/flow/menu_panels.h"
#include "platform/engine/math.h"
#include "platform/engine/sequence.h"

namespace ht {

class Button;
class GameObject;
class Image;
class PanelRandomMap;
class Text;
enum class DisconnectCause : int32_t;

// One seat of the lobby: a mystery icon until a player (or, in public lobbies, a bot)
// takes it, then the nickname, the host mark and a punch. Nicknames are other players'
// own text: the name label draws them as plain text, never as markup.
class PlayerMatchMakingPrivate {
 public:
  // `mystery` is the mark an empty seat shows over its icon.
  void Bind(GameObject* slot, Image* icon, Image* hostIcon, Text* nameText, GameObject* mystery);
  void Init(bool publicMatch);
  void Setup(int32_t id, const std::string& guid, const std::string& nickname, bool isMasterClient,
             bool isFakePlayer);
  void ResetItem();
  bool CompareData(const std::string& nick) const { return _id >= 0 && !_isFakePlayer && _nickname == nick; }
  void SetShown(bool shown);
  bool empty() const { return _id < 0; }
  bool isBot() const { return _isFakePlayer; }
  const std::string& nickname() const { return _nickname; }
  std::string shownName() const;

  static inline Color hostNameColor{1.0f, 0.82f, 0.3f, 1};
  static inline Color playerNameColor{0.56f, 0.83f, 1.0f, 1};
  static inline Color botColor{0.55f, 0.75f, 0.55f, 1};
  static inline Color emptyColor{0.29f, 0.29f, 0.45f, 1};  // a seat nobody took yet

 private:
  void Punch(float amount);
  GameObject* slot = nullptr;
  Image* icon = nullptr;
  Image* hostIcon = nullptr;
  Text* nameText = nullptr;
  GameObject* mystery = nullptr;
  bool _publicMatch = true;
  int32_t _id = -1;
  std::string _guid, _nickname;
  bool _isFakePlayer = false;
};

class PanelMatchmaking final : public PanelTransitions {
 public:
  enum class MatchmakingPhase : int32_t { Searching = 0, WaitingPrepare = 1, WaitingStart = 2, Started = 3 };
  using MatchmakingType = MenuPanels::MatchmakingType;

  static constexpr const char* kPanel = "PanelMatchmaking";
  static inline PanelMatchmaking* instance = nullptr;
  static constexpr int kSlots = 16;
  static constexpr float kStartCountdown = 3.0f;
  static constexpr float kStartRepeat = 5.0f;
  static constexpr int kConnectRetries = 4;
  static constexpr int kAdviceQuantity = 5;
  static constexpr int kEmotePoolSize = 6;
  static constexpr float kEmoteCoolDown = 1.0f;
  static constexpr float kAdviceFade = 0.15f;  // each half of a tip's change
  static constexpr const char* kAdviceTween = "Advice";
  static constexpr int32_t kChatStatusSearching = 5;  // the presence friends see while the lobby is up
  // The share sheet may never report back: the flag that keeps the lobby connected
  // behind it is cleared after this long.
  static constexpr float kShareTimeout = 60.0f;
  // Counts each change of the lobby a person would notice.
  static inline int changes = 0;
  // The invite link's host (a setting) and the system share sheet (the program's;
  // `done` runs when the sheet reports, whatever its result). No sheet: nothing shared.
  static inline std::string inviteHost = "https://hollowtide.game";
  static inline std::function<void(const std::string& title, const std::string& text, std::function<void()> done)>
      shareSheet;

  MatchmakingType matchmakingType = MatchmakingType::Public;
  MatchmakingPhase matchmakingPhase = MatchmakingPhase::Searching;
  bool isPreparing = false;
  int32_t totalPlayersConnected = 0;
  int32_t trysConnection = 0;
  // The camera move (lobby_camera.h): its progress, 0 the menu view and 1 the lobby's, and
  // its curve; it runs on the app object, so it goes on once the lobby is hidden.
  float transitionTime = 0;
  AnimationCurve camMovementCurve = LobbyCameraMove::DefaultCurve();
  // Moves the menu camera towards the kid (`enable`) or back, from where it stands.
  void CamTransition(bool enable);
  bool CamTransitionRunning() const { return camTransition.IsRunning(); }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  void Bind() override;
  void ShowMatchmaking(MatchmakingType type);
  using PanelTransitions::Hide;
  // Cleared away before the match started, the room is left.
  void Hide() override;

  void OnChangeAmountPlayers(int32_t total);
  void OnPrepareGameListener();
  void OnStartGameListener();
  void OnDisconnectListener(DisconnectCause cause);
  void PrepareGame();
  void StartPrivateGame() { PrepareGame(); }
  void ButtonCancel();
  void SharePrivateGame();
  void NextAdvice();
  void PreviousAdvice();
  // A floating emote of item `id` (a room member's event 112), shown only for an emote
  // item of the catalogue; false when refused.
  bool PlayEmote(int32_t id);
  // The local player's emote button: opens the emote picker unless cooling down.
  bool OpenEmotes();
  // The one-second emote cool-down, once an emote was sent.
  void DisableButtonEmoji();
  // The settings button: reported, then the settings screen where the client has one.
  void ButtonSettings();
  static constexpr const char* kSettingsPanel = "PanelSettings";

  const PlayerMatchMakingPrivate& Slot(int i) const { return slots[size_t(i)]; }
  std::string StatusText() const;
  std::string PlayersText() const;
  std::string RoomIdText() const;
  std::string CountdownText() const;  // the big countdown's seconds; empty while none runs
  int FloatingEmotes() const;

 private:
  void OnUpdate();
  void ShowAdvice(bool fade = true);
  void StartWaiting(float delay);
  void StartRoulette();
  void StartCountdown(float waitToClose);
  void Changed() { ++changes; }
  int32_t MaxPlayers() const;
  int32_t RoomMap() const;

  friend Sequence CamTransitionRun(bool enable);
  SequenceHandle camTransition;
  std::array<PlayerMatchMakingPrivate, kSlots> slots;
  Text* amountOfPlayersLabel = nullptr;
  Text* timeLeft = nullptr;
  Text* timeLeftTotalTitle = nullptr;
  Text* timeLeftTotal = nullptr;
  Text* adviceText = nullptr;
  Text* mapName = nullptr;
  Text* idText = nullptr;
  GameObject* cancelMatchmakingButton = nullptr;
  GameObject* emojiButton = nullptr;
  Image* emojiButtonDisabled = nullptr;
  GameObject* panelPrivateGame = nullptr;
  GameObject* startPrivateGameButton = nullptr;
  GameObject* gridPlayers = nullptr;
  std::array<GameObject*, kEmotePoolSize> emotePool{};
  std::array<float, kEmotePoolSize> emoteAge{};

  // The routines, run frame by frame while the lobby is up.
  bool waiting = false;        // the waiting countdown
  float waitLeft = 0;
  int waitShown = 0;
  bool filling = false;        // the bot fill
  int32_t nextBotSeat = 0;
  float nextBotIn = 0;
  bool countingDown = false;   // the start countdown
  float closeWait = 0, startLeft = 0, startRepeat = 0;
  int startShown = 0;
  float prepareRepeat = 0;
  float emoteCoolDown = 0;
  float shareFor = -1;
  size_t emotesSeen = 0;
  std::vector<int> adviceList;
  int adviceIndex = 0;
  int32_t lastPlayerConnected = 0;
};

}  // namespace ht
