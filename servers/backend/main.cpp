// hollowtide-backend: the local version service and backend on loopback.
//
//   hollowtide-backend [--port N] [--db FILE] [--key-file FILE] [--data DIR]
//                      [--min-local-match-seconds N] [--min-online-match-seconds N]
//
// --min-local-match-seconds: the least time from a local match's start to its result
// (default 30; a client that runs its clock faster than the wall's, as the headless
// autoplay does, needs less). --min-online-match-seconds: the same from an online
// match's start (default 30; tests whose catalogue makes matches last seconds need less).
//
// The key file (default hollowtide-services.key in the working directory) holds the
// key that signs session tickets and checks the platform sign-in's proof when an
// account is linked; the multiplayer and chat services read the same file. The first
// service to start makes it when it is missing.
//
// The cipher's pass phrase comes from HT_CRYPT_PASSWORD (default: the client's), never
// from the command line, where other users of the machine could read it. The catalogue
// that "game_info" hands out is catalogue/game_info.json of the game's data folder
// (--data, else HT_DATA_DIR, else the checkout's data/ found from the program's own
// place); the data versions the feed announces for it are those of
// catalogue/data_versions.json there (raise a part's number when its data changes, and
// clients download that part again).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/crypto/crypt_manager.h"
#include "servers/backend/backend_server.h"
#include "platform/paths/data_folder.h"
#include "platform/paths/program_options.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;

const char* const kUsage =
    "usage: hollowtide-backend [--port N] [--db FILE] [--key-file FILE] [--data DIR]\n"
    "                          [--min-local-match-seconds N] [--min-online-match-seconds N]\n"
    "  --port N         the loopback port (default 8080; 0: any free one, named on stderr)\n"
    "  --db FILE        the SQLite database of accounts and profiles (default hollowtide-backend.db)\n"
    "  --key-file FILE  the services' shared key, made when missing (default hollowtide-services.key)\n"
    "  --data DIR       the game's content (default $HT_DATA_DIR, else the data/ of the checkout\n"
    "                   the program was built in, else data/ under the working directory)\n"
    "  --min-local-match-seconds N  the least time from a local match's start to its result\n"
    "                   (default 30)\n"
    "  --min-online-match-seconds N  the least time from an online match's start (its first\n"
    "                   seat in the relay) to its result (default 30)\n";

// Reads the data versions; a file that is missing or unreadable leaves every version 1.
void ReadDataVersions(ht::BackendSettings& settings) {
  const auto file = ht::DefaultDataRoot() / "catalogue" / "data_versions.json";
  std::ifstream in(file);
  if (!in) return;
  const auto versions = nlohmann::json::parse(in, nullptr, false);
  if (!versions.is_object()) {
    std::fprintf(stderr, "hollowtide-backend: %s is not a JSON object; data versions stay 1\n", file.c_str());
    return;
  }
  auto read = [&](const char* key, int32_t& field) {
    if (auto it = versions.find(key); it != versions.end() && it->is_number_integer()) field = it->get<int32_t>();
  };
  read("versionData", settings.versionData);
  const char* const parts[] = {"gameplay", "economy", "characters", "weapons", "maps", "items", "seasons"};
  for (size_t i = 0; i < settings.partVersions.size(); ++i) read(parts[i], settings.partVersions[i]);
}
void OnSignal(int) { stopRequested = 1; }
}  // namespace

int main(int argc, char** argv) {
  const ht::ProgramUsage usage{"hollowtide-backend", kUsage};
  std::vector<ht::ProgramOption> options;
  if (const int status = ht::ReadProgramOptions(
          usage, argc, argv, {"--port", "--db", "--key-file", "--data", "--min-local-match-seconds",
                                   "--min-online-match-seconds"}, options);
      status >= 0)
    return status;
  ht::BackendSettings settings;
  settings.port = 8080;
  settings.database = "hollowtide-backend.db";
  settings.keyFile = "hollowtide-services.key";
  std::string dataFolder;
  for (const auto& [name, value] : options) {
    long long number = 0;
    if (name == "--port") {
      if (!ht::ParseInteger(value, 0, 65535, number))
        return usage.Refuse("--port needs a number from 0 to 65535 (0: any free one)");
      settings.port = static_cast<int>(number);
    } else if (name == "--db") {
      settings.database = value;
    } else if (name == "--key-file") {
      settings.keyFile = value;
    } else if (name == "--min-local-match-seconds" || name == "--min-online-match-seconds") {
      if (!ht::ParseInteger(value, 0, 3600, number)) return usage.Refuse(name + " needs a number from 0 to 3600");
      (name == "--min-local-match-seconds" ? settings.minLocalMatchSeconds : settings.minOnlineMatchSeconds) = number;
    } else {
      dataFolder = value;
    }
  }
  ht::UseDataFolder(dataFolder);
  ht::CryptManager::LoadPasswordSetting();
  ReadDataVersions(settings);
  ht::BackendServer server(settings);
  // The handler only raises a flag (stopping the server is not safe inside a signal
  // handler); the server listens on its own thread from before the line that names the
  // port, so a signal that comes right after that line is never lost.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  if (!server.Start()) {
    std::fprintf(stderr, "hollowtide-backend: %s\n", server.lastError().c_str());
    return 1;
  }
  std::fprintf(stderr, "hollowtide-backend: serving on http://127.0.0.1:%d/\n", server.port());
  while (!stopRequested) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  server.Stop();
  return 0;
}
