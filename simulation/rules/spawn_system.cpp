/*
 * Clears the team id on each spawn point once, at initialisation; ticks do nothing.
 */
#include "simulation/rules/spawn_system.h"

#include "simulation/model/loot_zone_spawn.h"

namespace ht {

void SpawnSystem::OnInit(Frame& f) {
  f.ForEach<SpawnComponent>([](EntityRef, SpawnComponent& s) { s.teamID = QString24{}; });
}

void SpawnSystem::Update(Frame&) {}

}  // namespace ht
