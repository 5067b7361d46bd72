// hollowtide-chat --port N [--key-file FILE] [--app-id ID]: the chat service on
// 127.0.0.1:N until SIGINT or SIGTERM. --port 0 takes any free port; the line
// "listening on 127.0.0.1:N" names it. The key file (default hollowtide-services.key in
// the working directory, made when missing) is the one the backend signs session tickets
// with; the application id (default "local", the version feed's netChat) is the one
// hellos must name.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/crypto/signed_token.h"
#include "servers/chat/chat_service.h"

namespace {
volatile std::sig_atomic_t stopRequested = 0;
void OnSignal(int) { stopRequested = 1; }

const char* const kUsage =
    "usage: hollowtide-chat --port N [--key-file FILE] [--app-id ID]\n"
    "  --port N         the loopback port (0: any free one, named on stdout)\n"
    "  --key-file FILE  the services' shared key that checks session tickets, made when\n"
    "                   missing (default hollowtide-services.key)\n"
    "  --app-id ID      the application id a hello must name (default \"local\")\n";
int Usage(const std::string& why) {
  std::fprintf(stderr, "hollowtide-chat: %s\n%s", why.c_str(), kUsage);
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  ht::ChatServiceSettings settings;
  bool havePort = false;
  std::string keyFile = "hollowtide-services.key";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::printf("%s", kUsage);
      return 0;
    }
    if (arg != "--port" && arg != "--key-file" && arg != "--app-id") return Usage("unknown option " + arg);
    if (i + 1 >= argc) return Usage(arg + " needs a value");
    const char* value = argv[++i];
    if (arg == "--key-file") {
      keyFile = value;
    } else if (arg == "--app-id") {
      settings.appId = value;
    } else {
      char* end = nullptr;
      const long port = std::strtol(value, &end, 10);
      if (end == value || *end != '\0' || port < 0 || port > 65535) return Usage("--port needs a number from 0 to 65535");
      settings.port = static_cast<uint16_t>(port);
      havePort = true;
    }
  }
  if (!havePort) return Usage("--port is needed");
  try {
    settings.sessionKey = ht::LoadOrCreateKeyFile(keyFile);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hollowtide-chat: %s\n", e.what());
    return 1;
  }
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  ht::ChatService service(settings);
  if (!service.Start()) {
    std::fprintf(stderr, "hollowtide-chat: %s\n", service.lastError().c_str());
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(service.port()));
  std::fflush(stdout);
  while (!stopRequested) service.Poll(20);
  service.Stop();
  return 0;
}
