/*
 * Drives the client's online session as a state machine: currentState goes from Connect through
 * Connecting and Room to InGame, and Reconnecting leads back into Room after a drop. OnUpdate
 * services Client, advances the runner and ends the two timed waits. JoinCreateRoom builds the
 * matchmaking request, OnJoinedRoom checks the room's map, and either the STARTED mark or the
 * master's StartGame event leads to StartSimGame, which hands the match to the runner once its
 * scene is loaded. OnDisconnected chooses between giving up and reconnecting from currentState and
 * forceDisconnect, so both have to be set before a connection is closed.
 */
#include "client/online/network_director.h"

#include "client/foundation/hub_scope.h"

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

#include "client/foundation/events_manager.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/map_scenes.h"
#include "client/online/headless_match.h"
#include "client/online/match_services.h"
#include "client/online/my_custom_callbacks.h"
#include "client/online/online_alerts.h"
#include "client/online/sim_event_relays.h"
#include "client/online/sim_scene_loader.h"
#include "platform/engine/clock.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"

namespace ht {

namespace {
// The director's diagnostic lines go to the engine log so tests and operators
// can see refusals; none of them carries the user id or the authentication answer.
void Log(const std::string& line) { EngineLog::Info("NetworkDirector: " + line); }
void LogError(const std::string& line) { EngineLog::Error("NetworkDirector: " + line); }

// Cuts blanks and line ends from both ends, so a text of blanks alone comes back empty and counts
// as "not set" in Connect(). For " eu\n", a is 1 and b is 2, and substr(1, 2) gives "eu".
std::string Trim(const std::string& s) {
  const auto a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return {};
  const auto b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}
}  // namespace

void NetworkDirector::Awake() {
  ClaimInstance(instance, this);
  // The player record goes out from the runner's hooks (MyCustomCallbacks).
  runner.onGameStart = [](SimulationRunner& r) {
    // The instance is looked up when the hook fires, not captured here, so the callbacks component
    // may be created after the director or be gone by then.
    if (MyCustomCallbacks::instance != nullptr) MyCustomCallbacks::instance->OnGameStart(r);
  };
  runner.onGameResync = [](SimulationRunner& r) {
    if (MyCustomCallbacks::instance != nullptr) MyCustomCallbacks::instance->OnGameResync(r);
  };
}

void NetworkDirector::OnDestroy() {
  // Client is shared with the runner and can outlive this object, so the director has to be
  // withdrawn as a callback target before it goes.
  Unsuscribe();
  ReleaseInstance(instance, this);
}

void NetworkDirector::OnEnable() {
  // A second enable without a disable in between would otherwise subscribe every handler twice.
  if (subscribed_) return;
  subscribed_ = true;
  EventsManager::OnUpdate.Subscribe(EventsManager::ActionEvent(this, &NetworkDirector::OnUpdate));
  EventsManager::OnChangeAmountPlayers.Subscribe(
      EventsManager::ActionEventInt(this, &NetworkDirector::OnChangeAmountPlayers));
  builtId_ = SimulationRunner::SimulationBuilt().Add([this](SimulationRunner& r) { SubscribeCharacterEvents(r); });
  // A simulation that is already running was built before the line above could listen for it, so
  // its character events are hooked here.
  if (runner.IsRunning()) SubscribeCharacterEvents(runner);
}

void NetworkDirector::OnDisable() {
  if (!subscribed_) return;
  subscribed_ = false;
  SimulationRunner::SimulationBuilt().Remove(builtId_);
  builtId_ = 0;
  // The ids belong to the simulation they were taken from. When the generation differs, the runner
  // has moved on to another one, where the same numbers could name other subscriptions; then they
  // are only forgotten.
  if (runner.IsRunning() && runner.Generation() == characterEventSerial_ && runner.Events() != nullptr)
    for (int id : characterEventIds_) runner.Events()->Unsubscribe(id);
  characterEventIds_.clear();
  characterEventSerial_ = -1;
  EventsManager::OnUpdate.Unsubscribe(EventsManager::ActionEvent(this, &NetworkDirector::OnUpdate));
  EventsManager::OnChangeAmountPlayers.Unsubscribe(
      EventsManager::ActionEventInt(this, &NetworkDirector::OnChangeAmountPlayers));
}

// Once per frame: network first, then the simulation, then the waits. The runner is updated before
// the leave check so that a command confirmed in this very frame already ends the wait.
void NetworkDirector::OnUpdate() {
  if (Client && Client->IsConnected()) Client->Service();
  runner.Update(Time::DeltaTime());
  // A negative time means no leave is pending. Otherwise the connection is held until the
  // simulation is gone, the leave command is confirmed, or the deadline passes, whichever comes
  // first.
  if (leaveDisconnectAt_ >= 0 &&
      (!runner.IsRunning() || runner.CommandsConfirmed() || Time::GameTime() >= leaveDisconnectAt_))
    FinishLeaving();
  if (retryJoinAt_ >= 0 && Time::GameTime() >= retryJoinAt_) {
    // Cleared before the call, so a new retry time set as a result of this attempt is not wiped.
    retryJoinAt_ = -1;
    JoinCreateRoom();
  }
}

void NetworkDirector::OnChangeAmountPlayers(int32_t count) { gameExtraData.totalPlayers = count; }

// callbacksOn_ keeps the director registered at most once. OnDisconnected withdraws it, so each
// new connection attempt, in Connect() or Reconnect(), has to call this again.
void NetworkDirector::Suscribe() {
  if (Client && !callbacksOn_) {
    Client->AddCallbackTarget(this);
    callbacksOn_ = true;
  }
}
void NetworkDirector::Unsuscribe() {
  if (Client && callbacksOn_) Client->RemoveCallbackTarget(this);
  callbacksOn_ = false;
}

const GameInfoData* NetworkDirector::Catalogue() const {
  // Only the catalogue the client was handed: the last match's set-up exists only after
  // a match was built in this run, so a returning player's first match would have none.
  return catalogue.get();
}

int32_t NetworkDirector::currentPlayers() const {
  return Client && Client->InRoom() ? Client->CurrentRoom()->PlayerCount() : 0;
}

// Gathers what the lobby filter and the room properties are built from. A source that is absent
// (version feed, catalogue) leaves its fields at the defaults of MatchmakingValues; the map mode
// is 2 while the preference was never saved.
room::MatchmakingValues NetworkDirector::Values() const {
  room::MatchmakingValues v;
  if (auto* feed = GameVersionManager::instance) {
    v.versionData = feed->versionData;
    v.versionNet = feed->versionNet;
  }
  v.mapMode = PlayerPrefs::GetInt("MAPSELECTION", 2);
  v.gameMode = int32_t(profile.gameModeSelected);
  v.totalGames = profile.totalGames;
  v.currentRank = profile.currentRank;
  if (const auto* info = Catalogue()) v.initGames = info->gameplay.initGames;
  return v;
}

// ---- connecting ------------------------------------------------------------------

void NetworkDirector::EnterConnect() {
  // Without the version feed the id is empty, and Connect() then stops with an error before it
  // asks for a connection.
  settings.appIdRealtime = GameVersionManager::instance ? GameVersionManager::instance->netLicense : "";
  settings.playerTtlSeconds = 0;  // no rejoin until the match has begun
  Log("Init Connect...");
  Connect();
}

// Starts from scratch with a new client. currentState stays Connect on every early return and
// becomes Connecting only once the connection request was accepted, which is what lets
// OnConnectedToMaster go on to matchmaking.
void NetworkDirector::Connect() {
  currentState = States::Connect;
  forceDisconnect = false;
  friendInfoDuo = mp::FriendInfo{};
  if (profile.guid.empty()) {
    LogError("Error: User name not set.");
    return;
  }
  // A copy: the region and version filled in below belong to this attempt and leave the kept
  // settings untouched.
  mp::AppSettings app = settings;
  if (Client) {
    // Withdrawn before the old client is closed, so that its disconnect does not reach
    // OnDisconnected and disturb the state of the new attempt.
    Unsuscribe();
    Client->Disconnect(DisconnectCause::DisconnectByClientLogic);
  }
  Client = std::make_shared<mp::MultiplayerClient>();
  Client->UserId = profile.guid;
  Client->AuthTicket = profile.sessionTicket;
  Client->NickName = profile.nickName;
  if (Trim(app.appIdRealtime).empty()) {
    LogError("Error: the real-time application id is not set");
    return;
  }
  // Only Solo follows the feed's zone. The other modes use one fixed region, so that partners and
  // guests who look for each other's room connect to the same place.
  app.fixedRegion = profile.gameModeSelected == GameMode::Solo && GameVersionManager::instance
                        ? Trim(GameVersionManager::instance->netZone)
                        : std::string("eu");
  app.appVersion = appVersion;
  Log("Using app version '" + appVersion + "'");
  if (!Client->ConnectUsingSettings(app)) {
    LogError("Failed to connect with app settings: '" + app.ToString() + "'");
    return;
  }
  Suscribe();
  currentState = States::Connecting;
}

void NetworkDirector::Disconnect() {
  if (Client) Client->Disconnect(DisconnectCause::DisconnectByClientLogic);
}

void NetworkDirector::DisconnectLogic() { Disconnect(); }

void NetworkDirector::OnConnected() { Log("Connected to the multiplayer service"); }

// Both the first connection and a reconnection arrive here; currentState tells them apart.
// Connecting starts matchmaking, Reconnecting goes back to the earlier room by name, and any other
// state sends nothing.
void NetworkDirector::OnConnectedToMaster() {
  EventsManager::CastConnect();
  // The user id is not logged: it is the player's account key.
  Log("Connected to master in region " + Client->CurrentRegion());
  Client->UserId = profile.guid;
  Client->NickName = profile.nickName;
  if (currentState == States::Connecting) {
    JoinCreateRoom();
  } else if (currentState == States::Reconnecting) {
    Log("This is a Reconennection");
    // A client made anew in Reconnect() has no last room of its own, so the name then comes from
    // the saved record.
    const std::string room = Client->LastRoomName().empty() ? LoadReconnectRecord().room : Client->LastRoomName();
    // A positive time means SetPlayerTTL() has run and the service was asked to keep the seat, so
    // it can be claimed again. With 0 the player enters as a new member.
    const bool rejoin = settings.playerTtlSeconds > 0;
    Log(rejoin ? "Trying to rejoin room '" + room + "'" : "Trying to join room '" + room + "'");
    mp::EnterRoomParams byName;
    byName.roomName = room;
    const bool sent = rejoin ? Client->OpRejoinRoom(room) : Client->OpJoinRoom(byName);
    if (!sent) {
      LogError(rejoin ? "Failed to send rejoin room operation" : "Failed to send join room operation");
      DisconnectLogic();
    }
  }
}

void NetworkDirector::OnCustomAuthenticationResponse(const std::map<std::string, std::string>& data) {
  // The answer holds the user's ticket: only how many values came is logged.
  Log("Custom authentication answered with " + std::to_string(data.size()) + " values");
}

void NetworkDirector::OnCustomAuthenticationFailed(const std::string&) {
  LogError("Custom authentication failed");
}

// The order matters: the verified frame is saved while the runner still exists, the state is
// settled next, listeners are told after that, and the runner is shut down last, when the local
// guard object goes out of scope.
void NetworkDirector::OnDisconnected(DisconnectCause cause) {
  Log(std::string("Disconnected in state ") + std::to_string(int(currentState)) + ", cause " + ToString(cause));
  leaveDisconnectAt_ = -1;
  // Waits that belong to the match (views waiting for their entities) end with it.
  if (GameManager::instance != nullptr) GameManager::instance->StopAllSequences();
  // A drop (never one this client asked for) in a running match keeps the verified frame.
  if (currentState == States::InGame && cause != DisconnectCause::DisconnectByClientLogic) {
    // The old snapshot is dropped even when no new one can be taken, so a rejoin cannot resume
    // from the frame of an earlier drop.
    snapshot = Snapshot{};
    if (runner.IsRunning() && runner.VerifiedFrame() != nullptr) {
      const GameInfoData* info = Catalogue();
      snapshot.frame = runner.VerifiedSnapshot();
      snapshot.number = runner.VerifiedFrame()->Number();
      // The frame is usable for playerTTL seconds: dropped at game time 100 with a playerTTL of
      // 60, it expires at 160. Without a catalogue it expires at once, since isValid() asks for a
      // timeout later than now.
      snapshot.timeout = Time::GameTime() + (info ? info->gameplay.playerTTL : 0);
    }
  }
  Unsuscribe();
  // The map scene goes and the runner with it once it is unloaded (at once
  // without a map scene), after the leave command below had its chance.
  struct ShutDownAfter {
    // The destructor runs on leaving OnDisconnected, after the switch and after CastDisconnect,
    // whichever branch was taken.
    ~ShutDownAfter() {
      auto shutDown = [] {
        // Looked up again because the unload may finish after the director has been destroyed.
        if (instance != nullptr) instance->runner.Shutdown();
      };
      if (SimSceneLoader::instance != nullptr)
        SimSceneLoader::instance->UnloadScene(shutDown);
      else
        shutDown();
    }
  } shutDown;
  switch (currentState) {
    case States::Connecting:
    case States::Room:
      // No match had begun, so there is nothing to return to; the player has to start a new
      // connection.
      currentState = States::Connect;
      break;
    case States::Reconnecting:
      // A failed reconnection attempt is tried again unless the player or the match has given up
      // in the meantime.
      if (forceDisconnect) {
        if (Client) Client->UserId.clear();
        currentState = States::Connect;
      } else {
        ReconnectLoop();
      }
      break;
    case States::GameFinished:
      // Reached through EndDisconnect(): the match is over, so the start mark and the room name
      // are cleared and no reconnection follows.
      levelStartedSended = false;
      PlayerPrefs::SetString("lastRoom", "");
      break;
    case States::InGame: {
      // -1: no match director.
      const int phase = matchPhase ? int(matchPhase().value_or(MatchPhase(-1))) : -1;
      // Causes after which a match in progress is abandoned. In the Game phase any other cause
      // leads to a reconnection, unless forceDisconnect is already set.
      const bool givingUpCause = cause == DisconnectCause::ServerTimeout ||
                                 cause == DisconnectCause::DisconnectByServerReasonUnknown ||
                                 cause == DisconnectCause::DisconnectByOperationLimit ||
                                 cause == DisconnectCause::AuthenticationTicketExpired;
      // While the match is still loading only the message is shown: forceDisconnect is not
      // touched, so the code below still goes to ReconnectLoop() unless a leave was already asked
      // for.
      if (matchLoading && matchLoading()) {
        ShowMessage("ReconnectionSesionExpired");
      } else if (phase == int(MatchPhase::Finish) || phase == int(MatchPhase::Spectate)) {
        // The runner is still up here because its shutdown waits for the end of this method, so
        // the command can be handed to it.
        SendLeaveGameCommand();
        forceDisconnect = true;
        ShowMessage("ReconnectionSesionExpired");
      } else if (phase == int(MatchPhase::Game) && givingUpCause) {
        SendLeaveGameCommand();
        forceDisconnect = true;
        ShowMessage("ReconnectionSesionExpired");
      }
      // True either from the branches above or because ForceDisconnect() set it before closing the
      // connection.
      if (forceDisconnect) {
        if (Client) Client->UserId.clear();
        levelStartedSended = false;
        currentState = States::Connect;
      } else {
        ReconnectLoop();
      }
      break;
    }
    default:
      break;
  }
  // Sent after the switch, so listeners that read currentState see the settled state.
  EventsManager::CastDisconnect(cause);
}

// With a reconnect screen installed, the attempts are left to it. Without one, a single attempt is
// made here, and a further drop while Reconnecting comes back through OnDisconnected.
void NetworkDirector::ReconnectLoop() {
  if (reconnectScreen) {
    reconnectScreen();
    return;
  }
  // The reconnect screen's first attempt, made by itself.
  if (Client && !Client->IsConnected()) Reconnect();
}

// At most one message is open at a time; later terms are only logged. The open mark is set only
// when a hook exists to show the message, so without a hook no term blocks the next one.
void NetworkDirector::ShowMessage(const std::string& term) {
  if (reconnectMessageOpen) {
    Log("reconnect message " + term + " not shown: one is open");
    return;
  }
  Log("reconnect message " + term);
  if (!showReconnectMessage) return;
  reconnectMessageOpen = true;
  showReconnectMessage(term);
}

// The saved frame may seed a match only during a reconnection and before its timeout, so an
// ordinary new match does not begin from an old frame.
bool NetworkDirector::Snapshot::isValid() const {
  return !frame.empty() && number > 0 && timeout > 0 && timeout > Time::GameTime() && NetworkDirector::reconnecting;
}

namespace {
// Wall-clock time, because the reconnect record is stored in the preferences and its expiry has to
// mean the same in a later run.
int64_t NowUnixMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Time::UtcNow().time_since_epoch()).count();
}
}  // namespace

// A record that could not be loaded has an empty room name and so fails here as well.
bool NetworkDirector::ReconnectRecord::Valid() const { return !room.empty() && expiresUnixMs > NowUnixMs(); }

NetworkDirector::ReconnectRecord NetworkDirector::LoadReconnectRecord() {
  ReconnectRecord r;
  // Exceptions are switched off: an empty or damaged text gives a discarded value, which is not an
  // object, and the empty record is returned. Whether the record has expired is not judged here
  // but in Valid().
  const auto j = nlohmann::json::parse(PlayerPrefs::GetString("NetReconnect", ""), nullptr, false);
  if (!j.is_object()) return r;
  r.room = j.value("room", "");
  r.region = j.value("region", "");
  r.appVersion = j.value("appVersion", "");
  r.userId = j.value("userId", "");
  r.expiresUnixMs = j.value("expires", int64_t(0));
  return r;
}

// Writes the record with an expiry 60000 ms ahead: refreshed at 1,000,000 it is valid until
// 1,060,000. Outside a room nothing is written and the previous record stays as it was.
void NetworkDirector::RefreshReconnectRecord() {
  if (!Client || !Client->InRoom()) return;
  // Only what a rejoin needs; the preferences file is the user's own.
  nlohmann::json j = {{"room", Client->CurrentRoom()->name}, {"region", Client->CurrentRegion()},
                      {"appVersion", Client->Settings().appVersion}, {"userId", Client->UserId},
                      {"expires", NowUnixMs() + 60000}};
  PlayerPrefs::SetString("NetReconnect", j.dump());
}

void NetworkDirector::ResetReconnectRecord() { PlayerPrefs::DeleteKey("NetReconnect"); }

// Leaves for good. forceDisconnect is set before anything is closed, because OnDisconnected reads
// it to decide against reconnecting; it holds until the next Connect() or Reconnect() clears it.
void NetworkDirector::ForceDisconnect(bool reset) {
  Log("FORCE DISCONNECT");
  if (reset) ResetReconnectRecord();
  levelStartedSended = false;
  forceDisconnect = true;
  if (!Client || !Client->IsConnected()) {
    leaveDisconnectAt_ = -1;
    // With no open connection there is nothing to close that would report back, so the handler is
    // called directly to run the same cleanup.
    OnDisconnected(DisconnectCause::DisconnectByClientLogic);
    return;
  }
  if (leaveDisconnectAt_ >= 0) return;  // already leaving
  // In a running online match the connection is kept open a little longer so that the leave
  // command can still go out through the relay. OnUpdate closes it on confirmation or at the
  // deadline set below.
  if (lastStart_.multiplayer && runner.IsRunning() && leaveCommand && Client->RelayReady()) {
    SendLeaveGameCommand();
    leaveDisconnectAt_ = Time::GameTime() + kLeaveWaitSeconds;
    return;
  }
  Client->Disconnect(DisconnectCause::DisconnectByClientLogic);
}

void NetworkDirector::FinishLeaving() {
  leaveDisconnectAt_ = -1;
  if (Client && Client->IsConnected()) Client->Disconnect(DisconnectCause::DisconnectByClientLogic);
}

// The orderly end of a match. The record and the snapshot go first so that nothing can lead back
// into it, and GameFinished is set before the disconnect because OnDisconnected picks its branch
// by that state.
void NetworkDirector::EndDisconnect() {
  ResetReconnectRecord();
  snapshot = Snapshot{};
  if (SimEndEventManager::instance != nullptr) SimEndEventManager::instance->Clean();
  currentState = States::GameFinished;
  // False because the record was already removed above.
  ForceDisconnect(false);
}

void NetworkDirector::SendLeaveGameCommand() {
  if (!runner.IsRunning() || !leaveCommand) return;
  Log("PRE SENDLEAVE COMMAND");
  runner.SendCommand(leaveCommand());
  Log("AFTER SENDLEAVE COMMAND");
}

// Tries the quickest way first: reconnect and rejoin in one step, possible only with a kept seat.
// Otherwise it reconnects to the master, and OnConnectedToMaster then enters the room, guided by
// the Reconnecting state.
void NetworkDirector::Reconnect() {
  if (Client) {
    const auto st = Client->State();
    // An attempt is already under way, or the client is already in the room; a second one would
    // interfere with it.
    if (st == mp::ClientState::ConnectingToMaster || st == mp::ClientState::Authenticating ||
        st == mp::ClientState::Joining || st == mp::ClientState::Joined)
      return;
  }
  forceDisconnect = false;
  if (Client && settings.playerTtlSeconds > 0 && Client->ReconnectAndRejoin()) {
    Log("Reconnecting and rejoining");
    currentState = States::Reconnecting;
    // Makes the snapshot eligible in Snapshot::isValid(), so that StartSimGame can resume from the
    // saved frame.
    reconnecting = true;
    Suscribe();
    return;
  }
  const ReconnectRecord record = LoadReconnectRecord();
  if (!Client) {
    Client = std::make_shared<mp::MultiplayerClient>();
    // The id is taken from the record, since it is the one under which the player was known in
    // that room.
    Client->UserId = record.userId;
    Client->NickName = profile.nickName;
  }
  if (Client->ReconnectToMaster()) {
    Suscribe();
    currentState = States::Reconnecting;
    reconnecting = true;
    Log("Reconnecting to master sever");
  } else {
    Log("Cannot reconnect");
    // The attempt could not even be started, so the saved room is given up.
    ResetReconnectRecord();
  }
}

// ---- matchmaking -----------------------------------------------------------------

void NetworkDirector::JoinCreateRoom() {
  if (!Client) return;
  const GameInfoData* info = Catalogue();
  const room::MatchmakingValues v = Values();

  joinParams_ = mp::JoinRandomParams{};
  joinParams_.lobby = myLobby;
  joinParams_.sqlFilter = room::BuildLobbyFilter(v);
  joinParams_.matching = mp::MatchmakingMode::FillRoom;
  lastFilter_ = joinParams_.sqlFilter;
  Log("SQL LOBBY FILTER: " + lastFilter_);

  const int32_t mapCount = info ? int32_t(info->listMaps.size()) : 0;
  // Only a proposal: it goes into the properties of a room this client creates, while OnJoinedRoom
  // replaces it with the map of the room actually entered.
  const int32_t idMap = room::ChooseMapIndex(v.mapMode, mapCount, [&](uint32_t n) { return rng_() % n; });
  gameExtraData.idMap = idMap;
  Log("SET MAP " + std::to_string(idMap));

  enterParams_ = mp::EnterRoomParams{};
  enterParams_.lobby = myLobby;
  auto& o = enterParams_.options;
  o.isVisible = true;
  o.isOpen = true;
  o.publishUserId = true;
  const int32_t maxPlayers =
      info && idMap >= 0 && idMap < mapCount ? info->listMaps[size_t(idMap)].maxPlayers : 0;
  // Clamped before the cast to eight bits: 300 becomes 255, where a bare cast would wrap to 44.
  o.maxPlayers = uint8_t(std::clamp(maxPlayers, 0, 255));
  o.plugins = {serverPlugin};
  o.customProperties = room::BuildRoomProperties(v, idMap);
  o.lobbyProperties = room::LobbyPropertyKeys();
  // A seat is not kept while players gather; SetPlayerTTL() changes that later.
  o.playerTtlMs = 0;
  // The catalogue holds seconds and the room option takes milliseconds: 60 becomes 60000.
  o.emptyRoomTtlMs = info ? info->gameplay.playerTTL * 1000 : 0;

  const GameMode mode = profile.gameModeSelected;
  if (mode == GameMode::Duos && profile.partnerLinked && !profile.partnerGuid.empty()) {
    // The partner is named in both sets, because the request may end in joining a room or in
    // creating one.
    joinParams_.expectedUsers = {profile.partnerGuid};
    enterParams_.expectedUsers = {profile.partnerGuid};
  }
  Log("Starting matchmaking " + std::to_string(int(mode)));

  // When the partner leads the party, this client follows instead of searching. If the partner's
  // room is known it joins by name; otherwise it asks for the partner's status, and
  // OnFriendListUpdate brings it back here half a second later.
  if (mode == GameMode::Duos && profile.partnerLinked && profile.partnerIsMaster) {
    Log("DO JOIN FRIEND");
    if (friendInfoDuo.userId == profile.partnerGuid && friendInfoDuo.isOnline && !friendInfoDuo.room.empty()) {
      mp::EnterRoomParams byName = enterParams_;
      byName.roomName = friendInfoDuo.room;
      // The partner is already in that room, so no place has to be held for them.
      byName.expectedUsers.clear();
      if (!Client->OpJoinRoom(byName)) {
        LogError("Failed to send join operation");
        DisconnectLogic();
      }
    } else if (!Client->OpFindFriends({profile.partnerGuid})) {
      LogError("Failed to send join random operation");
      DisconnectLogic();
    }
    return;
  }
  if (mode == GameMode::Solo || mode == GameMode::Duos) {
    Log("DO RANDOM MATCH");
    if (!Client->OpJoinRandomOrCreateRoom(joinParams_, enterParams_)) {
      LogError("Failed to send join random operation");
      DisconnectLogic();
    }
    return;
  }
  if (mode == GameMode::Private) {
    mp::EnterRoomParams named = enterParams_;
    named.roomName = privateGameID;
    // The host creates the room under the shared id and guests join it by the same id.
    const bool sent = isMasterPrivateGame ? Client->OpCreateRoom(named) : Client->OpJoinRoom(named);
    if (!sent) {
      LogError("Failed to send create private room");
      DisconnectLogic();
    }
  }
  // Tutorial: nothing is sent.
}

// One step of the wait for a leading partner. The partner's entry is stored only once it names a
// room; until then the repeated JoinCreateRoom() finds none and asks again.
void NetworkDirector::OnFriendListUpdate(const std::vector<mp::FriendInfo>& friends) {
  if (profile.gameModeSelected != GameMode::Duos) return;
  for (const auto& f : friends)
    if (f.userId == profile.partnerGuid && !f.room.empty()) friendInfoDuo = f;
  // Ask again (or join the partner's room) half a second from now.
  retryJoinAt_ = Time::GameTime() + 0.5;
}

void NetworkDirector::OnCreatedRoom() { Log("Room created"); }

void NetworkDirector::OnCreateRoomFailed(mp::ErrorCode code, const std::string& message) {
  Log("Create room failed " + std::to_string(int(code)) + ": " + message);
  // Outside Connecting the failure is only logged, so a late answer cannot end a session that has
  // moved on.
  if (currentState == States::Connecting) DisconnectLogic();
}

void NetworkDirector::OnJoinRoomFailed(mp::ErrorCode code, const std::string& message) {
  Log("Join room failed " + std::to_string(int(code)) + ": " + message);
  // A failed return to a match is handled apart from a failed first entry, and nothing below this
  // block runs for it.
  if (currentState == States::Reconnecting) {
    ShowMessage("ReconnectionSesionExpired");
    if (code == mp::ErrorCode::JoinFailedWithRejoinerNotFound) {
      // The kept seat is gone: join again as a new member.
      const std::string room = Client->LastRoomName();
      Log("Trying to join room '" + room + "'");
      mp::EnterRoomParams byName;
      byName.roomName = room;
      if (!Client->OpJoinRoom(byName)) {
        LogError("Failed to send join room operation");
        DisconnectLogic();
      }
    } else if (code == mp::ErrorCode::GameDoesNotExist) {
      // Set before the disconnect so that OnDisconnected finds Connect, takes its default branch
      // and does not begin another reconnection to a room that no longer exists.
      currentState = States::Connect;
      DisconnectLogic();
      PlayerPrefs::SetString("lastRoom", "");
      ShowMessage("ReconnectionCheckInternet");
    }
    return;
  }
  if (currentState != States::Connecting) return;
  // Only a guest of a private game chose the room by hand; in the other modes the connection is
  // closed without an alert.
  if (profile.gameModeSelected == GameMode::Private && !isMasterPrivateGame) {
    // The player typed the id: tell them why it led nowhere.
    OnlineAlert alert;
    alert.title = "PrivateGameTitle";
    alert.text = code == mp::ErrorCode::GameDoesNotExist ? "PrivateGameNotFound" : "PrivateGameRoomFull";
    alert.buttons.push_back({"ButtonAccept", OnlineAlert::ButtonColour::Ok, {}});
    alert.closesOnPress = true;
    OnlineAlerts::Show(std::move(alert));
  }
  DisconnectLogic();
}

void NetworkDirector::OnJoinRandomFailed(mp::ErrorCode code, const std::string& message) {
  if (currentState != States::Connecting) return;
  // Finding no room is a normal outcome: this client opens one with the properties prepared by the
  // same JoinCreateRoom() call, so it offers what it was searching for.
  if (code == mp::ErrorCode::NoRandomMatchFound) {
    if (!Client->OpCreateRoom(enterParams_)) {
      LogError("Error: Failed to send join or create room operation");
      DisconnectLogic();
    }
    return;
  }
  LogError("Error: Join random failed " + std::to_string(int(code)) + ": " + message);
  DisconnectLogic();
}

void NetworkDirector::OnLeftRoom() {
  Log("Left Room");
  if (currentState == States::Connecting) DisconnectLogic();
}

// First joins and rejoins both pass through here. The room's map is checked before anything else,
// because StartSimGame relies on gameExtraData.idMap.
void NetworkDirector::OnJoinedRoom() {
  const mp::Room& r = *Client->CurrentRoom();
  Log("Joined room " + r.name + " as actor " + std::to_string(Client->LocalPlayer()->actorNumber) + ", " +
      std::to_string(r.PlayerCount()) + " players");
  auto c6 = r.customProperties.find("C6");
  int64_t idMap = -1;
  // C6 carries the map index. A room without it, or with a value that is not an integer, cannot be
  // played, so the client leaves.
  if (c6 == r.customProperties.end() || !c6->second.AsInteger(idMap)) {
    LogError("Error: Failed to read the map guid during start");
    DisconnectLogic();
    return;
  }
  // The creator's map replaces our own choice, but only a map the catalogue holds.
  const GameInfoData* info = Catalogue();
  const int64_t mapCount = info ? int64_t(info->listMaps.size()) : 0;
  // With three maps, 0 to 2 pass and 3 is refused. Without a catalogue the count is 0, so every
  // room is refused.
  if (idMap < 0 || idMap >= mapCount) {
    LogError("Error: the room's map " + std::to_string(idMap) + " is not in the catalogue");
    DisconnectLogic();
    return;
  }
  gameExtraData.idMap = int32_t(idMap);
  Log("SET MAP " + std::to_string(idMap));
  // From here a rejoin follows the same path as a first join; OnEnter decides between waiting and
  // starting.
  if (currentState == States::Connecting || currentState == States::Reconnecting) {
    currentState = States::Room;
    PlayerPrefs::SetString("lastRoom", r.name);
  }
  if (currentState == States::Room) OnEnter();
  EventsManager::CastChangeAmontPlayers(currentPlayers());
}

void NetworkDirector::OnEnter() {
  const mp::Room& r = *Client->CurrentRoom();
  // The master sets this mark when the match starts. A member entering later was not there for the
  // StartGame event, so the property is what tells it to start at once.
  if (r.customProperties.count("STARTED") != 0) {
    Log("Game already running");
    EventsManager::CastStartGame();
    int64_t ia = 0;
    if (auto it = r.customProperties.find("idIASetup"); it != r.customProperties.end()) it->second.AsInteger(ia);
    // StartSimGame writes its arguments back to these members, so a rejoin in the same run starts
    // with the settings of the first start.
    StartSimGame(gameIsLocal, gameHasIA, gameRandomSpawn, int32_t(ia));
    currentState = States::InGame;
    return;
  }
  CheckRoomConnection();
}

// Guards the waiting phase only: once currentState is InGame, changes among the members no longer
// end the session here.
void NetworkDirector::CheckRoomConnection() {
  if (currentState != States::Room) return;
  if (!Client || !Client->InRoom()) DisconnectLogic();
}

void NetworkDirector::OnPlayerEnteredRoom(const mp::Player& player) {
  Log("Player entered: actor " + std::to_string(player.actorNumber));
  EventsManager::CastChangeAmontPlayers(currentPlayers());
  CheckRoomConnection();
}

void NetworkDirector::OnPlayerLeftRoom(const mp::Player& player) {
  Log("Player left: actor " + std::to_string(player.actorNumber));
  EventsManager::CastChangeAmontPlayers(currentPlayers());
  CheckRoomConnection();
}

void NetworkDirector::OnMasterClientSwitched(const mp::Player& player) {
  Log("Master client is now actor " + std::to_string(player.actorNumber));
  CheckRoomConnection();
}

void NetworkDirector::OnRoomPropertiesUpdate(const mp::Properties&) {
  Log("Room properties changed");
  CheckRoomConnection();
}

void NetworkDirector::OnPlayerPropertiesUpdate(const mp::Player& player, const mp::Properties&) {
  Log("Player properties changed: actor " + std::to_string(player.actorNumber));
}

// ---- the master's announcements and room events ---------------------------------

void NetworkDirector::PrepareGame() {
  if (!Client || !Client->InRoom() || !Client->IsMasterClient()) return;
  // The room is hidden and closed before the event goes out, so that no new player enters once
  // preparation has begun.
  Client->OpSetRoomProperties({}, mp::kSetVisible | mp::kSetOpen, false, false);
  if (!Client->OpRaiseEvent(uint8_t(room::NetEventCode::PrepareGame), {}, mp::ReceiverGroup::All))
    LogError("Failed to send start game event");
}

void NetworkDirector::StartGame() {
  // The start event is sent once per match. The mark is set only after a successful send, so a
  // failed one can be repeated, and the disconnect paths clear it for the next match.
  if (levelStartedSended || !Client || !Client->InRoom() || !Client->IsMasterClient()) return;
  // Sent to everyone, the master included: the master's own match also starts in OnEvent, by the
  // same path as the others'.
  if (!Client->OpRaiseEvent(uint8_t(room::NetEventCode::StartGame), {}, mp::ReceiverGroup::All)) {
    LogError("Failed to send start game event");
    return;
  }
  levelStartedSended = true;
}

void NetworkDirector::OnEvent(uint8_t code, const std::vector<uint8_t>& payload, int32_t sender) {
  if (!Client || !Client->InRoom()) return;
  const mp::Room& r = *Client->CurrentRoom();
  const auto ev = room::NetEventCode(code);
  if ((ev == room::NetEventCode::PrepareGame || ev == room::NetEventCode::StartGame) && sender != r.masterClientId) {
    // Any member can send any code; only the master may prepare or start the match.
    EngineLog::Warning("NetworkDirector: ignored room event " + std::to_string(code) + " from actor " +
                       std::to_string(sender) + ", not the master client");
    return;
  }
  switch (ev) {
    case room::NetEventCode::Emoji: {
      // Expects the single integer that SendEmoji writes; both sides have to agree on this layout.
      auto values = room::ReadParams(payload, {room::ParamType::Int});
      if (!values) return;  // a malformed payload is ignored
      const int32_t id = std::get<int32_t>((*values)[0]);
      Log("Recibido Emoji: " + std::to_string(id));
      emojis_.push_back(id);
      return;
    }
    case room::NetEventCode::StartGame: {
      gameExtraData.totalPlayers = r.PlayerCount();
      // Only the master writes the marks. STARTED is what OnEnter reads for later arrivals. The
      // mask holds only kSetVisible, so the room is hidden and its open flag is not changed.
      if (Client->IsMasterClient()) {
        mp::Properties marks;
        marks["STARTED"] = mp::PropertyValue(true);
        marks["PLAYERS"] = mp::PropertyValue(uint8_t(std::clamp(r.PlayerCount(), 0, 255)));
        Client->OpSetRoomProperties(marks, mp::kSetVisible, false, r.isOpen);
      }
      EventsManager::CastStartGame();
      // Stays 0 when the room carries no idIASetup.
      int64_t ia = 0;
      if (auto it = r.customProperties.find("idIASetup"); it != r.customProperties.end()) it->second.AsInteger(ia);
      StartSimGame(gameIsLocal, gameHasIA, gameRandomSpawn, int32_t(ia));
      currentState = States::InGame;
      return;
    }
    case room::NetEventCode::PrepareGame:
      EventsManager::CastPrepareGame();
      return;
    default:
      return;
  }
}

void NetworkDirector::SendEmoji(int32_t emojiId) {
  if (!Client || !Client->InRoom()) return;
  // The sender is among the receivers, so its own emoji comes back through OnEvent and is queued
  // there like anyone else's.
  if (Client->OpRaiseEvent(uint8_t(room::NetEventCode::Emoji), room::WriteParams({emojiId}), mp::ReceiverGroup::All))
    Log("Enviado Emoji: " + std::to_string(emojiId));
  else
    LogError("Failed to send emoji " + std::to_string(emojiId) + " event");
}

void NetworkDirector::SendReadyToPlay() {
  if (!Client || !Client->InRoom()) return;
  Log("SEND READY TO PLAY");
  if (!Client->OpRaiseEvent(uint8_t(room::NetEventCode::ReadyToPlay), {}, mp::ReceiverGroup::All))
    LogError("Failed to send start game event");
}

void NetworkDirector::SetPlayerData(const PlayerData& data) {
  if (!Client || !Client->InRoom()) return;
  SetPlayerProperties("playerData", mp::PropertyValue(room::ToJson(data)));
}

std::optional<NetworkDirector::PlayerData> NetworkDirector::GetPlayerData(const mp::Player& player) const {
  // A player without the property yields an empty text here, so the parser also has to deal with
  // members who have not published their data.
  return room::PlayerDataFromJson(GetPlayerProperty(player, "playerData"));
}

void NetworkDirector::SetPlayerProperties(const std::string& key, const mp::PropertyValue& value) {
  if (Client && Client->InRoom()) Client->OpSetPlayerProperties({{key, value}});
}

// A missing key and an empty value look the same to the caller: both give an empty text.
std::string NetworkDirector::GetPlayerProperty(const mp::Player& player, const std::string& key) const {
  auto it = player.customProperties.find(key);
  return it == player.customProperties.end() ? std::string() : it->second.ToText();
}

void NetworkDirector::SetRoomProperties(const std::string& key, int32_t value) {
  if (Client && Client->InRoom()) Client->OpSetRoomProperties({{key, mp::PropertyValue(value)}});
}

std::string NetworkDirector::GetRoomProperty(const std::string& key) const {
  if (!Client || !Client->InRoom()) return {};
  const auto& p = Client->CurrentRoom()->customProperties;
  auto it = p.find(key);
  return it == p.end() ? std::string() : it->second.ToText();
}

// Lets a dropped player keep the seat from now on. The time is stored in seconds, where a positive
// value makes Reconnect() and OnConnectedToMaster() try a rejoin, and goes to the room in
// milliseconds: 60 becomes 60000.
void NetworkDirector::SetPlayerTTL() {
  if (!Client || !Client->InRoom()) return;
  const GameInfoData* info = Catalogue();
  const int32_t ttl = info ? info->gameplay.playerTTL : 0;
  settings.playerTtlSeconds = ttl;
  Client->OpSetRoomProperties({}, mp::kSetPlayerTtl, true, true, ttl * 1000);
}

// Common start for local matches, online matches and rejoins. It fills gameExtraData and the start
// description, then starts the runner at once or after the map scene has loaded.
void NetworkDirector::StartSimGame(bool isLocal, bool enableIA, bool randomSpawn, int32_t idIASetup) {
  // Every start, a rejoin's included, sends the player record anew.
  if (MyCustomCallbacks::instance != nullptr) MyCustomCallbacks::instance->dataPlayerSended = false;
  GameExtraData& x = NetworkDirector::gameExtraData;
  x.gameMode = profile.gameModeSelected;
  x.doRandomSpawns = randomSpawn;
  x.enableIA = enableIA;
  x.playersInTeam = profile.gameModeSelected == GameMode::Duos ? 2 : 1;
  x.idIASetup = idIASetup;
  // Kept for OnEnter and OnEvent, which pass these values back in at the next start.
  gameHasIA = enableIA;
  gameRandomSpawn = randomSpawn;
  gameIsLocal = isLocal;

  const GameInfoData* info = Catalogue();
  SimStartDescription d;
  d.idMap = x.idMap;
  // A local match's own seed; an online match runs on the room's one seed,
  // which the runner takes from the relay (a seed drawn here would differ per member).
  d.seed = rng_() % 2147483647u;
  d.multiplayer = !isLocal;
  // The index is checked because a local start does not go through the check in OnJoinedRoom; an
  // unknown map gives one player.
  d.playerCount = info && x.idMap >= 0 && x.idMap < int32_t(info->listMaps.size())
                      ? info->listMaps[size_t(x.idMap)].maxPlayers
                      : 1;
  d.localPlayerCount = 1;
  d.startTimeout = float(info ? info->gameplay.playerTTL * 2 : 0);
  // A rejoin with a snapshot still in time resumes from that frame. In every other case the
  // description keeps its defaults for the start frame.
  if (!isLocal && snapshot.isValid()) {
    d.initialFrame = snapshot.number;
    d.frameData = snapshot.frame;
  }
  // ForceDisconnect() reads it later to tell whether a leave command is needed.
  lastStart_ = d;
  Log("Starting the match on map " + std::to_string(d.idMap));
  if (simulationStarter) simulationStarter(isLocal, enableIA, randomSpawn, idIASetup);
  if (!runner.factory) return;
  const std::string scene = GetCurrentMapScene();
  if (SimSceneLoader::instance == nullptr || scene.empty()) {
    // Headless tools without map scenes start at once.
    StartRunner(d, isLocal);
    return;
  }
  // The description is captured by copy because loading may finish long after this method has
  // returned, and the instance is checked again for the same reason.
  SimSceneLoader::instance->LoadScene(scene, [d, isLocal] {
    if (instance != nullptr) instance->StartRunner(d, isLocal);
  });
}

void NetworkDirector::StartRunner(const SimStartDescription& d, bool isLocal) {
  if (isLocal) {
    Log("CALL StartGame IsLocal");
    // A local match has no network client, so a fixed text stands in for the user id.
    runner.Start(d, "Game", nullptr);
    MatchAnalytics::Get().SceneLoaded();
    return;
  }
  if (!Client || !Client->InRoom()) {
    // The room went while the map was loading.
    ForceDisconnect(false);
    return;
  }
  Log("CALL StartGame Client Joined");
  // The client id scheme: the user id.
  runner.Start(d, Client->UserId, Client);
  // Written only after an online start, so the record's minute counts from here and names a room
  // whose match is running.
  RefreshReconnectRecord();
}

std::string NetworkDirector::GetCurrentMapScene() { return MapScenes::SceneOfMap(gameExtraData.idMap); }

// Starts the tutorial without a room or a network client. All match settings are fixed here, so
// nothing chosen in the menus or left from an earlier match carries over.
void NetworkDirector::StartSimTutorial() {
  if (MyCustomCallbacks::instance != nullptr) MyCustomCallbacks::instance->dataPlayerSended = false;
  GameExtraData& x = gameExtraData;
  x.idMap = 0;
  x.gameMode = GameMode::Tutorial;
  x.totalPlayers = 1;
  x.doRandomSpawns = false;
  x.enableIA = true;
  x.playersInTeam = 1;
  x.idIASetup = 0;
  // The tutorial cannot be lost: the first two horrors kill at a blow, the
  // closets never run out of air and the first heal item works at once.
  // A downloaded catalogue may have replaced the built-in copy's values.
  if (GameInfoData* t = tutorialCatalogue ? tutorialCatalogue() : nullptr) ApplyTutorialOverrides(*t);
  // Read after the overrides, so that values they changed in this catalogue are the ones used.
  const GameInfoData* info = Catalogue();
  SimStartDescription d;
  d.idMap = 0;  // the first map asset, whatever the catalogue holds
  // The remainder lies between 0 and 2147483646, so it fits a signed 32-bit integer and is not
  // negative.
  d.seed = rng_() % 2147483647u;
  // This also keeps ForceDisconnect() from waiting on a leave command for the tutorial.
  d.multiplayer = false;
  d.playerCount = 1;
  d.localPlayerCount = 1;
  d.startTimeout = float(info ? info->gameplay.playerTTL * 2 : 0);
  lastStart_ = d;
  Log("Starting the tutorial on map asset 0");
  if (!runner.factory) return;
  // One function serves both the immediate start and the one after loading. It looks the instance
  // up when called, since the director may be gone by the time the scene is ready.
  auto start = [d] {
    if (instance != nullptr) instance->runner.Start(d, "Tutorial", nullptr);
  };
  // The tutorial's own scene, whatever the catalogue's first map is.
  if (SimSceneLoader::instance != nullptr && !MapScenes::SceneOfMap(0).empty())
    SimSceneLoader::instance->LoadScene(MapScenes::kTutorialScene, start);
  else
    start();
}

}  // namespace ht
