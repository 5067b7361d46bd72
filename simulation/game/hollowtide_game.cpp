#include "simulation/game/hollowtide_game.h"

#include "simulation/game/component_registration.h"
#include "simulation/game/system_setup.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/commands.h"
#include "simulation/model/game_globals.h"
#include "simulation/model/input.h"
#include "simulation/model/runtime_player.h"
#include "simulation/model/state_print.h"
#include "simulation/rules/interact_system.h"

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
  g.matchSetup.build = [](const SimulationContext& context, AssetRef map,
                          std::string& error) -> std::shared_ptr<void> {
    const AssetDatabase* assets = context.Service<AssetDatabase>();
    const MapAsset* m = assets ? assets->Get<MapAsset>(map) : nullptr;
    if (!m) {
      error = "the simulation runs no map from an asset database";
      return nullptr;
    }
    return MatchSetup::FromMap(*assets, *m, error);
  };
  // What the first tick's initialisation fills into the set-up comes back
  // from the restored frame's entities.
  g.matchSetup.restore = [](void* setup, const Frame& restored) {
    static_cast<MatchSetup*>(setup)->interactables = InteractSystem::BuildInteractables(restored);
  };
  g.matchSetup.install = [](const std::shared_ptr<void>& setup) {
    MasterData::Install(std::static_pointer_cast<MatchSetup>(setup));
  };
  return g;
}

}  // namespace ht
