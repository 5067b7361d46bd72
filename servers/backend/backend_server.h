// BackendServer: a local stand-in for the game's version service and backend, on
// loopback only. The version service answers at "/" ("version", "getTime"); the backend
// at "/ws" (its address is the feed's `urlWS`) answers "game_info" and the player methods
// (profile_methods.h).
// Both speak the game's envelope: the body is the cipher text of {"method","data"} whose
// data is the cipher text of the request record (for "game_info" the plain list of
// catalogue parts, see catalogue_parts.h); the reply is the cipher text of
// {"code","data"} with plain JSON in data. Players live in SQLite; the catalogue is the
// built-in one of the data folder. Neither request data nor deciphered replies are logged.
//
// Trust: a request whose record names a guid is carried out only when its envelope's
// "deviceSecret" is that account's (checked once here, before any method); the answer
// to "player_load" carries a signed session ticket ("sessionTicket", session_ticket.h)
// naming the guid and the account's rights, which the multiplayer and chat services
// take the user from. Bodies larger than maxRequestBytes, sized or chunked, are refused
// without reading more than that; a request header that has not arrived whole within
// headerTimeoutMilliseconds closes its connection.
//
// Tests can make the next N requests misbehave (delay, drop, HTTP 500, garbage).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace ht {

// The game's data folder: $HT_DATA_DIR when set, else "data" under the working
// directory (where the client finds it too).
std::filesystem::path DefaultDataRoot();

struct BackendSettings {
  int port = 0;                      // 0: any free port
  std::filesystem::path database;    // SQLite file; ":memory:" for a throw-away store
  std::string password;              // empty: the cipher's pass phrase setting
  std::filesystem::path dataRoot;    // holds catalogue/game_info.json; empty: the game's data folder
  // The services' shared key file (signed_token.h); empty: $HT_SERVICES_KEY_FILE, and without
  // either no platform account can be linked.
  std::filesystem::path keyFile;
  int32_t idVersion = 1;
  int32_t versionData = 1;
  // The data versions of the catalogue's parts in the feed: gameplay, economy,
  // characters, weapons, maps, items, seasons.
  std::array<int32_t, 7> partVersions{1, 1, 1, 1, 1, 1, 1};
  bool inMaintenance = false;
  std::string maintenanceMessage;
  bool netState = true;
  std::string netMessage;
  bool systemMsg = false;
  std::string systemMessage;
  std::string currentTime;           // empty: the machine's UTC time
  // Limits on what one client can take: the request body's size, and the time a
  // connection may take to send its request or to read the reply.
  size_t maxRequestBytes = 64 * 1024;
  int ioTimeoutMilliseconds = 5000;
  // The whole request header's time, however slowly it drips (header_deadline.h).
  int headerTimeoutMilliseconds = 10000;
  // Connections served at once, each on a thread of its own, so a few slow senders
  // cannot hold every worker; later ones wait for a free one.
  size_t maxConnections = 512;
  // The key that signs session tickets: `sessionKey` when set, else the key file's
  // (made when missing), else a random key of this process only.
  std::string sessionKey;
  int64_t sessionTicketSeconds = 12 * 3600;
  // The key that checks the ad service's reward tokens; empty: the key file's (and
  // without either, what ads pay for is refused).
  std::string adRewardKey;
  // The least time from a local match's start to its result: no local match against
  // bots ends sooner (the start's wait, then at the least the dying time of a player
  // defeated at once).
  int64_t minLocalMatchSeconds = 30;
  // The same from an online match's start (its relay's first seat, as its match proof
  // names it); the relay paces the match in real time.
  int64_t minOnlineMatchSeconds = 30;
};

// DropAfterApply: a player method is carried out and its reply is then lost.
// Refuse: the request is not carried out; the reply has code 1 and, as data, a JSON
// object that reads like a small profile (kRefusedData), which a client must not take.
enum class BackendFault { None, Delay, Drop, Http500, Garbage, DropAfterApply, Refuse };
inline constexpr const char* kRefusedData = R"({"guid":"REFUSED0000","coins":999,"gems":999})";

class BackendServer {
 public:
  explicit BackendServer(BackendSettings settings);
  ~BackendServer();
  BackendServer(const BackendServer&) = delete;
  BackendServer& operator=(const BackendServer&) = delete;

  // Binds 127.0.0.1 and serves on background threads; false when it cannot bind, the
  // database cannot be opened or the catalogue cannot be read (the reason in lastError()).
  bool Start();
  // Serves on the calling thread until Stop (the program's main loop).
  // Binds, calls `onListening` with the bound port, then serves until Stop.
  bool Run(const std::function<void(int port)>& onListening = {});
  void Stop();
  // Opens the database and reads the catalogue without listening (Start and Run do it
  // first); false with the reason in lastError().
  bool Open();
  // Answers one request body as the HTTP handler does, without faults injected: the HTTP
  // status (200 with the enciphered reply in `reply`, 400 for a request that is refused).
  int Answer(bool versionService, const std::string& body, std::string& reply);

  int port() const { return boundPort; }
  std::string VersionUrl() const;
  std::string BackendUrl() const;
  const std::string& lastError() const { return error; }

  void InjectFault(BackendFault fault, int count = 1, int delayMilliseconds = 0);
  // The requests the injected fault is still to take: a request takes it once its body
  // is read, so a test sees when one in flight has.
  int faultsLeft() const;
  int requestCount() const { return requests.load(); }
  // Changes the feed for later "version" replies (the port, database and data folder stay).
  void UpdateSettings(const BackendSettings& settings);
  // Sets an account's rights in the store ("operator", ...); false when no account has the guid.
  bool SetRights(const std::string& guid, const std::string& rights);

 private:
  bool Bind();
  int Answer(bool versionService, const std::string& body, std::string& reply, bool& appliedPlayerMethod);
  struct Impl;
  std::unique_ptr<Impl> impl;
  int boundPort = 0;
  bool opened = false;
  std::string error;
  std::atomic<int> requests{0};
  std::thread thread;
};

}  // namespace ht
