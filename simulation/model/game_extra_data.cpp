#include "simulation/model/game_extra_data.h"

#include <string>

namespace ht {

std::string ToString(AssetRefGameInfoData r) { return "[Asset:" + std::to_string(r.Id) + "]"; }
std::string ToString(AssetRefGameExtraData r) { return "[Asset:" + std::to_string(r.Id) + "]"; }

int32_t GameExtraData::WaitStart() const {
  if (!MasterData::gameInfoData) throw CatalogueError("WaitStart: no catalogue has been set up");
  const GameInfoData::Gameplay& g = MasterData::gameInfoData->gameplay;
  return gameMode == GameMode::Duos ? g.waitStartMulti : g.waitStartSolo;
}

const GameInfoData::Map& MasterData::CurrentMap() {
  static const GameInfoData::Map kNoMap{};
  if (!gameInfoData) return kNoMap;
  const auto& maps = gameInfoData->listMaps;
  const int32_t id = gameExtraData.idMap;
  if (id < 0 || size_t(id) >= maps.size())
    throw CatalogueError("listMaps has no entry " + std::to_string(id) + " (it holds " +
                         std::to_string(maps.size()) + ")");
  return maps[size_t(id)];
}

std::string MasterData::SetUpMatch(const AssetDatabase& assets, const MapAsset& map) {
  const auto* setup = assets.Get<GameExtraDataAsset>(map.userAsset);
  if (!setup)
    return "map \"" + map.name + "\": its user asset " + std::to_string(map.userAsset.id) +
           " is not a match set-up asset";
  return SetUpMatch(assets, setup->Settings);
}

std::string MasterData::SetUpMatch(const AssetDatabase& assets, const GameExtraData& setup) {
  const bool tutorial = setup.gameMode == GameExtraData::GameMode::Tutorial;
  const AssetRefGameInfoData ref = tutorial ? setup.gameInfoTutorialData : setup.gameInfoData;
  const auto* info = assets.Get<GameInfoDataAsset>(ref.Ref());
  if (!info)
    return std::string(tutorial ? "gameInfoTutorialData" : "gameInfoData") + " " + ToString(ref) +
           " is not a catalogue asset";
  gameExtraData = setup;
  gameInfoData = std::make_shared<const GameInfoData>(info->Settings);
  return {};
}

void MasterData::Clear() {
  gameInfoData.reset();
  gameExtraData = GameExtraData{};
  interactables.clear();
}

}  // namespace ht
