// hollowtide-chat --port N [--key-file FILE] [--app-id ID]: the chat service on
// 127.0.0.1:N until SIGINT or SIGTERM. --port 0 takes any free port; the line
// "listening on 127.0.0.1:N" names it. The key file (default hollowtide-services.key in
// the working directory, made when missing) is the one the backend signs session tickets
// with; the application id (default "local", the version feed's netChat) is the one
// hellos must name.
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/crypto/signed_token.h"
#include "platform/paths/program_options.h"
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
}  // namespace

int main(int argc, char** argv) {
  const ht::ProgramUsage usage{"hollowtide-chat", kUsage};
  std::vector<ht::ProgramOption> options;
  if (const int status = ht::ReadProgramOptions(usage, argc, argv, {"--port", "--key-file", "--app-id"}, options);
      status >= 0)
    return status;
  ht::ChatServiceSettings settings;
  bool havePort = false;
  std::string keyFile = "hollowtide-services.key";
  for (const auto& [name, value] : options) {
    long long port = 0;
    if (name == "--key-file") {
      keyFile = value;
    } else if (name == "--app-id") {
      settings.appId = value;
    } else {
      if (!ht::ParseInteger(value, 0, 65535, port)) return usage.Refuse("--port needs a number from 0 to 65535");
      settings.port = static_cast<uint16_t>(port);
      havePort = true;
    }
  }
  if (!havePort) return usage.Refuse("--port is needed");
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
