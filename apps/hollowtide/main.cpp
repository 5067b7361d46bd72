// hollowtide: the headless game client. It starts up against the backend, the
// multiplayer and the chat services, shows the menu and plays, on the engine stand-in's
// frame loop (on its own clock as fast as it can, or at real speed with --realtime).
//
//   hollowtide [--backend URL] [--multiplayer HOST:PORT] [--chat HOST:PORT] [--packs URL]
//              [--user-data DIR] [--autoplay] [--frames N | --until menu|match|results|message]
//              [--screens DIR [--match-shots N]] [--json] [--realtime] [--data DIR]
//              [--mode solo|duos|private] [--private-room ID | --private-master]
//              [--analytics FILE] [--matches N] [--cut-connection-at SECONDS]
//              [--seed N] [--lobby-patience SECONDS] [--replay FILE] [--online-pace F]
//
// Exit status: 0 when the run reached what it was asked for (by default the menu, or
// with --autoplay a match played and the menu back, or the menu after a lobby it left
// because no one else came), 1 when it did not, 2 for bad options.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "apps/hollowtide/client_app.h"
#include "client/menus/headless_menus.h"
#include "client/online/network_director.h"
#include "platform/engine/log.h"

namespace {

const char* const kUsage =
    "usage: hollowtide [--backend URL] [--multiplayer HOST:PORT] [--chat HOST:PORT] [--packs URL]\n"
    "                  [--user-data DIR] [--autoplay] [--frames N | --until menu|match|results|message]\n"
    "                  [--screens DIR [--match-shots N]] [--json] [--realtime] [--data DIR]\n"
    "                  [--mode solo|duos|private] [--private-room ID | --private-master]\n"
    "                  [--analytics FILE] [--verbose] [--matches N] [--cut-connection-at SECONDS]\n"
    "                  [--seed N] [--lobby-patience SECONDS] [--replay FILE] [--online-pace F]\n"
    "  --backend URL          the backend (and version service), e.g. http://127.0.0.1:8080/\n"
    "  --multiplayer H:P      the multiplayer service     --chat H:P   the chat service\n"
    "  --packs URL            the asset-pack service\n"
    "  --user-data DIR        the player's kept files (default: a new folder removed at exit)\n"
    "  --autoplay             play as a person would: touch the screens, play a match, come back\n"
    "  --frames N             stop after N frames    --until S   stop once menu, match, results or a message shows\n"
    "  --screens DIR          keep a PNG of every screen reached (and --match-shots N a second of match)\n"
    "  --json                 end with a JSON summary of the run on stdout\n"
    "  --realtime             run frames at real speed instead of as fast as possible\n"
    "  --data DIR             the game's content (default $HT_DATA_DIR, else the checkout's data/)\n"
    "  --mode M               the mode autoplay chooses (solo, duos or private)\n"
    "  --private-master       autoplay creates a private room (its id shows in the lobby)\n"
    "  --private-room ID      the private room id autoplay types to join\n"
    "  --matches N            autoplay plays N matches before it stops on the menu (default 1)\n"
    "  --cut-connection-at S  autoplay drops the multiplayer connection S seconds into a match\n"
    "  --lobby-patience S     autoplay leaves a public lobby that counts down to no match (no one\n"
    "                         else comes) after S seconds and stops on the menu (default 60)\n"
    "  --seed N               fix the run's draws, so the same local match plays again\n"
    "  --replay FILE          record the first online match's confirmed inputs for hollowtide-sim\n"
    "                         --from-replay (the run fails when no online match was recorded)\n"
    "  --online-pace F        while connected to the multiplayer service the game clock runs F times\n"
    "                         the wall's (1 to 8; for a service whose relay confirms F times the\n"
    "                         game's 60 ticks a second, e.g. hollowtide-multiplayer --relay-rate 240\n"
    "                         with F 4: the whole online road plays F times faster)\n"
    "  --analytics FILE       write the analytics events as JSON lines\n"
    "  --verbose              echo the engine's log on stderr\n"
    "Exit status: 0 when the run reached its goal, 1 when not, 2 for bad options.\n";

[[noreturn]] void Usage(const std::string& why) {
  std::cerr << "hollowtide: " << why << "\n" << kUsage;
  std::exit(2);
}

// A decimal number from lo to hi (a NaN is neither), else the usage with why.
double NumberIn(const std::string& v, double lo, double hi, const std::string& why) {
  char* end = nullptr;
  const double x = std::strtod(v.c_str(), &end);
  if (end == v.c_str() || *end != '\0' || !(x >= lo && x <= hi)) Usage(why);
  return x;
}

}  // namespace

int main(int argc, char** argv) {
  ht::ClientOptions o;
  bool json = false, verbose = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--backend") o.backendUrl = value();
    else if (arg == "--multiplayer") o.multiplayer = value();
    else if (arg == "--chat") o.chat = value();
    else if (arg == "--packs") o.packs = value();
    else if (arg == "--user-data") o.userData = value();
    else if (arg == "--data") o.dataDir = value();
    else if (arg == "--analytics") o.analyticsFile = value();
    else if (arg == "--replay") o.replayFile = value();
    else if (arg == "--autoplay") o.autoplay = true;
    else if (arg == "--screens") o.screens = value();
    else if (arg == "--match-shots") {
      // PNGs per second of match time besides the one per screen change (0: none).
      o.matchShotsPerSecond = NumberIn(value(), 0, 60, "--match-shots needs a number from 0 to 60");
    } else if (arg == "--json") json = true;
    else if (arg == "--realtime") o.realtime = true;
    else if (arg == "--verbose") verbose = true;
    else if (arg == "--private-room") o.privateRoom = value();
    else if (arg == "--private-master") o.privateMaster = true;
    else if (arg == "--mode") {
      o.mode = value();
      if (o.mode != "solo" && o.mode != "duos" && o.mode != "private") Usage("--mode is solo, duos or private");
    } else if (arg == "--seed") {
      // The draws of this run (a local match's seed, the map choice): the same seed plays
      // the same local match again.
      const std::string v = value();
      char* end = nullptr;
      const unsigned long long seed = std::strtoull(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != '\0' || seed == 0 || seed > 0xffffffffull) Usage("--seed needs a number from 1 to 4294967295");
      ht::NetworkDirector::drawSeed = static_cast<uint32_t>(seed);
    } else if (arg == "--frames") {
      const std::string v = value();
      char* end = nullptr;
      o.frames = std::strtoll(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != '\0' || o.frames <= 0) Usage("--frames needs a positive number");
    } else if (arg == "--until") {
      o.until = value();
      if (o.until != "menu" && o.until != "match" && o.until != "results" && o.until != "message")
        Usage("--until is menu, match, results or message");
    } else if (arg == "--matches") {
      const std::string v = value();
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (end == v.c_str() || *end != '\0' || n < 1 || n > 100) Usage("--matches needs a number from 1 to 100");
      o.matches = int32_t(n);
    } else if (arg == "--cut-connection-at") {
      o.cutConnectionAt = NumberIn(value(), 0, HUGE_VAL, "--cut-connection-at needs seconds");
    } else if (arg == "--lobby-patience") {
      o.lobbyPatienceSeconds = NumberIn(value(), 0, 3600, "--lobby-patience needs seconds from 0 to 3600");
    } else if (arg == "--online-pace") {
      o.onlinePace = NumberIn(value(), 1, 8, "--online-pace needs a number from 1 to 8");
    } else Usage("unknown option " + arg);
  }
  if (o.frames > 0 && !o.until.empty()) Usage("--frames and --until do not go together");
  ht::EngineLog::SetEcho(verbose);

  ht::ClientApp app(o);
  if (!app.Boot()) {
    std::cerr << "hollowtide: " << app.Error() << "\n";
    return 1;
  }
  // Progress on stderr: each screen the first time it shows (a message box with its
  // title), so a run that goes nowhere says where it is stuck.
  std::set<std::string> told;
  std::string where;
  size_t seen = 0;
  while (!app.Done()) {
    app.Frame();
    const auto& reached = app.ScreensReached();
    for (; seen < reached.size(); ++seen) {
      where = reached[seen];
      if (where == "message") where += " \"" + app.Menus().MessageTitle() + "\"";
      if (told.insert(where).second) std::cerr << "hollowtide: " << where << "\n";
    }
  }
  if (json) std::cout << app.Summary().dump() << std::endl;
  std::string replayError;
  if (!app.FinishReplay(replayError)) {
    std::cerr << "hollowtide: " << replayError << "\n";
    return 1;
  }
  if (!app.ReachedGoal()) {
    std::cerr << "hollowtide: stopped after " << app.FrameCount() << " frames without reaching "
              << (o.until.empty() ? (o.autoplay ? "a match and the menu after it" : "the menu") : o.until)
              << "; last screen: " << (where.empty() ? "splash" : where) << "\n";
    return 1;
  }
  return 0;
}
