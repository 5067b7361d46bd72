// hollowtide-packs: the asset-pack service on loopback.
//
//   hollowtide-packs [--port N] [--data DIR] [--rate BYTES_PER_SECOND] [--faults SCRIPT]
//                    [--slow-start MS]
//
// --port 0 takes any free port; the line "serving on http://127.0.0.1:N/" names it. The
// packs are built from DIR (default: HT_DATA_DIR, else the checkout's data/); the fault
// script's form is described in pack_server.h (e.g. "item:503,offers:reset,news:hash").
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "servers/packs/pack_server.h"
#include "platform/paths/data_folder.h"

namespace {
ht::PackServer* running = nullptr;
void OnSignal(int) {
  if (running != nullptr) running->Stop();
}
bool Number(const char* text, long long low, long long high, long long& value) {
  char* end = nullptr;
  value = std::strtoll(text, &end, 10);
  return end != text && *end == '\0' && value >= low && value <= high;
}
const char* const kUsage =
    "usage: hollowtide-packs [--port N] [--data DIR] [--rate BYTES_PER_SECOND] [--faults SCRIPT]\n"
    "                        [--slow-start MS]\n"
    "  --port N            the loopback port (0: any free one, named on stderr)\n"
    "  --data DIR          the content the packs are built from (default $HT_DATA_DIR, else the\n"
    "                      data/ of the checkout the program was built in)\n"
    "  --rate B            bytes per second served to each download (0: unthrottled)\n"
    "  --faults SCRIPT     faults to play, e.g. \"item:503,offers:reset,news:hash\"\n"
    "  --slow-start MS     wait this long before the first byte of each answer\n";
int Usage(const std::string& why) {
  std::fprintf(stderr, "hollowtide-packs: %s\n%s", why.c_str(), kUsage);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  ht::PackServerSettings settings;
  std::string dataFolder;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
    if (arg != "--port" && arg != "--data" && arg != "--rate" && arg != "--slow-start" && arg != "--faults")
      return Usage("unknown option " + arg);
    if (i + 1 >= argc) return Usage(arg + " needs a value");
    const char* value = argv[++i];
    long long n = 0;
    if (arg == "--port") {
      if (!Number(value, 0, 65535, n)) return Usage("--port needs a number from 0 to 65535");
      settings.port = static_cast<int>(n);
    } else if (arg == "--data") {
      dataFolder = value;
    } else if (arg == "--rate") {
      if (!Number(value, 0, 1ll << 40, n)) return Usage("--rate needs a number of bytes per second");
      settings.bytesPerSecond = static_cast<uint64_t>(n);
    } else if (arg == "--slow-start") {
      if (!Number(value, 0, 600000, n)) return Usage("--slow-start needs milliseconds from 0 to 600000");
      settings.slowStartMilliseconds = static_cast<int>(n);
    } else if (arg == "--faults") {
      std::string error;
      if (!ht::ParsePackFaults(value, settings.faults, error)) {
        std::fprintf(stderr, "hollowtide-packs: %s\n", error.c_str());
        return 2;
      }
    }
  }
  settings.dataRoot = ht::FindDataFolder(dataFolder);
  ht::PackServer server(settings);
  running = &server;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::string error;
  if (!server.Run(
          [&server](int port) {
            std::fprintf(stderr, "hollowtide-packs: %zu packs; serving on http://127.0.0.1:%d/\n",
                         server.manifest().size(), port);
          },
          error)) {
    std::fprintf(stderr, "hollowtide-packs: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
