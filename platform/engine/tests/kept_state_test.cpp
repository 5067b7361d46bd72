#include "platform/engine/kept_state.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/engine/tests/test_engine.h"

namespace ht::test {
namespace {

struct CountedState {
  static inline int made = 0, gone = 0;
  int value = 0;
  CountedState() { ++made; }
  ~CountedState() { ++gone; }
};

class KeptStateTest : public EngineTest {};

// One state per engine, made on first use and gone with its engine; the next engine's
// asks find a new one (a pointer kept from the engine before would be left dangling).
TEST_F(KeptStateTest, EachEngineHasItsOwnStateAndTheKeptOneGoesWithItsEngine) {
  CountedState::made = CountedState::gone = 0;
  CountedState& first = KeptState<CountedState>::Current();
  first.value = 7;
  EXPECT_EQ(&KeptState<CountedState>::Current(), &first);
  EXPECT_EQ(KeptState<CountedState>::Current().value, 7);
  EXPECT_EQ(CountedState::made, 1);

  engine.reset();
  EXPECT_EQ(CountedState::gone, 1) << "the state goes with its engine";
  EXPECT_THROW(KeptState<CountedState>::Current(), std::logic_error) << "no engine, no state";

  EngineSettings settings;
  settings.userDataDir = dataDir;
  settings.deviceClock = clock;
  engine = std::make_unique<Engine>(std::move(settings));
  CountedState& second = KeptState<CountedState>::Current();
  EXPECT_EQ(CountedState::made, 2) << "the new engine makes its own state";
  EXPECT_EQ(second.value, 0);
  EXPECT_EQ(&KeptState<CountedState>::Current(), &second);
}

}  // namespace
}  // namespace ht::test
