// The local backend, multiplayer, chat and asset-pack services, each a process of its own
// on a free loopback port, sharing one key file, on a copy of the game's content whose
// portal comes soon (a match ends by time within half a minute of game time, played at
// four times a person's pace); and the game client run as a process against them. The tests that play online matches as a
// player does use them, through ServiceProcessesTest: a folder of the test's own, the
// services started in it, each client's end waited for and checked.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"

namespace ht::test {

namespace fs = std::filesystem;

struct Child {
  pid_t pid = -1;
  fs::path out, err;
};

inline Child Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
                   const std::string& dataDir) {
  Child c{-1, out, err};
  const pid_t parent = getpid();
  c.pid = fork();
  if (c.pid == 0) {
    // It dies with the test's process: a test that crashes leaves no service running.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(127);
    setenv("HT_DATA_DIR", dataDir.c_str(), 1);
    FILE* o = std::freopen(out.c_str(), "w", stdout);
    FILE* e = std::freopen(err.c_str(), "w", stderr);
    (void)o;
    (void)e;
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  return c;
}

inline std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The port a service names in its log ("127.0.0.1:PORT"), waited for.
inline int PortOf(const fs::path& log) {
  static const std::regex port("127\\.0\\.0\\.1:([0-9]+)");
  for (int i = 0; i < 200; ++i) {
    std::smatch m;
    const std::string text = ReadAll(log);
    if (std::regex_search(text, m, port)) return std::stoi(m[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return 0;
}

inline bool WaitExit(pid_t pid, int seconds, int& status) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

// The online road runs this many times faster than a person plays it: the relay confirms
// this many times the game's 60 ticks a second and each client's game clock follows the
// wall at this pace while it is connected, so the lobby, the match and the screens after it
// take the same game time as at 1 (a match lasts as many ticks) in a quarter of the wall's.
inline constexpr int kOnlinePace = 4;

struct ServiceOptions {
  std::vector<std::string> multiplayer;  // more options for the multiplayer service
  // Changes to the content's catalogue, made after the short portal's.
  std::function<void(nlohmann::ordered_json& catalogue)> catalogue;
  // The relay's and the clients' pace (kOnlinePace unless a test needs a person's).
  int onlinePace = kOnlinePace;
};

class LocalServices {
 public:
  // `dir` is the test's own folder; the content copy goes to dir/data.
  explicit LocalServices(fs::path dir, const ServiceOptions& options = {})
      : dir_(std::move(dir)), pace_(options.onlinePace) {
    data_ = dir_ / "data";
    fs::copy(fs::path(HT_SOURCE_DIR) / "data", data_, fs::copy_options::recursive);
    const fs::path file = data_ / "catalogue" / "game_info.json";
    nlohmann::ordered_json catalogue = nlohmann::ordered_json::parse(ReadAll(file));
    catalogue["gameplay"]["waitMatchmaking"] = 2;
    for (auto& map : catalogue["listMaps"]) {
      map["portalTimeNotification"] = 3;
      map["portalTimeAppear"] = 2;
      map["portalTimeEnd"] = 5;
    }
    if (options.catalogue) options.catalogue(catalogue);
    std::ofstream(file) << catalogue.dump(1);

    const std::string key = (dir_ / "services.key").string();
    std::vector<std::string> multiplayer = {HT_MP_SERVER, "--port", "0", "--key-file", key, "--relay-rate",
                                            std::to_string(60 * options.onlinePace)};
    multiplayer.insert(multiplayer.end(), options.multiplayer.begin(), options.multiplayer.end());
    children_ = {
        // The headless client's clock runs ahead of the wall's: a local match ends in less
        // wall time than the backend asks of one. The catalogue above makes an online match
        // last seconds.
        Spawn({HT_BACKEND_PROGRAM, "--port", "0", "--db", (dir_ / "backend.db").string(), "--key-file", key,
               "--min-local-match-seconds", "0", "--min-online-match-seconds", "0"},
              dir_ / "backend.out", dir_ / "backend.log", data_.string()),
        Spawn(multiplayer, dir_ / "multiplayer.log", dir_ / "multiplayer.err", data_.string()),
        Spawn({HT_CHAT_PROGRAM, "--port", "0", "--key-file", key}, dir_ / "chat.log", dir_ / "chat.err",
              data_.string()),
        Spawn({HT_PACKS_PROGRAM, "--port", "0", "--data", data_.string()}, dir_ / "packs.out", dir_ / "packs.log",
              data_.string())};
    backend_ = PortOf(dir_ / "backend.log");
    multiplayer_ = PortOf(dir_ / "multiplayer.log");
    chat_ = PortOf(dir_ / "chat.log");
    packs_ = PortOf(dir_ / "packs.log");
  }
  ~LocalServices() {
    for (auto& c : children_)
      if (c.pid > 0) kill(c.pid, SIGTERM);
    for (auto& c : children_)
      if (c.pid > 0) waitpid(c.pid, nullptr, 0);
  }
  LocalServices(const LocalServices&) = delete;
  LocalServices& operator=(const LocalServices&) = delete;

  bool ok() const { return backend_ > 0 && multiplayer_ > 0 && chat_ > 0 && packs_ > 0; }
  const fs::path& data() const { return data_; }
  std::string MultiplayerLog() const { return ReadAll(dir_ / "multiplayer.log"); }

  // The game client against these services, its output in dir/NAME.json and NAME.err.
  Child StartClient(const std::string& name, const fs::path& userData, std::vector<std::string> options) const {
    std::vector<std::string> args = {HT_CLIENT_PROGRAM, "--data", data_.string(), "--backend",
                                     "http://127.0.0.1:" + std::to_string(backend_) + "/", "--multiplayer",
                                     "127.0.0.1:" + std::to_string(multiplayer_), "--chat",
                                     "127.0.0.1:" + std::to_string(chat_), "--packs",
                                     "http://127.0.0.1:" + std::to_string(packs_) + "/", "--user-data",
                                     userData.string(), "--online-pace", std::to_string(pace_)};
    args.insert(args.end(), options.begin(), options.end());
    return Spawn(args, dir_ / (name + ".json"), dir_ / (name + ".err"), data_.string());
  }

  // Waits for a client to end (killing it after `seconds`); its --json summary, or null.
  static nlohmann::json Finish(Child& c, int seconds, int& status) {
    status = -1;
    const bool ended = WaitExit(c.pid, seconds, status);
    if (!ended) kill(c.pid, SIGKILL), waitpid(c.pid, nullptr, 0);
    c.pid = -1;
    if (!ended) return nullptr;
    return nlohmann::json::parse(ReadAll(c.out), nullptr, false);
  }

 private:
  fs::path dir_, data_;
  std::vector<Child> children_;
  int backend_ = 0, multiplayer_ = 0, chat_ = 0, packs_ = 0;
  int pace_ = kOnlinePace;
};

// A test of clients as processes against the services: its folder (under the temporary
// one, named after the test, emptied first and removed after), the services started in
// it, and the clients' ends. Skipped under AddressSanitizer: its clients follow the
// relay's wall-clock pace, and built so they simulate too slowly to keep it (the
// multiplayer road's own multi-process tests cover the road's memory safety there).
class ServiceProcessesTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "real-time match: too slow under AddressSanitizer";
#endif
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() / ("ht-" + std::string(test->test_suite_name()) + "-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    // A client a failed check left running goes with the test.
    for (const pid_t pid : clients_)
      if (waitpid(pid, nullptr, WNOHANG) == 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    services_.reset();
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // The services, up on their ports (a failure names the backend's log).
  LocalServices& StartServices(const ServiceOptions& options = {}) {
    services_ = std::make_unique<LocalServices>(dir_, options);
    EXPECT_TRUE(services_->ok()) << ReadAll(dir_ / "backend.log");
    return *services_;
  }
  // A client named `name` on the user data dir/NAME (another with `userData`).
  Child StartClient(const std::string& name, std::vector<std::string> options, const fs::path& userData = {}) {
    Child client = services_->StartClient(name, userData.empty() ? dir_ / name : userData, std::move(options));
    clients_.push_back(client.pid);
    return client;
  }
  // Waits up to `seconds` for the client's end and returns its --json summary; a client
  // that does not end, exits with another status than 0 or prints no summary is a
  // failure naming its stderr, and gives null.
  nlohmann::json Finish(Child& client, int seconds) {
    const fs::path err = client.err;
    int status = 0;
    nlohmann::json summary = LocalServices::Finish(client, seconds, status);
    if (!summary.is_object()) {
      ADD_FAILURE() << err.filename() << " did not end within " << seconds << " s with a summary:\n" << ReadAll(err);
      return nullptr;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
      ADD_FAILURE() << err.filename() << " exited with status " << status << ":\n" << ReadAll(err);
    return summary;
  }

  // Plays a client's --replay file with the simulation alone on the services' content and
  // checks it ends on the verified tick and checksum of a client's summary.
  sim::SimReport ExpectReplayEndsAt(const std::string& replay, const nlohmann::json& verified) {
    std::string error;
    const auto options = sim::ParseSimOptions({"--from-replay", replay, "--data", services_->data().string()}, error);
    if (!options) {
      ADD_FAILURE() << error;
      return {};
    }
    std::ostringstream out;
    sim::SimReport played = sim::RunMatch(*options, sim::MakeHollowtideAdapter(), nullptr, out);
    EXPECT_EQ(played.error, "");
    EXPECT_EQ(played.ticks, verified["tick"].get<int>());
    EXPECT_EQ(fmt::format("{:016x}", played.checksum), verified["checksum"].get<std::string>());
    return played;
  }

  fs::path dir_;
  std::unique_ptr<LocalServices> services_;
  std::vector<pid_t> clients_;
};

}  // namespace ht::test
