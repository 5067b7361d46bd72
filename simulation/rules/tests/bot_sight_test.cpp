// The bots' line-of-sight pass: which characters an armed, walking bot asks a
// line of sight toward (the nearest enemy within 5 units), at the edge of the
// range along each axis and far from the origin; and that a bot which cannot
// think this tick holds its query's index without being cast for.
#include <gtest/gtest.h>

#include <string>

#include "platform/simengine/physics_queries.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/ai_query_injection_system.h"
#include "simulation/rules/tests/system_rig.h"
#include "platform/simengine/physics_system.h"

namespace ht {
namespace {

class BotSightTest : public testing::SystemRig {
 protected:
  void SetUp() override {
    Start(testing::RigMap("sight", false), testing::Systems<AIQueryInjectionSystem>());
    f_.GetOrAddSingleton<SingletonGameController>().started = true;
  }
  EntityRef Character(FPVector3 at, const char* team, bool bot, Shape3D shape = {}) {
    const EntityRef e = AddRigCharacter({.player = bot ? -1 : 0, .at = at, .slots = 4, .shape = shape, .controller = false},
                                        [&](CharacterFields& c) {
                                          c.selectedItem = 1;
                                          c.teamId = QString24(team);
                                        });
    IABehaviour b{};
    b.handleByIA = bot;
    b.hasToMove = bot;
    b.enemyQueryIndex = -1;
    f_.Add(e, b);
    return e;
  }
  bool Casts(EntityRef bot) { return f_.Get<IABehaviour>(bot)->enemyQueryIndex != -1; }
};

FP Raw(int64_t raw) { return FP::FromRaw(raw); }

TEST_F(BotSightTest, AnEnemyIsTakenUpToFiveUnitsAwayAlongAnyAxisAndNoFurther) {
  const FP five = FP::FromInt(5), past = FP::FromInt(5) + Raw(1);
  struct Case {
    std::string name;
    FPVector3 bot, offset;
    bool casts;
  };
  const FPVector3 near{FP::FromInt(3), fp::Zero, FP::FromInt(-2)};
  // Far enough out that the squares are worked out in full (no axis test).
  const FPVector3 far{FP::FromInt(1 << 21), fp::Zero, FP::FromInt(-(1 << 21))};
  const Case cases[] = {
      {"5 along x", near, {five, fp::Zero, fp::Zero}, true},
      {"past 5 along x", near, {past, fp::Zero, fp::Zero}, false},
      {"5 along -x", near, {-five, fp::Zero, fp::Zero}, true},
      {"past 5 along -z", near, {fp::Zero, fp::Zero, -past}, false},
      {"5 along z", near, {fp::Zero, fp::Zero, five}, true},
      {"5 above", near, {fp::Zero, five, fp::Zero}, true},
      {"past 5 above", near, {fp::Zero, past, fp::Zero}, false},
      {"3, 4 (5 in all)", near, {FP::FromInt(3), fp::Zero, FP::FromInt(4)}, true},
      {"3, 4 and a bit", near, {FP::FromInt(3), fp::Zero, FP::FromInt(4) + Raw(4)}, false},
      {"far: 5 along x", far, {five, fp::Zero, fp::Zero}, true},
      {"far: past 5 along x", far, {past, fp::Zero, fp::Zero}, false},
      {"far: 3, 4", far, {FP::FromInt(-3), fp::Zero, FP::FromInt(4)}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EntityRef bot = Character(c.bot, "red", true);
    const EntityRef enemy = Character(c.bot + c.offset, "blue", false);
    const EntityRef mate = Character(c.bot + FPVector3{fp::One, fp::Zero, fp::Zero}, "red", true);
    Tick();
    EXPECT_EQ(Casts(bot), c.casts);
    // The teammate next to the bot is no enemy, and sees the enemy only when nearer.
    EXPECT_EQ(Casts(mate), FPVector3::SqrDistance(c.bot + FPVector3{fp::One, fp::Zero, fp::Zero},
                                                  c.bot + c.offset) <= FP::FromInt(25));
    for (EntityRef e : {bot, enemy, mate}) f_.Destroy(e);
  }
}

// With the physics step: the bots and the enemy have colliders the sight mask takes.
class BotSightAnswerTest : public BotSightTest {
 protected:
  void SetUp() override { MasterData::gameExtraData().layerSetup.seePlayerLayermask = 1 << testing::kRigCharacterLayer; }
  // A fresh match: its entities take indexes in the order they are made.
  void Restart() {
    Start(testing::RigMap("sight answers", false), testing::Systems<AIQueryInjectionSystem, PhysicsSystem>());
    f_.GetOrAddSingleton<SingletonGameController>().started = true;
  }
  EntityRef Character(FPVector3 at, const char* team, bool bot) {
    Shape3D box;
    box.type = ShapeType3D::Box;
    box.extents = {FP::FromRaw(32768), fp::One, FP::FromRaw(32768)};
    return BotSightTest::Character(at, team, bot, box);
  }
  // The enemy's hit on the bot's line of sight this tick.
  bool SeesInAnswer(EntityRef bot, EntityRef enemy) {
    std::span<const Hit3D> hits;
    if (!Physics3D::TryGetQueryHits(f_, f_.Get<IABehaviour>(bot)->enemyQueryIndex, hits)) return false;
    for (const Hit3D& h : hits)
      if (h.entity == enemy) return true;
    return false;
  }
};

// A bot's line is read only in a think, which needs leave to think (given
// later in the tick when the work clock has run out, or left from before); a
// bot not yet connected may have its clock set afresh by the match start.
// The first query of a tick is always cast. A line not cast still takes its
// index: every later index, and the tick's count, stay what they were.
TEST_F(BotSightAnswerTest, ABotCastsInFullOnlyOnATickItMayThinkAndKeepsItsIndexOtherwise) {
  struct Case {
    std::string name;
    bool canWork;
    FP workTimer;
    bool connected;
    bool first;  // no query before it in the tick
    bool cast;
  };
  const FP later = FP::FromRaw(100);
  const Case cases[] = {
      {"clock running", false, later, true, false, false},
      {"clock run out", false, fp::Zero, true, false, true},
      {"clock overrun", false, -later, true, false, true},
      {"leave left from before", true, later, true, false, true},
      {"not connected", false, later, false, false, true},
      {"first query of the tick", false, later, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Restart();
    const FPVector3 at{FP::FromInt(2), fp::Zero, FP::FromInt(2)};
    const FPVector3 right{FP::FromInt(3), fp::Zero, fp::Zero};
    // A bot that always thinks, made first so that it casts first (the walk goes by index).
    const EntityRef before = c.first ? EntityRef{} : Character(at - right - FPVector3{fp::One, fp::Zero, fp::Zero}, "green", true);
    const EntityRef bot = Character(at, "red", true);
    const EntityRef enemy = Character(at + right, "blue", false);
    const EntityRef after = Character(at + right + right, "green", true);
    IABehaviour& b = *f_.Get<IABehaviour>(bot);
    b.aiCanWorkTarget = c.canWork;
    b.aiWorkTimer = c.workTimer;
    C(bot).connected = c.connected;
    Tick();
    const int32_t index = f_.Get<IABehaviour>(bot)->enemyQueryIndex;
    EXPECT_EQ(index, c.first ? 0 : 1);
    EXPECT_EQ(f_.Get<IABehaviour>(after)->enemyQueryIndex, index + 1);
    EXPECT_EQ(Physics3D::AnsweredQueryCount(f_), index + 2);
    EXPECT_EQ(SeesInAnswer(bot, enemy), c.cast);
    EXPECT_TRUE(SeesInAnswer(after, enemy));
    if (before) EXPECT_TRUE(SeesInAnswer(before, bot));
  }
}

}  // namespace
}  // namespace ht
