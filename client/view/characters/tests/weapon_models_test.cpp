// The hand-held model shown per attack mode, the arm IK, delayed swaps, muzzle and rarity
// effects.
#include <gtest/gtest.h>

#include "client/view/characters/tests/character_fixture.h"

namespace ht {
namespace {

// Runs a real character through its weapon manager and checks the outcome as text. Entity {5, 1}
// is the owner the muzzle test fires for; every test starts from the skin set here, with the melee
// weapon in hand.
class WeaponModelsTest : public test::CharacterTest {
 protected:
  WeaponModelsTest() : c(MakeCharacter({5, 1})) { c.skins->SetSkin(Skins(0, 0)); }

  // What is shown: "melee", "ranged<k>", "heal<k>", joined in that order.
  std::string Shown() const {
    std::string out;
    // Puts a space only between names, so a lone model reads "ranged1" and an empty hand reads "".
    // Two models shown at once would give a longer string and fail the comparison.
    auto add = [&](const std::string& s) { out += (out.empty() ? "" : " ") + s; };
    if (c.weapons->meleeWeapon->activeSelf()) add("melee");
    for (size_t k = 0; k < c.weapons->rangedWeapons.size(); ++k)
      if (c.weapons->rangedWeapons[k]->gameObject()->activeSelf()) add("ranged" + std::to_string(k));
    for (size_t k = 0; k < c.weapons->healWeapons.size(); ++k)
      if (c.weapons->healWeapons[k]->gameObject()->activeSelf()) add("heal" + std::to_string(k));
    return out;
  }
  IkMaster& ik() const { return *c.weapons->ikMaster; }

  Character c;
};

// The steps run in order on one character, so each one also checks that the model left by the step
// before was hidden.
TEST_F(WeaponModelsTest, EachModeShowsExactlyOneModelAndSetsTheArmIk) {
  struct Step {
    AttackMode mode;
    int index;
    const char* shown;
    float weight;
  };
  // Weapon skins 6..10: the slingshot (position 0) has no left-hand grip, the others have.
  const Step steps[] = {
      {AttackMode::Rifle, 1, "ranged1", 1},
      {AttackMode::Shotgun, 2, "ranged2", 1},
      {AttackMode::Slingshot, 0, "ranged0", 0},
      {AttackMode::HealItem, 1, "heal1", 0},  // from the slingshot to the second heal item
      {AttackMode::Apple, 0, "heal0", 0},
      {AttackMode::Gun, 7, "", 0},            // an index past the list shows nothing in hand
      {AttackMode::Melee, -1, "melee", 0},
  };
  EXPECT_EQ(Shown(), "melee");
  for (const Step& s : steps) {
    // A value no switch writes: reading 0 or 1 afterwards proves that this step set the weight
    // itself.
    ik().weightArms = 0.5f;
    if (s.mode == AttackMode::Melee)
      c.weapons->SetMeleeWeapon(false);
    else
      c.weapons->SetRangedWeaponOrHeal(s.index, s.mode, true);
    EXPECT_EQ(Shown(), s.shown) << int(s.mode) << "/" << s.index;
    EXPECT_EQ(ik().weightArms, s.weight) << int(s.mode) << "/" << s.index;
  }
  c.weapons->SetRangedWeaponOrHeal(1, AttackMode::Rifle, false);
  EXPECT_EQ(ik().leftHandFinalTarget, c.weapons->rangedWeapons[1]->weaponLeftHand);
  // The band is switched off on every ranged model during a ranged switch, even though position 1
  // is the one chosen here.
  EXPECT_FALSE(c.weapons->rangedWeapons[0]->slingshotBand->activeSelf());
}

// The weight serves as a probe. A repeated call must return before writing it, so 0.25 survives;
// the differing isLocal does not count as a change.
TEST_F(WeaponModelsTest, SwitchingToTheShownWeaponChangesNothing) {
  c.weapons->SetRangedWeaponOrHeal(2, AttackMode::Shotgun, true);
  ik().weightArms = 0.25f;
  c.weapons->SetRangedWeaponOrHeal(2, AttackMode::Shotgun, false);
  EXPECT_EQ(ik().weightArms, 0.25f);
  c.weapons->SetMeleeWeapon(false);
  ik().weightArms = 0.25f;
  c.weapons->SetMeleeWeapon(false);  // already melee
  EXPECT_EQ(ik().weightArms, 0.25f);
  c.weapons->SetMeleeWeapon(true);  // forced
  EXPECT_EQ(ik().weightArms, 0);
}

TEST_F(WeaponModelsTest, ADelayedSwapRequestedWhilePendingIsIgnored) {
  c.weapons->SetRangedWeaponWithDelay(1, AttackMode::Rifle, true, 1.0f);
  // Dropped because the first swap is still pending. Had it been accepted, its 0.1 s delay would
  // have run out within the next half second and melee would be gone.
  c.weapons->SetRangedWeaponWithDelay(3, AttackMode::Slingshot, true, 0.1f);
  Frame(0.5);
  EXPECT_EQ(Shown(), "melee");
  // Brings the total to 1.1 s, past the first request's delay of 1.0 s.
  Frame(0.6);
  Frame(0.1);
  EXPECT_EQ(Shown(), "ranged1");
  EXPECT_FALSE(c.weapons->working);
  c.weapons->SetRangedWeaponWithDelay(1, AttackMode::Rifle, true, 0.1f);  // the index shown
  EXPECT_FALSE(c.weapons->working);
}

TEST_F(WeaponModelsTest, ShotPositionIsTheCurrentMuzzle) {
  // Index 9 activates no model, yet the shot still needs a position: with five models it is
  // clamped to position 4.
  c.weapons->SetRangedWeaponOrHeal(9, AttackMode::Gun, true);  // clamped to the last model
  EXPECT_EQ(c.weapons->GetShotPosition(), c.weapons->rangedWeapons[4]->shotPoint->position());
}

TEST_F(WeaponModelsTest, MuzzleEffectPlaysForItsOwnCharacterOnly) {
  WeaponModel* gun = c.weapons->rangedWeapons[1];
  ASSERT_NE(gun->FxShot, nullptr);
  // The gun must be active first, because the replay branch looks at activeInHierarchy; under a
  // hidden gun the effect would never count as already shown.
  c.weapons->SetRangedWeaponOrHeal(1, AttackMode::Rifle, true);
  gun->OnRangedAttackTrigger({6, 1});
  EXPECT_FALSE(gun->FxShot->activeSelf());
  gun->OnRangedAttackTrigger({5, 1});
  EXPECT_TRUE(gun->FxShot->activeSelf());
  // The first shot only activates the effect; the counter moves when the effect was already
  // visible.
  EXPECT_EQ(gun->shotPlays, 0);
  gun->OnRangedAttackTrigger({5, 1});  // already shown: played again
  EXPECT_EQ(gun->shotPlays, 1);
}

TEST_F(WeaponModelsTest, RarityEffectIsShownOnce) {
  struct Case {
    int first, second;
    const char* effect;  // null: none
  };
  // Rarity 2 gives the epic effect and the later 3 is ignored. Rarity 7 has no effect and does not
  // use up the single chance, so 1 still gives the rare one. Two invalid values leave the mesh
  // empty.
  for (const Case& t : {Case{2, 3, "FxEpic"}, Case{7, 1, "FxRare"}, Case{-1, -1, nullptr}}) {
    GameObject* lying = GameObject::Create("Weapon");
    auto* skin = lying->AddComponent<WeaponSkinManager>();
    skin->entity = {9, 2};
    skin->meshParent = &GameObject::Create("Mesh", &lying->transform())->transform();
    skin->OnCreateInteractableWeapon({8, 2}, 0);  // another weapon's event
    EXPECT_EQ(skin->meshParent->childCount(), 0);
    skin->OnCreateInteractableWeapon({9, 2}, t.first);
    skin->OnCreateInteractableWeapon({9, 2}, t.second);
    if (t.effect == nullptr) {
      EXPECT_EQ(skin->meshParent->childCount(), 0);
      continue;
    }
    ASSERT_EQ(skin->meshParent->childCount(), 1) << t.first;
    EXPECT_EQ(skin->meshParent->GetChild(0)->gameObject()->name, t.effect);
    EXPECT_TRUE(skin->fxIsInstance);
  }
}

TEST_F(WeaponModelsTest, HidingTheHandHidesEveryHeldModel) {
  // Only the parent node is switched, so the check reads activeInHierarchy; the melee model's own
  // flag stays on, which is why it returns when the parent does.
  c.weapons->WeaponParentEnable(false);
  EXPECT_FALSE(c.weapons->meleeWeapon->activeInHierarchy());
  EXPECT_FALSE(c.weapons->rangedWeapons[0]->gameObject()->activeInHierarchy());
  c.weapons->WeaponParentEnable(true);
  EXPECT_TRUE(c.weapons->meleeWeapon->activeInHierarchy());
}

}  // namespace
}  // namespace ht
