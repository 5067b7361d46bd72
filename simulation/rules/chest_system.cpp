/*
 * Runs the chest draw once, at init; the per-tick update does nothing. Catalogue percentages for
 * the current map become whole counts, a shuffle on the frame's random generator picks the losers,
 * and these are first only marked, then removed in a second pass. The order of the zones and of
 * the chests inside them decides which random draw lands on which chest, so it must stay
 * deterministic.
 */
#include "simulation/rules/chest_system.h"

#include <algorithm>
#include <utility>

#include "platform/simengine/physics_queries.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/signals.h"

namespace ht {

namespace {

constexpr int64_t kHundredthRaw = 655;

// Null without a catalogue, or when the map or zone index is outside its lists; the callers then
// fall back to their own defaults.
const GameInfoData::MapZone* Zone(int32_t zoneIndex) {
  const GameInfoData* info = MasterData::gameInfoData().get();
  const int32_t id = MasterData::currentMap();
  if (!info || id < 0 || size_t(id) >= info->listMaps.size()) return nullptr;
  const auto& zones = info->listMaps[size_t(id)].zones;
  if (zoneIndex < 0 || size_t(zoneIndex) >= zones.size()) return nullptr;
  return &zones[size_t(zoneIndex)];
}

// Adds the half bit to the floor, so 2.5 gives 3 and -2.5 gives -2.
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

// Rounding makes up for raw 655 being slightly under a hundredth: 10 chests at 100 percent come to
// about 9.99, which still keeps 10.
int32_t ChestSystem::KeptCount(int32_t count, int32_t percent) {
  return Nearest(FP::FromInt(int64_t{count} * percent) * FP::FromRaw(kHundredthRaw));
}

// Multiplies everything before the single shift, so precision is lost only once: 1 piece at 50
// percent gives raw 524000, about 7.996, hence 8.
int32_t ChestSystem::PieceCount(FP piecesHorrorPlayerMap, int32_t percentPieces) {
  return Nearest(FP::FromRaw((piecesHorrorPlayerMap.raw * 16 * kHundredthRaw * percentPieces) >> 16));
}

void ChestSystem::OnInit(Frame& f) { ChestLotery(f); }
void ChestSystem::Update(Frame&) {}

void ChestSystem::ChestLotery(Frame& f) {
  // The chests by zone, ascending, each zone's in the order the walk finds
  // them. A zone number comes from the map or a restored state, so it may be
  // anything up to the top int: only zones that hold a chest are visited (an
  // empty zone draws nothing and changes nothing), never one slot per number.
  std::vector<std::pair<int32_t, EntityRef>> byZone;
  for (EntityRef e : f.Filter<InteractableChest>()) {
    const int32_t z = f.Get<InteractableChest>(e)->zone;
    if (z >= 0) byZone.push_back({z, e});  // a negative zone is in no lottery: it stays
  }
  std::stable_sort(byZone.begin(), byZone.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  const GameInfoData* info = MasterData::gameInfoData().get();
  const FP piecesPerMap = info ? info->gameplay.piecesHorrorPlayerMap : FP{};
  std::vector<EntityRef> chests;
  for (size_t first = 0; first < byZone.size();) {
    const int32_t z = byZone[first].first;
    chests.clear();
    size_t next = first;
    for (; next < byZone.size() && byZone[next].first == z; ++next) chests.push_back(byZone[next].second);
    first = next;
    const int32_t m = int32_t(chests.size());
    std::vector<int32_t> order(static_cast<size_t>(m));
    for (int32_t i = 0; i < m; ++i) order[size_t(i)] = i;
    Shuffle(f, order);
    const int32_t keep = KeptCount(m, GetChestPercet(z));
    int32_t pieces = PieceCount(piecesPerMap, GetCustomePercet(z));
    // The first keep entries of the shuffled order survive. The clamp stops a negative count from
    // indexing before the list, and a count above m marks nothing.
    for (int32_t i = std::max(keep, 0); i < m; ++i)
      f.Get<InteractableChest>(chests[size_t(order[size_t(i)])])->mustBeDestroyed = true;
    // Walks the same order from the front, one piece per kept chest; pieces left over when the
    // chests run out are dropped.
    for (int32_t i = 0; i < m && pieces > 0; ++i) {
      InteractableChest* c = f.Get<InteractableChest>(chests[size_t(order[size_t(i)])]);
      if (c->mustBeDestroyed) continue;
      c->containPoc = true;
      --pieces;
    }
  }
  // Losers are collected first so that no entity is destroyed while the filter is being walked.
  std::vector<EntityRef> losers;
  for (EntityRef e : f.Filter<InteractableChest>()) {
    InteractableChest* c = f.Get<InteractableChest>(e);
    if (!c->mustBeDestroyed || !f.Has<InteractableFields>(e)) continue;
    // A spared hideout holds no piece from this draw, which skipped it while it was marked.
    if (f.Has<InteractableHideoutFields>(e)) {
      c->mustBeDestroyed = false;
      continue;
    }
    losers.push_back(e);
  }
  for (EntityRef e : losers) {
    // The collider indices live in the component, so they are used before the entity goes; a
    // negative index means no collider.
    const InteractableFields* it = std::as_const(f).Get<InteractableFields>(e);
    if (it->colliderIndex >= 0) Physics3D::SetStaticColliderEnabled(f, it->colliderIndex, false);
    if (it->colliderExtraIndex >= 0)
      Physics3D::SetStaticColliderEnabled(f, it->colliderExtraIndex, false);
    f.Destroy(e);
  }
  f.Signal(&ISignalOnCreateChestColliders::OnCreateChestColliders);
}

}  // namespace ht
