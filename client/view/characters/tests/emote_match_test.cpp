// Emotes in matches: a model plays only its own character's emotes, an unknown item is
// reported, a player's verified input ends a dance in the frame it shows (a bot's dance is
// left alone), and, in a match of the game's content, the local player's emote commands
// reach the simulation and come back as a sticker and a dance that movement ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "client/view/characters/animation_handler.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/emoji_listener.h"
#include "client/view/characters/tests/content_match.h"
#include "client/view/characters/tests/scripted_match.h"
#include "platform/engine/animator.h"
#include "platform/engine/log.h"
#include "platform/engine/renderer.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"
#include "simulation/model/input.h"

namespace ht::test {
namespace {

using Frame_ = ht::Frame;

// The parts of a character's kid model that emotes use.
struct KidModel {
  EmojiListener* emotes = nullptr;
  AnimationHandler* handler = nullptr;
  Animator* animator = nullptr;
  std::string State() const { return animator != nullptr ? animator->GetCurrentAnimatorStateInfo(0).name : ""; }
};

class EmoteMatchTest : public ScriptedMatchTest {
 protected:
  KidModel Kid(EntityRef character) {
    KidModel m;
    PlayerView* view = ViewOf(character);
    if (view == nullptr || view->characterModelsManager->CommonModel == nullptr) return m;
    GameObject* model = view->characterModelsManager->CommonModel->gameObject();
    m.emotes = model->GetComponent<EmojiListener>();
    m.handler = view->characterModelsManager->CommonModel->animationHandler;
    m.animator = model->GetComponentInChildren<Animator>();
    return m;
  }
  void Emote(int32_t tick, EntityRef* character, int32_t item) {
    At(tick, [character, item](Frame_& f) { f.Events().Raise<EventEmojiAction>(*character, item); });
  }

  EntityRef player, bot;
};

TEST_F(EmoteMatchTest, ModelsPlayTheirOwnCharactersEmotesAndAPlayersMovementEndsItsDance) {
  At(2, [this](Frame_& f) {
    player = MakeCharacter(f, 1);
    bot = MakeCharacter(f, 0, 2, 7);
  });
  At(3, [this](Frame_& f) {
    for (EntityRef e : {player, bot}) {
      const auto* c = f.Get<CharacterFields>(e);
      f.Events().Raise<EventInstanceCharacter>(c->Player, e, c->spawnPoint);
    }
  });
  Emote(100, &player, 29);  // a sticker for the player only
  Emote(110, &bot, 27);     // both dance
  Emote(110, &player, 27);
  Emote(120, &player, 999);  // no such item
  At(150, [](Frame_& f) { GetPlayerInput(f, 0).SetDirection({FP::FromInt(0), FP::FromInt(1)}); });
  Start();
  RunTo(99);
  const KidModel mine = Kid(player), its = Kid(bot);
  ASSERT_NE(mine.emotes, nullptr);
  ASSERT_NE(its.emotes, nullptr);
  ASSERT_EQ(mine.State(), "Locomotion");

  RunTo(100);
  EXPECT_TRUE(mine.emotes->isShowEmote);
  EXPECT_FALSE(its.emotes->isShowEmote) << "another character's emote";

  RunTo(111);
  EXPECT_EQ(mine.State(), "Dance");
  EXPECT_EQ(its.State(), "Dance");
  EXPECT_EQ(mine.animator->GetCurrentAnimatorStateInfo(0).clip, "dance_robot");

  const int64_t errors = EngineLog::errorCount();
  RunTo(120);
  EXPECT_EQ(EngineLog::errorCount(), errors + 1);
  EXPECT_NE(EngineLog::recent().back().find("no emote item 999"), std::string::npos) << EngineLog::recent().back();
  EXPECT_EQ(mine.State(), "Dance");

  // Standing still keeps the dance; the frame whose verified input moves ends it, for the
  // player only: the bot has no input to end it.
  RunTo(149);
  EXPECT_TRUE(mine.handler->isGesturing());
  RunTo(150);
  EXPECT_FALSE(mine.handler->isGesturing()) << "ended in the frame the movement shows";
  EXPECT_TRUE(its.handler->isGesturing());
  RunTo(160);
  EXPECT_EQ(mine.State(), "Locomotion");
  EXPECT_EQ(its.State(), "Dance");

  // Outside play (the menu phase) input ends nothing.
  phase = AppPhase::Menu;
  mine.emotes->PlayEmoji(*EmojiInfo::Load(27));
  RunTo(170);
  EXPECT_TRUE(mine.handler->isGesturing());
}

class EmoteContentMatchTest : public ScriptedMatchTest {
 protected:
  EmoteContentMatchTest() { match.Use(runner, 7, false); }

  EntityRef Mine(const Frame_& f) const {
    for (EntityRef e : f.Filter<CharacterFields>())
      if (f.Get<CharacterFields>(e)->Player == PlayerRef{1}) return e;
    return {};
  }
  void Walk(bool walking) {
    Input record;
    if (walking) record.SetDirection({FP::FromInt(1), FP::FromInt(0)});
    WireInput wire;
    wire.EncodedDirection = record.EncodedDirection;
    const auto bytes = EncodeWireInput(wire);
    PlayerTickInput& in = runner.Input();
    in.inputSize = uint8_t(bytes.size());
    std::copy(bytes.begin(), bytes.end(), in.input.begin());
  }
  // Frames until `done` holds (at most `seconds` of match); whether it did.
  template <class Done>
  bool RunUntil(Done done, float seconds, bool walking = false) {
    for (int i = 0; i < int(seconds * 60); ++i) {
      Walk(walking);
      engine->RunFrame(1.0 / 60);
      if (done()) return true;
    }
    return false;
  }
  void SendEmoji(int32_t item) {
    EmojiCommand c;
    c.emojiIndex = item;
    runner.SendCommand(CommandSetup::Factory().Encode(c));
  }
  bool SimulationSaysGesturing() const {
    const Frame_& f = *runner.VerifiedFrame();
    return f.Get<CharacterFields>(mine)->isGesturing;
  }

  ContentMatch match;
  EntityRef mine;
  KidModel kid;
};

TEST_F(EmoteContentMatchTest, AnEmotePlaysWithItsStickerAndMovementEndsADance) {
  ASSERT_TRUE(match.prepared.Ok()) << match.prepared.error;
  Start();
  // The local kid's model, built and standing.
  ASSERT_TRUE(RunUntil(
      [this] {
        mine = Mine(*runner.VerifiedFrame());
        if (!mine.IsValid()) return false;
        PlayerView* view = ViewOf(mine);
        if (view == nullptr || view->characterModelsManager->CommonModel == nullptr) return false;
        CharacterComponents* parts = view->characterModelsManager->CommonModel;
        kid = {parts->gameObject()->GetComponent<EmojiListener>(), parts->animationHandler,
               parts->gameObject()->GetComponentInChildren<Animator>()};
        return kid.emotes != nullptr && kid.animator != nullptr && kid.State() == "Locomotion";
      },
      20));
  kid.handler->isLocal = true;  // the local player's own model sends its flags

  // An emote: the sticker pops up over the head and goes after its 3.7 s.
  SendEmoji(29);
  ASSERT_TRUE(RunUntil([this] { return kid.emotes->isShowEmote; }, 1));
  EXPECT_TRUE(kid.emotes->emote->gameObject()->activeSelf());
  EXPECT_EQ(kid.emotes->currentEmojiInfo->id, "0029");
  EXPECT_FALSE(RunUntil([this] { return !kid.emotes->isShowEmote; }, 3.5f));
  EXPECT_TRUE(RunUntil([this] { return !kid.emotes->isShowEmote; }, 0.5f));

  // A dance: its clip plays, and the simulation learns the kid is gesturing.
  SendEmoji(27);
  ASSERT_TRUE(RunUntil([this] { return kid.State() == "Dance"; }, 1));
  EXPECT_EQ(kid.animator->GetCurrentAnimatorStateInfo(0).clip, "dance_robot");
  ASSERT_TRUE(RunUntil([this] { return SimulationSaysGesturing(); }, 1));
  EXPECT_FALSE(RunUntil([this] { return kid.State() != "Dance"; }, 5)) << "a looping dance goes on";

  // Walking ends it, and the simulation hears that too.
  ASSERT_TRUE(RunUntil([this] { return !kid.handler->isGesturing(); }, 1, true));
  const Frame_& verified = *runner.VerifiedFrame();
  EXPECT_NE(GetPlayerInput(verified, 0).EncodedDirection, 0) << "ended by the verified movement";
  EXPECT_TRUE(RunUntil([this] { return !SimulationSaysGesturing(); }, 1, true));
  EXPECT_TRUE(RunUntil([this] { return kid.State() != "Dance"; }, 0.2f, true));
}

}  // namespace
}  // namespace ht::test
