// hollowtide-multiplayer: the local real-time multiplayer service with each
// room's input relay, on 127.0.0.1 only.
//
//   hollowtide-multiplayer [--port N] [--relay-rate TICKS_PER_SECOND] [--key-file FILE]
//
// The key file (default hollowtide-services.key in the working directory, made when
// missing) is the one the backend signs session tickets with.
//
// It prints "hollowtide-multiplayer: listening on 127.0.0.1:PORT" once ready
// (with --port 0 the port is a free one), then serves until SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/crypto/signed_token.h"
#include "platform/paths/program_options.h"
#include "servers/multiplayer/multiplayer_server.h"

namespace {
ht::mp::MultiplayerServer* running = nullptr;
void OnSignal(int) {
  if (running != nullptr) running->Stop();
}
const char* const kUsage =
    "usage: hollowtide-multiplayer [--port N] [--relay-rate TICKS_PER_SECOND] [--key-file FILE]\n"
    "  --port N          the loopback port (default 5055; 0: any free one, named on stdout)\n"
    "  --relay-rate R    the ticks a second each room's relay confirms (1 to 1000)\n"
    "  --key-file FILE   the services' shared key that checks session tickets, made when\n"
    "                    missing (default hollowtide-services.key)\n";
}  // namespace

int main(int argc, char** argv) {
  const ht::ProgramUsage usage{"hollowtide-multiplayer", kUsage};
  std::vector<ht::ProgramOption> options;
  if (const int status = ht::ReadProgramOptions(usage, argc, argv, {"--port", "--relay-rate", "--key-file"}, options);
      status >= 0)
    return status;
  ht::mp::MultiplayerServerSettings settings;
  settings.port = 5055;
  std::string keyFile = "hollowtide-services.key";
  for (const auto& [name, value] : options) {
    long long number = 0;
    if (name == "--key-file") {
      keyFile = value;
    } else if (name == "--port") {
      if (!ht::ParseInteger(value, 0, 65535, number)) return usage.Refuse("--port needs a number from 0 to 65535");
      settings.port = uint16_t(number);
    } else {
      if (!ht::ParseInteger(value, 1, 1000, number)) return usage.Refuse("--relay-rate needs a number from 1 to 1000");
      settings.relayTickRate = int(number);
    }
  }
  try {
    settings.sessionKey = ht::LoadOrCreateKeyFile(keyFile);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hollowtide-multiplayer: %s\n", e.what());
    return 1;
  }
  settings.log = [](const std::string& line) { std::fprintf(stderr, "hollowtide-multiplayer: %s\n", line.c_str()); };
  ht::mp::MultiplayerServer server(settings);
  if (!server.Start()) {
    std::fprintf(stderr, "hollowtide-multiplayer: %s\n", server.LastError().c_str());
    return 1;
  }
  running = &server;
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  std::printf("hollowtide-multiplayer: listening on 127.0.0.1:%u\n", unsigned(server.Port()));
  std::fflush(stdout);
  server.Run();
  return 0;
}
