#include "simulation/rules/chest_system.h"

#include <algorithm>

#include "platform/simengine/physics_queries.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/signals.h"

namespace ht {

namespace {

constexpr int64_t kHundredthRaw = 655;

const GameInfoData::MapZone* Zone(int32_t zoneIndex) {
  const GameInfoData* info = MasterData::gameInfoData().get();
  const int32_t id = MasterData::currentMap();
  if (!info || id < 0 || size_t(id) >= info->listMaps.size()) return nullptr;
  const auto& zones = info->listMaps[size_t(id)].zones;
  if (zoneIndex < 0 || size_t(zoneIndex) >= zones.size()) return nullptr;
  return &zones[size_t(zoneIndex)];
}

int32_t Nearest(FP v) { return int32_t((v.raw >> 16) + ((v.raw >> 15) & 1)); }

}  // namespace

int32_t ChestSystem::GetChestPercet(int32_t zoneIndex) {
  const GameInfoData::MapZone* z = Zone(zoneIndex);
  return z ? z->percentChests : 100;
}

int32_t ChestSystem::GetCustomePercet(int32_t zoneIndex) {
  const GameInfoData::MapZone* z = Zone(zoneIndex);
  return z ? z->percentPieces : 0;
}

int32_t ChestSystem::KeptCount(int32_t count, int32_t percent) {
  return Nearest(FP::FromInt(int64_t{count} * percent) * FP::FromRaw(kHundredthRaw));
}

int32_t ChestSystem::PieceCount(FP piecesHorrorPlayerMap, int32_t percentPieces) {
  return Nearest(FP::FromRaw((piecesHorrorPlayerMap.raw * 16 * kHundredthRaw * percentPieces) >> 16));
}

void ChestSystem::OnInit(Frame& f) { ChestLotery(f); }
void ChestSystem::Update(Frame&) {}

void ChestSystem::ChestLotery(Frame& f) {
  int32_t zmax = 0;
  for (EntityRef e : f.Filter<InteractableChest>()) zmax = std::max(zmax, f.Get<InteractableChest>(e)->zone);
  std::vector<std::vector<EntityRef>> zones(size_t(zmax) + 1);
  for (EntityRef e : f.Filter<InteractableChest>()) {
    const int32_t z = f.Get<InteractableChest>(e)->zone;
    if (z >= 0) zones[size_t(z)].push_back(e);  // a negative zone is in no lottery: it stays
  }
  const GameInfoData* info = MasterData::gameInfoData().get();
  const FP piecesPerMap = info ? info->gameplay.piecesHorrorPlayerMap : FP{};
  for (int32_t z = 0; z <= zmax; ++z) {
    const std::vector<EntityRef>& chests = zones[size_t(z)];
    const int32_t m = int32_t(chests.size());
    std::vector<int32_t> order(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) order[size_t(i)] = i;
    Shuffle(f, order);
    const int32_t keep = KeptCount(m, GetChestPercet(z));
    int32_t pieces = PieceCount(piecesPerMap, GetCustomePercet(z));
    for (int32_t i = std::max(keep, 0); i < m; ++i)
      f.Get<InteractableChest>(chests[size_t(order[size_t(i)])])->mustBeDestroyed = true;
    for (int32_t i = 0; i < m && pieces > 0; ++i) {
      InteractableChest* c = f.Get<InteractableChest>(chests[size_t(order[size_t(i)])]);
      if (c->mustBeDestroyed) continue;
      c->containPoc = true;
      --pieces;
    }
  }
  std::vector<EntityRef> losers;
  for (EntityRef e : f.Filter<InteractableChest>()) {
    InteractableChest* c = f.Get<InteractableChest>(e);
    if (!c->mustBeDestroyed || !f.Has<InteractableFields>(e)) continue;
    if (f.Has<InteractableHideoutFields>(e)) {
      c->mustBeDestroyed = false;
      continue;
    }
    losers.push_back(e);
  }
  for (EntityRef e : losers) {
    const InteractableFields* it = f.Get<InteractableFields>(e);
    if (it->colliderIndex >= 0) Physics3D::SetStaticColliderEnabled(f, it->colliderIndex, false);
    if (it->colliderExtraIndex >= 0)
      Physics3D::SetStaticColliderEnabled(f, it->colliderExtraIndex, false);
    f.Destroy(e);
  }
  f.Signal(&ISignalOnCreateChestColliders::OnCreateChestColliders);
}

}  // namespace ht
