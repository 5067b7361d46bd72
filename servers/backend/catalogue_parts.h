// CatalogueParts: the built-in game-data catalogue as the backend hands it out in
// "game_info". A client asks for the parts whose data version changed, as the text
// "economy;maps;" (each name followed by ";", or joined by ";"); the answer is the
// catalogue's JSON form with only the top-level keys of those parts, in catalogue order.
//
//   part        keys
//   gameplay    gameplay
//   economy     economy, listLootboxes
//   characters  listCharacters, listHorrors
//   weapons     listWeapons
//   maps        listMaps
//   items       itemTypesEmotes, listItems, listHealItems
//   seasons     listSeasons
//
// Every key belongs to exactly one part, so asking for all seven gives the whole
// catalogue. The JSON is written from the loaded model, so it is the same wire form the
// client reads, whatever the layout of the file on disk.
#pragma once

#include <array>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace ht {

class CatalogueParts {
 public:
  struct Part {
    std::string_view name;
    std::vector<std::string_view> keys;
  };
  static const std::array<Part, 7>& Parts();

  // Reads <dataRoot>/catalogue/game_info.json (checked as the client checks it).
  bool Load(const std::filesystem::path& dataRoot, std::string& error);

  // The JSON text for a list of part names; empty names are skipped, repeats count
  // once, and an empty list gives "{}". False for a name that is not a part, with
  // the reason in `error`.
  bool Answer(std::string_view partList, std::string& json, std::string& error) const;

 private:
  std::shared_ptr<const nlohmann::ordered_json> catalogue;  // null until loaded
};

}  // namespace ht
