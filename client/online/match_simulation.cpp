/*
 * Loads the game content once and returns a factory that shares it among the simulations it
 * builds. Each call reads the set-up afresh, prepares a match from it and the start description,
 * and wraps the result in a simulation that co-owns content and match.
 */
#include "client/online/match_simulation.h"

#include "simulation/game/hollowtide_game.h"
#include "simulation/model/commands.h"
#include "simulation/model/json/game_content.h"

namespace ht {

namespace {

// A simulation that keeps the content and prepared services it points into.
class ContentSimulation final : public Simulation {
 public:
  // The base class is built before the members, so it reads prepared->config before the pointer is
  // moved away; the body must use prepared_.
  ContentSimulation(std::shared_ptr<GameContent> content, std::shared_ptr<PreparedMatch> prepared)
      : Simulation(MakeHollowtideGame(), prepared->config), content_(std::move(content)), prepared_(std::move(prepared)) {
    prepared_->Install(*this);
  }

 private:
  std::shared_ptr<GameContent> content_;
  std::shared_ptr<PreparedMatch> prepared_;
};

}  // namespace

SimulationRunner::Factory MakeMatchSimulationFactory(const std::string& dataDir, MatchSetUpSource setUp,
                                                     std::string& error) {
  auto content = std::make_shared<GameContent>(LoadGameContent(dataDir));
  if (!content->Ok()) {
    error = "game content in " + dataDir + " does not load: " +
            (content->errors.empty() ? std::string("no match set-up") : content->errors.front());
    return nullptr;
  }
  return [content, setUp = std::move(setUp)](const SimStartDescription& d, std::string& why) -> std::unique_ptr<Simulation> {
    // Without a set-up source the match is built from default values.
    const GameExtraData x = setUp ? setUp() : GameExtraData{};
    MatchStartOptions o;
    o.idIASetup = x.idIASetup;
    o.randomSpawns = x.doRandomSpawns;
    o.seed = d.seed;
    const bool tutorial = x.gameMode == GameExtraData::GameMode::Tutorial;
    // The tutorial has one player whatever the set-up says; in other modes a total of 0 is raised
    // to 1.
    const int32_t players = tutorial ? 1 : std::max(x.totalPlayers, 1);
    auto prepared = std::make_shared<PreparedMatch>(PrepareMatch(*content, d.idMap, x.gameMode, players, o));
    if (!prepared->Ok()) {
      why = prepared->error;
      return nullptr;
    }
    return std::make_unique<ContentSimulation>(content, prepared);
  };
}

std::vector<uint8_t> EncodeLeaveGameCommand() {
  LeaveGameCommand leave;
  leave.exit = true;
  return CommandSetup::Factory().Encode(leave);
}

}  // namespace ht
