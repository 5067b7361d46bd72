// The bot system's initialisation switches the match's unused systems off,
// by the set-up record that the master data holds, once, on the first tick.
#include "simulation/rules/ai_system.h"

#include <gtest/gtest.h>

#include <set>

#include "simulation/game/hollowtide_game.h"
#include "simulation/model/game_extra_data.h"

namespace ht {
namespace {

// Runs a fresh simulation for one set-up: the record goes into the global master data before the
// simulation is built, one tick lets initialisation act on it, and the names of the systems found
// disabled come back as a set. Each test compares that whole set, so a system too many fails it as
// surely as one too few.
std::set<std::string> OffAfterFirstTick(bool enableIA, GameExtraData::GameMode mode) {
  GameExtraData setup;
  setup.enableIA = enableIA;
  setup.gameMode = mode;
  MasterData::gameExtraData() = setup;
  Simulation sim(MakeHollowtideGame(), SimulationConfig{});
  Frame f = sim.CreateInitialFrame();
  EventCollector events;
  TickInput in;
  sim.Advance(f, in, true, events);
  std::set<std::string> off;
  for (int i = 0; i < sim.Systems().Count(); ++i)
    if (!f.SystemIsEnabled(i)) off.insert(sim.Systems().At(i).Name());
  // A second tick switches nothing back on.
  TickInput next;
  sim.Advance(f, next, true, events);
  for (int i = 0; i < sim.Systems().Count(); ++i)
    if (off.count(sim.Systems().At(i).Name())) EXPECT_FALSE(f.SystemIsEnabled(i));
  // The record is global to the process; putting the defaults back keeps this set-up out of later
  // tests.
  MasterData::gameExtraData() = GameExtraData{};
  return off;
}

TEST(AISystemTest, TutorialWithBotsKeepsTheTutorialTargetAndAim) {
  EXPECT_EQ(OffAfterFirstTick(true, GameExtraData::GameMode::Tutorial),
            (std::set<std::string>{"AITargetSystem", "AIAttackSystem"}));
}

// Without bots, AIMovementSystem, AIAimSystem and EngineNavigation join the two systems that the
// tutorial switches off even with bots.
TEST(AISystemTest, TutorialWithoutBotsKeepsOnlyTheTutorialTarget) {
  EXPECT_EQ(OffAfterFirstTick(false, GameExtraData::GameMode::Tutorial),
            (std::set<std::string>{"AIMovementSystem", "AITargetSystem", "AIAimSystem",
                                   "AIAttackSystem", "EngineNavigation"}));
}

TEST(AISystemTest, PublicMatchWithBotsDropsOnlyTheTutorialTarget) {
  EXPECT_EQ(OffAfterFirstTick(true, GameExtraData::GameMode::Duos),
            (std::set<std::string>{"AITargetTutorialSystem"}));
}

}  // namespace
}  // namespace ht
