// The catalogue's JSON form, read and written outside the tick.
//
// The keys are the record field names exactly; enumerations travel as their
// numbers, fixed-point values as {"RawValue": <raw 64-bit integer>}, lists as
// arrays, nested records as objects. Writing emits every field in
// declaration order.
//
// Reading overwrites an existing catalogue key by key: a key that is absent
// leaves its field as it was, a nested record is overwritten the same way,
// and a list that is present replaces the whole list (its entries start from
// fresh records). Keys the catalogue does not know are ignored, so a newer
// backend may add some. A null list or record empties or resets it.
//
// Nothing is changed when reading fails; the error names the source and the
// element ("game_info.json: listWeapons[2].fireRate: ...").
#pragma once

#include <string>
#include <string_view>

#include "platform/simengine/asset_database.h"
#include "simulation/model/game_info_data.h"

namespace ht {

// Format only: overwrites `info` from the JSON text.
bool ReadGameInfoJson(std::string_view json, std::string_view source, GameInfoData& info,
                      std::string& error);
// Reads as above, then refuses the result unless it keeps the indexing and
// the entries the rules rely on (ValidateGameInfoData).
bool ApplyGameInfoJson(std::string_view json, std::string_view source, GameInfoData& info,
                       std::string& error);
// indent < 0 writes one line.
std::string WriteGameInfoJson(const GameInfoData& info, int indent = 2);

// Reads a catalogue file over `info` (ApplyGameInfoJson).
bool LoadGameInfoFile(const std::string& path, GameInfoData& info, std::string& error);

// The built-in normal and tutorial catalogues, from <dataRoot>/catalogue/
// game_info.json and game_info_tutorial.json, each over a fresh record.
inline constexpr const char* kGameInfoFile = "catalogue/game_info.json";
inline constexpr const char* kGameInfoTutorialFile = "catalogue/game_info_tutorial.json";
bool LoadBuiltInCatalogues(const std::string& dataRoot, GameInfoData& normal,
                           GameInfoData& tutorial, std::string& error);

// Loads the built-in catalogues and adds them to an asset database as
// GameInfoDataAssets under these paths (their ids derive from the paths, so
// a set-up asset can name them). Nothing is added when loading fails or a
// path is taken.
inline constexpr const char* kGameInfoAssetPath = "catalogue/game_info";
inline constexpr const char* kGameInfoTutorialAssetPath = "catalogue/game_info_tutorial";
bool AddBuiltInCatalogueAssets(AssetDatabase& assets, const std::string& dataRoot,
                               std::string& error);

}  // namespace ht
