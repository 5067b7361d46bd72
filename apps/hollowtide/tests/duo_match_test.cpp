// Two hollowtide processes with the three services on loopback, each service and client a
// process of its own on free ports: both choose duos, meet in one room through
// matchmaking, play the match to its end and post their results. The content is the
// game's with a short portal (the match ends by time within half a minute of real play).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace ht::test {
namespace {

namespace fs = std::filesystem;

struct Child {
  pid_t pid = -1;
  fs::path out, err;
};

Child Spawn(const std::vector<std::string>& args, const fs::path& out, const fs::path& err,
            const std::string& dataDir) {
  Child c{-1, out, err};
  c.pid = fork();
  if (c.pid == 0) {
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

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The port a service names in its log ("127.0.0.1:PORT"), waited for.
int PortOf(const fs::path& log) {
  static const std::regex port("127\\.0\\.0\\.1:([0-9]+)");
  for (int i = 0; i < 200; ++i) {
    std::smatch m;
    const std::string text = ReadAll(log);
    if (std::regex_search(text, m, port)) return std::stoi(m[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return 0;
}

bool WaitExit(pid_t pid, int seconds, int& status) {
  for (int i = 0; i < seconds * 20; ++i) {
    if (waitpid(pid, &status, WNOHANG) == pid) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

TEST(DuoMatch, TwoClientsMeetThroughMatchmakingPlayTheMatchToItsEndAndBothPostTheirResults) {
#if defined(__SANITIZE_ADDRESS__)
  // The clients follow the relay's wall-clock pace; built with AddressSanitizer they
  // simulate too slowly to keep it, so the match cannot end in time. The road's
  // memory safety is covered there by the multiplayer road's own multi-process tests.
  GTEST_SKIP() << "real-time match: too slow under AddressSanitizer";
#endif
  const fs::path dir = fs::temp_directory_path() / ("ht-duo-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path data = dir / "data";
  fs::copy(fs::path(HT_SOURCE_DIR) / "data", data, fs::copy_options::recursive);
  {
    const fs::path file = data / "catalogue" / "game_info.json";
    nlohmann::ordered_json catalogue = nlohmann::ordered_json::parse(ReadAll(file));
    catalogue["gameplay"]["waitMatchmaking"] = 2;
    for (auto& map : catalogue["listMaps"]) {
      map["portalTimeNotification"] = 3;
      map["portalTimeAppear"] = 2;
      map["portalTimeEnd"] = 5;
    }
    std::ofstream(file) << catalogue.dump(1);
  }

  std::vector<Child> services = {
      Spawn({HT_BACKEND_PROGRAM, "--port", "0", "--db", (dir / "backend.db").string(), "--key-file",
             (dir / "services.key").string()},
            dir / "backend.out",
            dir / "backend.log", data.string()),
      Spawn({HT_MP_SERVER, "--port", "0", "--key-file", (dir / "services.key").string()}, dir / "multiplayer.log", dir / "multiplayer.err", data.string()),
      Spawn({HT_CHAT_PROGRAM, "--port", "0", "--key-file", (dir / "services.key").string()}, dir / "chat.log",
            dir / "chat.err", data.string()),
      Spawn({HT_PACKS_PROGRAM, "--port", "0", "--data", data.string()}, dir / "packs.out", dir / "packs.log",
            data.string())};
  struct Stop {
    std::vector<Child>& children;
    ~Stop() {
      for (auto& c : children)
        if (c.pid > 0) kill(c.pid, SIGTERM);
      for (auto& c : children)
        if (c.pid > 0) waitpid(c.pid, nullptr, 0);
    }
  } stop{services};
  const int backend = PortOf(dir / "backend.log"), multiplayer = PortOf(dir / "multiplayer.log"),
            chat = PortOf(dir / "chat.log"), packs = PortOf(dir / "packs.log");
  ASSERT_TRUE(backend > 0 && multiplayer > 0 && chat > 0 && packs > 0) << ReadAll(dir / "backend.log");

  std::vector<Child> clients;
  for (const char* name : {"one", "two"}) {
    clients.push_back(Spawn({HT_CLIENT_PROGRAM, "--autoplay", "--mode", "duos", "--json", "--data", data.string(),
                             "--backend", "http://127.0.0.1:" + std::to_string(backend) + "/", "--multiplayer",
                             "127.0.0.1:" + std::to_string(multiplayer), "--chat",
                             "127.0.0.1:" + std::to_string(chat), "--packs",
                             "http://127.0.0.1:" + std::to_string(packs) + "/", "--user-data", (dir / name).string()},
                            dir / (std::string(name) + ".json"), dir / (std::string(name) + ".err"), data.string()));
  }
  std::vector<nlohmann::json> summaries;
  for (auto& c : clients) {
    int status = 0;
    const bool ended = WaitExit(c.pid, 240, status);
    if (!ended) kill(c.pid, SIGKILL), waitpid(c.pid, nullptr, 0);
    c.pid = -1;
    ASSERT_TRUE(ended) << "the client did not finish";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    summaries.push_back(nlohmann::json::parse(ReadAll(c.out)));
  }
  std::set<std::string> guids;
  for (const auto& s : summaries) {
    ASSERT_TRUE(s["match"].is_object()) << s.dump();
    EXPECT_EQ(s["match"]["roomPlayers"], 2);
    EXPECT_EQ(s["profileAfter"]["totalGames"], 1) << "the results were posted and merged";
    guids.insert(s["profileAfter"]["guid"].get<std::string>());
  }
  EXPECT_EQ(summaries[0]["match"]["room"], summaries[1]["match"]["room"]) << "one room, one match";
  EXPECT_EQ(guids.size(), 2u);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ht::test
