// NetworkDirector: the client's online-play director. It owns the one
// multiplayer service client, connects it with the player's guid as user id,
// matchmakes into a room that fits the player's mode, map range and versions
// (or creates one), follows the room (players, master client, properties) and,
// on the master client, closes the room and announces the prepare (109) and
// start (110) of the match to every member.
//
// What it reads of the rest of the client comes through narrow inputs: the
// version feed (GameVersionManager::instance), the catalogue (`catalogue`, the
// client's downloaded one, which the program that runs the client hands over), and the player's profile and party
// (`NetworkDirector::profile`, filled by the profile layer). Starting the
// simulation itself goes to `simulationStarter`.
//
// Serviced once per frame from the hub's OnUpdate; no threads.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "client/online/room_protocol.h"
#include "client/online/simulation_runner.h"
#include "platform/engine/component.h"
#include "platform/net/multiplayer_client.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"

namespace ht {

// What matchmaking needs of the player's profile, selections and party.
struct MatchmakingProfile {
  std::string guid;
  std::string sessionTicket;  // the backend's ticket the service takes the user from
  std::string nickName;
  int32_t totalGames = 0;
  int32_t currentRank = 0;
  GameExtraData::GameMode gameModeSelected = GameExtraData::GameMode::Solo;
  // The duo party (the partner record of the friends layer).
  bool partnerLinked = false;
  bool partnerIsMaster = false;  // this client accepted the partner's invitation
  std::string partnerGuid;
};


class NetworkDirector final : public Component, public mp::MultiplayerCallbacks {
 public:
  // The local player's phase within a match (the match director's).
  enum class MatchPhase : int32_t { MapPath = 0, RoundPlayer = 1, Game = 2, Finish = 3, Spectate = 4, GameOver = 5 };
  // The rejoin snapshot: the verified frame when the connection dropped.
  struct Snapshot {
    std::vector<uint8_t> frame;
    int32_t number = 0;
    double timeout = 0;  // game clock seconds: the drop plus the catalogue's playerTTL
    bool isValid() const;
  };
  // The reconnect record (preferences "NetReconnect"): what a rejoin needs.
  struct ReconnectRecord {
    std::string room, region, appVersion, userId;
    int64_t expiresUnixMs = 0;
    bool Valid() const;
  };
  static ReconnectRecord LoadReconnectRecord();
  void RefreshReconnectRecord();
  static void ResetReconnectRecord();

  // What this director reads of the match director and the screens while
  // those layers are not here: the match phase (none without a match
  // director), the match director's reconnecting flag, whether the match is
  // still loading (loading screen shown or lobby started), the message box.
  static inline std::function<std::optional<MatchPhase>()> matchPhase;
  static inline bool reconnecting = false;
  static inline std::function<bool()> matchLoading;
  static inline std::function<void(const std::string& term)> showReconnectMessage;
  // The reconnect message box shows one message at a time: a second one that
  // comes while it is open is not shown. Its owner calls ReconnectMessageClosed.
  bool reconnectMessageOpen = false;
  void ReconnectMessageClosed() { reconnectMessageOpen = false; }
  // The reconnect screen: handed the drop; without one the director tries
  // Reconnect once by itself, as the screen would.
  static inline std::function<void()> reconnectScreen;
  // The encoded leave command (the game's command encoding), which the program that
  // runs the client installs. Giving the seat up (ForceDisconnect) while an online match
  // runs sends it first, so the other members' matches let the character go at once
  // instead of keeping it for the reconnection grace time.
  static inline std::function<std::vector<uint8_t>()> leaveCommand;
  // What the way back to the menu asks of the match director, the loading
  // screen, the menu director and the pop-up manager; each may be empty.
  struct MenuReturnHooks {
    std::function<void(MatchPhase)> setMatchPhase;
    std::function<void(bool withBar)> showLoading;
    std::function<void()> hideLoading;
    std::function<void()> returnToMenu;
    std::function<void()> nextPopUp;
  };
  static inline MenuReturnHooks menuReturn;
  // The client's tutorial catalogue (the profile layer's copy), which the
  // tutorial start adjusts; may be empty.
  static inline std::function<GameInfoData*()> tutorialCatalogue;
  enum class States : int32_t { Connect = 0, Connecting = 1, Room = 2, InGame = 3, Reconnecting = 4, GameFinished = 5 };
  using GameMode = GameExtraData::GameMode;
  using PlayerData = room::PlayerData;

  using Profile = MatchmakingProfile;

  static inline NetworkDirector* instance = nullptr;
  static inline std::shared_ptr<mp::MultiplayerClient> Client;
  static inline Profile profile;
  // The service's address and transport; EnterConnect fills the application id.
  static inline mp::AppSettings settings;
  // The seed of the director's draws (local match seeds, map choice); 0: a fresh one per
  // director. Tests that compare whole runs fix it.
  static inline uint32_t drawSeed = 0;
  // The client's match set-up record: every client fills it from the room and
  // its own selections, and the match start hands it to the simulation. It is
  // not the running simulation's record, which must not change under it.
  static inline GameExtraData gameExtraData;

  States currentState = States::Connect;
  bool levelStartedSended = false;
  bool gameIsLocal = false, gameHasIA = false, gameRandomSpawn = false;
  std::string appVersion = "1";
  bool forceDisconnect = false;
  std::string privateGameID;
  bool isMasterPrivateGame = false;
  mp::FriendInfo friendInfoDuo;
  mp::Lobby myLobby{room::kLobbyName, true};
  std::string serverPlugin = "HollowtideRelay";
  // The catalogue matchmaking and the match start read; null: none (a room's map is
  // then refused).
  std::shared_ptr<const GameInfoData> catalogue;
  // Starts the match's simulation (isLocal, enableIA, randomSpawn, idIASetup).
  std::function<void(bool, bool, bool, int32_t)> simulationStarter;
  Snapshot snapshot;
  // The match's simulation; its factory is the game's.
  SimulationRunner runner;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  // Sent to the background in the lobby or the map fly-over: the seat is given up.
  void OnApplicationPause(bool paused) override;

  void EnterConnect();
  void Connect();
  void Disconnect();
  void PrepareGame();
  void StartGame();
  void SendEmoji(int32_t emojiId);
  void SendReadyToPlay();
  void SetPlayerData(const PlayerData& data);
  std::optional<PlayerData> GetPlayerData(const mp::Player& player) const;
  void SetPlayerProperties(const std::string& key, const mp::PropertyValue& value);
  std::string GetPlayerProperty(const mp::Player& player, const std::string& key) const;
  void SetRoomProperties(const std::string& key, int32_t value);
  std::string GetRoomProperty(const std::string& key) const;
  // Opens the rejoin window once the match has begun: the room keeps a
  // dropped member's seat for the catalogue's playerTTL.
  void SetPlayerTTL();
  // The match set-up and start description, then the runner (and `simulationStarter`).
  void StartSimGame(bool isLocal, bool enableIA, bool randomSpawn, int32_t idIASetup);
  // The tutorial: a local one-player match on the first map asset.
  void StartSimTutorial();
  void ForceDisconnect(bool reset);
  void EndDisconnect();
  void Reconnect();
  void SendLeaveGameCommand();
  // Back from a match to the menu (timed: about 2 s; with endOnline the
  // online part of the match is ended first).
  void ReturnToMainMenu(bool endOnline);
  // The local character's view found no entity for its player in time. In an
  // online match the client gives its seat up; a local match or the tutorial
  // has no connection to lose and goes on.
  void LocalEntityNotFound();
  // The scene of the map at gameExtraData.idMap ("" when it has none).
  static std::string GetCurrentMapScene();
  // The description the last StartSimGame gave the runner.
  const SimStartDescription& LastStartDescription() const { return lastStart_; }

  int32_t currentPlayers() const;
  // What the last matchmaking built (tests and the lobby screen).
  const std::string& LastLobbyFilter() const { return lastFilter_; }
  const mp::EnterRoomParams& LastEnterParams() const { return enterParams_; }
  // Emoji ids received, in order (the lobby's bubbles show them).
  const std::vector<int32_t>& ReceivedEmojis() const { return emojis_; }

  // Service callbacks.
  void OnConnected() override;
  void OnConnectedToMaster() override;
  void OnDisconnected(DisconnectCause cause) override;
  void OnCustomAuthenticationResponse(const std::map<std::string, std::string>& data) override;
  void OnCustomAuthenticationFailed(const std::string& message) override;
  void OnFriendListUpdate(const std::vector<mp::FriendInfo>& friends) override;
  void OnCreatedRoom() override;
  void OnCreateRoomFailed(mp::ErrorCode code, const std::string& message) override;
  void OnJoinedRoom() override;
  void OnJoinRoomFailed(mp::ErrorCode code, const std::string& message) override;
  void OnJoinRandomFailed(mp::ErrorCode code, const std::string& message) override;
  void OnLeftRoom() override;
  void OnPlayerEnteredRoom(const mp::Player& player) override;
  void OnPlayerLeftRoom(const mp::Player& player) override;
  void OnRoomPropertiesUpdate(const mp::Properties& changed) override;
  void OnPlayerPropertiesUpdate(const mp::Player& player, const mp::Properties& changed) override;
  void OnMasterClientSwitched(const mp::Player& player) override;
  void OnEvent(uint8_t code, const std::vector<uint8_t>& payload, int32_t sender) override;

 private:
  void OnUpdate();
  void OnChangeAmountPlayers(int32_t count);
  void JoinCreateRoom();
  void OnEnter();
  void StartRunner(const SimStartDescription& d, bool isLocal);
  Sequence ReturnToMainMenuSequence(bool endOnline);
  void SubscribeCharacterEvents(SimulationRunner& r);
  void CharacterReconnectListener(const EventCharacterReconnect& e);
  void CharacterDisconnectListener(const EventCharacterDisconnect& e);
  bool IsLocalSlot(PlayerRef player) const;
  void CheckRoomConnection();
  void DisconnectLogic();
  void Suscribe();
  void Unsuscribe();
  const GameInfoData* Catalogue() const;
  room::MatchmakingValues Values() const;

  bool subscribed_ = false;
  bool callbacksOn_ = false;
  mp::JoinRandomParams joinParams_;
  mp::EnterRoomParams enterParams_;
  std::string lastFilter_;
  double retryJoinAt_ = -1;  // game time of the next partner search, -1: none
  std::vector<int32_t> emojis_;
  std::mt19937 rng_{drawSeed != 0 ? drawSeed : std::random_device{}()};
  SimStartDescription lastStart_;
  ListenerId builtId_ = 0;
  std::vector<int> characterEventIds_;
  int characterEventSerial_ = -1;
  void ShowMessage(const std::string& term);
  void ReconnectLoop();
  void FinishLeaving();
  // A seat given up while the online match runs: the leave command goes first and the
  // connection closes once the relay has confirmed it, or at this game time at the
  // latest (-1: not leaving).
  static constexpr double kLeaveWaitSeconds = 1.0;
  double leaveDisconnectAt_ = -1;
};

}  // namespace ht
