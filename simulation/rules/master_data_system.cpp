#include "simulation/rules/master_data_system.h"

#include "platform/simengine/map_asset.h"
#include "simulation/model/game_extra_data.h"

namespace ht {

void MasterDataSystem::OnInit(Frame& f) {
  const AssetDatabase* assets = Assets(f);
  const MapAsset* map = CurrentMap(f);
  if (!assets || !map) {
    error_ = "the simulation runs no map from an asset database";
    return;
  }
  error_ = MasterData::SetUpMatch(*assets, *map);
}

void MasterDataSystem::Update(Frame&) {}

}  // namespace ht
