// The status pass's choice of the dying teammate to help when a kid goes
// down in the middle of the pass: characters handled after the fall must see
// it in the same tick, however the fallen kid came to be down.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "simulation/model/character_fields.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/signals.h"
#include "simulation/rules/character_status_system.h"
#include "simulation/rules/teams_system.h"
#include "simulation/rules/tests/system_rig.h"

namespace ht {
namespace {

// Runs `fall` when the status pass drops a character's belongings, which it
// does part-way through its walk over the characters.
struct FallOnDrop : SystemBase, ISignalOnCharacterDropAll {
  FallOnDrop() : SystemBase("FallOnDrop") {}
  std::function<void(Frame&)> fall;
  void OnCharacterDropAll(Frame& f, EntityRef) override {
    if (fall) fall(f);
  }
};

class DyingTeammateTest : public testing::SystemRig {
 protected:
  DyingTeammateTest() {
    auto info = std::make_shared<GameInfoData>();
    info->gameplay.maxDistanceHealFriend = FP::FromInt(100);
    info->gameplay.timeDying = 30;
    MasterData::gameInfoData() = info;
    Start(nullptr, testing::Systems<TeamsSystem, CharacterStatusSystem, FallOnDrop>());
    probe_ = System<FallOnDrop>(2);
    Tick();  // the team list is made here
  }

  EntityRef Add(const QString24& team, FPVector3 at, const std::function<void(CharacterFields&)>& edit = {}) {
    const EntityRef e = AddRigCharacter({.player = -1, .at = at, .slots = -1, .shape = {}}, [&](CharacterFields& c) {
      c.teamId = team;
      c.hasTeam = true;
      if (edit) edit(c);
    });
    TeamsSystem::MakeTeam(f_, e);
    return e;
  }

  FallOnDrop* probe_ = nullptr;
};

TEST_F(DyingTeammateTest, AFallDuringThePassIsSeenByTheCharactersAfterIt) {
  struct Case {
    const char* what;
    // Puts a kid of the victim's team down; returns it.
    std::function<EntityRef(EntityRef victim)> fall;
  } cases[] = {
      {"put down by the damage rules",
       [&](EntityRef victim) {
         CharacterStatusSystem::DoDyingCharacter(f_, EntityRef{}, victim);
         return victim;
       }},
      {"a new character that is down already",
       [&](EntityRef victim) {
         return Add(C(victim).teamId, {fp::Two, fp::Zero, fp::Zero},
                    [](CharacterFields& c) { c.isDying = true; });
       }},
  };
  int round = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Teams of their own each round.
    const QString24 x = QString24::CutUtf8("x" + std::to_string(round));
    const QString24 y = QString24::CutUtf8("t" + std::to_string(round++));
    // Walked in this order: the first looks for a dying teammate before
    // anyone is down, the second's belongings drop, the third falls (or a
    // fallen one is made), the fourth is its teammate.
    const EntityRef first = Add(x, {});
    const EntityRef dropper = Add(x, {fp::One, fp::Zero, fp::Zero},
                                      [](CharacterFields& c) { c.dropTimer = FP::FromRaw(1); });
    const EntityRef victim = Add(y, {fp::Zero, fp::Zero, fp::One});
    const EntityRef helper = Add(y, {fp::One, fp::Zero, fp::One});
    EntityRef fallen;
    probe_->fall = [&](Frame&) { fallen = k.fall(victim); };
    Tick();
    probe_->fall = {};
    ASSERT_TRUE(fallen);
    EXPECT_TRUE(C(fallen).isDying);
    EXPECT_EQ(C(helper).dyingFriend, fallen);
    EXPECT_FALSE(C(first).dyingFriend);
    EXPECT_FALSE(C(dropper).dyingFriend);
    // Out of the next round's way, in walking order still (a destroyed
    // entity's index would be handed out again, reordering the next round).
    for (EntityRef e : {first, dropper, victim, helper, fallen}) C(e).isKilled = true;
  }
}

}  // namespace
}  // namespace ht
