#include "simulation/rules/teams_system.h"

namespace ht {

void TeamsSystem::Update(Frame&) {}
void TeamsSystem::OnCharacterDying(Frame&, EntityRef, EntityRef) {}

}  // namespace ht
