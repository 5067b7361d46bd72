#include "apps/sim/hollowtide_adapter.h"

namespace ht::sim {

// Filled in with the game's model once its input and command records exist.
GameAdapter MakeHollowtideAdapter() {
  GameAdapter g;
  g.encodeInput = [](const Controls&, std::string&) { return std::vector<uint8_t>(5, 0); };
  g.encodeCommand = [](const nlohmann::json&, std::string& error) {
    error = "commands are not available yet";
    return std::vector<uint8_t>{};
  };
  return g;
}

}  // namespace ht::sim
