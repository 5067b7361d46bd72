// Building a character's models from its skins: bases, dressing, anchors, fallbacks.
#include <gtest/gtest.h>

#include <algorithm>
#include <fmt/format.h>

#include "client/view/characters/tests/character_fixture.h"
#include "platform/engine/log.h"

namespace ht {
namespace {

using test::CharacterTest;

// Builds characters from skin ids and checks the objects that result: the base model, the body's
// mesh and materials, and the weapons, backpack and effects hung on its anchors. The usual path is
// MakeCharacter, then SetSkin, which settles the ids and builds the common model; the results are
// read from the skins, models and weapons components. The horror model takes a separate step,
// InstanceBossModel. Some tests call the static helpers of SkinSetupInfo and SkinManager directly,
// without a character.
class ModelAssemblyTest : public CharacterTest {};

TEST_F(ModelAssemblyTest, EveryCatalogueSkinHasItsAssets) {
  for (const auto& item : catalogue.listItems) {
    // Asset names carry the id padded to four digits, so a melee weapon with id 22 is looked up as
    // item/WeaponMelee0022.
    const std::string name = fmt::format("{:04d}", item.idItem);
    switch (item.type) {
      case GameInfoData::ItemType::Kid:
      case GameInfoData::ItemType::Horror: {
        auto skin = SkinSetupInfo::GetSkinSetupInfoBySkinId(name);
        // Ends the test at the first skin that is not found, because the lines below dereference
        // it; the EXPECT checks let the loop go on and report further gaps.
        ASSERT_TRUE(skin.has_value()) << item.name;
        ASSERT_NE(skin->material, nullptr) << item.name;
        const char* base = item.type == GameInfoData::ItemType::Kid ? "item/Kid" : "item/Horror";
        EXPECT_TRUE(engine->resources().Exists(fmt::format("{}{:04d}", base, skin->baseCharacterId))) << item.name;
        // The menu template's number is not padded: base character 1001 gives item/Item1001, and
        // base character 2 gives item/Item2, where the match model is item/Kid0002.
        EXPECT_TRUE(engine->resources().Exists(fmt::format("item/Item{}", skin->baseCharacterId))) << item.name;
        break;
      }
      case GameInfoData::ItemType::Bagpack: EXPECT_TRUE(engine->resources().Exists("item/Backpack" + name)); break;
      case GameInfoData::ItemType::WeaponMelee: EXPECT_TRUE(engine->resources().Exists("item/WeaponMelee" + name)); break;
      case GameInfoData::ItemType::WeaponRanged: EXPECT_TRUE(engine->resources().Exists("item/WeaponGun" + name)); break;
      default: break;
    }
  }
  // An id that is not wholly a number gives no skin; reading just its leading digits would wrongly
  // find skin 12.
  EXPECT_FALSE(SkinSetupInfo::GetSkinSetupInfoBySkinId("12x").has_value());
}

TEST_F(ModelAssemblyTest, KidModelCarriesItsWeaponsAndBackpackAtTheAnchors) {
  auto c = MakeCharacter({3, 1});
  // Kid 2 wearing skin 16. The model is named after the kid, not the skin, hence Kid0002 below;
  // the weapon and backpack ids checked further down come from the helper's defaults.
  c.skins->SetSkin(Skins(2, 16));
  ASSERT_TRUE(c.skins->inited);
  CharacterComponents* kid = c.models->CommonModel;
  ASSERT_NE(kid, nullptr);
  EXPECT_EQ(kid->gameObject()->name, "Kid0002");
  EXPECT_EQ(kid->transform().parent(), &c.skins->transform());
  EXPECT_EQ(kid->entity, (EntityRef{3, 1}));
  EXPECT_EQ(kid->ikMaster->target, c.models->targetPoint);
  EXPECT_EQ(kid->animationHandler->vfx, c.vfx);
  EXPECT_TRUE(kid->animationHandler->ready);
  EXPECT_EQ(c.models->BossModel, nullptr);  // built only when first needed
  EXPECT_TRUE(c.models->waitUpdate);

  // Melee and ranged weapons hang on this one hand point, so what is shown depends on which object
  // is active, as checked after the mode.
  Transform* hand = kid->modelPoints->rightWeaponPoint;
  ASSERT_NE(hand, nullptr);
  ASSERT_NE(c.weapons->meleeWeapon, nullptr);
  EXPECT_EQ(c.weapons->meleeWeapon->name, "WeaponMelee0022");
  EXPECT_EQ(c.weapons->meleeWeapon->transform().parent(), hand);
  ASSERT_EQ(c.weapons->rangedWeapons.size(), 5u);
  for (size_t k = 0; k < 5; ++k) {  // position k shows weapon id k + 1 with skinWeapons[k + 1]
    EXPECT_EQ(c.weapons->rangedWeapons[k]->gameObject()->name, fmt::format("WeaponGun{:04d}", 6 + k));
    EXPECT_EQ(c.weapons->rangedWeapons[k]->transform().parent(), hand);
    EXPECT_EQ(c.weapons->rangedWeapons[k]->entityRef, (EntityRef{3, 1}));
  }
  ASSERT_EQ(c.weapons->healWeapons.size(), 2u);
  // Here the list position equals the number in the name, unlike the ranged list, where position 0
  // holds weapon id 1.
  EXPECT_EQ(c.weapons->healWeapons[1]->gameObject()->name, "Heal0001");
  EXPECT_EQ(c.weapons->currentMode, AttackMode::Melee);  // Init shows the melee weapon
  EXPECT_TRUE(c.weapons->meleeWeapon->activeSelf());
  EXPECT_FALSE(c.weapons->rangedWeapons[0]->gameObject()->activeSelf());

  ASSERT_NE(c.skins->backpack, nullptr);
  EXPECT_EQ(c.skins->backpack->name, "Backpack0020");
  EXPECT_EQ(c.skins->backpack->transform().parent(), kid->modelPoints->spineBackpack);
  EXPECT_EQ(c.skins->backpack->transform().localRotation(), Quaternion::Euler(90, 0, 180));
  EXPECT_EQ(kid->animationHandler->backpackAnim, c.skins->backpack);
  // The catalogue's factorSpeedMelee of 1 gives an attack speed of 1.
  EXPECT_FLOAT_EQ(kid->animationHandler->attackSpeed, 1.0f);
}

TEST_F(ModelAssemblyTest, SkinsDressTheBodyByTheirMaterials) {
  struct Case {
    int kid, skin;
    size_t materials;
    const char* mesh;
    bool aura;  // the skin's effect at the head
  };
  // 0: material only; 15: rare, one material; 14: epic with a teeth material only, still
  // one material; 19: legendary with teeth and extra materials and its own body.
  for (const Case& t : {Case{0, 0, 1, "kid_000_body", false}, Case{1, 15, 1, "kid_001_body", false},
                        Case{0, 14, 1, "kid_000_body", true}, Case{5, 19, 3, "knight_tess_body", true}}) {
    auto c = MakeCharacter({1, 1});
    c.skins->SetSkin(Skins(t.kid, t.skin));
    CharacterComponents* kid = c.models->CommonModel;
    ASSERT_NE(kid, nullptr) << t.skin;
    EXPECT_EQ(kid->body->sharedMaterials.size(), t.materials) << t.skin;
    EXPECT_EQ(kid->body->meshName, t.mesh) << t.skin;
    // The body must carry the very material the skin refers to, in slot 0; teeth and extra
    // materials come in addition, which gives skin 19 its three.
    const auto skin = SkinSetupInfo::Load(t.skin);
    EXPECT_EQ(kid->body->sharedMaterials[0], skin->material) << t.skin;
    // The effect is searched for by name below the head bone, such as Fx0014Aura for skin 14, so
    // one attached elsewhere on the model would count as absent.
    EXPECT_EQ(kid->modelPoints->headBone->FindDeep(fmt::format("Fx{:04d}Aura", t.skin)) != nullptr, t.aura) << t.skin;
  }
}

// The fallback depends on the slot: kid and horror skins go by the character, ranged skins by the
// weapon id, and the backpack and melee rows give neither, so those are 0. A known id of the wrong
// kind is treated like an unknown one.
TEST_F(ModelAssemblyTest, UnknownSkinIdsFallBackToTheCatalogueDefaultWithOneLogLine) {
  struct Case {
    SkinManager::Slot slot;
    int skin, character, weapon;
    int expected;
    int warnings;
  };
  using S = SkinManager::Slot;
  const Case cases[] = {
      {S::Kid, 16, 2, 0, 16, 0},          // known: kept
      {S::Kid, 999, 3, 0, 3, 1},          // unknown id: that kid's first skin
      {S::Kid, 20, 4, 0, 4, 1},           // a backpack id is no kid skin
      {S::Kid, -1, 1, 0, 1, 1},
      {S::Horror, 400, 1001, 0, 13, 1},   // that horror's skin
      {S::Backpack, 3, 0, 0, 20, 1},
      {S::Melee, 0, 0, 0, 22, 1},
      {S::Ranged, 0, 0, 2, 7, 1},         // weapon 2's stock skin
      {S::Ranged, 24, 0, 1, 24, 0},
  };
  for (const Case& t : cases) {
    // The warning counter is cumulative, so each row compares the difference.
    const int64_t before = EngineLog::warningCount();
    EXPECT_EQ(SkinManager::ResolveSkin(&catalogue, t.slot, t.skin, t.character, t.weapon), t.expected) << t.skin;
    EXPECT_EQ(EngineLog::warningCount() - before, t.warnings) << t.skin;
    // Read just for rows that warn, since otherwise the last log line may belong to an earlier
    // row.
    if (t.warnings > 0) EXPECT_NE(EngineLog::recent().back().find("unknown"), std::string::npos) << t.skin;
  }
  // A whole character with an unknown kid skin still gets its model.
  auto c = MakeCharacter({1, 1});
  c.skins->SetSkin(Skins(3, 4242));
  ASSERT_NE(c.models->CommonModel, nullptr);
  // The resolved id replaces the requested 4242, so later readers of skinKid see the skin that is
  // really worn.
  EXPECT_EQ(c.skins->skinKid, 3);
  EXPECT_EQ(c.models->CommonModel->gameObject()->name, "Kid0003");
}

TEST_F(ModelAssemblyTest, ARepeatedAnnouncementRebuildsInsteadOfStacking) {
  auto c = MakeCharacter({1, 1});
  c.skins->SetSkin(Skins(0, 0));
  GameObject* first = c.models->CommonModel->gameObject();
  // A Ref turns false once its object is destroyed, which is how the old backpack's removal is
  // checked below.
  Ref<GameObject> firstBackpack = c.skins->backpack;
  c.skins->SetSkin(Skins(1, 15));
  EXPECT_TRUE(first->IsDestroyed());
  EXPECT_FALSE(firstBackpack);
  int kids = 0;
  for (int i = 0; i < c.skins->transform().childCount(); ++i) {
    const GameObject* child = c.skins->transform().GetChild(i)->gameObject();
    // Destroyed children may still be listed under the parent, so they are filtered out. The
    // conditional applies to the whole && expression, adding 1 for a live child that has the
    // character components.
    kids += !child->IsDestroyed() && child->GetComponent<CharacterComponents>() != nullptr ? 1 : 0;
  }
  EXPECT_EQ(kids, 1);
  // Five and not ten: the second build replaces the weapon list instead of adding to it.
  EXPECT_EQ(c.weapons->rangedWeapons.size(), 5u);
  EXPECT_EQ(c.models->CommonModel->gameObject()->name, "Kid0001");
}

// The horror's skin is read with the skins, so the transformation in the middle of a match
// does not read it; a later change of skin is read again, and the model is built with it.
TEST_F(ModelAssemblyTest, TheHorrorSkinIsReadWithTheSkinsAndAgainWhenItChanges) {
  auto c = MakeCharacter({2, 1});
  // The last two arguments are the horror and its skin: 1000 with skin 12, then 1001 with skin 13.
  c.skins->SetSkin(Skins(0, 0, 1000, 12));
  const auto first = c.skins->BossSkin();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->id, "0012");
  EXPECT_EQ(c.skins->BossSkin(), first);  // kept, not read again

  c.skins->SetSkin(Skins(0, 0, 1001, 13));
  const auto second = c.skins->BossSkin();
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->id, "0013");
  c.skins->InstanceBossModel();
  ASSERT_NE(c.models->BossModel, nullptr);
  EXPECT_EQ(c.models->BossModel->gameObject()->name, "Horror1001");

  // The kept skin has to be checked against the current id on reading, or this direct change would
  // still return 0013.
  c.skins->skinBoss = 12;  // set without an announcement
  ASSERT_NE(c.skins->BossSkin(), nullptr);
  EXPECT_EQ(c.skins->BossSkin()->id, "0012");
  c.skins->skinBoss = 4242;  // not in the pack
  // An id that cannot be loaded gives null, neither the skin kept for 12 nor a default.
  EXPECT_EQ(c.skins->BossSkin(), nullptr);
}

TEST_F(ModelAssemblyTest, AttackSpeedFollowsTheKidsMeleeFactor) {
  // FP counts in 1/65536, so 52429 is about 0.8. The speed is 2 - 0.8 = 1.2, which also fits the
  // factor of 1 giving 1; a reciprocal would give 1.25. It is set before SetSkin, which builds the
  // model that takes the speed.
  catalogue.listCharacters[0].factorSpeedMelee = FP::FromRaw(52429);  // 0.8
  auto c = MakeCharacter({1, 1});
  c.skins->SetSkin(Skins(0, 0));
  EXPECT_NEAR(c.models->CommonModel->animationHandler->attackSpeed, 1.2f, 1e-4f);
}

TEST_F(ModelAssemblyTest, EffectsGoUnderTheirNamedAnchorsAndMissingOnesAreSkipped) {
  GameObject* root = GameObject::Create("Root");
  GameObject* base = GameObject::Create("Base", &root->transform());
  GameObject* head = GameObject::Create("Head", &root->transform());
  head->layer = kUiLayer;
  std::vector<Ref<GameObject>> created;
  // False means the list of effects was empty. A list with entries gives true even if nothing
  // could be placed, as the last case shows.
  EXPECT_FALSE(SkinSetupInfo::CreateVFX(&base->transform(), {}, created));
  // Anchor names are looked up under the parent of the given base, so Head, a sibling, is found
  // and so is Base itself. Nowhere is skipped without stopping the rest, which leaves two objects.
  ASSERT_TRUE(SkinSetupInfo::CreateVFX(
      &base->transform(), {{"item/Fx0014Aura", "Nowhere"}, {"item/Fx0014Aura", "Head"}, {"item/Fx0016Aura", "Base"}},
      created));
  ASSERT_EQ(created.size(), 2u);
  EXPECT_EQ(created[0]->transform().parent(), &head->transform());
  EXPECT_EQ(created[0]->layer, kUiLayer);  // and its children too
  EXPECT_EQ(created[0]->transform().GetChild(0)->gameObject()->layer, kUiLayer);
  // The anchor Base has the default layer, so the layer comes from each effect's own anchor and is
  // not carried over from the one before.
  EXPECT_EQ(created[1]->layer, 0);
  // A base without a parent places nothing.
  std::vector<Ref<GameObject>> none;
  EXPECT_TRUE(SkinSetupInfo::CreateVFX(&root->transform(), {{"item/Fx0014Aura", "Head"}}, none));
  EXPECT_TRUE(none.empty());
}

TEST_F(ModelAssemblyTest, MenuPreviewUsesTheItemTemplate) {
  GameObject* stage = GameObject::Create("Stage");
  CharacterComponents* parts = nullptr;
  // Skin 13 belongs to horror 1001, which picks the template Item1001; the pose name is set as an
  // animator bool of the same name.
  GameObject* preview = SkinSetupInfo::GetSkin(13, &stage->transform(), true, "Pose_Victory", &parts);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->name, "Item1001");
  ASSERT_NE(parts, nullptr);
  EXPECT_EQ(parts->body->sharedMaterials[0], SkinSetupInfo::Load(13)->material);
  EXPECT_TRUE(parts->animationHandler->animatorBools["Pose_Victory"]);
  EXPECT_EQ(parts->animationHandler->animatorFloats["idleShop"], 3);
  // Unlike a character in a match, the preview has no fallback: an unknown skin gives null, so a
  // caller must check the result.
  EXPECT_EQ(SkinSetupInfo::GetSkin(4242, &stage->transform(), false, "", &parts), nullptr);
}

}  // namespace
}  // namespace ht
