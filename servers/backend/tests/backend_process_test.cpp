// The backend as its own process, killed in the middle of a burst of profile changes and
// started again on its database: no answered change is lost and the client's repeats
// apply nothing twice.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "client/foundation/events_manager.h"
#include "client/profile/tests/profile_fixture.h"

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
    pid = ::fork();
    if (pid == 0) {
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
