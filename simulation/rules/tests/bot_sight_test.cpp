// The bots' line-of-sight pass: which characters an armed, walking bot asks a
// line of sight toward (the nearest enemy within 5 units), at the edge of the
// range along each axis and far from the origin.
#include <gtest/gtest.h>

#include <string>

#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/singletons.h"
#include "simulation/rules/ai_query_injection_system.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

class BotSightTest : public testing::SystemRig {
 protected:
  void SetUp() override {
    Start(testing::RigMap("sight", false), testing::Systems<AIQueryInjectionSystem>());
    f_.GetOrAddSingleton<SingletonGameController>().started = true;
  }
  EntityRef Character(FPVector3 at, const char* team, bool bot) {
    const EntityRef e = AddRigCharacter({.player = bot ? -1 : 0, .at = at, .slots = 4, .shape = {}, .controller = false},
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

}  // namespace
}  // namespace ht
