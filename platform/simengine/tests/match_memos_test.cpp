// What a match keeps from tick to tick is its own: every frame of one match
// reaches the same memos, another match (or one made where a destroyed one
// lay) starts with none, and they go when the match goes.
#include <gtest/gtest.h>

#include <optional>

#include "platform/simengine/simulation.h"
#include "platform/simengine/tests/toy_game.h"

using namespace ht;

namespace {

struct Probe {
  int value = 0;
  static inline int destroyed = 0;
  ~Probe() { ++destroyed; }
};

class MatchMemosTest : public ::testing::Test {
 protected:
  void SetUp() override { toy::RegisterToyComponents(); }
  static SimulationConfig Config() {
    SimulationConfig c;
    c.playerCount = 2;
    return c;
  }
};

TEST_F(MatchMemosTest, EveryFrameOfAMatchSharesItsMemosAndNoOtherMatchSeesThem) {
  Simulation a(toy::MakeToyGame(), Config()), b(toy::MakeToyGame(), Config());
  Frame fa = a.CreateInitialFrame();
  const Frame copyOfA = fa;
  Frame fb = b.CreateInitialFrame();
  Memo<Probe>(fa)->value = 7;
  EXPECT_EQ(Memo<Probe>(copyOfA)->value, 7);
  EXPECT_EQ(Memo<Probe>(fb)->value, 0);
  EXPECT_EQ(Memo<Probe>(Frame{}), nullptr);  // a frame of no match keeps nothing

  // A copied context is another match; one assigned over drops what it kept.
  SimulationContext copy = a.Context();
  EXPECT_EQ(copy.memos.Count(), 0u);
  EXPECT_EQ(copy.memos.Get<Probe>().value, 0);
  copy.memos.Get<Probe>().value = 3;
  const int before = Probe::destroyed;
  copy = b.Context();
  EXPECT_EQ(Probe::destroyed, before + 1);
  EXPECT_EQ(copy.memos.Count(), 0u);
  EXPECT_EQ(Memo<Probe>(fa)->value, 7);
}

TEST_F(MatchMemosTest, AMatchsMemosGoWithItAndOneMadeInItsPlaceStartsWithNone) {
  std::optional<Simulation> sim;
  sim.emplace(toy::MakeToyGame(), Config());
  const Simulation* place = &*sim;
  {
    Frame f = sim->CreateInitialFrame();
    TickInput in = toy::ScriptedInput(1, 2);
    EventCollector events;
    sim->Advance(f, in, true, events);
    Memo<Probe>(f)->value = 5;
  }
  const int before = Probe::destroyed;
  sim.reset();
  EXPECT_EQ(Probe::destroyed, before + 1);

  sim.emplace(toy::MakeToyGame(), Config());
  ASSERT_EQ(&*sim, place);
  EXPECT_EQ(sim->Context().memos.Count(), 0u);
  const Frame f = sim->CreateInitialFrame();
  EXPECT_EQ(Memo<Probe>(f)->value, 0);
}

}  // namespace
