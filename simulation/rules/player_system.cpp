#include "simulation/rules/player_system.h"

namespace ht {

void PlayerSystem::Update(Frame&) {}
void PlayerSystem::OnPlayerDataSet(Frame&, PlayerRef) {}

}  // namespace ht
