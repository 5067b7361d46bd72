// hollowtide-sim: runs a headless match simulation and prints its state and
// events. See SimUsage() for the options.
#include <iostream>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "apps/sim/hollowtide_adapter.h"
#include "apps/sim/sim_run.h"
#include "platform/simengine/json_text.h"

// Exits with 2 for bad options or an unreadable script, 1 when the run reports an error and 0
// otherwise. Messages go to stderr, apart from the results on stdout.
int main(int argc, char** argv) {
  using namespace ht::sim;
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto options = ParseSimOptions(args, error);
  if (!options) {
    std::cerr << "hollowtide-sim: " << error << "\n" << SimUsage();
    return 2;
  }
  if (options->help) {
    std::cout << SimUsage();
    return 0;
  }
  // Lives until main returns, since RunMatch gets only a pointer to it, null when the input isn't
  // a file.
  std::optional<InputScript> script;
  if (options->input == InputKind::File) {
    script = LoadInputScript(options->inputFile, error);
    if (!script) {
      std::cerr << "hollowtide-sim: " << error << "\n";
      return 2;
    }
  }
  GameAdapter game = MakeHollowtideAdapter();
  SimReport report = RunMatch(*options, game, script ? &*script : nullptr, std::cout);
  if (!report.error.empty()) std::cerr << "hollowtide-sim: " << report.error << "\n";
  if (options->json) {
    nlohmann::json summary;
    summary["ticks"] = report.ticks;
    // Sent as 16 hex digits in a string, because many JSON readers lose precision in numbers above
    // 2^53. A checksum of 255 reads "00000000000000ff".
    summary["checksum"] = fmt::format("{:016x}", report.checksum);
    summary["entities"] = report.entities;
    summary["events"] = report.eventsDelivered;
    for (auto it = report.match.begin(); it != report.match.end(); ++it) summary[it.key()] = it.value();
    // An error may quote outside bytes (a path, a file's text) that are not UTF-8.
    if (!report.error.empty()) summary["error"] = ht::EscapeInvalidUtf8(report.error);
    // Without the replace handler, dump throws on text that isn't valid UTF-8.
    std::cout << summary.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  } else {
    std::cout << fmt::format("ticks {}  entities {}  events {}  checksum {:016x}\n", report.ticks,
                             report.entities, report.eventsDelivered, report.checksum);
    if (!report.match.empty())
      std::cout << "match " << report.match.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
  }
  // A failed run still prints its summary before this.
  return report.error.empty() ? 0 : 1;
}
