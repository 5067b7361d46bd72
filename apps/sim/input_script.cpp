/*
 * Turns script text into ScriptLine records sorted by tick. LoadInputScript reads the file and
 * passes its text to ParseInputScript, which checks one JSON object per line and converts vectors
 * through JsonToFP. Parsing stops at the first bad line and returns no partial script. Button
 * names and command fields are stored without being looked up here.
 */
#include "apps/sim/input_script.h"
#include "platform/simengine/json_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace ht::sim {

bool JsonToFP(const nlohmann::json& j, FP& out) {
  // Unsigned values come first because is_number_integer is true for them too, and a huge one
  // would turn negative as int64_t.
  if (j.is_number_unsigned()) {
    if (j.get<uint64_t>() > uint64_t(FP::kMaxWhole)) return false;
    return FP::TryFromInt(int64_t(j.get<uint64_t>()), out);
  }
  if (j.is_number_integer()) return FP::TryFromInt(j.get<int64_t>(), out);
  // Goes through decimal text, so 0.1 is parsed as "0.1" and not from its binary approximation.
  if (j.is_number_float()) return FP::Parse(j.dump(), out);
  if (j.is_string()) return FP::Parse(j.get<std::string>(), out);
  return false;
}

namespace {
bool ReadVector(const nlohmann::json& j, FPVector2& out) {
  return j.is_array() && j.size() == 2 && JsonToFP(j[0], out.X) && JsonToFP(j[1], out.Y);
}
}  // namespace

std::optional<InputScript> ParseInputScript(const std::string& text, std::string& error) {
  InputScript script;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    error = "line " + std::to_string(lineNo) + ": " + why;
    return std::nullopt;
  };
  while (std::getline(in, raw)) {
    // Counted before blank and comment lines are skipped, so the number in an error matches the
    // file.
    ++lineNo;
    auto first = raw.find_first_not_of(" \t\r");
    if (first == std::string::npos || raw[first] == '#') continue;
    if (JsonTooDeep(raw)) return fail("nested too deeply");
    // The false turns exceptions off; bad text gives a discarded value, tested next.
    nlohmann::json j = nlohmann::json::parse(raw, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return fail("not a JSON object");
    ScriptLine line;
    if (!j.contains("tick") || !j["tick"].is_number_integer() || j["tick"].get<int64_t>() < 1 ||
        j["tick"].get<int64_t>() > INT32_MAX)
      return fail("\"tick\" must be a whole number from 1");
    line.tick = j["tick"].get<int32_t>();
    if (j.contains("player")) {
      if (!j["player"].is_number_integer() || j["player"].get<int64_t>() < 0 ||
          j["player"].get<int64_t>() > 15)
        return fail("\"player\" must be 0 to 15");
      line.player = j["player"].get<int>();
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
      const std::string& key = it.key();
      const auto& v = it.value();
      if (key == "tick" || key == "player") continue;
      if (key == "move" || key == "camera") {
        // A temporary, because ReadVector may set X before it fails on Y.
        FPVector2 vec;
        if (!ReadVector(v, vec)) return fail("\"" + key + "\" must be [x, y]");
        (key == "move" ? line.move : line.camera) = vec;
      } else if (key == "slot") {
        if (!v.is_number_integer() || v.get<int64_t>() < 0 || v.get<int64_t>() > 255)
          return fail("\"slot\" must be 0 to 255");
        line.slot = uint8_t(v.get<int>());
      } else if (key == "buttons") {
        if (!v.is_array()) return fail("\"buttons\" must be a list of button names");
        // An empty list is still stored and releases all buttons, unlike a missing key, which
        // changes nothing.
        std::vector<std::string> names;
        for (const auto& b : v) {
          if (!b.is_string()) return fail("\"buttons\" must be a list of button names");
          names.push_back(b.get<std::string>());
        }
        line.buttons = names;
      } else if (key == "connected") {
        if (!v.is_boolean()) return fail("\"connected\" must be true or false");
        line.connected = v.get<bool>();
      } else if (key == "command") {
        if (!v.is_object() || !v.contains("type") || !v["type"].is_string())
          return fail("\"command\" must be an object with a \"type\"");
        line.command = std::make_shared<const nlohmann::json>(v);
      } else {
        // Refused so that a misspelled key can't pass unnoticed.
        return fail("unknown key \"" + key + "\"");
      }
    }
    script.lines.push_back(std::move(line));
  }
  // Ticks 5, 3, 5 become 3, 5, 5, with the two 5s in file order.
  std::stable_sort(script.lines.begin(), script.lines.end(),
                   [](const ScriptLine& a, const ScriptLine& b) { return a.tick < b.tick; });
  return script;
}

std::optional<InputScript> LoadInputScript(const std::string& path, std::string& error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    error = "cannot open input script " + path;
    return std::nullopt;
  }
  // An empty file gives empty text, and so a valid script with no lines.
  std::stringstream ss;
  ss << f.rdbuf();
  auto script = ParseInputScript(ss.str(), error);
  if (!script) error = path + ": " + error;
  return script;
}

}  // namespace ht::sim
