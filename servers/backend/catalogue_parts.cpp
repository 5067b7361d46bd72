/*
 * Turns the game-info file into one JSON object and cuts from it the top-level keys a client asks
 * for. Load passes the file through the typed model and keeps the rewritten JSON behind a pointer
 * to const. Answer changes no member: it matches names against the static part table, then copies
 * the chosen keys out.
 */
#include "servers/backend/catalogue_parts.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "simulation/model/json/game_info_json.h"

namespace ht {

namespace {

// Names from a client are echoed in the error only when they are short, printable
// ASCII; anything else would just be noise (or not valid UTF-8 for the JSON reply).
std::string Printable(std::string_view name) {
  const bool plain = name.size() <= 32 && std::all_of(name.begin(), name.end(), [](char c) {
                       // Bytes from 0x80 up fail whether char is signed (negative) or unsigned
                       // (above 0x7e).
                       return c >= 0x20 && c < 0x7f;
                     });
  return plain ? "\"" + std::string(name) + "\"" : std::string("(not shown)");
}

}  // namespace

const std::array<CatalogueParts::Part, 7>& CatalogueParts::Parts() {
  // A key that matches no top-level name in the written JSON is silently left out of replies.
  static const std::array<Part, 7> parts{{
      {"gameplay", {"gameplay"}},
      {"economy", {"economy", "listLootboxes"}},
      {"characters", {"listCharacters", "listHorrors"}},
      {"weapons", {"listWeapons"}},
      {"maps", {"listMaps"}},
      {"items", {"itemTypesEmotes", "listItems", "listHealItems"}},
      {"seasons", {"listSeasons"}},
  }};
  return parts;
}

bool CatalogueParts::Load(const std::filesystem::path& dataRoot, std::string& error) {
  GameInfoData info;
  if (!LoadGameInfoFile((dataRoot / kGameInfoFile).string(), info, error)) return false;
  // Assigned only after parsing succeeds, so a failed load keeps the earlier catalogue.
  catalogue = std::make_shared<const nlohmann::ordered_json>(nlohmann::ordered_json::parse(WriteGameInfoJson(info, -1)));
  return true;
}

bool CatalogueParts::Answer(std::string_view partList, std::string& json, std::string& error) const {
  std::vector<std::string_view> wanted;
  while (!partList.empty()) {
    // Without a ';' the end is clamped to the size: "economy;maps" yields end 7, then 4, and the
    // view empties.
    const size_t end = std::min(partList.find(';'), partList.size());
    const std::string_view name = partList.substr(0, end);
    partList.remove_prefix(std::min(end + 1, partList.size()));
    if (name.empty()) continue;
    const auto& parts = Parts();
    auto part = std::find_if(parts.begin(), parts.end(), [&](const Part& p) { return p.name == name; });
    if (part == parts.end()) {
      error = "unknown catalogue part " + Printable(name) +
              "; the parts are gameplay, economy, characters, weapons, maps, items, seasons";
      return false;
    }
    wanted.insert(wanted.end(), part->keys.begin(), part->keys.end());
  }
  nlohmann::ordered_json reply = nlohmann::ordered_json::object();
  // Walking the catalogue, not `wanted`, keeps its order and makes repeated names harmless; before
  // a load the reply is "{}".
  if (catalogue)
    for (const auto& [key, value] : catalogue->items())
      if (std::find(wanted.begin(), wanted.end(), key) != wanted.end()) reply[key] = value;
  json = reply.dump();
  return true;
}

}  // namespace ht
