// Which systems handle which signal, in list order: the handler lists the
// engine builds from the system list must match the game's signal table.
#include <gtest/gtest.h>

#include "platform/simengine/engine_signals.h"
#include "platform/simengine/navigation_system.h"
#include "platform/simengine/physics_signals.h"
#include "simulation/game/system_setup.h"
#include "simulation/model/signals.h"

namespace ht {
namespace {

// Works on the system list alone, without a frame, so the handler lists are checked regardless of
// which systems a match later switches off.
class SignalHandlersTest : public ::testing::Test {
 protected:
  SystemList list{SystemSetup::CreateSystems()};
  // Keeps only the list positions, in the order in which the engine would call the handlers.
  // Inserting a system into the list raises the expected numbers of those after it by one.
  template <class I>
  std::vector<int> Handlers() const {
    std::vector<int> out;
    for (const auto& [index, handler] : list.HandlersOf<I>()) out.push_back(index);
    return out;
  }
};

using V = std::vector<int>;

TEST_F(SignalHandlersTest, GameSignalsReachTheirSystemsInListOrder) {
  // V{18} is a vector holding the one number 18, not eighteen zeros. Expectations with several
  // numbers need the outer parentheses, since the macro would otherwise split them at the commas.
  EXPECT_EQ(Handlers<ISignalOnCharacterDropAll>(), V{18});
  EXPECT_EQ(Handlers<ISignalOnCharacterDamage>(), (V{11, 30, 38}));
  EXPECT_EQ(Handlers<ISignalOnCharacterHeal>(), V{11});
  // An empty list means that no system in the list handles the signal, so raising it has no effect
  // on them.
  EXPECT_EQ(Handlers<ISignalOnBossInShock>(), V{});
  EXPECT_EQ(Handlers<ISignalOnCharacterDying>(), (V{15, 27}));
  // Order matters here: character status (11) handles a defeat before the game controller (12),
  // the portal (15), the abilities (30) and the bots (33).
  EXPECT_EQ(Handlers<ISignalOnCharacterDefeated>(), (V{11, 12, 15, 30, 33}));
  EXPECT_EQ(Handlers<ISignalOnInteract>(), (V{21, 34, 35}));
  EXPECT_EQ(Handlers<ISignalOnSetMeleeWeapon>(), V{18});
  EXPECT_EQ(Handlers<ISignalOnSetRangedWeapon>(), V{18});
  // Heal items go to the weapon system at 18, like the other inventory signals, and not to the
  // heal system at 19.
  EXPECT_EQ(Handlers<ISignalOnSetHealItem>(), V{18});
  EXPECT_EQ(Handlers<ISignalOnSetAmmunition>(), V{18});
  EXPECT_EQ(Handlers<ISignalOnCollectPieceOfCostume>(), V{11});
  EXPECT_EQ(Handlers<ISignalOnSetupCharacter>(), V{11});
  EXPECT_EQ(Handlers<ISignalOnUpdateMaxSpeed>(), V{20});
  EXPECT_EQ(Handlers<ISignalOnActiveHorrorAbility>(), V{31});
  EXPECT_EQ(Handlers<ISignalOnPassObstacle>(), V{30});
  EXPECT_EQ(Handlers<ISignalOnEnterBossMode>(), (V{18, 30}));
  EXPECT_EQ(Handlers<ISignalOnExitBossMode>(), (V{18, 30, 31}));
  EXPECT_EQ(Handlers<ISignalOnCharacterInitJump>(), V{20});
  EXPECT_EQ(Handlers<ISignalOnCharacterEndJump>(), V{36});
  EXPECT_EQ(Handlers<ISignalOnCharacterPositionToCloset>(), V{20});
  EXPECT_EQ(Handlers<ISignalOnCharacterEndPositionToCloset>(), V{21});
  EXPECT_EQ(Handlers<ISignalOnCharacterExitCloset>(), V{20});
  // The four signals from here on have the bot targeting system at 34 as their only handler, so in
  // a match where that system is switched off they reach nobody.
  EXPECT_EQ(Handlers<ISignalOnFriendDying>(), V{34});
  EXPECT_EQ(Handlers<ISignalOnFriendFinishHeal>(), V{34});
  EXPECT_EQ(Handlers<ISignalOnPortalPreparing>(), V{34});
  EXPECT_EQ(Handlers<ISignalOnPortalAppear>(), V{34});
  EXPECT_EQ(Handlers<ISignalOnCreateInteractable>(), V{28});
  EXPECT_EQ(Handlers<ISignalOnEndGame>(), V{12});
  EXPECT_EQ(Handlers<ISignalOnDestroyInteractCollider>(), V{});
  EXPECT_EQ(Handlers<ISignalOnCharacterEndSetup>(), V{15});
  EXPECT_EQ(Handlers<ISignalOnCharacterSetInvulnerable>(), V{11});
  EXPECT_EQ(Handlers<ISignalOnUpdateElements>(), (V{10, 15}));
  EXPECT_EQ(Handlers<ISignalOnSprayRay>(), V{11});
  EXPECT_EQ(Handlers<ISignalOnPx>(), V{23});
  EXPECT_EQ(Handlers<ISignalOnCreateChestColliders>(), V{});
  EXPECT_EQ(Handlers<ISignalOnDropItem>(), V{18});
  EXPECT_EQ(Handlers<ISignalOnSwitchItem>(), V{18});
  EXPECT_EQ(Handlers<ISignalOnTutorialSetTarget>(), V{35});
  EXPECT_EQ(Handlers<ISignalOnPlayerExit>(), V{10});
  EXPECT_EQ(Handlers<ISignalOnControllableWall>(), V{29});
  EXPECT_EQ(Handlers<ISignalOnCharacterTurnIntoKid>(), V{11});
  EXPECT_EQ(Handlers<ISignalOnCharacterConnected>(), V{12});
  EXPECT_EQ(Handlers<ISignalOnGetKey>(), V{24});
  EXPECT_EQ(Handlers<ISignalOnUseKey>(), V{24});
  EXPECT_EQ(Handlers<ISignalOnAutoDestruct>(), V{24});
  EXPECT_EQ(Handlers<ISignalOnCheckInitSkills>(), V{30});
  // The press signals are split between character status (11), weapons (18) and movement (20); the
  // input system at 13 handles none of them.
  EXPECT_EQ(Handlers<ISignalOnInputPressWeaponSlot>(), V{18});
  EXPECT_EQ(Handlers<ISignalOnInputPressCrouch>(), V{20});
  EXPECT_EQ(Handlers<ISignalOnInputPressHealFriend>(), V{11});
  EXPECT_EQ(Handlers<ISignalOnInputPressAim>(), V{20});
  EXPECT_EQ(Handlers<ISignalOnInputPressHorrorSummon>(), V{11});
  EXPECT_EQ(Handlers<ISignalOnInputPressHorrorAbility>(), V{11});
  EXPECT_EQ(Handlers<ISignalOnInputPressAttackMelee>(), V{18});
  EXPECT_EQ(Handlers<ISignalOnInputPressAttackRanged>(), V{18});
}

TEST_F(SignalHandlersTest, EngineSignalsReachTheirSystems) {
  EXPECT_EQ(Handlers<ISignalOnPlayerDataSet>(), V{16});
  EXPECT_EQ(Handlers<ISignalOnPlayerConnected>(), V{10});
  EXPECT_EQ(Handlers<ISignalOnPlayerDisconnected>(), V{10});
  // Six systems react when a trigger is entered, but only the portal (15) and the interact command
  // system (28) also follow staying and leaving. The other four get no call when the contact ends.
  EXPECT_EQ(Handlers<ISignalOnTriggerEnter3D>(), (V{9, 15, 21, 22, 26, 28}));
  EXPECT_EQ(Handlers<ISignalOnTriggerStay3D>(), (V{15, 28}));
  EXPECT_EQ(Handlers<ISignalOnTriggerExit3D>(), (V{15, 28}));
  // Both navigation signals go to bot movement at 36, which match switching turns off together
  // with navigation itself when bots are disabled.
  EXPECT_EQ(Handlers<ISignalOnNavMeshSearchFailed>(), V{36});
  EXPECT_EQ(Handlers<ISignalOnNavMeshWaypointReached>(), V{36});
}

}  // namespace
}  // namespace ht
