// hollowtide-packs: the asset-pack service on loopback.
//
//   hollowtide-packs [--port N] [--data DIR] [--rate BYTES_PER_SECOND] [--faults SCRIPT]
//                    [--slow-start MS]
//
// --port 0 takes any free port; the line "serving on http://127.0.0.1:N/" names it. The
// packs are built from DIR (default: HT_DATA_DIR, else "data"); the fault script's form
// is described in pack_server.h (e.g. "item:503,offers:reset,news:hash").
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "servers/packs/pack_server.h"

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
int Usage() {
  std::fprintf(stderr,
               "usage: hollowtide-packs [--port N] [--data DIR] [--rate BYTES_PER_SECOND] [--faults SCRIPT] "
               "[--slow-start MS]\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  ht::PackServerSettings settings;
  const char* env = std::getenv("HT_DATA_DIR");
  settings.dataRoot = env != nullptr && *env != '\0' ? env : "data";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return Usage();
    const char* value = argv[++i];
    long long n = 0;
    if (arg == "--port") {
      if (!Number(value, 0, 65535, n)) return Usage();
      settings.port = static_cast<int>(n);
    } else if (arg == "--data") {
      settings.dataRoot = value;
    } else if (arg == "--rate") {
      if (!Number(value, 0, 1ll << 40, n)) return Usage();
      settings.bytesPerSecond = static_cast<uint64_t>(n);
    } else if (arg == "--slow-start") {
      if (!Number(value, 0, 600000, n)) return Usage();
      settings.slowStartMilliseconds = static_cast<int>(n);
    } else if (arg == "--faults") {
      std::string error;
      if (!ht::ParsePackFaults(value, settings.faults, error)) {
        std::fprintf(stderr, "hollowtide-packs: %s\n", error.c_str());
        return 2;
      }
    } else {
      return Usage();
    }
  }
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
