// The character view on scripted matches: announcements (a player's once, a bot's every
// time, in the frame of the event), the model built from the announced skins, the camera
// pivot from the predicted frame, bullets per shot, weapon and landing sounds, the
// egg-weapon toast.
#include <gtest/gtest.h>

#include "client/online/simulation_events.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/friend_info_game.h"
#include "client/view/characters/projectile_fake.h"
#include "client/view/characters/skin_manager.h"
#include "client/view/characters/tests/scripted_match.h"
#include "client/view/characters/weapon_models.h"
#include "platform/engine/localisation.h"
#include "simulation/model/abilities.h"
#include "simulation/model/events.h"

namespace ht::test {
namespace {

using Frame_ = ht::Frame;

// The signals and hooks are recorded into plain lists and counters. A test schedules changes to
// the simulation by tick, starts the match, steps it with RunTo and compares the records.
class CharacterViewTest : public ScriptedMatchTest {
 protected:
  // Player 1's character holding the egg weapon in slot 1 (not yet selected).
  static EntityRef MakeCharacterWithEggInSlot1(Frame_& f) {
    const EntityRef e = MakeCharacter(f, 1);
    // The resolved list refers to the frame's own inventory, so these writes change the character.
    // The selected slot is left alone, because the toast tests depend on selecting slot 1 later.
    auto slots = f.ResolveList(f.Get<CharacterFields>(e)->inventorySlotsPtr);
    slots[1].itemType = InventoryType::Weapon;
    slots[1].weapon.weaponGameData.id = PlayerView::kEggWeaponId;
    return e;
  }
  // The announcements share one list, so their order across local and other characters can be
  // compared as well as their number.
  CharacterViewTest() {
    local = CharacterViewSignals::OnLocalPlayerInstantiated.Add([this](PlayerView* v) { announced.push_back("local " + Name(v)); });
    other = CharacterViewSignals::OnOtherPlayerInstantiated.Add([this](PlayerView* v) { announced.push_back("other " + Name(v)); });
    MatchViewHooks::Current().showCameraMapPath = [this] { ++introCameras; };
    MatchViewHooks::Current().markPlayerInstantiated = [this] { ++reconnectMarks; };
    MatchViewHooks::Current().showToast = [this](const std::string& text, float) { toasts.push_back(text); };
  }
  // The signals outlive the fixture, and the handlers capture this; a handler left registered
  // would write into a destroyed test.
  ~CharacterViewTest() override {
    CharacterViewSignals::OnLocalPlayerInstantiated.Remove(local);
    CharacterViewSignals::OnOtherPlayerInstantiated.Remove(other);
  }
  std::string Name(PlayerView* v) const { return v->Entity() == player ? "player" : v->Entity() == bot ? "bot" : "?"; }

  // A player's character (player 1, the local one) and a bot, made at tick 2.
  void MakePlayerAndBot() {
    // player and bot get their values while tick 2 is simulated. Until then they are invalid, so
    // nothing may look up their views before RunTo(2).
    At(2, [this](Frame_& f) {
      player = MakeCharacter(f, 1);
      bot = MakeCharacter(f, 0, 2, 7);
    });
  }
  void RaiseInstance(int32_t tick) {
    At(tick, [this](Frame_& f) {
      const auto* c = f.Get<CharacterFields>(player);
      // The player's event comes before the bot's in the same tick, which fixes the order the
      // announcements are expected in.
      f.Events().Raise<EventInstanceCharacter>(c->Player, player, c->spawnPoint);
      f.Events().Raise<EventInstanceCharacter>(PlayerRef::None(), bot, f.Get<CharacterFields>(bot)->spawnPoint);
    });
  }

  ListenerId local = 0, other = 0;
  EntityRef player, bot;
  std::vector<std::string> announced, toasts;
  int introCameras = 0, reconnectMarks = 0;
};

TEST_F(CharacterViewTest, APlayerIsAnnouncedOnceInTheFrameOfItsEventABotEveryTime) {
  MakePlayerAndBot();
  RaiseInstance(3);
  // The same pair of events again: the player's must be dropped, while the bot's is announced a
  // second time.
  RaiseInstance(6);
  Start();
  RunTo(2);
  ASSERT_NE(ViewOf(player), nullptr);
  EXPECT_TRUE(announced.empty());
  RunTo(3);  // present in the verified frame already: no wait
  EXPECT_EQ(announced, (std::vector<std::string>{"local player", "other bot"}));
  RunTo(10);
  // Three announcements in all, hence the three melee sounds below; the entry sound, the intro
  // camera and the reconnect mark belong to the local one and come once.
  EXPECT_EQ(announced, (std::vector<std::string>{"local player", "other bot", "other bot"}));
  EXPECT_EQ(introCameras, 1);
  EXPECT_EQ(reconnectMarks, 1);
  // Every character's effect manager greets the local player's arrival with its intro sound.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"Character:Character_Enter_2_5", "Character:Character_Kid",
                                                "Character:Character_Kid", "Character:Weapon_Melee",
                                                "Character:Weapon_Melee", "Character:Weapon_Melee"}));
  PlayerView* view = ViewOf(player);
  EXPECT_TRUE(view->isCharacterInstantiate);
  EXPECT_EQ(view->playerRefInstantiate, PlayerRef{1});
  EXPECT_EQ(view->friendInfoGame->character, player);
  // The announcement built the models from the skins in the frame.
  EXPECT_TRUE(view->skinManager->inited);
  ASSERT_NE(view->characterModelsManager->CommonModel, nullptr);
  EXPECT_EQ(view->skinManager->skinWeapons, (std::array<int, 6>{22, 6, 7, 8, 9, 10}));
  EXPECT_EQ(int(view->weaponManager->rangedWeapons.size()), 5);
}

TEST_F(CharacterViewTest, AViewComesAndGoesWithItsEntity) {
  MakePlayerAndBot();
  At(8, [this](Frame_& f) { f.Destroy(bot); });
  Start();
  RunTo(2);
  // The reference is taken while the view exists, since there is no view to look up after the bot
  // is destroyed. It compares equal to null once its object is gone.
  Ref<GameObject> botObject = ViewOf(bot)->gameObject();
  EXPECT_EQ(runner.views.ViewCount(), 2);  // the spawn points have none
  RunTo(8);
  EXPECT_EQ(botObject, nullptr);
  EXPECT_EQ(runner.views.ViewCount(), 1);
  runner.Shutdown();
  EXPECT_EQ(runner.views.ViewCount(), 0);
}

TEST_F(CharacterViewTest, TheCameraPivotFollowsThePredictedFrameDuringPlayOnly) {
  MakePlayerAndBot();
  for (int32_t tick = 3; tick <= 8; ++tick)
    At(tick, [this, tick](Frame_& f) {
      // Each tick writes different values, so the pivot tells which frame it was read from: at
      // tick 5 the yaw is 50, the pitch 2.5 and the height 5.
      CharacterFields* c = f.Get<CharacterFields>(player);
      c->fullRotation = {FP::FromInt(10 * tick), FP::FromRatio(tick, 2)};
      c->aimUIPosition = {FP::FromRatio(1, 4), FP::FromInt(tick)};
    });
  Start();
  RunTo(5);
  Transform* pivot = ViewOf(player)->CameraDirection;
  EXPECT_TRUE(ApproxEqual(pivot->localPosition(), {0.25f, 5, 0}));
  // The pitch is negated for the pivot's rotation about x. The yaw does not go into the pivot and
  // is checked through currentRotation instead.
  const Quaternion pitched = Quaternion::Euler(-2.5f, 0, 0);
  EXPECT_NEAR(pivot->localRotation().x, pitched.x, 1e-5f);
  EXPECT_NEAR(pivot->localRotation().w, pitched.w, 1e-5f);
  EXPECT_EQ(ViewOf(player)->currentRotation.X, FP::FromInt(50));
  // The simulation goes on outside the game phase and raises the height to 8 by tick 8, but the
  // pivot must stay at 5.
  phase = AppPhase::Menu;
  RunTo(8);
  EXPECT_TRUE(ApproxEqual(pivot->localPosition(), {0.25f, 5, 0}));
}

TEST_F(CharacterViewTest, EachShotShowsItsBulletFromTheShotUntilItsTrailFades) {
  struct Case {
    int weapon, skin;
    const char* expected;  // null: no bullet
  };
  // Skin 389 has a bullet of its own, while skins 8 and 10 fall back to their weapon's base
  // bullet. Weapon numbers outside 0 to 5 make none.
  const Case cases[] = {{3, 8, "Projectile03Base"}, {5, 389, "Projectile05_389"}, {5, 10, "Projectile05Base"},
                        {6, 0, nullptr},          {-1, 0, nullptr}};
  MakePlayerAndBot();
  RaiseInstance(3);
  int32_t tick = 4;
  for (const Case& c : cases) {
    At(tick, [this, c](Frame_& f) {
      f.Events().Raise<EventShotProjectile>(player, f.Create(), c.weapon, FPVector3{FP::FromInt(1), FP::FromInt(2), FP::FromInt(3)},
                                            FPVector3{FP::FromInt(1), FP::FromInt(2), FP::FromInt(13)}, FP::FromInt(50),
                                            FP::FromInt(30), FP::FromInt(1), FP{});
    });
    // A shot every 60 ticks leaves room for the previous bullet, gone by tick 55 after its shot,
    // so the search finds the new one alone.
    tick += 60;
  }
  Start();
  RunTo(3);
  tick = 4;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weapon);
    // The bullet's skin comes from the view and not from the event, so it has to be in place
    // before the shot's tick. The check keeps 6 and -1 from indexing outside the six entries.
    if (c.weapon >= 0 && c.weapon < 6) ViewOf(player)->skinManager->skinWeapons[size_t(c.weapon)] = c.skin;
    RunTo(tick);
    std::vector<ProjectileFake*> bullets = GameObject::FindObjectsOfType<ProjectileFake>();
    if (c.expected == nullptr) {
      EXPECT_TRUE(bullets.empty());
    } else {
      ASSERT_EQ(bullets.size(), 1u);
      EXPECT_EQ(bullets[0]->gameObject()->name, c.expected);
      EXPECT_EQ(bullets[0]->source, player);
      EXPECT_EQ(bullets[0]->idWeapon, c.weapon);
      EXPECT_EQ(bullets[0]->idSkinWeapon, c.skin);
      EXPECT_TRUE(ApproxEqual(bullets[0]->transform().position(), {1, 2, 3}));  // at the muzzle
      // 13 ticks are about 0.217 s, or 10.8 m at 50 m/s, which puts the bullet near z = 13.8; the
      // bound of 12 leaves slack for a frame or two.
      RunTo(tick + 13);  // nothing in its way: on along its line at 50 m/s
      const Vector3 at = bullets[0]->transform().position();
      EXPECT_NEAR(at.x, 1, 1e-4f);
      EXPECT_NEAR(at.y, 2, 1e-4f);
      EXPECT_GT(at.z, 12.0f);
      // The pointers in the list would dangle once the bullet is destroyed, so its end is watched
      // through a Ref.
      Ref<GameObject> bullet = bullets[0]->gameObject();
      // 0.6 s of flight and 0.25 s of fade make 0.85 s, or 51 ticks; 55 leaves four to spare.
      RunTo(tick + 55);  // its 30 m range after 0.6 s, then the trail's 0.25 s fade
      EXPECT_EQ(bullet, nullptr);
    }
    tick += 60;
  }
}


// The inventory the sound cases read: slot 2 a weapon (id 3, skin index 2), slot 3 a heal.
void FillInventory(Frame_& f, EntityRef character) {
  CharacterFields* c = f.Get<CharacterFields>(character);
  auto slots = f.ResolveList(c->inventorySlotsPtr);
  // The weapon's id and its skin index differ, so the number in a sound's name shows which of the
  // two it was made from.
  slots[2].itemType = InventoryType::Weapon;
  slots[2].weapon.weaponGameData.id = 3;
  slots[2].weapon.weaponGameData.weaponSkinIndex = 2;
  slots[3].itemType = InventoryType::Heal;
}

TEST_F(CharacterViewTest, WeaponAndLandingSoundsGoToTheCharacterAndTheAppObject) {
  struct Case {
    const char* name;
    int32_t selected;
    bool watchedIsPlayer;
    AppPhase phase;
    std::function<void(Frame_&, EntityRef)> raise;
    std::vector<std::string> expected;
  };
  // The mode and index are copied into the returned function, which runs much later, when its tick
  // is simulated.
  auto attack = [](int32_t mode, int32_t index) {
    return [=](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterAttackState>(e, mode, index, FP{}, 0, false); };
  };
  auto turnBack = [](bool active) {
    return [=](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterTurnIntoBoss>(e, active, 0, 0); };
  };
  auto land = [](Frame_& f, EntityRef e) { f.Events().Raise<EventCharacterFinishFall>(e); };
  // An attack event names its sound by the index it carries, giving Weapon_2, while turning back
  // into a kid looks up the selected slot and names the weapon by id, giving Weapon_3. An empty
  // list means that the tick must be completely silent.
  const std::vector<Case> cases = {
      {"ranged by skin index", 2, true, AppPhase::Game, attack(1, 2), {"Character:Weapon_2", "App:WeaponActivate_2"}},
      {"heal item", 3, true, AppPhase::Game, attack(5, 0), {"Character:Character_ItemEquip"}},
      {"apple", 3, true, AppPhase::Game, attack(6, 1), {"Character:Character_ItemEquip"}},
      {"melee", 0, true, AppPhase::Game, attack(0, 0), {}},
      {"not watched", 2, false, AppPhase::Game, attack(1, 2), {}},
      {"landing", 0, true, AppPhase::Game, land, {"Character:Character_Land"}},
      {"landing in the tutorial", 0, true, AppPhase::Tutorial, land, {}},
      {"back to a kid with a weapon", 2, true, AppPhase::Game, turnBack(false), {"Character:Weapon_3", "Character:Character_TransformationEnd"}},
      {"back to a kid with melee", 0, true, AppPhase::Game, turnBack(false), {"Character:Weapon_Melee", "Character:Character_TransformationEnd"}},
      {"into the horror", 2, true, AppPhase::Game, turnBack(true), {}},
  };
  At(2, [this](Frame_& f) {
    player = MakeCharacter(f, 1);
    FillInventory(f, player);
  });
  At(3, [this](Frame_& f) { f.Events().Raise<EventInstanceCharacter>(PlayerRef{1}, player, f.Get<CharacterFields>(player)->spawnPoint); });
  int32_t tick = 10;
  for (const Case& c : cases) {
    At(tick, [this, &c](Frame_& f) {
      // The selection is written in the same tick and before the event, so the frame the view
      // reads for that event already holds it.
      f.Get<CharacterFields>(player)->selectedItem = c.selected;
      c.raise(f, player);
    });
    tick += 2;
  }
  Start();
  RunTo(3);
  tick = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Stopping one tick short lets the recorder be cleared of earlier sounds and the watched
    // character and phase be switched before the event is handled.
    RunTo(tick - 1);
    engine->recorder().Clear();
    // This reference matches neither character, so nobody in the match counts as watched.
    watched = c.watchedIsPlayer ? player : EntityRef{99, 1};
    phase = c.phase;
    RunTo(tick);
    EXPECT_EQ(Sounds(), c.expected);
    tick += 2;
  }

  // The HUD's refresh names weapons by id; the app-wide sound only for the watched character.
  struct Refresh {
    int32_t selected;
    bool watchedIsPlayer;
    std::vector<std::string> expected;
  };
  // The item sound for the heal has no app-wide counterpart, even when the character is watched.
  const Refresh refreshes[] = {
      {0, true, {"Character:Weapon_Melee", "App:WeaponActivate_Melee"}},
      {2, true, {"Character:Weapon_3", "App:WeaponActivate_3"}},
      {2, false, {"Character:Weapon_3"}},
      {3, true, {"Character:Character_ItemEquip"}},
      {7, true, {}},  // a selection outside the inventory names nothing
  };
  for (const Refresh& r : refreshes) {
    SCOPED_TRACE(r.selected);
    engine->recorder().Clear();
    watched = r.watchedIsPlayer ? player : EntityRef{99, 1};
    // The selection is changed in a copy of the frame, so the running match keeps its own state.
    ht::Frame frame = *runner.VerifiedFrame();
    frame.Get<CharacterFields>(player)->selectedItem = r.selected;
    ViewOf(player)->UpdateWeaponSound(frame);
    EXPECT_EQ(Sounds(), r.expected);
  }
}

TEST_F(CharacterViewTest, TheEggWeaponToastShowsOncePerView) {
  // The texts must be loaded before the toast is made, as it is compared with the localised term
  // below.
  Localisation::Current().LoadDefault();
  At(2, [this](Frame_& f) { player = MakeCharacterWithEggInSlot1(f); });
  // The toast needs both a slot other than the melee one and the egg weapon's id. This event has
  // the id with slot 0, the next has slot 1 with another id, and neither may show it.
  At(4, [this](Frame_& f) { f.Events().Raise<EventCharacterSelectWeapon>(player, 0, PlayerView::kEggWeaponId); });  // melee slot
  At(5, [this](Frame_& f) { f.Events().Raise<EventCharacterSelectWeapon>(player, 1, 4); });                         // not the egg
  At(6, [this](Frame_& f) { f.Events().Raise<EventCharacterSelectWeapon>(player, 1, PlayerView::kEggWeaponId); });
  At(7, [this](Frame_& f) { f.Events().Raise<EventCharacterSelectWeapon>(player, 1, PlayerView::kEggWeaponId); });
  // Setting the weapon is the second way to the toast. By now the egg is in the selected slot, so
  // what holds the toast back is that the view has already shown it.
  At(8, [this](Frame_& f) {
    f.Get<CharacterFields>(player)->selectedItem = 1;
    f.Events().Raise<EventCharacterSetWeapon>(player, 1);
  });
  Start();
  RunTo(3);
  // The watched character is set before the first event at tick 4, so the silence up to tick 5 is
  // due to the slot and the id and not to an unwatched character.
  watched = player;
  RunTo(5);
  EXPECT_TRUE(toasts.empty());
  RunTo(6);
  ASSERT_EQ(toasts.size(), 1u);
  EXPECT_EQ(toasts[0], Localisation::Current().GetTerm("AutofireOffToast"));
  RunTo(10);
  EXPECT_EQ(toasts.size(), 1u);
  EXPECT_TRUE(ViewOf(player)->showEggWeaponToast);
}

TEST_F(CharacterViewTest, SettingTheEggWeaponInTheSelectedSlotShowsTheToast) {
  At(2, [this](Frame_& f) { player = MakeCharacterWithEggInSlot1(f); });
  // The event names the slot but not the weapon, so the id has to come from the inventory. The egg
  // is already in slot 1 here, and just the selection is missing.
  At(4, [this](Frame_& f) { f.Events().Raise<EventCharacterSetWeapon>(player, 1); });  // not selected yet
  // The same event as before, now with slot 1 selected in the same tick; this difference alone
  // brings up the toast.
  At(6, [this](Frame_& f) {
    f.Get<CharacterFields>(player)->selectedItem = 1;
    f.Events().Raise<EventCharacterSetWeapon>(player, 1);
  });
  Start();
  RunTo(3);
  watched = player;
  RunTo(5);
  EXPECT_TRUE(toasts.empty());
  RunTo(6);
  EXPECT_EQ(toasts.size(), 1u);
}

// The model parts hear their character's simulation events through the binding and read
// what they decide on from the verified frame.
TEST_F(CharacterViewTest, ModelPartsHearTheirCharactersEventsAndReadTheVerifiedFrame) {
  At(2, [this](Frame_& f) {
    player = MakeCharacter(f, 1);
    bot = MakeCharacter(f, 0, 2, 7);
    f.Get<CharacterFields>(player)->teamId = "kids";
    CharacterFields* horror = f.Get<CharacterFields>(bot);
    horror->teamId = "horror";
    horror->isBoss = true;  // already the horror when the client first sees it
    // Param1 is the length of the freeze in seconds. It is stored on the horror's entity, while
    // the effect shows on the kid.
    AbilityLetsLowerTheTemperature cold;
    cold.parameters.Param1 = FP::FromInt(3);
    f.Add(bot, cold);
  });
  RaiseInstance(3);
  At(5, [this](Frame_& f) { f.Events().Raise<EventActiveAbility>(bot, true, 1); });
  At(6, [this](Frame_& f) {
    WeaponGameData gun;
    gun.id = 1;
    f.Events().Raise<EventCharacterRangedAttackTrigger>(player, gun);
  });
  At(8, [this](Frame_& f) { f.Events().Raise<EventCharacterInitTurnIntoBoss>(player); });
  At(9, [this](Frame_& f) { f.Events().Raise<EventCharacterTurnIntoBoss>(player, true, 0, 0); });
  Start();
  RunTo(3);
  // The watched character decides who counts as a friend, so it is set before the sync that the
  // next tick checks.
  watched = player;
  RunTo(4);
  // The one-time sync: the bot was the horror already, and is no friend of the watched.
  CharacterModelsManager* botModels = ViewOf(bot)->characterModelsManager;
  // No transformation event was raised for the bot, so its horror model can come only from isBoss
  // in the verified frame.
  ASSERT_NE(botModels->BossModel, nullptr);
  EXPECT_TRUE(botModels->BossModel->gameObject()->activeSelf());
  EXPECT_FALSE(botModels->CommonModel->gameObject()->activeSelf());
  EXPECT_FALSE(ViewOf(bot)->characterVFXManager->isAlly);
  // A cleared flag means the sync is done and will not run again over later events.
  EXPECT_FALSE(botModels->waitUpdate);

  RunTo(5);  // the horror's cold freezes the kid for the ability's 3 s
  CharacterComponents* kid = ViewOf(player)->characterModelsManager->CommonModel;
  EXPECT_TRUE(kid->IsDefrosting());
  ASSERT_NE(ViewOf(player)->characterVFXManager->freezeKidVFX, nullptr);
  EXPECT_TRUE(ViewOf(player)->characterVFXManager->freezeKidVFX->isPlaying());
  // The bot raised the ability and must not be caught by its own cold.
  EXPECT_FALSE(botModels->CommonModel->IsDefrosting());  // never itself

  // The muzzle effect of the weapon in hand (weapon id 1) plays; hidden models hear nothing.
  WeaponManager* weapons = ViewOf(player)->weaponManager;
  // The weapon has to be shown before tick 6, when the shot is raised, because the event would not
  // reach a hidden model.
  weapons->SetRangedWeaponOrHeal(0, AttackMode::Gun, true);
  WeaponModel* slingshot = weapons->rangedWeapons[0];
  ASSERT_NE(slingshot->FxShot, nullptr);
  // Showing the weapon must not switch its muzzle effect on by itself; otherwise the check after
  // tick 6 would prove nothing about the event.
  EXPECT_FALSE(slingshot->FxShot->activeSelf());
  RunTo(6);
  EXPECT_TRUE(slingshot->FxShot->activeSelf());

  // Tick 8 announces the change and tick 9 carries it out, so by now both the summon effects and
  // the active horror model must be there.
  RunTo(9);  // the transformation: summon effects, then the horror model
  CharacterModelsManager* mine = ViewOf(player)->characterModelsManager;
  EXPECT_TRUE(mine->fxSummonList.has_value());
  ASSERT_NE(mine->BossModel, nullptr);
  EXPECT_TRUE(mine->BossModel->gameObject()->activeSelf());
}

}  // namespace
}  // namespace ht::test
