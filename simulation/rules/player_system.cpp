/*
 * Relays a player's data signal as a set-up signal for the same player; ticks do nothing.
 */
#include "simulation/rules/player_system.h"

#include "simulation/model/signals.h"

namespace ht {

void PlayerSystem::Update(Frame&) {}

void PlayerSystem::OnPlayerDataSet(Frame& f, PlayerRef player) {
  f.Signal(&ISignalOnSetupCharacter::OnSetupCharacter, player);
}

}  // namespace ht
