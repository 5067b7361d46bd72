#include "servers/backend/backend_server.h"

#include <httplib.h>
#include <sqlite3.h>
#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <random>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/crypto/crypt_manager.h"
#include "platform/crypto/session_ticket.h"
#include "platform/crypto/signed_token.h"
#include "platform/simengine/json_text.h"
#include "servers/backend/catalogue_parts.h"
#include "servers/backend/header_deadline.h"
#include "servers/backend/profile_methods.h"
#include "platform/crypto/signed_token.h"
#include "simulation/model/json/game_info_json.h"

namespace ht {

std::filesystem::path DefaultDataRoot() {
  if (const char* dir = std::getenv("HT_DATA_DIR"); dir != nullptr && *dir != '\0') return dir;
  return "data";
}

namespace {

using Json = nlohmann::ordered_json;

// One log line per refused or failed request; it names the fault, never the content.
void LogFault(const std::string& method, const std::string& fault) {
  std::fprintf(stderr, "backend: %s: %s\n", method.empty() ? "request" : EscapeInvalidUtf8(method).c_str(),
               fault.c_str());
}

// One log line per answered request: the method and the answer's code, never the content
// (the method is the client's text, so only its printable ASCII is written as is).
void LogAnswered(const std::string& method, int code) {
  std::string name;
  for (const char ch : method) name += ch >= 0x20 && ch < 0x7f ? ch : '?';
  std::fprintf(stderr, "backend: %s: answered, code %d\n", name.c_str(), code);
}

std::string UtcNowText() {
  auto now = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
  return fmt::format("{:%Y-%m-%d %H:%M:%S}", now);
}

// Each connection on a thread of its own, up to `limit` at once (the rest wait), so a
// sender that drips its request holds one thread, never the others' workers.
class ThreadPerConnection final : public httplib::TaskQueue {
 public:
  ThreadPerConnection(size_t most, HeaderDeadline& headers) : limit(std::max<size_t>(most, 1)), deadline(headers) {}
  ~ThreadPerConnection() override { shutdown(); }
  void enqueue(std::function<void()> task) override {
    // Called on the accepting thread: the header's clock starts with the connection.
    const uint64_t watch = deadline.Watch();
    task = [this, watch, task = std::move(task)] {
      task();
      deadline.Done(watch);
    };
    std::unique_lock lock(mutex);
    if (running >= limit) {
      waiting.push_back(std::move(task));
      return;
    }
    ++running;
    std::thread([this, task = std::move(task)]() mutable { Work(std::move(task)); }).detach();
  }
  void shutdown() override {
    std::unique_lock lock(mutex);
    idle.wait(lock, [this] { return running == 0; });
  }

 private:
  void Work(std::function<void()> task) {
    for (;;) {
      task();
      std::lock_guard lock(mutex);
      if (waiting.empty()) {
        --running;
        idle.notify_all();
        return;
      }
      task = std::move(waiting.front());
      waiting.pop_front();
    }
  }
  const size_t limit;
  HeaderDeadline& deadline;
  std::mutex mutex;
  std::condition_variable idle;
  size_t running = 0;
  std::deque<std::function<void()>> waiting;
};

std::string RefusalData(const std::string& why) {
  Json failure = Json::object();
  failure["error"] = why;
  return failure.dump(-1, ' ', false, Json::error_handler_t::replace);
}

}  // namespace

struct BackendServer::Impl {
  BackendSettings settings;
  std::unique_ptr<HeaderDeadline> headerDeadline;  // outlives the server's workers
  httplib::Server server;
  ProfileMethods profiles;
  CatalogueParts catalogue;  // read once at start, then only read
  std::mutex mutex;  // settings and faults
  BackendFault fault = BackendFault::None;
  int faultCount = 0;
  int faultDelay = 0;
  std::string sessionKey;  // set by Open, then only read
  int listening = -1;  // the listening socket, once bound

  std::string Password() {
    std::lock_guard lock(mutex);
    return settings.password.empty() ? CryptManager::Password() : settings.password;
  }

  Json VersionFeed(const std::string& backendUrl) {
    std::lock_guard lock(mutex);
    const BackendSettings& s = settings;
    Json feed = Json::object();
    feed["idVersion"] = s.idVersion;
    feed["versionName"] = "local";
    feed["version"] = "local";
    feed["versionData"] = s.versionData;
    feed["versionBundle"] = 1;
    feed["versionNet"] = 1;
    feed["urlWS"] = backendUrl;
    feed["netLicense"] = "local";
    feed["netZone"] = "eu";
    feed["netChat"] = "local";
    const char* const parts[] = {"versionGameplay", "versionEconomy", "versionCharacters", "versionWeapons",
                                 "versionMaps", "versionItems", "versionSeasons"};
    for (size_t i = 0; i < s.partVersions.size(); ++i) feed[parts[i]] = s.partVersions[i];
    feed["inMaintenance"] = s.inMaintenance;
    feed["maintenanceMessage"] = s.maintenanceMessage;
    feed["netState"] = s.netState;
    feed["netMessage"] = s.netMessage;
    feed["systemMsg"] = s.systemMsg;
    feed["systemMessage"] = s.systemMessage;
    feed["currentTimeString"] = s.currentTime.empty() ? UtcNowText() : s.currentTime;
    feed["listNews"] = Json::array();
    return feed;
  }

  // The profile answer with a ticket for the account it names.
  std::string WithSessionTicket(const std::string& profileText) {
    Json profile = Json::parse(profileText, nullptr, false);
    if (!profile.is_object() || !profile.contains("guid") || !profile["guid"].is_string()) return profileText;
    const std::string guid = profile["guid"].get<std::string>();
    int64_t lifetime = 0;
    {
      std::lock_guard lock(mutex);
      lifetime = settings.sessionTicketSeconds;
    }
    profile["sessionTicket"] = IssueSessionTicket(sessionKey, guid, profiles.RightsOf(guid), UnixNow() + lifetime);
    return profile.dump();
  }

};

BackendServer::BackendServer(BackendSettings settings) : impl(std::make_unique<Impl>()) {
  impl->settings = std::move(settings);
}

BackendServer::~BackendServer() { Stop(); }

std::string BackendServer::VersionUrl() const { return fmt::format("http://127.0.0.1:{}/", boundPort); }
std::string BackendServer::BackendUrl() const { return fmt::format("http://127.0.0.1:{}/ws", boundPort); }

void BackendServer::InjectFault(BackendFault fault, int count, int delayMilliseconds) {
  std::lock_guard lock(impl->mutex);
  impl->fault = fault;
  impl->faultCount = count;
  impl->faultDelay = delayMilliseconds;
}

int BackendServer::faultsLeft() const {
  std::lock_guard lock(impl->mutex);
  return impl->faultCount;
}

bool BackendServer::SetRights(const std::string& guid, const std::string& rights) {
  return impl->profiles.SetRights(guid, rights);
}

void BackendServer::UpdateSettings(const BackendSettings& settings) {
  std::lock_guard lock(impl->mutex);
  int keepPort = impl->settings.port;
  auto keepDb = impl->settings.database;
  auto keepDataRoot = impl->settings.dataRoot;
  impl->settings = settings;
  impl->settings.port = keepPort;
  impl->settings.database = keepDb;
  impl->settings.dataRoot = keepDataRoot;
}

bool BackendServer::Start() {
  if (!Bind()) return false;
  thread = std::thread([this] { impl->server.listen_after_bind(); });
  while (!impl->server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return true;
}

bool BackendServer::Open() {
  if (opened) return true;
  std::string dbPath = impl->settings.database.empty() ? ":memory:" : impl->settings.database.string();
  if (!impl->profiles.Open(dbPath, error)) return false;
  const auto dataRoot = impl->settings.dataRoot.empty() ? DefaultDataRoot() : impl->settings.dataRoot;
  GameInfoData rules;
  if (std::string why; !impl->catalogue.Load(dataRoot, why) ||
                       !LoadGameInfoFile((dataRoot / kGameInfoFile).string(), rules, why)) {
    error = "cannot read the catalogue: " + why;
    return false;
  }
  impl->profiles.SetCatalogue(rules);
  // A data folder of its own (a test's catalogue) without an offers file uses the game's.
  ProfileContent content;
  auto contentFile = dataRoot / ProfileContent::kFile;
  if (!std::filesystem::exists(contentFile)) contentFile = DefaultDataRoot() / ProfileContent::kFile;
  if (std::string why; !content.Load(contentFile, why)) {
    error = "cannot read the offers and rewards: " + why;
    return false;
  }
  impl->profiles.SetContent(content);
  impl->profiles.SetMinMatchSeconds(impl->settings.minLocalMatchSeconds, impl->settings.minOnlineMatchSeconds);
  impl->sessionKey = impl->settings.sessionKey;
  std::string keyFile = impl->settings.keyFile.string();
  if (const char* env = std::getenv("HT_SERVICES_KEY_FILE"); keyFile.empty() && env != nullptr) keyFile = env;
  if (!keyFile.empty()) {
    try {
      const std::string key = LoadOrCreateKeyFile(keyFile);
      impl->profiles.SetSigninKey(key);
      if (impl->sessionKey.empty()) impl->sessionKey = key;
      // The ad service signs its reward tokens with the same key.
      if (impl->settings.adRewardKey.empty()) impl->profiles.SetAdRewardKey(key);
    } catch (const std::exception& e) {
      error = std::string("cannot read the key file: ") + e.what();
      return false;
    }
  }
  // Without a shared key the tickets are this process's own (tests of the backend alone).
  if (impl->sessionKey.empty()) impl->sessionKey = RandomHex(32);
  // The multiplayer service signs its match proofs with the key of the session tickets.
  impl->profiles.SetMatchProofKey(impl->sessionKey);
  if (!impl->settings.adRewardKey.empty()) impl->profiles.SetAdRewardKey(impl->settings.adRewardKey);
  opened = true;
  return true;
}

int BackendServer::Answer(bool versionService, const std::string& body, std::string& reply) {
  bool applied = false;
  return Answer(versionService, body, reply, applied);
}

int BackendServer::Answer(bool versionService, const std::string& body, std::string& replyBody,
                          bool& appliedPlayerMethod) {
  appliedPlayerMethod = false;
  const std::string password = impl->Password();
  std::string method;
  std::string requestText;
  std::string requestId;
  std::string deviceSecret;
  Json request = Json::object();
  std::string fault;
  try {
    fault = "the body is not cipher text of this server";
    const std::string envelopeText = CryptManager::DecryptWith(password, body);
    fault = "the envelope is not a JSON object";
    if (JsonTooDeep(envelopeText)) throw std::runtime_error("too deep");
    Json envelope = Json::parse(envelopeText);
    if (!envelope.is_object()) throw std::runtime_error("not an object");
    fault = "the envelope has no method text";
    method = envelope.at("method").get<std::string>();
    if (method.size() > 64) throw std::runtime_error("long method");
    if (auto id = envelope.find("requestId"); id != envelope.end() && id->is_string() && id->size() <= 64)
      requestId = id->get<std::string>();
    if (auto secret = envelope.find(kDeviceSecretKey);
        secret != envelope.end() && secret->is_string() && secret->size() <= 128)
      deviceSecret = secret->get<std::string>();
    fault = "the request data is not cipher text of this server";
    auto data = envelope.find("data");
    if (data != envelope.end() && !data->is_null())
      requestText = CryptManager::DecryptWith(password, data->get<std::string>());
    // Every method but "game_info" sends a JSON record; that one sends a plain list.
    fault = "the request record is not JSON";
    if (method != "game_info" && !requestText.empty()) {
      if (JsonTooDeep(requestText)) throw std::runtime_error("too deep");
      request = Json::parse(requestText);
    }
  } catch (const std::exception&) {
    LogFault(method, fault + "; refused");
    return 400;
  }

  int code = 1;
  std::string data = "{}";
  // The guid is no credential: whatever method names one acts for it only with the
  // account's device secret.
  std::string refusal;
  if (!versionService && request.is_object()) {
    if (auto guid = request.find("guid"); guid != request.end() && guid->is_string() && !guid->empty())
      refusal = impl->profiles.CheckDeviceSecret(guid->get<std::string>(), deviceSecret);
  }
  if (!refusal.empty()) {
    LogFault(method, "refused: " + refusal);
    data = RefusalData(refusal);
  } else if (versionService && method == "version") {
    code = 0;
    data = impl->VersionFeed(BackendUrl()).dump();
  } else if (versionService && method == "getTime") {
    code = 0;
    std::lock_guard lock(impl->mutex);
    data = impl->settings.currentTime.empty() ? UtcNowText() : impl->settings.currentTime;
  } else if (!versionService && ProfileMethods::Handles(method)) {
    const ProfileMethods::Reply reply = impl->profiles.Call(method, request, requestId);
    code = reply.code;
    data = reply.data;
    appliedPlayerMethod = true;
    if (method == "player_load" && code == 0) data = impl->WithSessionTicket(data);
  } else if (!versionService && method == "game_info") {
    std::string why;
    if (impl->catalogue.Answer(requestText, data, why)) {
      code = 0;
    } else {
      LogFault("game_info", "asked for an unknown catalogue part");
      data = RefusalData(why);
    }
  } else {
    LogFault(method, "no such method here");
  }
  if (refusal.empty()) LogAnswered(method, code);
  Json reply = Json::object();
  reply["code"] = code;
  reply["data"] = data;
  // Texts quoted from a request may hold bytes that are not UTF-8.
  replyBody = CryptManager::EncryptWith(password, reply.dump(-1, ' ', false, Json::error_handler_t::replace));
  return 200;
}

bool BackendServer::Bind() {
  if (!Open()) return false;
  auto handle = [this](bool versionService) {
    return [this, versionService](const httplib::Request&, httplib::Response& res,
                                  const httplib::ContentReader& content) {
      ++requests;
      // Read no more than the limit, whatever the body's form (a sized body above it never
      // gets here, see the pre-routing check).
      std::string body;
      bool tooLarge = false;
      const size_t limit = impl->settings.maxRequestBytes;
      const bool read = content([&](const char* bytes, size_t length) {
        if (body.size() + length > limit) {
          tooLarge = true;
          return false;
        }
        body.append(bytes, length);
        return true;
      });
      if (tooLarge) {
        LogFault("request", fmt::format("the body is larger than {} bytes; refused", limit));
        res.status = 413;
        res.set_header("Connection", "close");
        return;
      }
      if (!read) {
        res.status = 400;
        return;
      }
      BackendFault fault = BackendFault::None;
      int delay = 0;
      {
        std::lock_guard lock(impl->mutex);
        if (impl->faultCount > 0) {
          fault = impl->fault;
          delay = impl->faultDelay;
          --impl->faultCount;
        }
      }
      if (fault == BackendFault::Delay) std::this_thread::sleep_for(std::chrono::milliseconds(delay));
      if (fault == BackendFault::Http500) {
        res.status = 500;
        return;
      }
      if (fault == BackendFault::Drop) {
        // Promise a body and close the connection before sending it.
        res.set_content_provider(64, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      }
      if (fault == BackendFault::Garbage) {
        res.set_content("this is not cipher text", "text/plain");
        return;
      }
      if (fault == BackendFault::Refuse) {
        Json refused = Json::object();
        refused["code"] = 1;
        refused["data"] = kRefusedData;
        res.set_content(CryptManager::EncryptWith(impl->Password(), refused.dump()), "text/plain");
        return;
      }

      std::string reply;
      bool applied = false;
      res.status = Answer(versionService, body, reply, applied);
      if (applied && fault == BackendFault::DropAfterApply) {
        // Carried out, but the reply never arrives: the client's repeat must not
        // apply it again.
        res.set_content_provider(64, "text/plain", [](size_t, size_t, httplib::DataSink&) { return false; });
        return;
      }
      if (res.status == 200) res.set_content(reply, "text/plain");
    };
  };
  // One request per connection, so stopping never waits for an idle keep-alive; a slow
  // or half-sent request times out so it cannot hold one of the few worker threads.
  impl->server.set_keep_alive_max_count(1);
  impl->server.set_keep_alive_timeout(1);
  const auto timeout = std::chrono::milliseconds(std::max(1, impl->settings.ioTimeoutMilliseconds));
  impl->server.set_read_timeout(timeout);
  impl->server.set_write_timeout(timeout);
  impl->server.set_payload_max_length(impl->settings.maxRequestBytes);
  const size_t connections = impl->settings.maxConnections;
  impl->headerDeadline = std::make_unique<HeaderDeadline>(
      std::chrono::milliseconds(std::max(1, impl->settings.headerTimeoutMilliseconds)));
  HeaderDeadline* headers = impl->headerDeadline.get();
  impl->server.new_task_queue = [connections, headers] { return new ThreadPerConnection(connections, *headers); };
  // A body announced larger than the limit is refused before any of it is read.
  impl->server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    impl->headerDeadline->HeaderArrived(req.remote_port);
    if (!req.has_header("Content-Length")) return httplib::Server::HandlerResponse::Unhandled;
    const std::string length = req.get_header_value("Content-Length");
    char* end = nullptr;
    errno = 0;
    const unsigned long long announced = std::strtoull(length.c_str(), &end, 10);
    if (end != length.c_str() && *end == '\0' && errno == 0 && announced <= impl->settings.maxRequestBytes)
      return httplib::Server::HandlerResponse::Unhandled;
    LogFault("request", fmt::format("the body is announced larger than {} bytes; refused unread",
                                    impl->settings.maxRequestBytes));
    res.status = 413;
    res.set_header("Connection", "close");
    return httplib::Server::HandlerResponse::Handled;
  });
  impl->server.Post("/", handle(true));
  impl->server.Post("/ws", handle(false));

  // The library listens with a queue of five: beyond it, the handshakes of clients that
  // connect at once were dropped and retried a second or more later (two hundred took
  // twenty seconds to be accepted). Once bound, the listening socket gets the system's
  // longest queue.
  impl->listening = -1;
  impl->server.set_socket_options([state = impl.get()](socket_t sock) {
    httplib::default_socket_options(sock);
    state->listening = sock;
  });
  if (impl->settings.port == 0) {
    boundPort = impl->server.bind_to_any_port("127.0.0.1");
  } else {
    boundPort = impl->server.bind_to_port("127.0.0.1", impl->settings.port) ? impl->settings.port : -1;
  }
  if (boundPort <= 0) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(impl->settings.port);
    return false;
  }
  if (impl->listening >= 0 && ::listen(impl->listening, SOMAXCONN) != 0)
    LogFault("listen", fmt::format("the connection queue stays short: {}", std::strerror(errno)));
  impl->headerDeadline->SetPort(boundPort);
  return true;
}

bool BackendServer::Run(const std::function<void(int port)>& onListening) {
  if (!Bind()) return false;
  if (onListening) onListening(boundPort);
  return impl->server.listen_after_bind();
}

void BackendServer::Stop() {
  if (!impl) return;
  impl->server.stop();
  if (thread.joinable()) thread.join();
}

}  // namespace ht
