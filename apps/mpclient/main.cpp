// hollowtide-mp-client: a headless game client for tests of the multiplayer
// road. It runs the client's NetworkDirector on the engine stand-in against a
// running hollowtide-multiplayer, matchmakes with the given profile, and (as
// the lobby screen does) has the master prepare the match once the room is
// full and every member ask for the start; with --match-ticks it then plays
// the match through the room's input relay in the networked session.
//
// Each step is one JSON line on stdout: "connected", "joined" (room, actor,
// master, filter, room properties), "prepared", "started", "checksum",
// "rejoined", "rejoined-match", "alone" (--wait-ms ran out before the room filled), "error".
// The relay match's "checksum" line also gives the seconds from the relay's start to it.
//
//   hollowtide-mp-client --port N --user ID --ticket T [--mode solo|duos|private]
//     [--version-data N] [--version-net N] [--app-version V] [--games N]
//     [--rank N] [--map-mode 1|2] [--room-size N] [--partner GUID]
//     [--join-partner] [--private-room NAME] [--private-master]
//     [--match-ticks N] [--late-from T --late-to T] [--drop-after-start-ms M
//     --rejoin-after-ms R] [--cut-at-tick T --rejoin-after-ms R] [--wait-ms M]
//     [--timeout-ms M] [--data DIR]
//
// The ticket is the session ticket the backend would have handed the user (the
// tests sign it with the services' key).
//
// --cut-at-tick drops the connection once the verified frame reaches tick T,
// keeps that frame, rejoins the room's kept seat and continues the match from
// the frame with the relay's confirmed ticks after it.
//
// --bridge plays the match the way the game client does: the director loads
// the map scene, starts its own runner on the game's content, the start hook
// sends the player record from the profile, and a lost connection (SIGUSR1
// drops it, as a dead link would) goes through the director's own snapshot,
// reconnect and rejoin; the reconnect screen's attempt comes --rejoin-after-ms
// after the drop. A refused rejoin's message is answered with the exit button
// (back to the menu). Lines: "tick" (once past --report-tick), "cut",
// "record" (each player record sent), "rejoined-match", "message", "menu",
// "checksum" (at --match-ticks). --ttl overrides the catalogue's playerTTL.
//
//   hollowtide-mp-client ... --bridge --match-ticks N [--report-tick T]
//     [--rejoin-after-ms R] [--ttl S] [--leave-at-tick T] [--checksum-log FILE] [--animate]
//
// --leave-at-tick T gives the seat up once the verified frame reaches tick T, as the
// match does with a player it gives up on (the leave command first, then the connection
// closes), and goes to the menu; line "leave". Every bridge client reports each other
// player's character the first time it is killed in its verified frame: "killed"
// (player, tick).
//
// Every bridge client reports each verified tick's checksum through the relay; the
// relay's report that the members' matches went apart reaches the match's views, and one
// of them prints it: "checksum-error" (tick, each seat with its checksum).
// --checksum-log FILE writes every verified tick and its checksum, one "TICK HEX" a line.
//
// --animate hosts the character views (models, animators, animation handlers) as the game
// client does, with this client's seat as the local character, and plays the local kid
// model's animation-timed actions on a script: a gesture from tick 200 to 260 and a
// transformation from 320 to 440, whose flag changes the model sends to the match as
// commands. Lines: "animation" (each scripted action), "flag" (each change of a
// character's isGesturing or isTransforming in the verified frame, by player).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "apps/sim/hollowtide_adapter.h"
#include "client/foundation/events_manager.h"
#include "client/foundation/update_manager.h"
#include "client/online/game_manager.h"
#include "client/online/game_version_manager.h"
#include "client/online/map_scenes.h"
#include "client/online/match_simulation.h"
#include "client/online/my_custom_callbacks.h"
#include "client/online/sim_event_relays.h"
#include "client/online/sim_scene_loader.h"
#include "client/online/network_director.h"
#include "client/online/entity_view.h"
#include "client/online/view_callbacks.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/character_templates.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/player_view.h"
#include "platform/paths/data_folder.h"
#include "simulation/model/character_fields.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "simulation/model/json/game_content.h"

namespace {

using namespace ht;
using Clock = std::chrono::steady_clock;

void Emit(nlohmann::json line) {
  std::cout << line.dump() << std::endl;
}

[[noreturn]] void Die(const std::string& why, int code = 1) {
  Emit({{"event", "error"}, {"message", why}});
  std::exit(code);
}

nlohmann::json PropsJson(const mp::Properties& p) {
  nlohmann::json j = nlohmann::json::object();
  for (const auto& [k, v] : p) {
    if (auto* s = std::get_if<std::string>(&v.value)) j[k] = *s;
    else if (auto* b = std::get_if<bool>(&v.value)) j[k] = *b;
    else {
      int64_t n = 0;
      v.AsInteger(n);
      j[k] = n;
    }
  }
  return j;
}

// Hex text of a checksum, as the lines print it.
std::string HexOf(uint64_t v) {
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(v));
  return hex;
}

// A view of the running match that prints the relay's report that the members' matches
// went apart, as every view of the game hears it.
class ChecksumErrorLine final : public ViewCallbacks {
 public:
  void OnChecksumError(SimulationRunner& game, const mp::RelayDesync& d) override {
    Emit({{"event", "checksum-error"}, {"tick", d.tick}, {"firstSeat", d.firstSeat},
          {"first", HexOf(d.firstChecksum)}, {"otherSeat", d.otherSeat}, {"other", HexOf(d.otherChecksum)},
          {"player", game.LocalPlayer()}});
  }
};

struct Options {
  uint16_t port = 0;
  std::string user, ticket, mode = "solo", appVersion = "1", partner, privateRoom, dataDir, checksumLog;
  int versionData = 1, versionNet = 1, games = 10, rank = 0, mapMode = 2, roomSize = 0;
  bool joinPartner = false, privateMaster = false;
  int matchTicks = 0, lateFrom = 0, lateTo = -1;
  int dropAfterStartMs = -1, rejoinAfterMs = 0, waitMs = -1, timeoutMs = 30000, cutAtTick = 0;
  bool bridge = false;
  bool animate = false;
  int reportTick = 0, ttl = 0, leaveAtTick = 0;
};

const char* const kUsage =
    "usage: hollowtide-mp-client --port N --user ID --ticket T [--mode solo|duos|private]\n"
    "         [--version-data N] [--version-net N] [--app-version V] [--games N] [--rank N]\n"
    "         [--map-mode 1|2] [--room-size N] [--partner GUID] [--join-partner]\n"
    "         [--private-room NAME] [--private-master] [--match-ticks N]\n"
    "         [--late-from T --late-to T] [--drop-after-start-ms M --rejoin-after-ms R]\n"
    "         [--cut-at-tick T --rejoin-after-ms R] [--wait-ms M] [--timeout-ms M] [--data DIR]\n"
    "         [--bridge [--report-tick T] [--ttl S] [--leave-at-tick T]\n"
    "                   [--checksum-log FILE] [--animate]]\n"
    "A test client of the multiplayer road: it matchmakes against hollowtide-multiplayer on\n"
    "127.0.0.1:N with the session ticket T, and with --match-ticks plays the match through\n"
    "the room's relay. Each step is one JSON line on stdout; errors are an \"error\" line\n"
    "(exit 1; 2 for bad options, 3 for a time-out).\n";

// A bad option is named on stderr with the usage, and as the "error" line the tests read.
[[noreturn]] void BadOption(const std::string& why) {
  std::cerr << "hollowtide-mp-client: " << why << "\n" << kUsage;
  Die(why, 2);
}

Options Parse(int argc, char** argv) {
  Options o;
  std::map<std::string, std::string> values;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      std::exit(0);
    }
    if (arg == "--join-partner") o.joinPartner = true;
    else if (arg == "--private-master") o.privateMaster = true;
    else if (arg == "--bridge") o.bridge = true;
    else if (arg == "--animate") o.animate = true;
    else if (arg.rfind("--", 0) == 0 && i + 1 < argc) values[arg.substr(2)] = argv[++i];
    else BadOption(arg.rfind("--", 0) == 0 ? arg + " needs a value" : "unknown option " + arg);
  }
  auto num = [&](const char* key, int& out) {
    auto it = values.find(key);
    if (it == values.end()) return;
    char* end = nullptr;
    const long v = std::strtol(it->second.c_str(), &end, 10);
    if (end == it->second.c_str() || *end != '\0') BadOption(std::string("--") + key + " needs a number");
    out = int(v);
    values.erase(it);
  };
  auto text = [&](const char* key, std::string& out) {
    auto it = values.find(key);
    if (it == values.end()) return;
    out = it->second;
    values.erase(it);
  };
  int port = 0;
  num("port", port);
  o.port = uint16_t(port);
  text("user", o.user);
  text("ticket", o.ticket);
  text("mode", o.mode);
  text("app-version", o.appVersion);
  text("partner", o.partner);
  text("private-room", o.privateRoom);
  text("data", o.dataDir);
  text("checksum-log", o.checksumLog);
  num("version-data", o.versionData);
  num("version-net", o.versionNet);
  num("games", o.games);
  num("rank", o.rank);
  num("map-mode", o.mapMode);
  num("room-size", o.roomSize);
  num("match-ticks", o.matchTicks);
  num("late-from", o.lateFrom);
  num("late-to", o.lateTo);
  num("drop-after-start-ms", o.dropAfterStartMs);
  num("rejoin-after-ms", o.rejoinAfterMs);
  num("wait-ms", o.waitMs);
  num("cut-at-tick", o.cutAtTick);
  num("timeout-ms", o.timeoutMs);
  num("report-tick", o.reportTick);
  num("ttl", o.ttl);
  num("leave-at-tick", o.leaveAtTick);
  if (!values.empty()) BadOption("unknown option --" + values.begin()->first);
  if (o.port == 0 || o.user.empty()) BadOption("--port and --user are needed");
  return o;
}

// Holds this client's input for ticks in [from, to] until the relay has
// confirmed them, so the relay confirms them without it (a slow link).
class LateRelay final : public InputRelay {
 public:
  LateRelay(mp::MultiplayerClient& c, int from, int to) : c_(c), from_(from), to_(to) {}
  int LocalPlayerIndex() const override { return c_.LocalPlayerIndex(); }
  bool SendInput(int32_t tick, const PlayerTickInput& input) override {
    if (tick >= from_ && tick <= to_) {
      held_.emplace_back(tick, input);
      ++heldCount_;
      return true;
    }
    return c_.SendInput(tick, input);
  }
  bool NextConfirmed(TickInput& out) override { return c_.NextConfirmed(out); }
  void Flush() {
    while (!held_.empty() && c_.RelayLastTick() >= held_.front().first) {
      c_.SendInput(held_.front().first, held_.front().second);
      held_.pop_front();
      ++sentLate_;
    }
  }
  int SentLate() const { return sentLate_; }
  int Held() const { return heldCount_; }  // a client behind the relay makes no input for ticks already past

 private:
  mp::MultiplayerClient& c_;
  int from_, to_;
  std::deque<std::pair<int32_t, PlayerTickInput>> held_;
  int sentLate_ = 0, heldCount_ = 0;
};

// Records the client's own callbacks for the drop-and-rejoin step.
struct RejoinWatch : mp::MultiplayerCallbacks {
  bool joined = false;
  std::string failure;
  void OnJoinedRoom() override { joined = true; }
  void OnJoinRoomFailed(mp::ErrorCode code, const std::string& m) override {
    failure = std::to_string(int(code)) + " " + m;
  }
};

// Whether this client was the room's master as its join completed. The "joined" line is
// written a frame later, and on a loaded machine the first member may have left by then,
// handing the master on to this one.
struct JoinWatch : mp::MultiplayerCallbacks {
  std::shared_ptr<mp::MultiplayerClient> client;  // removed from it when the room's start came
  std::optional<bool> masterAtJoin;
  void OnJoinedRoom() override {
    if (!masterAtJoin) masterAtJoin = client->IsMasterClient();
  }
};

// SIGUSR1: the test cuts this client's connection.
std::atomic<bool> cutRequested{false};
void OnCut(int) { cutRequested = true; }

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  EngineLog::SetEcho(false);
  const auto userDir = std::filesystem::temp_directory_path() /
                       ("ht-mp-client-" + o.user + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(userDir);
  struct Cleanup {
    std::filesystem::path dir;
    ~Cleanup() { std::filesystem::remove_all(dir); }
  } cleanup{userDir};

  const std::string dataDir = FindDataFolder(o.dataDir).string();
  GameContent content = LoadGameContent(dataDir);
  if (!content.Ok()) Die("game content does not load from " + dataDir);
  auto catalogue = std::make_shared<GameInfoData>(*content.Catalogue(GameExtraData::GameMode::Solo));
  if (o.ttl > 0) catalogue->gameplay.playerTTL = o.ttl;
  // A smaller room for tests: every map holds this many players.
  if (o.roomSize > 0)
    for (auto& m : catalogue->listMaps) m.maxPlayers = o.roomSize;

  EngineSettings es;
  es.userDataDir = userDir;
  Engine engine(std::move(es));
  GameObject* root = GameObject::Create("Directors");
  GameObject::DontDestroyOnLoad(root);
  root->AddComponent<UpdateManager>();
  auto* feed = root->AddComponent<GameVersionManager>();
  feed->versionData = o.versionData;
  feed->versionNet = o.versionNet;
  feed->netLicense = "hollowtide-test-app";
  feed->netZone = "eu";
  PlayerPrefs::SetInt("MAPSELECTION", o.mapMode);

  NetworkDirector::settings = mp::AppSettings{};
  NetworkDirector::settings.port = o.port;
  auto& profile = NetworkDirector::profile;
  profile.guid = o.user;
  profile.sessionTicket = o.ticket;
  profile.nickName = "nick-" + o.user;
  profile.totalGames = o.games;
  profile.currentRank = o.rank;
  profile.gameModeSelected = o.mode == "duos"      ? GameExtraData::GameMode::Duos
                             : o.mode == "private" ? GameExtraData::GameMode::Private
                                                   : GameExtraData::GameMode::Solo;
  profile.partnerGuid = o.partner;
  profile.partnerLinked = !o.partner.empty();
  profile.partnerIsMaster = o.joinPartner;

  GameManager* app = nullptr;
  MyCustomCallbacks* recordHook = nullptr;
  if (o.bridge) {
    std::signal(SIGUSR1, OnCut);
    app = root->AddComponent<GameManager>();
    root->AddComponent<SimSceneLoader>();
    root->AddComponent<SimEventManager>();
    root->AddComponent<SimEndEventManager>();
    recordHook = root->AddComponent<MyCustomCallbacks>();
    std::string error;
    if (!RegisterMapScenes(dataDir, error)) Die("map scenes: " + error);
    MyCustomCallbacks::profileValues = [&o]() -> std::optional<PlayerRecordValues> {
      PlayerRecordValues v;
      v.teamId = o.user;
      v.nickName = "nick-" + o.user;
      v.idSkinWeapons = {5, 6, 7, 8, 9, 385};
      return v;
    };
  }
  auto* director = root->AddComponent<NetworkDirector>();
  if (o.bridge) {
    NetworkDirector::leaveCommand = [] { return EncodeLeaveGameCommand(); };
    std::string error;
    director->runner.factory = MakeMatchSimulationFactory(dataDir, [] { return NetworkDirector::gameExtraData; }, error);
    if (!director->runner.factory) Die(error);
    director->runner.stopAt = o.matchTicks;
    root->AddComponent<ChecksumErrorLine>();
    if (!o.checksumLog.empty()) {
      auto log = std::make_shared<std::ofstream>(o.checksumLog);
      if (!*log) Die("cannot write " + o.checksumLog);
      director->runner.onVerifiedTick = [log](const Frame& f) {
        *log << f.Number() << ' ' << HexOf(f.Checksum()) << '\n';
        log->flush();
      };
    }
  }
  if (o.bridge && o.animate) {
    if (!LoadCharacterPacks(dataDir, engine.resources())) Die("character packs do not load from " + dataDir);
    RegisterCharacterTemplates(engine.resources());
    // No match director here: the local character is the one of this client's seat.
    SimulationRunner* runner = &director->runner;
    MatchViewHooks::Current().localCharacter = [runner]() -> EntityRef {
      const Frame* f = runner->VerifiedFrame();
      if (f == nullptr) return EntityRef::None();
      for (EntityRef e : f->Filter<CharacterFields>())
        if (f->Get<CharacterFields>(e)->Player == PlayerRef::FromIndex(runner->LocalPlayer())) return e;
      return EntityRef::None();
    };
    MatchViewHooks::Current().watchedCharacter = MatchViewHooks::Current().localCharacter;
    AddCharacterViews(director->runner.views);
  }
  director->appVersion = o.appVersion;
  director->catalogue = catalogue;
  director->privateGameID = o.privateRoom;
  director->isMasterPrivateGame = o.privateMaster;
  bool startAsked = false;
  // The room as it was when the start arrived (later events of the same frame may change it).
  nlohmann::json startLine;
  director->simulationStarter = [&](bool, bool, bool, int32_t idIASetup) {
    // The menu director's part: the app is in a match from now on.
    if (app != nullptr) app->gameState = GameManager::GameState::Game;
    if (startAsked) return;  // a rejoin starts the match again
    startAsked = true;
    auto c = NetworkDirector::Client;
    startLine = {{"event", "started"}, {"room", c->CurrentRoom()->name}, {"players", director->currentPlayers()},
                 {"master", c->IsMasterClient()}, {"map", NetworkDirector::gameExtraData.idMap},
                 {"totalPlayers", NetworkDirector::gameExtraData.totalPlayers}, {"idIASetup", idIASetup}};
  };

  bool prepared = false, connected = false;
  EventsManager::OnConnect.Subscribe(EventsManager::ActionEvent(&connected, 1, [&] { connected = true; }));
  EventsManager::OnPrepareGame.Subscribe(EventsManager::ActionEvent(&prepared, 1, [&] { prepared = true; }));

  director->EnterConnect();
  JoinWatch joinWatch;
  joinWatch.client = NetworkDirector::Client;
  NetworkDirector::Client->AddCallbackTarget(&joinWatch);
  const auto began = Clock::now();
  auto elapsedMs = [&] { return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - began).count(); };
  auto lastFrame = Clock::now();
  auto frame = [&] {
    // A bridge client runs on real time: its snapshot and rejoin window are timed
    // on the game clock, the service's kept seat on the wall clock.
    const auto now = Clock::now();
    const double real = std::chrono::duration<double>(now - lastFrame).count();
    lastFrame = now;
    engine.RunFrame(o.bridge ? std::clamp(real, 0.001, 0.1) : 1.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (elapsedMs() > o.timeoutMs) Die("timed out", 3);
  };

  bool reportedConnect = false, reportedJoin = false, reportedPrepare = false;
  double lastStartCall = -100;
  while (!startAsked) {
    frame();
    auto client = NetworkDirector::Client;
    if (connected && !reportedConnect) {
      reportedConnect = true;
      Emit({{"event", "connected"}});
    }
    // Read from the client, not the director's state: on a loaded machine one frame can take the
    // director through the room and on into the match, and the room must still be reported.
    if (client && client->InRoom() && !reportedJoin) {
      reportedJoin = true;
      const mp::Room& r = *client->CurrentRoom();
      Emit({{"event", "joined"}, {"room", r.name}, {"actor", client->LocalPlayer()->actorNumber},
            {"master", joinWatch.masterAtJoin.value_or(client->IsMasterClient())},
            {"filter", director->LastLobbyFilter()},
            {"properties", PropsJson(r.customProperties)}, {"maxPlayers", r.maxPlayers}});
    }
    if (director->currentState == NetworkDirector::States::Connect && reportedConnect && !client->IsConnected())
      Die("disconnected: " + std::string(ToString(client->LastDisconnectCause())));
    // The lobby screen's part: the master prepares a full room; everybody then asks for the start.
    if (reportedJoin && client->InRoom() && client->IsMasterClient() && !reportedPrepare &&
        director->currentPlayers() >= client->CurrentRoom()->maxPlayers) {
      director->PrepareGame();
      reportedPrepare = true;
    }
    if (prepared && Time::GameTime() - lastStartCall >= 5.0) {
      lastStartCall = Time::GameTime();
      director->StartGame();
    }
    if (o.waitMs >= 0 && reportedJoin && !prepared && elapsedMs() > o.waitMs) {
      Emit({{"event", "alone"}, {"room", client->CurrentRoom()->name}, {"players", director->currentPlayers()}});
      director->Disconnect();
      for (int i = 0; i < 20; ++i) frame();
      joinWatch.client->RemoveCallbackTarget(&joinWatch);
      return 0;
    }
  }
  auto client = NetworkDirector::Client;
  joinWatch.client->RemoveCallbackTarget(&joinWatch);
  Emit(startLine);
  // The match has begun: from now on a dropped seat is kept.
  director->SetPlayerTTL();

  if (o.bridge) {
    SimulationRunner& runner = director->runner;
    int64_t reconnectAt = -1, exitAt = -1;
    int rejoins = 0, recordsReported = 0, snapshotTick = -1;
    bool reportedTick = false, cut = false, exiting = false;
    NetworkDirector::reconnectScreen = [&] { reconnectAt = elapsedMs() + o.rejoinAfterMs; };
    NetworkDirector::showReconnectMessage = [&](const std::string& term) {
      Emit({{"event", "message"}, {"term", term}});
      if (exitAt < 0 && !exiting) exitAt = elapsedMs() + 100;  // the player presses the exit button
    };
    auto resync = runner.onGameResync;
    runner.onGameResync = [&](SimulationRunner& r) {
      ++rejoins;
      Emit({{"event", "rejoined-match"}, {"fromTick", r.VerifiedFrame()->Number()}, {"snapshotTick", snapshotTick}});
      if (resync) resync(r);
    };
    // The local kid model's scripted actions, by verified tick, and the flags last seen.
    struct Scripted {
      int32_t tick;
      const char* action;
      void (AnimationHandler::*call)();
    };
    const Scripted script[] = {{200, "Gesture", &AnimationHandler::Gesture},
                               {260, "ForceEndGesture", &AnimationHandler::ForceEndGesture},
                               {320, "InitTransformation", &AnimationHandler::InitTransformation},
                               {440, "EndTransformation", &AnimationHandler::EndTransformation}};
    size_t nextAction = 0;
    std::map<std::pair<int, std::string>, bool> flags;
    std::set<int> killedPlayers;
    auto reportKilled = [&](int32_t tick) {
      if (!runner.IsRunning()) return;
      const Frame* f = runner.VerifiedFrame();
      for (EntityRef e : f->Filter<CharacterFields>()) {
        const CharacterFields* c = f->Get<CharacterFields>(e);
        if (!c->Player.IsValid() || c->Player.Index() == runner.LocalPlayer() || !c->isKilled) continue;
        if (killedPlayers.insert(c->Player.Index()).second)
          Emit({{"event", "killed"}, {"player", c->Player.Index()}, {"tick", tick}});
      }
    };
    auto localHandler = [&]() -> AnimationHandler* {
      const EntityRef e = MatchViewHooks::Current().Local();
      EntityView* v = e.IsValid() ? runner.views.ViewOf(e) : nullptr;
      PlayerView* pv = v != nullptr ? v->gameObject()->GetComponent<PlayerView>() : nullptr;
      if (pv == nullptr || pv->characterModelsManager == nullptr || pv->characterModelsManager->CommonModel == nullptr)
        return nullptr;
      return pv->characterModelsManager->CommonModel->animationHandler;
    };
    auto animate = [&](int32_t tick) {
      if (!o.animate || !runner.IsRunning()) return;
      AnimationHandler* h = localHandler();
      if (nextAction < std::size(script) && tick >= script[nextAction].tick && h != nullptr && h->isLocal) {
        (h->*script[nextAction].call)();
        Emit({{"event", "animation"}, {"tick", tick}, {"action", script[nextAction].action}});
        ++nextAction;
      }
      const Frame* f = runner.VerifiedFrame();
      for (EntityRef e : f->Filter<CharacterFields>()) {
        const CharacterFields* c = f->Get<CharacterFields>(e);
        if (!c->Player.IsValid()) continue;
        for (auto [name, value] : {std::pair<const char*, bool>{"isGesturing", bool(c->isGesturing)},
                                   std::pair<const char*, bool>{"isTransforming", bool(c->isTransforming)}}) {
          auto [it, added] = flags.try_emplace({c->Player.Index(), name}, false);
          if (it->second == value) continue;
          it->second = value;
          Emit({{"event", "flag"}, {"player", c->Player.Index()}, {"flag", name}, {"value", value}, {"tick", tick}});
        }
      }
    };
    while (true) {
      frame();
      animate(runner.IsRunning() ? runner.VerifiedFrame()->Number() : -1);
      reportKilled(runner.IsRunning() ? runner.VerifiedFrame()->Number() : -1);
      while (recordsReported < recordHook->recordsSent) {
        ++recordsReported;
        Emit({{"event", "record"}, {"count", recordsReported},
              {"tick", runner.VerifiedFrame() ? runner.VerifiedFrame()->Number() : -1}});
      }
      const int32_t tick = runner.IsRunning() ? runner.VerifiedFrame()->Number() : -1;
      if (!reportedTick && tick >= o.reportTick && tick > 0) {
        reportedTick = true;
        Emit({{"event", "tick"}, {"tick", tick}});
      }
      if (o.leaveAtTick > 0 && !exiting && tick >= o.leaveAtTick) {
        exiting = true;
        Emit({{"event", "leave"}, {"tick", tick}, {"player", runner.LocalPlayer()}});
        director->ForceDisconnect(true);
        director->ReturnToMainMenu(false);
      }
      if (cutRequested && !cut && runner.IsRunning()) {
        cut = true;
        snapshotTick = tick;
        // A dead link: the director hears of it as a time-out, never as a leave.
        NetworkDirector::Client->Disconnect(DisconnectCause::ClientTimeout);
        Emit({{"event", "cut"}, {"tick", tick}});
      }
      if (cut && snapshotTick >= 0 && !director->snapshot.frame.empty() && director->snapshot.number != snapshotTick)
        snapshotTick = director->snapshot.number;  // the verified frame the director kept
      if (reconnectAt >= 0 && elapsedMs() >= reconnectAt) {
        reconnectAt = -1;
        director->Reconnect();
      }
      if (exitAt >= 0 && elapsedMs() >= exitAt) {
        // The reconnect screen's exit: the seat is given up and the player goes to the menu.
        exitAt = -1;
        exiting = true;
        director->ReconnectMessageClosed();
        director->ForceDisconnect(true);
        director->ReturnToMainMenu(false);
      }
      if (exiting && app->gameState == GameManager::GameState::Menu) {
        Emit({{"event", "menu"}, {"running", runner.IsRunning()}, {"scene", SimSceneLoader::instance->currentScene}});
        return 0;
      }
      if (!exiting && tick >= o.matchTicks && o.matchTicks > 0) break;
    }
    Emit({{"event", "checksum"}, {"tick", runner.VerifiedFrame()->Number()}, {"checksum", HexOf(runner.VerifiedFrame()->Checksum())},
          {"seed", NetworkDirector::Client->RelaySeed()}, {"player", runner.LocalPlayer()}, {"rejoins", rejoins},
          {"records", recordHook->recordsSent}, {"scene", SimSceneLoader::instance->currentScene}});
    NetworkDirector::Client->Disconnect(DisconnectCause::DisconnectByClientLogic);
    for (int i = 0; i < 30 && NetworkDirector::Client->IsConnected(); ++i) frame();
    return 0;
  }

  if (o.dropAfterStartMs >= 0) {
    const auto until = elapsedMs() + o.dropAfterStartMs;
    while (elapsedMs() < until) frame();
    const int32_t actor = client->LocalPlayer()->actorNumber;
    // A lost connection, not a leave. This program drives the rejoin itself,
    // so the director does not hear of it.
    client->RemoveCallbackTarget(director);
    client->Disconnect(DisconnectCause::ClientTimeout);
    while (client->IsConnected()) frame();
    const auto rejoinAt = elapsedMs() + o.rejoinAfterMs;
    while (elapsedMs() < rejoinAt) frame();
    RejoinWatch watch;
    client->AddCallbackTarget(&watch);
    if (!client->ReconnectAndRejoin()) Die("rejoin refused");
    while (!watch.joined && watch.failure.empty()) {
      frame();
      client->Service();
      if (!client->IsConnected() && !watch.joined) Die("dropped while rejoining");
    }
    client->RemoveCallbackTarget(&watch);
    if (!watch.joined) {
      Emit({{"event", "rejoin-failed"}, {"reason", watch.failure}});
      return 0;
    }
    Emit({{"event", "rejoined"}, {"room", client->CurrentRoom()->name}, {"actor", client->LocalPlayer()->actorNumber},
          {"sameActor", client->LocalPlayer()->actorNumber == actor}, {"players", client->CurrentRoom()->PlayerCount()}});
  }

  if (o.matchTicks > 0) {
    if (!client->OpRelayJoin(0)) Die("relay join refused");
    while (!client->RelayReady()) frame();
    sim::SimOptions so;
    so.players = client->RelayPlayerCount();
    so.seed = client->RelaySeed();  // the room's seed, the same for every member
    so.map = NetworkDirector::gameExtraData.idMap;
    so.mode = o.mode == "private" ? "private" : o.mode == "duos" ? "duos" : "solo";
    so.dataDir = dataDir;
    const sim::GameAdapter game = sim::MakeHollowtideAdapter();
    std::string error;
    auto simulation = game.createSimulation(so, error);
    if (!simulation) Die("no simulation: " + error);
    LateRelay relay(*client, o.lateFrom, o.lateTo);
    auto session = std::make_unique<NetworkedSession>(*simulation, relay, 4);
    session->StopAt(o.matchTicks);
    const int me = client->LocalPlayerIndex();
    bool recordSent = false, initSent = false, cut = false;
    int rejoins = 0;
    const auto matchBegan = Clock::now();  // the relay's first tick is due from here
    while (session->Verified().Number() < o.matchTicks) {
      frame();
      relay.Flush();
      session->Update();
      if (o.cutAtTick > 0 && !cut && session->Verified().Number() >= o.cutAtTick) {
        // The connection drops: keep the verified frame, come back into the
        // room's kept seat, and continue from the frame with the relay's
        // ticks after it.
        cut = true;
        const std::vector<uint8_t> snapshot = session->Verified().Serialize();
        const int32_t snapshotTick = session->Verified().Number();
        client->RemoveCallbackTarget(director);
        client->Disconnect(DisconnectCause::ClientTimeout);
        while (client->IsConnected()) frame();
        const auto rejoinAt = elapsedMs() + o.rejoinAfterMs;
        while (elapsedMs() < rejoinAt) frame();
        RejoinWatch watch;
        client->AddCallbackTarget(&watch);
        if (!client->ReconnectAndRejoin()) Die("rejoin refused");
        while (!watch.joined && watch.failure.empty()) {
          frame();
          if (!client->IsConnected() && !watch.joined) Die("dropped while rejoining");
        }
        client->RemoveCallbackTarget(&watch);
        if (!watch.joined) Die("rejoin failed: " + watch.failure);
        if (!client->OpRelayJoin(snapshotTick)) Die("relay join refused");
        while (!client->RelayReady()) frame();
        if (client->LocalPlayerIndex() != me) Die("another seat after the rejoin");
        Frame restored(&simulation->Context());
        ByteReader reader(snapshot);
        if (!restored.Deserialize(reader)) Die("snapshot does not restore: " + reader.Error());
        session = std::make_unique<NetworkedSession>(*simulation, relay, 4);
        session->StopAt(o.matchTicks);
        session->Restore(restored);
        // Back in the match: the record goes out again, then the view's command.
        recordSent = false;
        initSent = false;
        ++rejoins;
        Emit({{"event", "rejoined-match"}, {"snapshotTick", snapshotTick}, {"relayTick", client->RelayLastTick()}});
        continue;
      }
      if (session->Failed()) Die("session failed: " + session->Error());
      while (session->InputDue()) {
        const int32_t t = session->NextInputTick();
        // A scripted player: walks a square and turns, slot by slot.
        sim::Controls c;
        const int phase = (t / 120 + me) % 4;
        c.move = {FP::FromRaw(phase == 0 ? 65536 : phase == 2 ? -65536 : 0),
                  FP::FromRaw(phase == 1 ? 65536 : phase == 3 ? -65536 : 0)};
        c.camera = {FP::FromRaw(int64_t((t * 3) % 360) * 65536), FP::FromRaw(0)};
        PlayerTickInput in;
        std::vector<uint8_t> wire;
        game.encodeInput(c, wire, error);
        in.inputSize = uint8_t(std::min(wire.size(), in.input.size()));
        std::copy_n(wire.begin(), in.inputSize, in.input.begin());
        in.connected = true;
        if (!recordSent) {
          in.playerData = game.playerRecord(me);
          recordSent = true;
        } else if (!initSent) {
          EntityRef character = game.characterOf(session->Verified(), me);
          if (character) {
            in.command = game.initGameCommand(character);
            initSent = true;
          }
        }
        if (!session->SendInput(in)) break;
      }
    }
    Emit({{"event", "checksum"}, {"tick", session->Verified().Number()}, {"checksum", HexOf(session->Verified().Checksum())},
          {"seed", client->RelaySeed()}, {"player", me}, {"replacedOwn", session->ReplacedOwnInputs()},
          {"sentLate", relay.SentLate()}, {"held", relay.Held()}, {"rejoins", rejoins},
          {"seconds", std::chrono::duration<double>(Clock::now() - matchBegan).count()}});
  }
  director->Disconnect();
  for (int i = 0; i < 30 && client->IsConnected(); ++i) frame();
  return 0;
}
