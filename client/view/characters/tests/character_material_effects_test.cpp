// The effect manager's material values over time on the engine's clock: hit and heal
// flashes, portal tint, volumetric light, the intro dissolve, the death and revive
// dissolves, and the spirits and help particles of dying characters.
#include <gtest/gtest.h>

#include <algorithm>

#include "client/view/characters/model_points.h"
#include "client/view/characters/player_view.h"
#include "client/view/characters/tests/character_effects_fixture.h"
#include "client/view/characters/weapon_models.h"
#include "platform/engine/shader.h"
#include "platform/engine/transform.h"

namespace ht::test {
namespace {

using Frame_ = ht::Frame;

// Events are scheduled by tick before StartAndBuild, and the effect manager's curves and durations
// are set after it, because Fx(player) has to exist first. RunTo then counts in ticks and RunFor
// in seconds.
class MaterialEffectsTest : public CharacterEffectsTest {
 protected:
  // The property block of a model's renderers, all of which must carry the same values.
  static MaterialPropertyBlock BlockOf(const CharacterComponents& model) {
    // front() needs a model with at least one renderer. The getters return optionals, so a
    // renderer that was never written also differs from one that was.
    const MaterialPropertyBlock block = model.skinnedMeshRenderers.front()->GetPropertyBlock();
    for (const SkinnedMeshRenderer* r : model.skinnedMeshRenderers) {
      EXPECT_EQ(r->GetPropertyBlock().GetVector("_CharVFX"), block.GetVector("_CharVFX"));
      EXPECT_EQ(r->GetPropertyBlock().GetFloat("_DontFeelWell"), block.GetFloat("_DontFeelWell"));
    }
    return block;
  }
  // x is the hit flash, y the heal glow and z the portal tint. The fallback of -1 lies outside the
  // range of these values, so a vector that was never written cannot pass for one that has faded
  // to 0.
  Vector4 CharVfx() { return BlockOf(*Fx(player)->charModelManager->CommonModel).GetVector("_CharVFX").value_or(Vector4{-1, -1, -1, -1}); }
  // 0 is fully visible and 1 fully dissolved; -1 means the value was never written.
  float Dissolve() { return BlockOf(*Fx(player)->charModelManager->CommonModel).GetFloat("_DontFeelWell").value_or(-1); }
  // Both the backpack and the melee weapon's parent object must be active, so a false result means
  // at least one of them is hidden, not necessarily both.
  bool InnerModelsShown() {
    const CharacterComponents* kid = Fx(player)->charModelManager->CommonModel;
    return kid->modelPoints->spineBackpack->gameObject()->activeSelf() &&
           ViewOf(player)->weaponManager->meleeWeapon->transform().parent()->gameObject()->activeSelf();
  }
  // The lambda captures this, so player and bot are read when the tick runs, not when the event is
  // scheduled.
  void Dying(int32_t tick, bool active) {
    At(tick, [this, active](Frame_& f) { f.Events().Raise<EventOnDyingState>(bot, player, active, false); });
  }
};

TEST_F(MaterialEffectsTest, HitFlashFollowsItsCurveAndASecondHitRestartsItWithOneWriter) {
  MakePlayerAndBot();
  StartAndBuild();
  CharacterVFXManager* fx = Fx(player);
  fx->charModelManager->ActivateBossModel(true);  // the horror model exists and shows it too
  fx->charModelManager->ActivateBossModel(false);
  // On this line the flash is 1 - t / 0.6: 0.5 after 0.3 s and 0.75 after 0.15 s. A frame of 1/60
  // s moves it by about 0.028, which the tolerance of 0.04 covers.
  fx->hitCurve = AnimationCurve::Linear(0, 1, 1, 0);
  fx->hitTime = 0.6f;
  // Other sequences may already be running, so the counts below are taken relative to this one.
  const size_t idle = engine->sequences().runningCount();
  fx->GetHit();
  EXPECT_EQ(CharVfx().x, 1.0f);
  RunFor(0.3);
  EXPECT_NEAR(CharVfx().x, 0.5f, 0.04f);
  EXPECT_EQ(engine->sequences().runningCount(), idle + 2);  // the fade and the block writer
  // The second hit lands half way through the first fade. Had the first fade simply gone on, the
  // value 0.15 s later would be 0.25 and not 0.75; had a second pair of sequences started beside
  // the first, the count would exceed idle + 2.
  fx->GetHit();
  RunFor(0.15);
  EXPECT_NEAR(CharVfx().x, 0.75f, 0.04f);  // from the curve's start again
  EXPECT_EQ(engine->sequences().runningCount(), idle + 2);
  // The horror model is inactive here but still gets the same values, so it would show the right
  // flash if it were switched on in mid-fade.
  EXPECT_EQ(BlockOf(*fx->charModelManager->BossModel).GetVector("_CharVFX"), CharVfx());
  // This is 0.65 s after the second hit, past the 0.6 s fade, so the writer has put the final
  // zeros in the block and ended.
  RunFor(0.5);
  EXPECT_EQ(CharVfx(), (Vector4{0, 0, 0, 0}));
  EXPECT_FALSE(fx->updatingCo.IsRunning());
  EXPECT_EQ(engine->sequences().runningCount(), idle);
}

TEST_F(MaterialEffectsTest, AZeroLengthHitShowsForOneFrameThenTheWriterStops) {
  MakePlayerAndBot();
  StartAndBuild();
  CharacterVFXManager* fx = Fx(player);
  fx->hitTime = 0;
  fx->GetHit();
  EXPECT_EQ(CharVfx().x, 1.0f);
  // The manager's own value is already 0 while the block still holds 1. The block lags by one
  // write, and that is what makes the flash visible for a frame.
  EXPECT_EQ(fx->hit, 0.0f);  // the fade ended on its first step
  EXPECT_TRUE(fx->updatingCo.IsRunning());
  // The writer has to run once more to bring the 0 into the block before it stops; stopping
  // together with the fade would leave the model flashed.
  engine->RunFrame(1.0 / 60.0);
  EXPECT_EQ(CharVfx().x, 0.0f);
  EXPECT_FALSE(fx->updatingCo.IsRunning());
}

TEST_F(MaterialEffectsTest, HealGlowsAndFadesBesideAHit) {
  MakePlayerAndBot();
  At(20, [this](Frame_& f) { f.Events().Raise<EventCharacterDoHeal>(player, FP(5), false, true, 0, 1); });
  At(21, [this](Frame_& f) { f.Events().Raise<EventCharacterDoDamage>(bot, player, FP(3), FPVector3{}, false); });
  StartAndBuild();
  CharacterVFXManager* fx = Fx(player);
  fx->healCurve = AnimationCurve::Linear(0, 1, 1, 0);
  fx->healTime = 1;
  // The heal is one tick older than the hit, so it has fallen to about 0.983, still within the
  // tolerance.
  RunTo(21);
  EXPECT_NEAR(CharVfx().y, 1.0f, 0.05f);
  EXPECT_NEAR(CharVfx().x, 1.0f, 0.05f);
  RunFor(0.5);
  EXPECT_NEAR(CharVfx().y, 0.5f, 0.05f);
  EXPECT_EQ(CharVfx().x, 0.0f);  // the hit's 0.3 s are over
  // The heal is now 1.1 s old and past its healTime of 1 s, so both channels are back at zero.
  RunFor(0.6);
  EXPECT_EQ(CharVfx(), (Vector4{0, 0, 0, 0}));
}

TEST_F(MaterialEffectsTest, PortalTintSwitchesAtOnceAndLightPointsFromTheLamp) {
  MakePlayerAndBot();
  At(20, [this](Frame_& f) { f.Events().Raise<EventCharacterEnterPortal>(player); });
  // The bot leaves a portal while the player is still tinted; the player's manager must ignore an
  // event that names another character.
  At(21, [this](Frame_& f) { f.Events().Raise<EventCharacterExitPortal>(bot); });
  At(22, [this](Frame_& f) { f.Events().Raise<EventCharacterExitPortal>(player); });
  StartAndBuild();
  CharacterVFXManager* fx = Fx(player);
  const MaterialPropertyBlock before = BlockOf(*fx->charModelManager->CommonModel);
  EXPECT_FALSE(before.GetVector("_volLightDir").has_value());  // nothing written before the first change
  RunTo(20);
  EXPECT_EQ(CharVfx().z, 1.0f);
  RunTo(21);
  EXPECT_EQ(CharVfx().z, 1.0f);  // another character's exit
  RunTo(22);
  EXPECT_EQ(CharVfx().z, 0.0f);

  // The expected direction is the character's position minus the lamp's: {1, 0, 2} - {1, 4, 0} =
  // {0, -4, 2}, with w left at 0.
  fx->transform().SetPosition({1, 0, 2});
  const Color amber{1, 0.6f, 0.2f, 1};
  fx->EnterLight(amber, {1, 4, 0}, true);
  MaterialPropertyBlock block = BlockOf(*fx->charModelManager->CommonModel);
  EXPECT_EQ(block.GetVector("_volLightDir"), (Vector4{0, -4, 2, 0}));
  EXPECT_EQ(block.GetColor("_volLightCol"), amber);
  // Leaving the light turns the colour black and keeps the last direction. The position passed
  // here is deliberately different, to show that it is not used.
  fx->EnterLight(amber, {9, 9, 9}, false);
  block = BlockOf(*fx->charModelManager->CommonModel);
  EXPECT_EQ(block.GetVector("_volLightDir"), (Vector4{0, -4, 2, 0}));
  EXPECT_EQ(block.GetColor("_volLightCol"), (Color{0, 0, 0, 1}));
}

TEST_F(MaterialEffectsTest, DyingDissolvesHidesTheModelsLaterAndReviveBringsThemBack) {
  MakePlayerAndBot();
  Dying(20, true);
  Dying(20 + 300, false);  // 5 s later a friend's help succeeded
  StartAndBuild();
  CharacterVFXManager* fx = Fx(player);
  RunTo(20);
  RunFor(0.02);
  EXPECT_FALSE(InnerModelsShown());  // weapons and backpack go at once
  EXPECT_TRUE(fx->deathVFX->isPlaying());
  // Now 0.87 s into the dissolve, about half way. The next step reaches 1.77 s, where the value
  // has settled at exactly 1 while the model objects are still active.
  RunFor(0.85);
  EXPECT_NEAR(Dissolve(), 0.5f, 0.06f);
  RunFor(0.9);
  EXPECT_EQ(Dissolve(), 1.0f);
  EXPECT_TRUE(ModelsShown(player));
  RunFor(1.1);  // 2.9 s: not yet
  EXPECT_TRUE(ModelsShown(player));
  RunFor(0.2);  // 3.1 s: the dissolve's end plus 1.3 s
  EXPECT_FALSE(ModelsShown(player));

  RunTo(20 + 300);
  RunFor(0.02);
  EXPECT_TRUE(ModelsShown(player));
  EXPECT_TRUE(InnerModelsShown());
  EXPECT_NEAR(Dissolve(), 1.0f, 0.06f);
  // The way back takes the same time: half way at 0.87 s after the revive, exactly 0 at 1.77 s.
  RunFor(0.85);
  EXPECT_NEAR(Dissolve(), 0.5f, 0.06f);
  RunFor(0.9);
  EXPECT_EQ(Dissolve(), 0.0f);
  EXPECT_FALSE(fx->dissolveCo.IsRunning());
  // The wait covers the 1.3 s by which hiding trails a dissolve, so a hide left pending from the
  // death would show up here.
  RunFor(2);
  EXPECT_TRUE(ModelsShown(player));
}

TEST_F(MaterialEffectsTest, AReviveDuringTheDeathDissolveLetsItFinish) {
  MakePlayerAndBot();
  Dying(20, true);
  // 30 ticks at 60 per second are the half second. By then the death dissolve is at roughly 0.3,
  // hence the bound of 0.25 below.
  Dying(50, false);  // half a second in
  StartAndBuild();
  RunTo(50);
  RunFor(0.02);
  const float reached = Dissolve();
  EXPECT_GT(reached, 0.25f);
  RunFor(0.3);
  EXPECT_GT(Dissolve(), reached);  // still dissolving, not reversing
  RunFor(1.0);
  EXPECT_EQ(Dissolve(), 1.0f);
  // That makes about 3.2 s since the dying event, past the 3.1 s at which the models go. The early
  // revive cancels neither the dissolve nor the hiding after it.
  RunFor(1.4);
  EXPECT_FALSE(ModelsShown(player));
}

TEST_F(MaterialEffectsTest, TheIntroDissolveWaitsForTheRoundThenClearsForEveryone) {
  MakePlayerAndBot();
  StartAndBuild();
  EXPECT_EQ(std::count(soundsAtBuild.begin(), soundsAtBuild.end(), "Character:Character_Kid"), 2);
  EXPECT_TRUE(Shader::IsKeywordEnabled("_CHARDISSOLVE"));
  RunFor(1);
  EXPECT_EQ(Shader::GetGlobalFloat("_CharDissolve"), 1.2f);  // still waiting for the round
  EXPECT_FALSE(Fx(player)->SpawnVFX->isPlaying());
  // The phase change alone releases the waiting dissolve: the next frame starts the spawn effects
  // of both characters.
  matchPhase = NetworkDirector::MatchPhase::RoundPlayer;
  engine->RunFrame(1.0 / 60.0);
  EXPECT_TRUE(Fx(player)->SpawnVFX->isPlaying());
  EXPECT_TRUE(Fx(bot)->SpawnVFX->isPlaying());
  RunFor(0.84);
  EXPECT_NEAR(Shader::GetGlobalFloat("_CharDissolve"), 0.6f, 0.05f);  // eased in and out: half way at half time
  RunFor(0.9);
  EXPECT_EQ(Shader::GetGlobalFloat("_CharDissolve"), 0.0f);
  EXPECT_FALSE(Shader::IsKeywordEnabled("_CHARDISSOLVE"));
}

TEST_F(MaterialEffectsTest, RejoiningNeverShowsTheIntroDissolve) {
  // Both values are set before the characters are built, because the keyword and the intro sound
  // are already checked right after the build.
  NetworkDirector::reconnecting = true;
  matchPhase = NetworkDirector::MatchPhase::RoundPlayer;
  MakePlayerAndBot();
  StartAndBuild();
  EXPECT_FALSE(Shader::IsKeywordEnabled("_CHARDISSOLVE"));
  EXPECT_EQ(Shader::GetGlobalFloat("_CharDissolve"), 0.0f);
  EXPECT_EQ(std::count(soundsAtBuild.begin(), soundsAtBuild.end(), "Character:Character_Kid"), 0);
  // Two seconds are longer than the whole intro dissolve, so one that merely started late would be
  // noticed too.
  RunFor(2);
  EXPECT_FALSE(Shader::IsKeywordEnabled("_CHARDISSOLVE"));
  EXPECT_FALSE(Fx(player)->SpawnVFX->isPlaying());
}

TEST_F(MaterialEffectsTest, ADyingKidsSpiritTakesTheWatchedCharactersSideAndIsReChosenOnAViewChange) {
  // The two need different teams; otherwise changing the watched character would not change the
  // side.
  MakePlayerAndBot(1000, /*sameTeam=*/false);
  Dying(20, true);
  StartAndBuild();
  watched = player;  // the dying kid's own team
  RunTo(20);
  EXPECT_TRUE(Fx(player)->spiritDuoFriend->isPlaying());
  EXPECT_FALSE(Fx(player)->spiritDuoEnemy->isPlaying());
  watched = bot;
  // The side is chosen again in answer to this signal, with no further dying event.
  EventsManager::CastChangePlayerView(ViewOf(bot));
  EXPECT_FALSE(Fx(player)->spiritDuoFriend->isPlaying());
  EXPECT_TRUE(Fx(player)->spiritDuoEnemy->isPlaying());
  EXPECT_FALSE(Fx(player)->isAlly);
  EXPECT_FALSE(Fx(bot)->spiritDuoEnemy->isPlaying());  // the watched bot is not dying
}

TEST_F(MaterialEffectsTest, DeathAndDefeatFadeTheSpiritOut) {
  MakePlayerAndBot();
  Dying(20, true);
  At(30, [this](Frame_& f) { f.Events().Raise<EventCharacterDead>(false, player); });
  StartAndBuild();
  watched = bot;
  RunTo(20);
  EXPECT_TRUE(Fx(player)->spiritDuoEnemy->isPlaying());
  RunTo(30);
  // The spirit that was showing is replaced by the dissolve of its own side; the friend's dissolve
  // stays silent.
  EXPECT_FALSE(Fx(player)->spiritDuoEnemy->isPlaying());
  EXPECT_TRUE(Fx(player)->spiritDuoEnemyDissolve->isPlaying());
  EXPECT_FALSE(Fx(player)->spiritDuoFriendDissolve->isPlaying());
}

TEST_F(MaterialEffectsTest, ADeathInDuosDissolvesOnlyWhenForcedAndNotTwice) {
  struct Case {
    const char* what;
    GameExtraData::GameMode mode;
    bool forceDead, dyingFirst;
    bool deathEffect;  // a death effect of the death event's own
  };
  // Solo dissolves without force and duos needs it. In the last row the dying event has already
  // played the effect, so the death must not play it again.
  const Case cases[] = {
      {"solo", GameExtraData::GameMode::Solo, false, false, true},
      {"duos", GameExtraData::GameMode::Duos, false, false, false},
      {"duos, forced", GameExtraData::GameMode::Duos, true, false, true},
      {"duos, forced, after dying", GameExtraData::GameMode::Duos, true, true, false},
  };
  MakePlayerAndBot();
  int32_t tick = 20;
  for (const Case& c : cases) {
    // The deaths fall on ticks 20, 40, 60 and 80, so the last row's dying event comes at 75,
    // before the reset at 79.
    if (c.dyingFirst) Dying(tick - 5, true);
    At(tick, [this, &c](Frame_& f) { f.Events().Raise<EventCharacterDead>(c.forceDead, player); });
    tick += 20;
  }
  StartAndBuild();
  tick = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gameMode = c.mode;
    CharacterVFXManager* fx = Fx(player);
    RunTo(tick - 1);
    // With the effect stopped and cleared one tick ahead, it can be playing afterwards only if the
    // death event started it.
    fx->deathVFX->Stop();
    fx->deathVFX->Clear();
    fx->StopAllSequences();  // a fresh dissolve each time
    fx->dissolveCo = SequenceHandle{};
    // The flag carries over from row to row, so it is set to what this row's history calls for.
    fx->deadFxWasHappenned = c.dyingFirst;
    RunTo(tick);
    RunFor(0.02);
    EXPECT_EQ(fx->deathVFX->isPlaying(), c.deathEffect);
    tick += 20;
  }
}

TEST_F(MaterialEffectsTest, AFriendsHelpShowsItsProgressAndItsEnd) {
  struct Case {
    const char* what;
    bool init, cancel, finish;
    bool start, end;  // revivingFXStart, revivingFXEnd playing afterwards
  };
  // The rows run in order on the same character, so each starts from the effects the one before it
  // left: a cancel has to stop the running start effect, and the final begin must leave the end
  // effect silent.
  const Case cases[] = {
      {"help begins", true, false, false, true, false},
      {"help cancelled", false, true, false, false, false},
      {"help begins again", true, false, false, true, false},
      {"help finished", false, false, true, false, true},
      {"a flag set with begin wins", true, false, true, true, false},
  };
  MakePlayerAndBot();
  int32_t tick = 20;
  for (const Case& c : cases) {
    At(tick, [this, &c](Frame_& f) { f.Events().Raise<EventOnHelpingDying>(bot, player, c.init, c.cancel, c.finish); });
    tick += 5;
  }
  StartAndBuild();
  tick = 20;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunTo(tick);
    EXPECT_EQ(Fx(player)->revivingFXStart->isPlaying(), c.start);
    EXPECT_EQ(Fx(player)->revivingFXEnd->isPlaying(), c.end);
    // The bot is the helper in each event; the effects belong to the character being helped.
    EXPECT_FALSE(Fx(bot)->revivingFXStart->isPlaying());
    tick += 5;
  }
}

}  // namespace
}  // namespace ht::test
