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
}  // namespace

int main(int argc, char** argv) {
  ht::ChatServiceSettings settings;
  bool havePort = false;
  std::string keyFile = "hollowtide-services.key";
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--key-file") == 0 && i + 1 < argc) {
      keyFile = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--app-id") == 0 && i + 1 < argc) {
      settings.appId = argv[++i];
      continue;
    }
    if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long port = std::strtol(argv[++i], &end, 10);
      if (!end || *end != '\0' || port < 0 || port > 65535) {
        std::fprintf(stderr, "hollowtide-chat: bad port '%s'\n", argv[i]);
        return 2;
      }
      settings.port = static_cast<uint16_t>(port);
      havePort = true;
    } else {
      std::fprintf(stderr, "usage: hollowtide-chat --port N [--key-file FILE] [--app-id ID]\n");
      return 2;
    }
  }
  if (!havePort) {
    std::fprintf(stderr, "usage: hollowtide-chat --port N [--key-file FILE] [--app-id ID]\n");
    return 2;
  }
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
