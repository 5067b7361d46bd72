// The backend stand-in faces any client: stored data it cannot read, records of the
// wrong shape, oversized or slow requests and a database of another form are refused
// with a clear answer, never a crash, a silent HTTP 500 or a new player made up.
#include <gtest/gtest.h>
#include <poll.h>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "platform/crypto/crypt_manager.h"
#include "platform/crypto/session_ticket.h"
#include "platform/crypto/signed_token.h"
#include "servers/backend/backend_server.h"

namespace ht {
namespace {

using Json = nlohmann::ordered_json;
// HT_SOURCE_DIR has to be a string literal from the build, since it is joined to "/data" at
// compile time.
const char* kDataRoot = HT_SOURCE_DIR "/data";

// Gives each test its own directory and database file. The process id and the test's name are both
// part of the path, so tests running at once in several processes do not share a players.db.
class BackendHardeningTest : public ::testing::Test {
 protected:
  BackendHardeningTest()
      : dir(std::filesystem::temp_directory_path() / ("ht-backend-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name())) {
    std::filesystem::create_directories(dir);
  }
  // A server made inside a test body is already gone when this runs, so its database is closed
  // before the directory is removed.
  ~BackendHardeningTest() override { std::filesystem::remove_all(dir); }

  // Runs one or more statements over a connection of its own, beside any the server holds. Tests
  // use it before Open() to plant a table the server must cope with, and after it to change rows
  // behind the server's back. A failed open leaves only this helper, not the calling test.
  void Sql(const std::string& statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / "players.db").c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements.c_str(), nullptr, nullptr, &message), SQLITE_OK) << message;
    // The message is null when the statements succeeded, which sqlite3_free accepts.
    sqlite3_free(message);
    sqlite3_close(db);
  }
  // Counts the stored players past the server. A missing table or a failed query gives -1, so it
  // cannot pass for the 0 that a test expects of an empty store.
  int PlayerCount() {
    sqlite3* db = nullptr;
    sqlite3_open((dir / "players.db").c_str(), &db);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM players", -1, &s, nullptr);
    const int n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : -1;
    sqlite3_finalize(s);
    sqlite3_close(db);
    return n;
  }
  // Leaves every limit, timeout and the session key at its default; a test that depends on one
  // sets it on the returned copy.
  BackendSettings Settings() {
    BackendSettings settings;
    settings.dataRoot = kDataRoot;
    settings.database = dir / "players.db";
    return settings;
  }
  // Builds a request as Answer() takes it: the record is enciphered by itself, placed as "data"
  // beside the method name, and the whole envelope is enciphered again. An empty deviceSecret
  // leaves the field out altogether, which is how the tests ask without a secret.
  static std::string Envelope(const std::string& method, const std::string& record,
                              const std::string& deviceSecret = {}) {
    Json envelope = Json::object();
    envelope["method"] = method;
    if (!deviceSecret.empty()) envelope["deviceSecret"] = deviceSecret;
    envelope["data"] = CryptManager::EncryptWith(CryptManager::Password(), record);
    return CryptManager::EncryptWith(CryptManager::Password(), envelope.dump());
  }
  // {code, data} of an answered request.
  static std::pair<int, Json> Ask(BackendServer& server, const std::string& record,
                                  const std::string& deviceSecret = {}, const std::string& method = "player_load") {
    std::string reply;
    // A refused record still answers HTTP 200; the refusal is told by "code" inside the reply.
    // Only a request whose envelope cannot be read gets another status, so tests for that call
    // Answer() directly.
    EXPECT_EQ(server.Answer(false, Envelope(method, record, deviceSecret), reply), 200);
    const Json j = Json::parse(CryptManager::DecryptWith(CryptManager::Password(), reply));
    // "data" is a text that itself holds JSON, hence the second parse.
    return {j.at("code").get<int>(), Json::parse(j.at("data").get<std::string>())};
  }

  std::filesystem::path dir;
};

TEST_F(BackendHardeningTest, AStoredProfileThatIsNullOrNotUtf8IsAnErrorAnswer) {
  // A table of the same columns without the NOT NULL constraints, as an older tool made it.
  Sql("CREATE TABLE players (guid TEXT PRIMARY KEY, device_id TEXT, account TEXT, profile TEXT);"
      "INSERT INTO players VALUES ('nullprofile', 'd', '', NULL);"
      "INSERT INTO players VALUES ('badbytes', 'd', '', CAST(X'7B22FF227D' AS TEXT));"
      "INSERT INTO players VALUES ('fine', 'd', '', '{\"guid\":\"fine\"}');");
  // The rows are planted before the server opens the file, so Open() has to take over an existing
  // table. SQLite's CAST keeps a blob's bytes as they are, which is how a TEXT column comes to
  // hold bytes that are not UTF-8.
  BackendServer server(Settings());
  ASSERT_TRUE(server.Open()) << server.lastError();
  // Must follow Open(): the planted table has no secret_hash column, so the statement works only
  // once the server has added it. With every row holding the hash of "s", requests with that
  // secret get past the account check and reach the stored profile, which is what is tested here.
  Sql("UPDATE players SET secret_hash = '" + Sha256Hex("s") + "'");
  const std::pair<std::string, std::string> cases[] = {{"nullprofile", "NULL"}, {"badbytes", "not UTF-8"}};
  for (const auto& [guid, fault] : cases) {
    // The pieces join to a record such as {"guid": "nullprofile"}.
    const auto [code, data] = Ask(server, R"({"guid": ")" + guid + R"("})", "s");
    EXPECT_EQ(code, 1) << guid;
    EXPECT_NE(data.value("error", "").find(fault), std::string::npos) << data.dump();
  }
  // One row's damage must not spread: the readable profile in the same table is still served.
  EXPECT_EQ(Ask(server, R"({"guid": "fine"})", "s").second.at("guid"), "fine");
  EXPECT_EQ(PlayerCount(), 3) << "no player was made up for the unreadable ones";
}

// The planted table shares its name with the server's but has other columns. Open() must fail and
// name the columns it found, "id,name", so that an operator can tell which file was given.
TEST_F(BackendHardeningTest, ATableOfAnotherFormIsRefusedAtStart) {
  Sql("CREATE TABLE players (id INTEGER PRIMARY KEY, name TEXT);");
  BackendServer server(Settings());
  EXPECT_FALSE(server.Open());
  EXPECT_NE(server.lastError().find("another form"), std::string::npos) << server.lastError();
  EXPECT_NE(server.lastError().find("id,name"), std::string::npos) << server.lastError();
}

TEST_F(BackendHardeningTest, RecordsOfTheWrongShapeAreRefusedNotTurnedIntoPlayers) {
  BackendServer server(Settings());
  ASSERT_TRUE(server.Open()) << server.lastError();
  // Each record is paired with a piece of the error it must bring. The 65-byte nick is the
  // shortest that breaks the 64-byte limit named in its message. The first two are valid JSON, an
  // array and a bare string, so they fail for their shape and not in parsing.
  const std::pair<std::string, std::string> cases[] = {
      {"[1, 2]", "not a JSON object"},
      {R"("guid")", "not a JSON object"},
      {R"({"guid": 42})", "\"guid\" is not a text"},
      {R"({"nick": {"a": 1}})", "\"nick\" is not a text"},
      {R"({"nick": ")" + std::string(65, 'n') + R"("})", "\"nick\" is longer than 64 bytes"},
      {R"({"deviceID": ")" + std::string(257, 'd') + R"("})", "\"deviceID\" is longer"},
  };
  for (const auto& [record, fault] : cases) {
    // Asked without a guid that names an account and without a secret, a record that slipped
    // through would be taken for a new player; the count after the loop would show it.
    const auto [code, data] = Ask(server, record);
    EXPECT_EQ(code, 1) << record;
    EXPECT_NE(data.value("error", "").find(fault), std::string::npos) << data.dump();
  }
  EXPECT_EQ(PlayerCount(), 0);
  // A well-formed new player still gets a profile; a request that does not decipher is a 400.
  EXPECT_EQ(Ask(server, R"({"nick": "Ann", "deviceID": "d"})").first, 0);
  // The count moves from 0 to 1, so the zero before it came from the refusals and not from a count
  // that never changes.
  EXPECT_EQ(PlayerCount(), 1);
  std::string reply;
  // Two ways to fail before any method is looked up: text that is no cipher text, and cipher text
  // that opens to a JSON array where the envelope object should be.
  EXPECT_EQ(server.Answer(false, "not cipher text", reply), 400);
  EXPECT_EQ(server.Answer(false, CryptManager::EncryptWith(CryptManager::Password(), "[1]"), reply), 400);
}

TEST_F(BackendHardeningTest, SlowOrOversizedRequestsCannotStarveOtherClients) {
  BackendSettings settings = Settings();
  // Each stalled request promises 1000 body bytes and sends 3, so the server waits for 997 that
  // never come. The short timeout bounds that wait, and the 4096-byte limit is kept small so that
  // a 5000-byte body breaks it.
  settings.ioTimeoutMilliseconds = 300;
  settings.maxRequestBytes = 4096;
  BackendServer server(settings);
  ASSERT_TRUE(server.Start()) << server.lastError();
  // More half-sent requests than the server has worker threads.
  std::vector<int> stalled;
  for (int i = 0; i < 16; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string partial = "POST /ws HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\nabc";
    ASSERT_EQ(::send(fd, partial.data(), partial.size(), 0), ssize_t(partial.size()));
    stalled.push_back(fd);
  }
  httplib::Client client("127.0.0.1", server.port());
  // Far above the server's 300 ms, so a slow machine does not fail the test, while a server that
  // never answers still ends it.
  client.set_read_timeout(std::chrono::seconds(30));
  auto answer = client.Post("/", Envelope("getTime", "{}"), "text/plain");
  // The result is false when no HTTP answer came at all; it has to be checked before the status is
  // read through it.
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
  auto oversized = client.Post("/ws", std::string(5000, 'x'), "text/plain");
  ASSERT_TRUE(oversized);
  EXPECT_EQ(oversized->status, 413);
  // The stalled sockets stay open until both answers are in, so the requests above were served
  // while the others still hung.
  for (int fd : stalled) ::close(fd);
  server.Stop();
}


// Opens a blocking connection to the loopback address. Returns the descriptor, which the caller
// must close, or -1 after closing it here when the connect failed.
int ConnectTo(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 ? fd : (::close(fd), -1);
}

// Senders that drip their headers a line at a time hold a connection each, never the
// others' workers; a chunked body is cut off at the limit like a sized one, the rest of
// it never read.
TEST_F(BackendHardeningTest, DrippingHeadersDelayNobodyAndChunkedBodiesStopAtTheLimit) {
  BackendSettings settings = Settings();
  settings.maxRequestBytes = 4096;
  BackendServer server(settings);
  ASSERT_TRUE(server.Start()) << server.lastError();
  std::vector<int> drippers;
  for (int i = 0; i < 64; ++i) {
    const int fd = ConnectTo(server.port());
    ASSERT_GE(fd, 0);
    // The header block ends only with an empty line, which is never sent, so the server cannot
    // start on the request.
    const std::string start = "POST /ws HTTP/1.1\r\nHost: x\r\n";
    ASSERT_EQ(::send(fd, start.data(), start.size(), MSG_NOSIGNAL), ssize_t(start.size()));
    drippers.push_back(fd);
  }
  // Shared with the drip thread, which reads it before each round; setting it ends the dripping.
  std::atomic<bool> answered{false};
  std::thread drip([&] {
    // Until the normal request is answered (or for at most a minute on a loaded machine).
    for (int line = 0; line < 600 && !answered; ++line) {
      const std::string header = "X-Drip-" + std::to_string(line) + ": 1\r\n";
      // The result is ignored because the server may have closed some of these connections.
      // MSG_NOSIGNAL turns a write to a closed one into an error; without it SIGPIPE would end the
      // whole test program.
      for (int fd : drippers) ::send(fd, header.data(), header.size(), MSG_NOSIGNAL);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(std::chrono::seconds(60));
  auto answer = client.Post("/", Envelope("getTime", "{}"), "text/plain");
  const bool drippersStillThere = !answered.exchange(true);
  // Joined ahead of the asserts: a failing ASSERT returns from the test, and destroying a thread
  // that is still joinable ends the program.
  drip.join();
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(drippersStillThere) << "answered only once the drippers had stopped";
  for (int fd : drippers) ::close(fd);

  const int fd = ConnectTo(server.port());
  ASSERT_GE(fd, 0);
  const std::string head = "POST /ws HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
  ASSERT_EQ(::send(fd, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
  // A chunk's size is written in hexadecimal: 400 is 1024 bytes of data, 1031 with the size line
  // and the closing line break. Four chunks reach the limit of 4096, and the fifth passes it.
  const std::string chunk = "400\r\n" + std::string(1024, 'x') + "\r\n";
  size_t sent = 0;
  constexpr size_t kFlood = size_t(256) << 20;
  while (sent < kFlood) {
    const ssize_t n = ::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL);
    // The server closing the connection makes send fail, which is the expected way out. The loop's
    // own end, at 256 MiB, is reached only if the server keeps taking data.
    if (n <= 0) break;
    sent += size_t(n);
  }
  ::close(fd);
  // The bound is 64 MiB and not 4096 bytes, because send also counts what the kernel's socket
  // buffers on both sides take in after the server has stopped reading.
  EXPECT_LT(sent, kFlood / 4) << "the server went on reading a body past its limit";
  EXPECT_EQ(client.Post("/", Envelope("getTime", "{}"), "text/plain")->status, 200);
  server.Stop();
}

// 200 connections that drip a header line a second: a normal request is answered at
// once meanwhile (its time is printed), and each dripper is closed once its header has
// taken longer than the deadline, so none holds its worker for ever.
TEST_F(BackendHardeningTest, TwoHundredHeaderDrippersAreClosedAtTheirDeadlineAndDelayNobody) {
  BackendSettings settings = Settings();
  // The drippers send a line each second, so none of them is idle for the whole 2 s. What closes
  // them has to be the time their header takes in all.
  settings.headerTimeoutMilliseconds = 2000;
  BackendServer server(settings);
  ASSERT_TRUE(server.Start()) << server.lastError();
  std::vector<int> drippers;
  for (int i = 0; i < 200; ++i) {
    const int fd = ConnectTo(server.port());
    ASSERT_GE(fd, 0);
    const std::string start = "POST /ws HTTP/1.1\r\nHost: x\r\n";
    ASSERT_EQ(::send(fd, start.data(), start.size(), MSG_NOSIGNAL), ssize_t(start.size()));
    drippers.push_back(fd);
  }
  std::atomic<bool> stop{false};
  std::thread drip([&] {
    for (int line = 0; line < 60 && !stop; ++line) {
      const std::string header = "X-Drip-" + std::to_string(line) + ": 1\r\n";
      for (int fd : drippers) ::send(fd, header.data(), header.size(), MSG_NOSIGNAL);
      // The one-second pause is cut into tenths so that setting stop ends the thread within about
      // 100 ms.
      for (int tenth = 0; tenth < 10 && !stop; ++tenth) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  });
  // Gives the server time to take up the 200 connections, so the timed request meets them already
  // in place.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  httplib::Client client("127.0.0.1", server.port());
  client.set_read_timeout(std::chrono::seconds(60));
  // A steady clock, so a change of the system time cannot distort the measured answer time.
  const auto asked = std::chrono::steady_clock::now();
  auto answer = client.Post("/", Envelope("getTime", "{}"), "text/plain");
  const double answeredMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count();
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
  // Past the deadline every dripper finds its connection closed.
  int closed = 0;
  for (int fd : drippers) {
    pollfd p{fd, POLLIN, 0};
    char byte;
    // poll also wakes when the other side closes. recv then gives 0 for an orderly close or -1 for
    // a reset, and both count as closed; a connection still open after 10 s does not.
    if (::poll(&p, 1, 10000) > 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT) <= 0) ++closed;
  }
  // Set only after the count, so the drippers went on sending while their connections were closed.
  stop = true;
  drip.join();
  // Closed only after the join: the thread might otherwise write to a descriptor number the system
  // has given to something else.
  for (int fd : drippers) ::close(fd);
  EXPECT_EQ(closed, 200);
  std::printf("200 header drippers: a normal request answered in %.0f ms; %d drippers closed at the 2 s deadline\n",
              answeredMs, closed);
  server.Stop();
}

// The guid is public (every room member and chat peer sees it): only the device secret
// the backend gave the account with it reads or changes the account, and the profile
// answer carries a ticket the other services can check.
TEST_F(BackendHardeningTest, OnlyTheAccountsDeviceSecretReachesItAndTheProfileCarriesItsTicket) {
  BackendSettings settings = Settings();
  // The same key signs the tickets in the server and checks them here, as another service holding
  // the key would.
  settings.sessionKey = "a key of the services for tests";
  BackendServer server(settings);
  ASSERT_TRUE(server.Open()) << server.lastError();
  // A record with a deviceID and no guid makes a new account; this first answer is the one that
  // carries the device secret.
  const auto [created, profile] = Ask(server, R"({"deviceID": "phone"})");
  ASSERT_EQ(created, 0);
  const std::string guid = profile.at("guid"), secret = profile.value("deviceSecret", "");
  ASSERT_EQ(secret.size(), 64u);
  const SessionCheck ticket = CheckSessionTicket(settings.sessionKey, profile.value("sessionTicket", ""), UnixNow());
  ASSERT_TRUE(ticket.ok) << ticket.error;
  EXPECT_EQ(ticket.guid, guid);
  // A new account starts without the operator right, which makes the check after SetRights() below
  // meaningful.
  EXPECT_FALSE(ticket.HasRight(kOperatorRight));
  // The store keeps the secret's hash only, and the remembered answers hold no secret.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir / "players.db").c_str(), &db), SQLITE_OK);
  // Looks for the secret as a part of every cell of every row, so a copy inside a longer stored
  // text is found too. NULL cells give no text and are skipped.
  auto anyCellHolds = [&](const char* sql) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    bool found = false;
    while (sqlite3_step(s) == SQLITE_ROW)
      for (int c = 0; c < sqlite3_column_count(s); ++c)
        if (const auto* text = sqlite3_column_text(s, c))
          found = found || std::string(reinterpret_cast<const char*>(text)).find(secret) != std::string::npos;
    sqlite3_finalize(s);
    return found;
  };
  EXPECT_FALSE(anyCellHolds("SELECT * FROM players"));
  EXPECT_FALSE(anyCellHolds("SELECT * FROM answered_requests"));
  sqlite3_close(db);

  const std::string byGuid = R"({"guid": ")" + guid + R"(", "nickname": "Thief"})";
  // No secret at all, one that is too short, and one of the right length: the real secret without
  // its first character and with a "0" added at the end. The last shows that the length alone does
  // not open the account.
  for (const std::string& wrong : {std::string(), std::string("0123"), secret.substr(1) + "0"}) {
    // A call that reads the account and calls that change it must be refused alike.
    for (const char* method : {"player_load", "player_updatenickname", "player_duplicateExp"}) {
      const auto [code, data] = Ask(server, byGuid, wrong, method);
      EXPECT_EQ(code, 1) << method;
      EXPECT_NE(data.value("error", "").find("device secret"), std::string::npos) << data.dump();
      EXPECT_FALSE(data.contains("coins")) << "nothing of the profile is read out";
    }
  }
  // The same record goes through with the right secret, so the refusals above were due to the
  // secret alone.
  EXPECT_EQ(Ask(server, byGuid, secret, "player_updatenickname").first, 0);
  const auto [loaded, again] = Ask(server, R"({"guid": ")" + guid + R"("})", secret);
  ASSERT_EQ(loaded, 0);
  // The new name is read back by a second load, which shows that the update was stored.
  EXPECT_EQ(again.value("nickName", ""), "Thief");
  EXPECT_FALSE(again.contains("deviceSecret")) << "the secret is handed out once";
  EXPECT_TRUE(CheckSessionTicket(settings.sessionKey, again.value("sessionTicket", ""), UnixNow()).ok);

  // Rights come from the account record.
  ASSERT_TRUE(server.SetRights(guid, "operator"));
  // Rights are written into a ticket when it is made, so a fresh load is needed to see the change;
  // the tickets handed out before do not gain it.
  const SessionCheck op =
      CheckSessionTicket(settings.sessionKey, Ask(server, R"({"guid": ")" + guid + R"("})", secret).second.value("sessionTicket", ""), UnixNow());
  EXPECT_TRUE(op.HasRight(kOperatorRight));
}

}  // namespace
}  // namespace ht
