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
#include <string>
#include <vector>

#include "servers/packs/pack_server.h"
#include "platform/paths/data_folder.h"
#include "platform/paths/program_options.h"

namespace {
// A signal handler is given nothing but the signal number, so the server it has to stop is reached
// through this pointer. It stays null until main has built the server.
ht::PackServer* running = nullptr;
void OnSignal(int) {
  if (running != nullptr) running->Stop();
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
}  // namespace

int main(int argc, char** argv) {
  const ht::ProgramUsage usage{"hollowtide-packs", kUsage};
  std::vector<ht::ProgramOption> options;
  // A status of zero or more ends the program with that exit code; a negative one means the
  // options were read and the start goes on.
  if (const int status = ht::ReadProgramOptions(usage, argc, argv,
                                                {"--port", "--data", "--rate", "--slow-start", "--faults"}, options);
      status >= 0)
    return status;
  ht::PackServerSettings settings;
  std::string dataFolder;
  for (const auto& [name, value] : options) {
    long long n = 0;
    if (name == "--port") {
      // The range check comes before the cast, so the long long always fits the int port.
      if (!ht::ParseInteger(value, 0, 65535, n)) return usage.Refuse("--port needs a number from 0 to 65535");
      settings.port = static_cast<int>(n);
    } else if (name == "--data") {
      dataFolder = value;
    } else if (name == "--rate") {
      // The ll suffix makes this a 64-bit shift; shifting a 32-bit int by 40 is undefined.
      if (!ht::ParseInteger(value, 0, 1ll << 40, n)) return usage.Refuse("--rate needs a number of bytes per second");
      settings.bytesPerSecond = static_cast<uint64_t>(n);
    } else if (name == "--slow-start") {
      if (!ht::ParseInteger(value, 0, 600000, n)) return usage.Refuse("--slow-start needs milliseconds from 0 to 600000");
      settings.slowStartMilliseconds = static_cast<int>(n);
    } else {
      // Of the names passed to ReadProgramOptions only --faults has no branch above. A new option
      // needs its own branch before this one, or its value would be parsed as a fault script.
      std::string error;
      if (!ht::ParsePackFaults(value, settings.faults, error)) return usage.Refuse(error);
    }
  }
  settings.dataRoot = ht::FindDataFolder(dataFolder);
  ht::PackServer server(settings);
  // Set before the handlers are installed, so a signal they catch finds the server. One that
  // arrives while the packs are still being built is not lost: the flag stays raised and Run ends
  // soon after it starts to listen.
  running = &server;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::string error;
  // Blocks until a stop or a failure. The callback can print the pack count because Run builds the
  // packs before it calls back.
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
