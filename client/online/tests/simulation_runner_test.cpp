// The runner's command channel: a tick's input carries one command, so commands sent
// together reach the simulation one per tick, in the order sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "client/online/simulation_runner.h"
#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/simengine/system.h"
#include "simulation/model/commands.h"

namespace ht {
namespace {

// Notes, per tick, the hide command player 0's input carried, and whether a record came.
class CommandLog : public SystemBase {
 public:
  explicit CommandLog(std::vector<std::string>* log) : SystemBase("CommandLog"), log_(log) {}
  void Update(Frame& f) override {
    const auto* hide = dynamic_cast<const HideCommand*>(f.GetPlayerCommand(PlayerRef::FromIndex(0)));
    if (hide != nullptr)
      log_->push_back(std::to_string(f.Number()) + ": hide " + (hide->hide ? "1" : "0") + (hide->canExit ? "1" : "0"));
  }

 private:
  std::vector<std::string>* log_;
};

class SimulationRunnerTest : public ::testing::Test {
 protected:
  SimulationRunnerTest() {
    EngineLog::SetEcho(false);
    dataDir = std::filesystem::temp_directory_path() / ("ht-runner-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dataDir);
    EngineSettings es;
    es.userDataDir = dataDir;
    engine = std::make_unique<Engine>(std::move(es));
    runner.factory = [this](const SimStartDescription&, std::string&) {
      GameDefinition g;
      g.commands = &CommandSetup::Factory();
      g.storeInput = [this](ht::Frame&, int player, std::span<const uint8_t> wire) {
        if (player == 0) wires.emplace_back(wire.begin(), wire.end());
      };
      g.createSystems = [this] {
        std::vector<std::unique_ptr<SystemBase>> s;
        s.push_back(std::make_unique<CommandLog>(&log));
        return s;
      };
      SimulationConfig c;
      c.playerCount = 1;
      return std::make_unique<Simulation>(g, c);
    };
  }
  ~SimulationRunnerTest() override {
    runner.Shutdown();
    engine.reset();
    std::filesystem::remove_all(dataDir);
  }
  static std::vector<uint8_t> Hide(bool hide, bool canExit) {
    HideCommand c;
    c.hide = hide;
    c.canExit = canExit;
    return CommandSetup::Factory().Encode(c);
  }
  void Frame() { runner.Update(1.0 / 60.0); }

  std::filesystem::path dataDir;
  std::unique_ptr<Engine> engine;
  SimulationRunner runner;
  std::vector<std::string> log;
  std::vector<std::vector<uint8_t>> wires;  // player 0's input bytes, per tick
};

TEST_F(SimulationRunnerTest, CommandsSentInOneFrameReachTheSimulationOnePerTickInOrder) {
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr)) << runner.Error();
  Frame();
  const int32_t first = runner.VerifiedFrame()->Number() + 1;
  runner.SendCommand(Hide(true, false));
  runner.SendCommand(Hide(true, true));
  runner.SendCommand({});  // nothing to send: no tick is spent on it
  runner.SendCommand(Hide(false, false));
  EXPECT_EQ(runner.PendingCommands(), 3u);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_EQ(log, (std::vector<std::string>{std::to_string(first) + ": hide 10", std::to_string(first + 1) + ": hide 11",
                                           std::to_string(first + 2) + ": hide 00"}));
  EXPECT_EQ(runner.PendingCommands(), 0u);
}

// A runner and its generation name one simulation of the process: a runner made where an
// earlier one stood (a director made again) must not number its simulations afresh, or
// whoever kept the earlier one's pair would take the new simulation for the old one.
TEST_F(SimulationRunnerTest, ARunnerMadeWhereAnotherStoodNeverRepeatsItsGenerations) {
  std::optional<SimulationRunner> place;
  std::vector<std::pair<const SimulationRunner*, int>> seen;
  for (int made = 0; made < 2; ++made) {
    place.emplace();
    place->factory = runner.factory;
    for (int match = 0; match < 2; ++match) {
      ASSERT_TRUE(place->Start(SimStartDescription{}, "Game", nullptr)) << place->Error();
      const std::pair<const SimulationRunner*, int> named{&*place, place->Generation()};
      EXPECT_EQ(std::count(seen.begin(), seen.end(), named), 0) << "runner " << made << ", match " << match;
      seen.push_back(named);
      place->Shutdown();
    }
    place.reset();
  }
  EXPECT_EQ(seen.front().first, seen.back().first) << "the second runner stands where the first stood";
}

TEST_F(SimulationRunnerTest, ANewMatchStartsWithoutTheLastMatchsUnsentCommands) {
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr)) << runner.Error();
  runner.SendCommand(Hide(true, false));
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr)) << runner.Error();
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_TRUE(log.empty());
}

TEST_F(SimulationRunnerTest, TheInputPollIsAskedEachTickAndAnUnansweredTickTakesTheLastRepeatableAnswer) {
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr)) << runner.Error();
  std::vector<std::pair<bool, uint8_t>> answers = {{false, 0}, {true, 7}, {false, 0}, {true, 9}};
  size_t asked = 0;
  bool repeatable = true;
  const ListenerId poll = runner.SubscribeInputPoll([&](int localPlayer, SimulationRunner::InputAnswer& a) {
    EXPECT_EQ(localPlayer, 0);
    const auto [answered, byte] = answers[std::min(asked++, answers.size() - 1)];
    a.answered = answered;
    a.input = {byte};
    a.repeatable = repeatable;
  });
  wires.clear();
  for (int i = 0; i < 4; ++i) Frame();
  EXPECT_EQ(asked, 4u);
  EXPECT_EQ(runner.InputPolls(), 4);
  // Nothing before the first answer, then each answer, the unanswered tick repeating 7.
  EXPECT_EQ(wires, (std::vector<std::vector<uint8_t>>{{}, {7}, {7}, {9}}));
  // A record that may not be repeated leaves the next unanswered tick without input.
  repeatable = false;
  answers = {{true, 5}, {false, 0}};
  asked = 0;
  wires.clear();
  for (int i = 0; i < 2; ++i) Frame();
  EXPECT_EQ(wires, (std::vector<std::vector<uint8_t>>{{5}, {}}));
  // A new match ends the subscription (its source goes with the last match's scene).
  EXPECT_TRUE(runner.HasInputPoll(poll));
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Game", nullptr)) << runner.Error();
  EXPECT_FALSE(runner.HasInputPoll(poll));
  asked = 0;
  wires.clear();
  Frame();
  EXPECT_EQ(wires, (std::vector<std::vector<uint8_t>>{{}}));
}

}  // namespace
}  // namespace ht

namespace ht {
namespace {

// Steering a local match of one player: the change waits for the next tick boundary and
// the frame the tick starts from carries it; a local match's bot seats do not stop it,
// several players on one device do.
TEST_F(SimulationRunnerTest, SteeringALocalSinglePlayerMatchLandsAtTheNextTickBoundary) {
  ASSERT_TRUE(runner.Start(SimStartDescription{}, "Tutorial", nullptr)) << runner.Error();
  Frame();
  const int32_t before = runner.VerifiedFrame()->Number();
  int32_t steeredAt = -1;
  ASSERT_TRUE(runner.Steer("test", [&](ht::Frame& f) {
    steeredAt = f.Number();
    f.SystemDisable(0);
  }));
  EXPECT_EQ(steeredAt, -1) << "nothing changes between two ticks";
  EXPECT_EQ(runner.PendingSteering(), 1u);
  Frame();
  EXPECT_EQ(steeredAt, before) << "applied on the frame the next tick starts from";
  EXPECT_FALSE(runner.VerifiedFrame()->SystemIsEnabled(0));
  EXPECT_EQ(runner.PendingSteering(), 0u);

  SimStartDescription withBots;
  withBots.playerCount = 16;
  ASSERT_TRUE(runner.Start(withBots, "Game", nullptr));
  Frame();
  EXPECT_TRUE(runner.Steer("bots", [](ht::Frame&) {}));

  SimStartDescription several;
  several.playerCount = 2;
  several.localPlayerCount = 2;
  ASSERT_TRUE(runner.Start(several, "Game", nullptr));
  Frame();
  EXPECT_FALSE(runner.Steer("several", [](ht::Frame&) {}));
  runner.Shutdown();
  EXPECT_FALSE(runner.Steer("none", [](ht::Frame&) {}));
}

}  // namespace
}  // namespace ht
