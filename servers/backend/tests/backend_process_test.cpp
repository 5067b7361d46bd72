// The backend as its own process, killed in the middle of a burst of profile changes and
// started again on its database: no answered change is lost and the client's repeats
// apply nothing twice. Attacked by a client with an account of its own, it refuses and
// logs what that account cannot show it is owed, and its players play on.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include "client/foundation/events_manager.h"
#include "client/profile/tests/profile_fixture.h"
#include "platform/crypto/crypt_manager.h"
#include "platform/crypto/match_proof.h"
#include "platform/crypto/session_ticket.h"
#include "platform/crypto/signed_token.h"

namespace ht {
namespace {

int FreePort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  socklen_t length = sizeof(address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool Listening(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
  ::close(fd);
  return ok;
}

class BackendProcess {
 public:
  BackendProcess(int listenPort, std::string databaseFile) : port(listenPort), database(std::move(databaseFile)) {}
  ~BackendProcess() { Kill(); }
  bool Start() {
    const pid_t parent = ::getpid();
    pid = ::fork();
    if (pid == 0) {
      // It dies with the test's process, so a test that crashes leaves no backend running.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      ::setenv("HT_DATA_DIR", HT_SOURCE_DIR "/data", 1);
      // The process's log lines go to a file beside its database, which tests read.
      const std::string logFile = database + ".log";
      if (FILE* log = std::fopen(logFile.c_str(), "a")) ::dup2(::fileno(log), 2);
      const std::string portText = std::to_string(port);
      const std::string keyFile = database + ".key";
      ::execl(HT_BACKEND_PROGRAM, HT_BACKEND_PROGRAM, "--port", portText.c_str(), "--db", database.c_str(),
              "--key-file", keyFile.c_str(), "--min-local-match-seconds", "0", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int i = 0; i < 500; ++i) {
      if (Listening(port)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  void Kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
  }
  std::string VersionUrl() const { return fmt::format("http://127.0.0.1:{}/", port); }
  std::string Log() const {
    std::ifstream in(database + ".log");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

 private:
  int port;
  std::string database;
  pid_t pid = -1;
};

class BackendProcessTest : public test::ProfileTest {
 protected:
  // Frames that advance with real time, as the game's would, so the transport's one
  // second between repeats is a real second.
  template <class Done>
  bool RunRealTime(Done done, double seconds) {
    auto last = std::chrono::steady_clock::now();
    const auto end = last + std::chrono::duration<double>(seconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const auto now = std::chrono::steady_clock::now();
      engine->RunFrame(std::chrono::duration<double>(now - last).count());
      last = now;
    }
    return true;
  }
};

TEST_F(BackendProcessTest, KillingTheBackendMidBurstLosesNoAnsweredChangeAndAppliesNoneTwice) {
  const int port = FreePort();
  BackendProcess backend(port, (dataDir / "process.db").string());
  ASSERT_TRUE(backend.Start());
  ASSERT_TRUE(StartUp(backend.VersionUrl()));
  player->gameModeSelected(GameExtraData::GameMode::Solo);
  GameInfoManager::dataExtra().idMap = 2;

  int finished = 0;
  EventsManager::OnChangePlayerFinishGame.Subscribe({this, 1, [&] { ++finished; }});
  constexpr int kMatches = 12;
  // Twelve local matches, each named by the id the backend gave it at its start (the
  // matches here last no time: the process takes results at once); then their results
  // in one burst.
  std::vector<std::string> matches;
  for (int i = 0; i < kMatches; ++i) {
    player->StartLocalMatch(2);
    ASSERT_TRUE(RunRealTime([&] { return !player->LocalMatchId().empty(); }, 10));
    matches.push_back(player->LocalMatchId());
  }
  for (int i = 0; i < kMatches; ++i) {
    player->SetLocalMatchId(matches[size_t(i)]);
    player->SendFinishGameData(10, 2, 10, 1, 2 + i % 10);
  }
  // Some answers arrive, then the backend dies with the rest queued or open.
  ASSERT_TRUE(RunRealTime([&] { return finished >= 4; }, 20));
  backend.Kill();
  const int answeredBeforeKill = finished;
  RunRealTime([] { return false; }, 0.3);
  ASSERT_TRUE(backend.Start());
  // The transport's repeats reach the new process; the requests whose repeats ran out
  // during the outage are given up (these results ask for no error box).
  auto lastChange = std::chrono::steady_clock::now();
  int seen = finished;
  RunRealTime(
      [&] {
        if (finished != seen) {
          seen = finished;
          lastChange = std::chrono::steady_clock::now();
        }
        return finished == kMatches ||
               (std::chrono::steady_clock::now() - lastChange > std::chrono::milliseconds(2500) &&
                !transport->runningWebRequest);
      },
      40);
  EventsManager::OnChangePlayerFinishGame.Unsubscribe({this, 1, nullptr});
  EXPECT_GT(finished, answeredBeforeKill) << "no repeat reached the restarted backend";
  std::printf("%d of %d matches answered, %d before the kill\n", finished, kMatches, answeredBeforeKill);
  EXPECT_EQ(player->data.totalGames, finished);

  // The backend holds exactly the answered matches: none lost, none counted twice.
  Restart();
  ASSERT_TRUE(StartUp(backend.VersionUrl()));
  EXPECT_EQ(player->data.totalGames, finished);
  EXPECT_EQ(player->data.charactersManager.GetKid(0)->totalGames, finished);
  EXPECT_EQ(player->data.totalKills, finished);
}

// The guid is public: a second device that names it with no device secret, or with one
// of its own making, reads and renames nothing, and the backend logs each refusal.
TEST_F(BackendProcessTest, AGuidWithNoOrAWrongDeviceSecretReadsAndChangesNothing) {
  const int port = FreePort();
  BackendProcess backend(port, (dataDir / "secrets.db").string());
  ASSERT_TRUE(backend.Start());
  ASSERT_TRUE(StartUp(backend.VersionUrl()));
  const std::string guid = player->data.guid, secret = WebrequestManager::deviceSecret, nick = player->data.nickName;
  ASSERT_FALSE(secret.empty());
  for (const std::string& claimed : {std::string(), std::string(64, '0')}) {
    WebrequestManager::deviceSecret = claimed;
    player->UpdateNickName("Renamed", nullptr);
    RunRealTime([] { return false; }, 0.2);
    ASSERT_TRUE(RunRealTime([&] { return !transport->runningWebRequest; }, 20));
    EXPECT_NE(player->data.nickName, "Renamed") << (claimed.empty() ? "no secret" : "a wrong secret");
  }
  EXPECT_NE(backend.Log().find("refused: no device secret with the guid"), std::string::npos) << backend.Log();
  EXPECT_NE(backend.Log().find("refused: the device secret does not match the guid"), std::string::npos) << backend.Log();
  // The account's own device finds it as it was.
  WebrequestManager::deviceSecret = secret;
  Restart();
  ASSERT_TRUE(StartUp(backend.VersionUrl()));
  EXPECT_EQ(player->data.guid, guid);
  EXPECT_EQ(player->data.nickName, nick);
}

// An attacker's own account against the backend process, over HTTP as any client would
// speak it: 203 solo wins of rooms it made up (each a name and seed of its own), a win
// with a proof signed by another key, a win of a real match reported seconds after it
// began, mission progress past what the matches it played can give, and a second double
// experience while the first runs. Each is refused with a line in the backend's log and
// changes nothing; what one real match gives is taken; meanwhile a player on the game's
// client plays on, and its match counts.
TEST_F(BackendProcessTest, MadeUpMatchResultsMissionProgressAndASecondDoubleExperienceAreRefusedWhileAPlayerPlaysOn) {
  const int port = FreePort();
  const std::string database = (dataDir / "attacks.db").string();
  BackendProcess backend(port, database);
  ASSERT_TRUE(backend.Start());
  ASSERT_TRUE(StartUp(backend.VersionUrl()));
  const std::string key = LoadOrCreateKeyFile(database + ".key");  // the services' key, made by the backend

  httplib::Client http("127.0.0.1", port);
  http.set_read_timeout(std::chrono::seconds(30));
  using Json = nlohmann::json;
  auto ask = [&](const std::string& method, const Json& record, const std::string& secret) -> std::pair<int, Json> {
    Json envelope = {{"method", method}, {"deviceSecret", secret},
                     {"data", CryptManager::EncryptWith(CryptManager::Password(), record.dump())}};
    auto answer = http.Post("/ws", CryptManager::EncryptWith(CryptManager::Password(), envelope.dump()), "text/plain");
    if (!answer || answer->status != 200) return {-1, Json()};
    const Json j = Json::parse(CryptManager::DecryptWith(CryptManager::Password(), answer->body));
    return {j.at("code").get<int>(), Json::parse(j.at("data").get<std::string>())};
  };
  const auto [made, account] = ask("player_load", {{"deviceID", "attacker-phone"}}, "");
  ASSERT_EQ(made, 0);
  const std::string guid = account.at("guid"), secret = account.value("deviceSecret", "");
  auto win = [&](int i) {
    return Json{{"guid", guid}, {"idMap", 2}, {"totalVictories", i}, {"totalKills", 0}, {"exp", 100},
                {"points", 10}, {"coins", 50}, {"kills", 3}, {"rank", 1}, {"gameMode", 0},
                {"challenges", Json::array()}, {"roomName", "made-up-" + std::to_string(i)}, {"seed", 1000 + i}};
  };
  int refused = 0;
  for (int i = 0; i < 203; ++i) refused += ask("player_finishgamedata", win(i), secret).first == 1;
  EXPECT_EQ(refused, 203);
  Json forged = win(203);
  forged["matchProof"] =
      IssueMatchProof("not the services' key at all", guid, "made-up-203", 1203, UnixNow() - 600, UnixNow() + 600);
  EXPECT_EQ(ask("player_finishgamedata", forged, secret).first, 1);

  // Task 3 of a new account: three matches played (one step a match). Before any match,
  // one match's worth is all it may show, and only once until a match is taken.
  auto progress = [&](int32_t value) {
    return ask("player_updatechallenge",
               {{"guid", guid}, {"challenges", Json::array({{{"id", 3}, {"progress", value}, {"type", 2}}})}}, secret)
        .first;
  };
  EXPECT_EQ(progress(3), 1) << "the whole task at once";
  EXPECT_EQ(progress(1), 0) << "the match being played";
  EXPECT_EQ(progress(2), 1) << "a second match's step with no match taken";
  // A real match of the attacker's, as the multiplayer service proves it: reported 2 s
  // after the match began it is refused; reported when a match can have ended it counts,
  // once, and the task may move one step more.
  auto real = [&](int i, int64_t startedAgo) {
    Json match = win(i);
    match["matchProof"] = IssueMatchProof(key, guid, match["roomName"].get<std::string>(), 1000 + i,
                                          UnixNow() - startedAgo, UnixNow() + 600);
    return match;
  };
  EXPECT_EQ(ask("player_finishgamedata", real(300, 2), secret).first, 1) << "a match of 2 s";
  EXPECT_EQ(ask("player_finishgamedata", real(301, 600), secret).first, 0) << "a match of 10 minutes";
  EXPECT_EQ(ask("player_finishgamedata", real(301, 600), secret).first, 1) << "the same match again";
  EXPECT_EQ(progress(3), 1) << "two steps after one match";
  EXPECT_EQ(progress(2), 0) << "one step after one match";
  auto adToken = [&] {
    return SignToken(key, "ad-reward", RandomHex(8) + "|DUPLICATE_EXP|" + guid, UnixNow() + 600);
  };
  EXPECT_EQ(ask("player_duplicateExp", {{"guid", guid}, {"adToken", adToken()}}, secret).first, 0);
  EXPECT_EQ(ask("player_duplicateExp", {{"guid", guid}, {"adToken", adToken()}}, secret).first, 1);

  const auto [loaded, profile] = ask("player_load", {{"guid", guid}}, secret);
  ASSERT_EQ(loaded, 0);
  EXPECT_EQ(profile.value("totalGames", -1), 1) << "only the real match counted";
  EXPECT_EQ(profile.value("matchsRemainExp", -1), 3) << "one double experience";
  const Json& tasks = profile["taskManager"]["listChallenges"];
  const auto task = std::find_if(tasks.begin(), tasks.end(), [](const Json& t) { return t.value("id", -1) == 3; });
  ASSERT_NE(task, tasks.end());
  EXPECT_EQ(task->value("progress", -1), 2);
  const std::string log = backend.Log();
  EXPECT_NE(log.find("player_finishgamedata: the online match is not proven: no match proof"), std::string::npos) << log;
  EXPECT_NE(log.find("player_finishgamedata: the online match is not proven: match proof refused"), std::string::npos)
      << log;
  EXPECT_NE(log.find("player_duplicateExp: the double experience still runs"), std::string::npos) << log;
  // (2 s, or 3 when the backend's second turned meanwhile)
  EXPECT_NE(log.find("player_finishgamedata: the online match was reported "), std::string::npos) << log;
  EXPECT_NE(log.find(" s after its start; a match lasts at least 30 s"), std::string::npos) << log;
  EXPECT_NE(log.find("player_finishgamedata: the match's result was accepted already"), std::string::npos) << log;
  EXPECT_NE(log.find("player_updatechallenge: mission 3 of list 2: progress 3 is beyond what a match can give (at most 1)"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("player_updatechallenge: mission 3 of list 2: progress 3 is beyond what a match can give (at most 2)"),
            std::string::npos)
      << log;

  // The player on the game's client plays a match of its own, and it counts.
  player->gameModeSelected(GameExtraData::GameMode::Solo);
  GameInfoManager::dataExtra().idMap = 2;
  int finished = 0;
  EventsManager::OnChangePlayerFinishGame.Subscribe({this, 1, [&] { ++finished; }});
  player->StartLocalMatch(2);
  ASSERT_TRUE(RunRealTime([&] { return !player->LocalMatchId().empty(); }, 10));
  player->SendFinishGameData(10, 2, 10, 1, 2);
  EXPECT_TRUE(RunRealTime([&] { return finished == 1; }, 20));
  EventsManager::OnChangePlayerFinishGame.Unsubscribe({this, 1, nullptr});
  EXPECT_EQ(player->data.totalGames, 1);
}

// The same for the profile operations: a burst of counted videos (each answer carries the
// backend's new count, which the client shows).
TEST_F(BackendProcessTest, KillingTheBackendMidBurstOfOperationsLosesNoAnsweredCountAndCountsNoneTwice) {
  const int port = FreePort();
  BackendProcess backend(port, (dataDir / "operations.db").string());
  ASSERT_TRUE(backend.Start());
  ASSERT_TRUE(StartUp(backend.VersionUrl()));
  auto& screens = HeadlessProfileScreens::Instance();
  constexpr int kVideos = 12;
  std::vector<int32_t> shown;  // the count the client showed after each answer
  for (int i = 0; i < kVideos; ++i) player->UpdateAdsAmount(0);
  auto answers = [&] {
    while (static_cast<int>(shown.size()) < screens.giftBoxRefreshes) shown.push_back(player->data.amountAds);
    return static_cast<int>(shown.size());
  };
  ASSERT_TRUE(RunRealTime([&] { return answers() >= 4; }, 20));
  backend.Kill();
  const int answeredBeforeKill = answers();
  RunRealTime([] { return false; }, 0.3);
  ASSERT_TRUE(backend.Start());
  auto lastChange = std::chrono::steady_clock::now();
  int seen = answers();
  RunRealTime(
      [&] {
        if (answers() != seen) {
          seen = answers();
          lastChange = std::chrono::steady_clock::now();
        }
        return seen == kVideos || (std::chrono::steady_clock::now() - lastChange > std::chrono::milliseconds(2500) &&
                                   !transport->runningWebRequest);
      },
      40);
  EXPECT_GT(answers(), answeredBeforeKill) << "no repeat reached the restarted backend";
  std::printf("%d of %d videos answered, %d before the kill\n", answers(), kVideos, answeredBeforeKill);
  // One more with every answer, never a jump: no request was counted twice.
  for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], static_cast<int32_t>(i) + 1);

  // The backend holds exactly the answered count: none lost, none counted twice.
  const int32_t answered = player->data.amountAds;
  Restart();
  ASSERT_TRUE(StartUp(backend.VersionUrl()));
  EXPECT_EQ(player->data.amountAds, answered);
}

}  // namespace
}  // namespace ht
