#include "simulation/rules/spawn_system.h"

namespace ht {

void SpawnSystem::Update(Frame&) {}

}  // namespace ht
