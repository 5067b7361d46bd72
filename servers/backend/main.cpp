// hollowtide-backend: the local version service and backend on loopback.
//
//   hollowtide-backend [--port N] [--db FILE] [--key-file FILE] [--min-local-match-seconds N]
//
// --min-local-match-seconds: the least time from a local match's start to its result
// (default 30; a client that runs its clock faster than the wall's, as the headless
// autoplay does, needs less).
//
// The key file (default hollowtide-services.key in the working directory) holds the
// key that signs session tickets and checks the platform sign-in's proof when an
// account is linked; the multiplayer and chat services read the same file. The first
// service to start makes it when it is missing.
//
// The cipher's pass phrase comes from HT_CRYPT_PASSWORD (default: the client's), never
// from the command line, where other users of the machine could read it. The catalogue
// that "game_info" hands out is catalogue/game_info.json of the game's data folder
// (HT_DATA_DIR, else "data" under the working directory); the data versions the feed
// announces for it are those of catalogue/data_versions.json there (raise a part's
// number when its data changes, and clients download that part again).
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <fstream>

#include <nlohmann/json.hpp>

#include "platform/crypto/crypt_manager.h"
#include "servers/backend/backend_server.h"

namespace {
ht::BackendServer* running = nullptr;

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
void OnSignal(int) {
  if (running != nullptr) running->Stop();
}
}  // namespace

int main(int argc, char** argv) {
  ht::BackendSettings settings;
  settings.port = 8080;
  settings.database = "hollowtide-backend.db";
  settings.keyFile = "hollowtide-services.key";
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--key-file" && i + 1 < argc) {
      settings.keyFile = argv[++i];
    } else if (arg == "--min-local-match-seconds" && i + 1 < argc) {
      char* end = nullptr;
      const long long seconds = std::strtoll(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || seconds < 0 || seconds > 3600) {
        std::fprintf(stderr, "hollowtide-backend: --min-local-match-seconds needs a number from 0 to 3600\n");
        return 2;
      }
      settings.minLocalMatchSeconds = seconds;
    } else if ((arg == "--port" || arg == "--db") && i + 1 < argc) {
      std::string value = argv[++i];
      if (arg == "--port") {
        char* end = nullptr;
        long port = std::strtol(value.c_str(), &end, 10);
        if (end == value.c_str() || *end != '\0' || port < 0 || port > 65535) {
          std::fprintf(stderr, "hollowtide-backend: --port needs a number from 0 to 65535 (0: any free one)\n");
          return 2;
        }
        settings.port = static_cast<int>(port);
      } else {
        settings.database = value;
      }
    } else {
      std::fprintf(stderr, "usage: hollowtide-backend [--port N] [--db FILE] [--key-file FILE] "
                           "[--min-local-match-seconds N]\n");
      return 2;
    }
  }
  ht::CryptManager::LoadPasswordSetting();
  ReadDataVersions(settings);
  ht::BackendServer server(settings);
  running = &server;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  if (!server.Run([](int port) {
        std::fprintf(stderr, "hollowtide-backend: serving on http://127.0.0.1:%d/\n", port);
      })) {
    std::fprintf(stderr, "hollowtide-backend: %s\n", server.lastError().c_str());
    return 1;
  }
  return 0;
}
