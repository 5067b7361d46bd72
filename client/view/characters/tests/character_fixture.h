// A fresh engine with the item pack and the catalogue loaded, and a character object laid
// out as the character template is: the root with its effect manager, a "Models" child
// holding the model builder, the model state and the weapon manager.
#pragma once

#include <filesystem>

#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/match_view_hooks.h"
#include "client/view/characters/model_points.h"
#include "client/view/characters/model_rig.h"
#include "client/view/characters/skin_manager.h"
#include "client/view/characters/skin_setup_info.h"
#include "client/view/characters/weapon_models.h"
#include "platform/engine/model_library.h"
#include "platform/engine/renderer.h"
#include "platform/engine/resources.h"
#include "platform/engine/tests/test_engine.h"
#include "simulation/model/json/game_info_json.h"

namespace ht::test {

// Builds characters by hand, without a match: the constructor loads the models and the catalogue,
// MakeCharacter assembles and links the components, and Skins supplies an outfit to dress them in.
class CharacterTest : public EngineTest {
 protected:
  CharacterTest() {
    const auto models = std::filesystem::path(HT_SOURCE_DIR) / "data" / "models";
    ModelLibrary::LoadFolder(models / "item", engine->resources());
    ModelLibrary::LoadFolder(models / "fxs", engine->resources());
    std::string error;
    // EXPECT rather than ASSERT, because GoogleTest's fatal checks can't be used in a constructor;
    // a failed load reports its error text and the test still goes on.
    EXPECT_TRUE(LoadGameInfoFile(std::string(HT_SOURCE_DIR) + "/data/catalogue/game_info.json", catalogue, error)) << error;
  }

  struct Character {
    GameObject* root;
    SkinManager* skins;
    CharacterModelsManager* models;
    WeaponManager* weapons;
    CharacterVFXManager* vfx;
  };

  Character MakeCharacter(EntityRef entity) {
    GameObject* root = GameObject::Create("Character");
    GameObject* holder = GameObject::Create("Models", &root->transform());
    // The initialisers run left to right and must keep the field order of Character.
    Character c{root, holder->AddComponent<SkinManager>(), holder->AddComponent<CharacterModelsManager>(),
                holder->AddComponent<WeaponManager>(), root->AddComponent<CharacterVFXManager>()};
    // The links are set by hand once all four components exist, since they point at one another.
    c.skins->characterModelManager = c.models;
    c.skins->weaponManager = c.weapons;
    c.skins->entity = entity;
    c.skins->catalogue = &catalogue;
    c.models->skinManager = c.skins;
    c.models->entity = entity;
    c.models->characterVFXManager = c.vfx;
    c.models->targetPoint = &GameObject::Create("Target", &root->transform())->transform();
    return c;
  }

  // Backpack and weapon skins are fixed, so callers vary just the kid and the horror.
  static SkinInfo Skins(int kid, int skinKid, int horror = 1000, int skinBoss = 12) {
    SkinInfo s;
    s.idKid = kid;
    s.skinKid = skinKid;
    s.idHorror = horror;
    s.skinBoss = skinBoss;
    s.skinBackpack = 20;
    s.skinWeapons = {22, 6, 7, 8, 9, 10};
    return s;
  }

  // Every character from MakeCharacter gets this member's address, so a change here reaches all of
  // them.
  GameInfoData catalogue;
};

}  // namespace ht::test
