/*
 * Thins the map's InteractablePX entities down to one at the start, then records on that coin
 * which characters took it. OnPx adds a character to the list after CheckContain has found it
 * absent, which is what limits a character to one pick-up.
 */
#include "simulation/rules/px_system.h"

#include <utility>
#include <vector>

#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/interactables.h"
#include "simulation/rules/chest_system.h"

namespace ht {

namespace {

// Falls back to 4 when the catalogue is missing, the map id is out of range or its player count is
// not positive, so the lists get a capacity above zero.
uint32_t MaxPlayers() {
  const GameInfoData* info = MasterData::gameInfoData().get();
  const int32_t id = MasterData::currentMap();
  if (!info || id < 0 || size_t(id) >= info->listMaps.size()) return 4;
  const int32_t n = info->listMaps[size_t(id)].maxPlayers;
  return n > 0 ? uint32_t(n) : 4u;
}

}  // namespace

void PxSystem::OnInit(Frame& f) {
  std::vector<EntityRef> coins;
  for (EntityRef e : f.Filter<InteractablePX>()) coins.push_back(e);
  ChestSystem::Shuffle(f, coins);
  // Index 0 of the shuffled list survives; with no coin or just one, nothing is destroyed.
  for (size_t i = 1; i < coins.size(); ++i) f.Destroy(coins[i]);
  const uint32_t capacity = MaxPlayers();
  for (EntityRef e : f.Filter<InteractablePX>())
    f.Get<InteractablePX>(e)->pickeds = f.AllocateList<EntityRef>(capacity);
}

void PxSystem::Update(Frame&) {}

bool PxSystem::CheckContain(Frame& f, EntityRef character, EntityRef coin) {
  const InteractablePX* px = std::as_const(f).Get<InteractablePX>(coin);
  if (!px) return false;
  auto list = f.ResolveList(px->pickeds);
  for (int32_t i = 0; i < list.Count(); ++i)
    if (list[i] == character) return true;
  return false;
}

void PxSystem::OnPx(Frame& f, EntityRef character, EntityRef coin) {
  InteractablePX* px = f.Get<InteractablePX>(coin);
  CharacterFields* c = f.Get<CharacterFields>(character);
  if (!px || !c || CheckContain(f, character, coin)) return;
  // A coin still without a list gets one at its first pick-up.
  if (px->pickeds.IsNull()) px->pickeds = f.AllocateList<EntityRef>(MaxPlayers());
  f.ResolveList(f.Get<InteractablePX>(coin)->pickeds).Add(character);
  f.Get<CharacterFields>(character)->getPxSpecialCoin = true;
  f.Events().Raise<EventOnGetPx>(character, coin);
}

}  // namespace ht
