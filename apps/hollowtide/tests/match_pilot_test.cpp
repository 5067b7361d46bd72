// The autoplay's match pilot in a whole client: what it does through the screen reaches
// the match. A profile that owns an emote gets one sent from the in-match emote wheel:
// the pilot opens the wheel with the combat panel's EMOTE button and touches the filled
// slot it shows (the wheel's command is what the simulation is handed).
#include <gtest/gtest.h>

#include "apps/hollowtide/tests/client_fixture.h"
#include "client/menus/panel_combat_feedback.h"
#include "client/menus/panel_registry.h"
#include "client/online/network_director.h"
#include "client/online/simulation_runner.h"
#include "client/profile/player_manager.h"
#include "simulation/model/commands.h"

namespace ht::test {
namespace {

class MatchPilotTest : public ClientTest {
 protected:
  MatchPilotTest() { NetworkDirector::drawSeed = 20261228; }
  ~MatchPilotTest() override {
    NetworkDirector::drawSeed = 0;
    PanelEmotesInGame::sendCommand = nullptr;
  }
};

TEST_F(MatchPilotTest, WithAnEmoteOwnedThePilotSendsItFromTheWheelInItsFirstPublicMatch) {
  StartBackend();
  ClientOptions o;
  o.autoplay = true;
  Launch(o);
  // The profile's first emote slot holds a sticker (a new profile's equipment, which the
  // wheel reads when it opens); what the wheel sends is kept and handed on to the match.
  PanelEmotes::equippedEmotes = [] { return std::vector<int32_t>{29}; };
  std::vector<int32_t> sent;
  bool inPublicMatch = false;
  PanelEmotesInGame::sendCommand = [&](std::vector<uint8_t> bytes) {
    const std::unique_ptr<CommandBase> command = CommandSetup::Factory().Decode(bytes, nullptr);
    if (const auto* emoji = dynamic_cast<const EmojiCommand*>(command.get())) sent.push_back(emoji->emojiIndex);
    inPublicMatch = PlayerManager::instance != nullptr && PlayerManager::instance->gameModePublic();
    if (SimulationRunner* runner = SimulationRunner::running) runner->SendCommand(std::move(bytes));
  };
  // (The tutorial before the first public match has results of its own.)
  ASSERT_TRUE(RunUntil([&] { return !sent.empty() || (app->CurrentScreen() == "results" &&
                                                      PlayerManager::instance->gameModePublic()); },
                       400000))
      << "last screen: " << app->CurrentScreen();
  ASSERT_EQ(sent, std::vector<int32_t>{29}) << "the owned sticker, from the wheel";
  EXPECT_TRUE(inPublicMatch);
  // The wheel closes on the choice, and the pilot opens it once a match.
  EXPECT_FALSE(PanelRegistry::Get().Shown(PanelEmotesInGame::kPanel));
  RunUntil([] { return false; }, 1200);
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace ht::test
