/*
 * Turns the argument list into a SimOptions in one pass from left to right, then checks the
 * combinations that depend on several options. Two small lambdas do the shared work: one takes the
 * next argument as an option's value, the other also parses it and checks its range. The first
 * problem stops the parsing with a message in `error` and no options. A repeated option overwrites
 * its earlier value, and the checks after the loop make the order of different options irrelevant.
 */
#include "apps/sim/sim_options.h"

#include <charconv>

namespace ht::sim {

namespace {
// Succeeds only when the whole text is one number that fits T: "12x", " 5", "+5" and an empty text
// all fail. A minus sign is accepted for signed types only, so a seed of "-1" is refused.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && p == text.data() + text.size();
}
}  // namespace

// The defaults and ranges in this text are written by hand; they have to follow SimOptions and the
// limits in ParseSimOptions when those change.
std::string SimUsage() {
  return "usage: hollowtide-sim [options]\n"
         "  --ticks N          the most ticks to simulate; the run stops earlier at\n"
         "                     the match's end (default: one hour of match time)\n"
         "  --seed S           the match's random seed (default 1)\n"
         "  --players N        players sending records and input, 1 to 16 (default 1)\n"
         "  --input KIND       idle | random | FILE (a JSON-lines script)\n"
         "  --session KIND     local | predicted | synctest (default local)\n"
         "  --delay K          input delay of the predicted session, in ticks\n"
         "  --tick-rate R      ticks per second (default 60)\n"
         "  --map ID           the catalogue's map index (default 3)\n"
         "  --mode MODE        solo | duos | private | tutorial (default private)\n"
         "  --data DIR         the data folder (default $HT_DATA_DIR, else the checkout's data/)\n"
         "  --events           print each delivered event as a JSON line\n"
         "  --state            print the final verified state, one entity per JSON line\n"
         "  --json             end with one JSON object holding ticks and checksum\n"
         "  --save-state-at TICK FILE\n"
         "                     write the verified state of that tick to FILE\n"
         "  --from-state FILE  start from a state FILE written by --save-state-at and\n"
         "                     play on to --ticks with the same options\n"
         "  --replay FILE      write every tick's confirmed inputs to a replay FILE\n"
         "  --from-replay FILE play the inputs of a replay FILE back (its map, mode,\n"
         "                     players, seed and tick rate are used) and check that the\n"
         "                     run ends on the tick and checksum it recorded\n";
}

std::optional<SimOptions> ParseSimOptions(const std::vector<std::string>& args, std::string& error) {
  SimOptions o;
  bool ticksGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves `i` onto the value, so the loop's own increment then skips it. The next argument is
    // taken whatever it looks like: in "--data --json" the folder is "--json". The pointer refers
    // into `args`.
    auto value = [&](const char* name) -> const std::string* {
      if (i + 1 >= args.size()) {
        error = std::string("missing value for ") + name;
        return nullptr;
      }
      return &args[++i];
    };
    auto number = [&](const char* name, auto& out, long long lo, long long hi) {
      const std::string* v = value(name);
      if (!v) return false;
      long long n = 0;
      // Parsed as long long and checked against the limits before the cast, so a number too large
      // for the field is refused, not wrapped.
      if (!ParseNumber(*v, n) || n < lo || n > hi) {
        error = std::string("bad value for ") + name + ": " + *v;
        return false;
      }
      out = static_cast<std::remove_reference_t<decltype(out)>>(n);
      return true;
    };
    if (a == "--help" || a == "-h") {
      // Parsing goes on after this, so a bad option later in the list still gives an error.
      o.help = true;
    } else if (a == "--ticks") {
      if (!number("--ticks", o.ticks, 0, 100'000'000)) return std::nullopt;
      // Remembered apart from the value, since 0 is a valid tick count and no value of o.ticks
      // would show that the option was absent.
      ticksGiven = true;
    } else if (a == "--seed") {
      const std::string* v = value("--seed");
      if (!v) return std::nullopt;
      // Parsed straight into the unsigned 64-bit field: going through `number` would lose the
      // seeds above the long long maximum.
      if (!ParseNumber(*v, o.seed)) {
        error = "bad value for --seed: " + *v;
        return std::nullopt;
      }
    } else if (a == "--players") {
      if (!number("--players", o.players, 1, 16)) return std::nullopt;
    } else if (a == "--delay") {
      if (!number("--delay", o.delay, 0, 600)) return std::nullopt;
    } else if (a == "--tick-rate") {
      if (!number("--tick-rate", o.tickRate, 1, 1000)) return std::nullopt;
    } else if (a == "--map") {
      if (!number("--map", o.map, 0, 1000)) return std::nullopt;
    } else if (a == "--mode") {
      const std::string* v = value("--mode");
      if (!v) return std::nullopt;
      // The same four names stand in the replay writer's mode table, which refuses others; a new
      // mode has to be added in both places.
      if (*v != "solo" && *v != "duos" && *v != "private" && *v != "tutorial") {
        error = "bad value for --mode: " + *v + " (solo, duos, private or tutorial)";
        return std::nullopt;
      }
      o.mode = *v;
    } else if (a == "--data") {
      const std::string* v = value("--data");
      if (!v) return std::nullopt;
      o.dataDir = *v;
    } else if (a == "--input") {
      const std::string* v = value("--input");
      if (!v) return std::nullopt;
      // The two words win over file names, so a script that is itself called "random" has to be
      // given with a path, such as "./random".
      if (*v == "idle") o.input = InputKind::Idle;
      else if (*v == "random") o.input = InputKind::Random;
      else {
        o.input = InputKind::File;
        o.inputFile = *v;
      }
    } else if (a == "--session") {
      const std::string* v = value("--session");
      if (!v) return std::nullopt;
      if (!ParseSessionKind(*v, o.session)) {
        error = "bad value for --session: " + *v + " (local, predicted or synctest)";
        return std::nullopt;
      }
    } else if (a == "--events") {
      o.events = true;
    } else if (a == "--state") {
      o.state = true;
    } else if (a == "--json") {
      o.json = true;
    } else if (a == "--save-state-at") {
      // This option takes two values: in "--save-state-at 120 out" `number` consumes the 120 and
      // the `value` call after it consumes "out".
      if (!number("--save-state-at", o.saveStateAt, 0, 100'000'000)) return std::nullopt;
      const std::string* v = value("--save-state-at");
      if (!v) return std::nullopt;
      o.saveStateFile = *v;
    } else if (a == "--from-state") {
      const std::string* v = value("--from-state");
      if (!v) return std::nullopt;
      o.fromState = *v;
    } else if (a == "--replay") {
      const std::string* v = value("--replay");
      if (!v) return std::nullopt;
      o.replayFile = *v;
    } else if (a == "--from-replay") {
      const std::string* v = value("--from-replay");
      if (!v) return std::nullopt;
      o.fromReplay = *v;
    } else {
      error = "unknown option: " + a;
      return std::nullopt;
    }
  }
  // Compares the resulting kind, so "--input idle" passes here: it equals the default.
  if (!o.fromReplay.empty() && o.input != InputKind::Idle) {
    error = "--from-replay plays the file's inputs: --input cannot be given with it";
    return std::nullopt;
  }
  if (!o.fromReplay.empty() && !o.fromState.empty()) {
    error = "--from-replay plays a match from its first tick: --from-state cannot be given with it";
    return std::nullopt;
  }
  // The replay writer numbers its ticks from 1, while a run restored from tick 500 goes on with
  // 501, so the recorded numbers would not be the match's.
  if (!o.replayFile.empty() && !o.fromState.empty()) {
    error = "--replay records a match from its first tick: --from-state cannot be given with it";
    return std::nullopt;
  }
  // Worked out after the loop because --tick-rate may follow anywhere: 60 ticks per second give
  // 216000. The rate's limit of 1000 keeps the product at 3600000 or less, well within an int. For
  // a playback, MatchRunner replaces this count with the replay's last tick.
  if (!ticksGiven) o.ticks = 3600 * o.tickRate;
  return o;
}

}  // namespace ht::sim
