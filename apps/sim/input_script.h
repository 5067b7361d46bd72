// Scripted per-tick input for hollowtide-sim.
//
// A script is JSON lines; each line is one object naming a tick and a
// player (index from 0) and what changes from that tick on:
//   {"tick": 30, "player": 0, "move": [0, 1], "camera": [90, 10], "slot": 1,
//    "buttons": ["ButtonAim", "ButtonRanged"], "connected": true,
//    "command": {"type": "InteractCommand", ...}}
// "move", "camera", "slot" and "buttons" hold until a later line changes
// them ("buttons" lists every button held down); "connected" too; a
// "command" is sent once, in that tick. Blank lines and lines starting with
// '#' are skipped. Numbers are decimal and become fixed point exactly.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "platform/simengine/fixed_point.h"

namespace ht::sim {

struct Controls {
  FPVector2 move;
  FPVector2 camera;
  uint8_t slot = 0;
  std::vector<std::string> buttons;  // names of the buttons held down
  bool connected = true;
};

struct ScriptLine {
  int32_t tick = 0;
  int player = 0;
  std::optional<FPVector2> move;
  std::optional<FPVector2> camera;
  std::optional<uint8_t> slot;
  std::optional<std::vector<std::string>> buttons;
  std::optional<bool> connected;
  std::shared_ptr<const nlohmann::json> command;  // null: none
};

struct InputScript {
  std::vector<ScriptLine> lines;  // sorted by tick, stable
};

// Parses a script; on error returns nothing and sets `error` to
// "line N: what is wrong".
std::optional<InputScript> ParseInputScript(const std::string& text, std::string& error);
std::optional<InputScript> LoadInputScript(const std::string& path, std::string& error);

// Reads a JSON number (or decimal text) exactly into fixed point.
bool JsonToFP(const nlohmann::json& j, FP& out);

}  // namespace ht::sim
