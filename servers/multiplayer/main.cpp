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
#include <cstdlib>
#include <string>

#include "platform/crypto/signed_token.h"
#include "servers/multiplayer/multiplayer_server.h"

namespace {
ht::mp::MultiplayerServer* running = nullptr;
void OnSignal(int) {
  if (running != nullptr) running->Stop();
}
bool ParseInt(const std::string& text, long low, long high, long& out) {
  char* end = nullptr;
  out = std::strtol(text.c_str(), &end, 10);
  return end != text.c_str() && *end == '\0' && out >= low && out <= high;
}
const char* const kUsage =
    "usage: hollowtide-multiplayer [--port N] [--relay-rate TICKS_PER_SECOND] [--key-file FILE]\n"
    "  --port N          the loopback port (default 5055; 0: any free one, named on stdout)\n"
    "  --relay-rate R    the ticks a second each room's relay confirms (1 to 1000)\n"
    "  --key-file FILE   the services' shared key that checks session tickets, made when\n"
    "                    missing (default hollowtide-services.key)\n";
int Usage(const std::string& why) {
  std::fprintf(stderr, "hollowtide-multiplayer: %s\n%s", why.c_str(), kUsage);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  ht::mp::MultiplayerServerSettings settings;
  settings.port = 5055;
  std::string keyFile = "hollowtide-services.key";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
    if (arg != "--port" && arg != "--relay-rate" && arg != "--key-file") return Usage("unknown option " + arg);
    if (i + 1 >= argc) return Usage(arg + " needs a value");
    const std::string value = argv[++i];
    long number = 0;
    if (arg == "--key-file") {
      keyFile = value;
    } else if (arg == "--port") {
      if (!ParseInt(value, 0, 65535, number)) return Usage("--port needs a number from 0 to 65535");
      settings.port = uint16_t(number);
    } else {
      if (!ParseInt(value, 1, 1000, number)) return Usage("--relay-rate needs a number from 1 to 1000");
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
