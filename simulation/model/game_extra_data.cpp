/*
 * Builds match set-ups from assets, installs one as the process-wide set-up and answers the rules'
 * look-ups in it. SetUpMatch goes through FromMap or FromRecord and then Install, which moves the
 * pointer that the MasterData accessors read through Current. A set-up that can't be built is
 * reported as text, while a look-up the catalogue can't answer throws CatalogueError.
 */
#include "simulation/model/game_extra_data.h"

#include <string>

namespace ht {

std::string ToString(AssetRefGameInfoData r) { return "[Asset:" + std::to_string(r.Id) + "]"; }
std::string ToString(AssetRefGameExtraData r) { return "[Asset:" + std::to_string(r.Id) + "]"; }

// The mode comes from this record but the seconds come from the installed catalogue, so install
// the matching set-up before asking.
int32_t GameExtraData::WaitStart() const {
  if (!MasterData::gameInfoData()) throw CatalogueError("WaitStart: no catalogue has been set up");
  const GameInfoData::Gameplay& g = MasterData::gameInfoData()->gameplay;
  return gameMode == GameMode::Duos ? g.waitStartMulti : g.waitStartSolo;
}

EntityRef MasterData::TouchedEntity(const TriggerInfo3D& info) {
  if (!info.IsStatic()) return info.other;
  const auto& table = interactables();
  // Searching with find keeps a miss from adding an empty entry to the table, as operator[] would.
  const auto found = table.find(info.staticIndex);
  return found == table.end() ? EntityRef{} : found->second;
}

const GameInfoData::Map& MasterData::CurrentMap() {
  // Static because the function returns a reference, which must outlive the call.
  static const GameInfoData::Map kNoMap{};
  const MatchSetup& s = Current();
  if (!s.gameInfoData) return kNoMap;
  const auto& maps = s.gameInfoData->listMaps;
  const int32_t id = s.gameExtraData.idMap;
  // With three maps, ids 0 to 2 pass and 3 throws.
  if (id < 0 || size_t(id) >= maps.size())
    throw CatalogueError("listMaps has no entry " + std::to_string(id) + " (it holds " +
                         std::to_string(maps.size()) + ")");
  return maps[size_t(id)];
}

std::shared_ptr<MatchSetup> MatchSetup::FromMap(const AssetDatabase& assets, const MapAsset& map,
                                                std::string& error) {
  const auto* setup = assets.Get<GameExtraDataAsset>(map.userAsset);
  if (!setup) {
    error = "map \"" + map.name + "\": its user asset " + std::to_string(map.userAsset.id) +
            " is not a match set-up asset";
    return nullptr;
  }
  return FromRecord(assets, setup->Settings, error);
}

std::shared_ptr<MatchSetup> MatchSetup::FromRecord(const AssetDatabase& assets,
                                                   const GameExtraData& setup, std::string& error) {
  const bool tutorial = setup.gameMode == GameExtraData::GameMode::Tutorial;
  const AssetRefGameInfoData ref = tutorial ? setup.gameInfoTutorialData : setup.gameInfoData;
  const auto* info = assets.Get<GameInfoDataAsset>(ref.Ref());
  if (!info) {
    error = std::string(tutorial ? "gameInfoTutorialData" : "gameInfoData") + " " + ToString(ref) +
            " is not a catalogue asset";
    return nullptr;
  }
  auto s = std::make_shared<MatchSetup>();
  s->gameExtraData = setup;
  // Record and catalogue are both copied, so later edits to the assets don't reach a set-up
  // already built.
  s->gameInfoData = std::make_shared<const GameInfoData>(info->Settings);
  return s;
}

void MasterData::Install(std::shared_ptr<MatchSetup> setup) {
  // Comparing addresses is enough: holder_ keeps the installed set-up alive, so no other one can
  // reuse its address.
  if (setup && setup.get() == installed_) return;  // the same match ticks on
  if (!setup) setup = std::make_shared<MatchSetup>();
  // Take the raw pointer before the move, which leaves setup null.
  installed_ = setup.get();
  holder_ = std::move(setup);
}

const std::shared_ptr<MatchSetup>& MasterData::Installed() {
  // Called for its side effect: it installs an empty set-up when there is none, so the returned
  // pointer isn't null.
  Current();
  return holder_;
}

std::string MasterData::SetUpMatch(const AssetDatabase& assets, const MapAsset& map) {
  std::string error;
  auto s = MatchSetup::FromMap(assets, map, error);
  // A failed build skips Install, leaving the previous set-up in place and the reason in error.
  if (s) Install(std::move(s));
  return error;
}

std::string MasterData::SetUpMatch(const AssetDatabase& assets, const GameExtraData& setup) {
  std::string error;
  auto s = MatchSetup::FromRecord(assets, setup, error);
  if (s) Install(std::move(s));
  return error;
}

void MasterData::Clear() { Install(nullptr); }

}  // namespace ht
