#include "simulation/game/hollowtide_game.h"

#include "simulation/game/component_registration.h"
#include "simulation/game/system_setup.h"
#include "simulation/model/commands.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/input.h"
#include "simulation/model/runtime_player.h"
#include "simulation/model/state_print.h"

namespace ht {

GameDefinition MakeHollowtideGame() {
  // Every tick state lays out its pools by the registration, so it must be
  // complete before the first frame exists (a second call changes nothing).
  RegisterGameComponents();
  RegisterStatePrinters();
  GameDefinition g;
  g.createSystems = [] { return SystemSetup::CreateSystems(); };
  g.gameGlobalsSize = uint32_t(sizeof(GameGlobals));
  g.storeInput = [](Frame& f, int player, std::span<const uint8_t> wire) {
    StoreInput(f, player, wire);
  };
  g.validatePlayerData = [](std::span<const uint8_t> bytes) {
    return RuntimePlayer::FromByteArray(bytes).has_value();
  };
  g.commands = &CommandSetup::Factory();
  return g;
}

}  // namespace ht
