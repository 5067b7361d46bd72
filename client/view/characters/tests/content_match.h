// A solo match of the game's content on map 3, bots in the other seats, for a test's
// SimulationRunner: the runner builds it and the local player joins with a fixed kid,
// horror and weapon skins.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "client/online/simulation_runner.h"
#include "simulation/game/hollowtide_game.h"
#include "simulation/model/json/game_content.h"
#include "simulation/model/runtime_player.h"

namespace ht::test {

struct ContentMatch {
  GameContent content;
  PreparedMatch prepared;

  void Use(SimulationRunner& runner, uint64_t seed, bool automaticSettings) {
    content = LoadGameContent(std::string(HT_SOURCE_DIR) + "/data");
    MatchStartOptions options;
    options.seed = seed;
    prepared = PrepareMatch(content, 3, GameExtraData::GameMode::Solo, 1, options);
    runner.factory = [this](const SimStartDescription&, std::string& error) {
      auto sim = prepared.CreateSimulation(MakeHollowtideGame());
      if (!sim) error = prepared.error;
      return sim;
    };
    runner.onGameStart = [automaticSettings](SimulationRunner& r) {
      RuntimePlayer me;
      me.teamId = "me";
      me.Nickname = "Me";
      me.idKid = 2;
      me.idHorror = 1000;
      me.levelKid = 1;
      if (automaticSettings) me.autoFire = me.autoDoor = me.autoAim = me.autoEquip = true;
      me.idSkinWeapons = std::vector<int32_t>{22, 6, 7, 8, 9, 10};
      r.SendPlayerData(RuntimePlayer::ToByteArray(me));
    };
  }
};

}  // namespace ht::test
