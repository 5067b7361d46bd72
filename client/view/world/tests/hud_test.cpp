// The match HUD on its real layout file: which map object holds the action and loot
// buttons, when the loot list hides, the weapon slots' drop and switch commands (only for
// the local player's own character), the ping colours, the portal clock, the horror's
// time and escaped nicknames.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "client/online/game_director.h"
#include "client/online/game_manager.h"
#include "client/online/simulation_runner.h"
#include "client/view/characters/player_view.h"
#include "client/view/world/hud_controller.h"
#include "client/view/world/hud_widgets.h"
#include "client/view/world/interact_buttons.h"
#include "client/view/world/tracker.h"
#include "client/view/world/weapon_slot.h"
#include "platform/engine/canvas.h"
#include "platform/engine/canvas_drawing.h"
#include "platform/engine/event_system.h"
#include "platform/engine/game_object.h"
#include "platform/engine/panel_library.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/resources.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/ui_graphics.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/commands.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/singletons.h"
#include "simulation/model/weapons.h"

namespace ht::test {
namespace {

FP Fx(double v) { return FP::FromRaw(int64_t(v * 65536.0)); }

class HudTest : public EngineTest {
 protected:
  HudTest() {
    RegisterGameComponents();
    PanelLibrary::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data" / "ui", engine->resources());
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
    panel = Resources::Instantiate("UI/Panels/PanelHud", &canvas->transform());
    game = GameObject::Create("GameManager")->AddComponent<GameManager>();
    game->gameState = GameManager::GameState::Game;
    character = f.Create();
    f.Add(character, Transform3D{});
    CharacterFields c{};
    c.inventorySlots(f.AllocateList<Inventory>(8));
    c.currentInteractables(f.AllocateDictionary<EntityRef, QBoolean>(8));
    f.Add(character, c);
  }
  ~HudTest() override {
    UIManager::pingMilliseconds = nullptr;
    WeaponSlot::sendCommand = nullptr;
    InteractButtonManager::sendCommand = nullptr;
  }

  CharacterFields& Character() { return *f.Get<CharacterFields>(character); }
  void AddSlot(bool inUse, InventoryType type, int weaponId = 0) {
    Inventory s{};
    s.InUse = inUse;
    s.itemType = type;
    s.weapon.weaponGameData.id = weaponId;
    s.slot = f.ResolveList(Character().inventorySlots()).Count();
    f.ResolveList(Character().inventorySlots()).Add(s);
  }
  // A usable interactable `z` metres ahead of the character, within its reach.
  EntityRef Interactable(double z) {
    EntityRef e = f.Create();
    f.Add(e, Transform3D{{FP(0), FP(0), Fx(z)}, {}});
    InteractableFields i{};
    i.CanInteract = true;
    i.RangeToInteract = FP(5);
    f.Add(e, i);
    f.ResolveDictionary(Character().currentInteractables()).Set(e, true);
    return e;
  }
  EntityRef Door(double z) {
    EntityRef e = Interactable(z);
    f.Add(e, InteractableDoorFields{});
    return e;
  }
  EntityRef Chest(double z) {
    EntityRef e = Interactable(z);
    f.Add(e, InteractableChest{});
    return e;
  }
  EntityRef Weapon(double z, bool automatic = false) {
    EntityRef e = Interactable(z);
    WeaponFields w{};
    w.auto_ = automatic;
    w.data.id = 2;
    f.Add(e, w);
    return e;
  }
  InteractButtonManager* Buttons() {
    auto* m = GameObject::Create("Buttons")->AddComponent<InteractButtonManager>();
    auto button = [](const char* name) {
      GameObject* o = GameObject::Create(name);
      o->AddComponent<RectTransform>();
      o->AddComponent<Image>();
      return o;
    };
    m->BindButtons(button("Use"), button("Loot"));
    std::vector<GameObject*> rows;
    for (int i = 0; i < 3; ++i) rows.push_back(hud::Object(panel, "Hud/LootInfo/Row" + std::to_string(i)));
    m->BindLoot(hud::Object(panel, "Hud/LootInfo"), rows);
    return m;
  }

  ht::Frame f;
  EntityRef character;
  GameObject* canvas = nullptr;
  GameObject* panel = nullptr;
  GameManager* game = nullptr;
};

TEST_F(HudTest, TheNearerOfTwoDoorsHoldsTheActionButtonAndReleasesItWhenItCannotBeUsed) {
  InteractButtonManager* m = Buttons();
  const EntityRef near = Door(1.0), far = Door(2.0);
  m->Offers(f, character, true);
  EXPECT_EQ(m->action(), near);
  EXPECT_TRUE(m->interactActionButton->activeSelf());
  EXPECT_FLOAT_EQ(m->currentActionDistance, 1.0f);

  // The near door cannot be used now: it lets go (-1), and the far one takes the button
  // at its own offer in the same frame.
  f.Get<InteractableFields>(near)->CanInteract = false;
  m->Offers(f, character, true);
  EXPECT_EQ(m->action(), far);
  EXPECT_FLOAT_EQ(m->currentActionDistance, 4.0f);

  // Spectating: no offers, and the door that held the button releases it.
  m->Offers(f, character, false);
  EXPECT_FALSE(m->action().IsValid());
  EXPECT_FALSE(m->interactActionButton->activeSelf());
  EXPECT_FLOAT_EQ(m->currentActionDistance, -1.0f);
}

TEST_F(HudTest, AChestTakesTheLootButtonFromANearerWeaponUnlessTheWeaponOffersLater) {
  InteractButtonManager* m = Buttons();
  Weapon(1.0);
  const EntityRef chest = Chest(2.0);  // offers after the weapon
  m->Offers(f, character, true);
  EXPECT_EQ(m->loot(), chest);
  EXPECT_TRUE(m->interactLootButton->activeSelf());

  // Another character, the other way round: the weapon offers after the chest, nearer.
  character = f.Create();
  f.Add(character, Transform3D{{FP(50), FP(0), FP(0)}, {}});
  CharacterFields c{};
  c.inventorySlots(f.AllocateList<Inventory>(8));
  c.currentInteractables(f.AllocateDictionary<EntityRef, QBoolean>(8));
  f.Add(character, c);
  InteractButtonManager* other = Buttons();
  const EntityRef secondChest = Chest(2.0);
  const EntityRef weapon = Weapon(1.0);
  for (EntityRef e : {secondChest, weapon}) f.Get<Transform3D>(e)->position.X = FP(50);
  other->Offers(f, character, true);
  EXPECT_EQ(other->loot(), weapon);
}

TEST_F(HudTest, OffersComeInTheFrameOrderWhateverTheOrderOfTheCharactersReach) {
  // The chest offers first by the frame's order, so the nearer weapon after it wins; listed
  // the other way round in the reach, the chest would take the button back.
  struct Case {
    const char* what;
    bool relisted;  // the weapon's entry made again, ahead of the chest's
  } cases[] = {{"listed in the frame's order", false}, {"listed the other way round", true}};
  for (const Case& c : cases) {
    InteractButtonManager* m = Buttons();
    const EntityRef chest = Chest(2.0);
    const EntityRef weapon = Weapon(1.0);
    if (c.relisted) {
      auto reach = f.ResolveDictionary(Character().currentInteractables());
      reach.Remove(chest);
      reach.Set(chest, true);
    }
    m->Offers(f, character, true);
    EXPECT_EQ(m->loot(), weapon) << c.what;
    EXPECT_FLOAT_EQ(m->currentLootDistance, 1.0f) << c.what;
    // Out of use (and out of the next case's way: its entities come later in the frame).
    for (EntityRef e : {chest, weapon}) f.Get<InteractableFields>(e)->CanInteract = false;
    m->Offers(f, character, true);
    EXPECT_FALSE(m->loot().IsValid()) << c.what << ": neither usable";
  }
}

TEST_F(HudTest, OnlyWhatTheLocalCharacterHasUsableWithinReachOffersAndWhatLeavesItsReachLetsGo) {
  InteractButtonManager* m = Buttons();
  const EntityRef door = Door(1.0);
  const EntityRef weapon = Weapon(1.5);
  // Nearer, open to use, but listed as not usable now, or on another character's list.
  const EntityRef unusable = Door(0.5);
  f.ResolveDictionary(Character().currentInteractables()).Set(unusable, false);
  const EntityRef elsewhere = Weapon(0.5);
  f.ResolveDictionary(Character().currentInteractables()).Remove(elsewhere);
  const EntityRef other = f.Create();
  CharacterFields c{};
  c.currentInteractables(f.AllocateDictionary<EntityRef, QBoolean>(8));
  f.Add(other, c);
  f.ResolveDictionary(f.Get<CharacterFields>(other)->currentInteractables()).Set(elsewhere, true);
  m->Offers(f, character, true);
  EXPECT_EQ(m->action(), door);
  EXPECT_EQ(m->loot(), weapon);

  // Both leave the character's reach: each lets go of its button.
  f.ResolveDictionary(Character().currentInteractables()).Remove(door);
  f.ResolveDictionary(Character().currentInteractables()).Set(weapon, false);
  m->Offers(f, character, true);
  EXPECT_FALSE(m->action().IsValid());
  EXPECT_FALSE(m->loot().IsValid());
  EXPECT_FLOAT_EQ(m->currentActionDistance, -1.0f);
  EXPECT_FLOAT_EQ(m->currentLootDistance, -1.0f);
}

TEST_F(HudTest, EachButtonKeepsItsOwnDistanceSoAReleaseInOneLeavesTheOtherAlone) {
  InteractButtonManager* m = Buttons();
  const EntityRef door = Door(3.0);
  const EntityRef weapon = Weapon(1.0);
  m->Offers(f, character, true);
  ASSERT_EQ(m->action(), door);
  ASSERT_EQ(m->loot(), weapon);
  // The weapon goes (picked up by someone else): the loot competition starts over, and
  // a nearer door still wins the action button from the one that holds it.
  f.Get<InteractableFields>(weapon)->CanInteract = false;
  const EntityRef nearDoor = Door(2.0);
  m->Offers(f, character, true);
  EXPECT_FALSE(m->loot().IsValid());
  EXPECT_EQ(m->action(), nearDoor);
  EXPECT_FLOAT_EQ(m->currentActionDistance, 4.0f);
}

TEST_F(HudTest, ButtonsThatWentWithTheirSceneAreForgottenAndTheOffersGoOn) {
  // A rejoin or the next match loads the map scene, and with it the controls, anew; the
  // manager lives on with the HUD and must not touch the old buttons.
  InteractButtonManager* m = Buttons();
  const EntityRef door = Door(1.0);
  const EntityRef weapon = Weapon(2.0);
  m->Offers(f, character, true);
  ASSERT_EQ(m->action(), door);
  ASSERT_EQ(m->loot(), weapon);
  Object::Destroy(m->interactActionButton);
  Object::Destroy(m->interactLootButton);
  f.Get<InteractableFields>(door)->CanInteract = false;
  f.Get<InteractableFields>(weapon)->CanInteract = false;
  m->Offers(f, character, true);
  EXPECT_FALSE(m->action().IsValid());
  EXPECT_FALSE(m->loot().IsValid());
  EXPECT_EQ(m->interactActionButton, nullptr);
  EXPECT_EQ(m->interactLootButton, nullptr);
  const EntityRef nextDoor = Door(1.5);
  m->Offers(f, character, true);
  EXPECT_EQ(m->action(), nextDoor);
}

TEST_F(HudTest, TheLootListHidesWhileTheMeleeSlotIsHeldWithEverySlotInUseAndAnAutomaticPickupIsNear) {
  InteractButtonManager* m = Buttons();
  for (int i = 0; i < 4; ++i) AddSlot(true, InventoryType::Weapon, i);
  Character().selectedItem = 0;
  Weapon(1.0, false);
  Weapon(1.5, true);
  m->LootList(f, character);
  EXPECT_FALSE(m->lootInfo->activeSelf());

  Character().selectedItem = 2;
  m->LootList(f, character);
  EXPECT_TRUE(m->lootInfo->activeSelf());
  EXPECT_TRUE(m->lootItems[0]->gameObject()->activeSelf());
  EXPECT_TRUE(m->lootItems[1]->gameObject()->activeSelf());
  EXPECT_FALSE(m->lootItems[2]->gameObject()->activeSelf());

  // More entries than rows: the extra ones are not shown; chests and doors never are.
  Weapon(2.0);
  Weapon(2.5);
  Chest(1.0);
  Door(1.0);
  m->LootList(f, character);
  EXPECT_EQ(m->interactableList.size(), 4u);
  for (LootItemUI* row : m->lootItems) EXPECT_TRUE(row->gameObject()->activeSelf());

  // A hiding character or the horror sees no list.
  Character().isHide = true;
  m->LootList(f, character);
  EXPECT_FALSE(m->lootInfo->activeSelf());
  Character().isHide = false;
  Character().isBoss = true;
  m->LootList(f, character);
  EXPECT_FALSE(m->lootInfo->activeSelf());
}

TEST_F(HudTest, DropAndSwitchCommandsGoOnlyForTheLocalPlayersOwnCharacter) {
  auto* director = GameObject::Create("GameDirector")->AddComponent<GameDirector>();
  PlayerView* local = GameObject::Create("Local")->AddComponent<PlayerView>();
  PlayerView* other = GameObject::Create("Other")->AddComponent<PlayerView>();
  director->localPlayerView = local;

  GameObject* controls = GameObject::Create("Controls", &canvas->transform());
  auto* controlsRect = controls->AddComponent<RectTransform>();
  controlsRect->anchorMin = {0, 0};
  controlsRect->anchorMax = {1, 1};
  controlsRect->sizeDelta = {0, 0};
  auto* hudView = GameObject::Create("Hud", &canvas->transform())->AddComponent<UIManager>();
  auto* area = hud::Object(panel, "Hud/WeaponDropArea");
  hudView->weaponDropArea = area;
  for (int i = 0; i < 3; ++i) {
    GameObject* cell = GameObject::Create("ButtonSlot" + std::to_string(i), &controls->transform());
    auto* rt = cell->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0.4f + 0.1f * float(i), 0.07f};
    rt->sizeDelta = {110, 110};
    cell->AddComponent<Image>();
    WeaponSlot* slot = WeaponSlot::Attach(cell, hudView);
    slot->slotIndex = i;
    slot->currentItem.InUse = true;
    hudView->weaponSlots.push_back(slot);
  }
  std::vector<std::string> sent;
  WeaponSlot::sendCommand = [&](std::vector<uint8_t> bytes) {
    std::string error;
    auto command = CommandSetup::Factory().Decode(bytes, &error);
    ASSERT_NE(command, nullptr) << error;
    if (auto* d = dynamic_cast<DropItemCommand*>(command.get())) sent.push_back("drop " + std::to_string(d->slot));
    if (auto* s = dynamic_cast<SwitchItemCommand*>(command.get()))
      sent.push_back("switch " + std::to_string(s->slotA) + " " + std::to_string(s->slotB));
  };
  auto centre = [](GameObject* o) {
    const Rect r = o->GetComponent<RectTransform>()->ScreenRect();
    return Vector2{r.x + r.width / 2, r.y + r.height / 2};
  };
  auto drag = [&](int from, Vector2 to) {
    PointerEventData data;
    data.position = to;
    hudView->weaponSlots[size_t(from)]->OnBeginDrag(data);
    hudView->weaponSlots[size_t(from)]->OnEndDrag(data);
  };

  for (PlayerView* watched : {other, local}) {
    director->currentPlayerView = watched;
    drag(1, centre(area));                                       // onto the drop area
    drag(1, centre(hudView->weaponSlots[2]->gameObject()));     // onto another cell
    drag(1, centre(hudView->weaponSlots[0]->gameObject()));     // the melee cell: no swap
    drag(0, centre(area));                                       // the melee cell never drops
    drag(1, centre(hudView->weaponSlots[1]->gameObject()));     // onto itself: nothing
  }
  // Only the local player's own character's drags went out.
  EXPECT_EQ(sent, (std::vector<std::string>{"drop 1", "switch 1 2"}));
}

TEST_F(HudTest, PingColoursFollowTheirBandsAndTheIconShowsFrom300Milliseconds) {
  auto* hudView = hud::Object(panel, "Hud")->AddComponent<UIManager>();
  hudView->Bind(hud::Object(panel, "Hud"), nullptr);
  SimulationRunner runner;
  struct Case {
    int rtt;
    bool shown;
    Color colour;
  } cases[] = {{299, false, UIManager::wifiLagLow},
               {300, true, UIManager::wifiLagLow},
               {301, true, UIManager::wifiLagMid},
               {500, true, UIManager::wifiLagMid},
               {501, true, UIManager::wifiLagHigh}};
  for (const Case& c : cases) {
    UIManager::pingMilliseconds = [&] { return c.rtt; };
    hudView->OnUpdateView(runner);
    EXPECT_EQ(hudView->iconNoWifi->activeSelf(), c.shown) << c.rtt;
    EXPECT_EQ(hudView->iconNoWifi->GetComponent<Image>()->color, c.colour) << c.rtt;
    EXPECT_EQ(hudView->pingLabel->text, std::to_string(c.rtt));
  }
  // A client that does not measure (not connected) leaves the icon as it was.
  UIManager::pingMilliseconds = [] { return -1; };
  hudView->OnUpdateView(runner);
  EXPECT_TRUE(hudView->iconNoWifi->activeSelf());
}

TEST_F(HudTest, ThePortalClockShowsWholeMinutesAndSeconds) {
  auto* hudView = hud::Object(panel, "Hud")->AddComponent<UIManager>();
  hudView->Bind(hud::Object(panel, "Hud"), nullptr);
  SingletonPortal portal{};
  portal.portalTimeToNotification = FP(600);
  portal.currentTimerToNotification = Fx(75.9);
  EXPECT_EQ(hud::MinutesSeconds(hudView->GetCurrentPortalTimer(&portal).raw >> 16), "01:15");
  EXPECT_FALSE(hudView->timerGlow->activeSelf());
  // Past an hour the minutes keep counting instead of starting again.
  portal.portalTimeToNotification = FP(7200);
  portal.currentTimerToNotification = FP(5400);
  EXPECT_EQ(hud::MinutesSeconds(hudView->GetCurrentPortalTimer(&portal).raw >> 16), "90:00");
  // The portal's appearance runs: the glow plays; then its end: the red eye.
  portal.portalTimeToAppear = FP(30);
  portal.currentTimerToAppear = Fx(12.5);
  EXPECT_EQ(hud::MinutesSeconds(hudView->GetCurrentPortalTimer(&portal).raw >> 16), "00:12");
  EXPECT_TRUE(hudView->timerGlow->activeSelf());
  portal.portalTimeToEnd = FP(20);
  portal.currentTimerToEnd = FP(40);  // clamped to the phase's length
  EXPECT_EQ(hud::MinutesSeconds(hudView->GetCurrentPortalTimer(&portal).raw >> 16), "00:20");
  EXPECT_EQ(hudView->timerEye->sprite->name, "EyeRed");
}

TEST_F(HudTest, TheHorrorsTimeCountsDownInAMatchButNotInTheTutorial) {
  auto* hudView = hud::Object(panel, "Hud")->AddComponent<UIManager>();
  hudView->Bind(hud::Object(panel, "Hud"), nullptr);
  CharacterFields horror{};
  horror.isBoss = true;
  horror.damageMelee = FP(50000);  // the tutorial's horror time, halved for its short map
  horror.currentBossTime = FP(49999);
  game->gameState = GameManager::GameState::Tutorial;
  hudView->SetLocalHorrorDisplayInfo(horror);
  EXPECT_FALSE(hudView->timeBarLabel->gameObject()->activeSelf()) << "no 833:19 countdown";
  EXPECT_NEAR(hudView->timeBar->fillAmount, 1.0f, 1e-4f) << "the bar itself still shows";

  game->gameState = GameManager::GameState::Game;
  horror.damageMelee = FP(120);
  horror.currentBossTime = Fx(75.5);
  hudView->SetLocalHorrorDisplayInfo(horror);
  EXPECT_TRUE(hudView->timeBarLabel->gameObject()->activeSelf());
  EXPECT_EQ(hudView->timeBarLabel->text, "01:15");
}

TEST_F(HudTest, ANicknameReadsAsTypedInRichText) {
  const std::string typed = "<b>Evil</b><color=#ff0000>x</color> <noparse>";
  Text label;
  label.text = "<b>" + hud::EscapeRich(typed) + "</b> left the match";
  EXPECT_EQ(label.PlainText(), typed + " left the match");
  std::string drawn;
  for (const auto& run : CanvasDrawing::RichRuns(label.text, Color::White(), 20, false, false, true, 1)) drawn += run.text;
  EXPECT_EQ(drawn, typed + " left the match");
  EXPECT_EQ(hud::BoldColoured("a<b>", {1, 0, 0, 1}),
            "<b><color=#FF0000FF>a<noparse><</noparse>b></color></b>");
}

TEST_F(HudTest, AZeroInTheCatalogueShowsAnEmptyBarAndChangesNothingElse) {
  auto* hudView = hud::Object(panel, "Hud")->AddComponent<UIManager>();
  hudView->Bind(hud::Object(panel, "Hud"), nullptr);
  CharacterFields c{};
  c.currentHealthPoints = FP(40);
  c.maxHealthPoints = FP(0);
  hudView->UpdateHealth(c);
  EXPECT_EQ(hudView->healthBar->fillAmount, 0.0f);
  EXPECT_FALSE(hudView->lowHealth->activeSelf());
  EXPECT_EQ(hud::Ratio(FP(3), FP(0)), 0.0f);
  hudView->idMap = 999;  // a map the catalogue lacks: no pieces needed
  hudView->UpdatePOC(2);
  EXPECT_EQ(hudView->customeBar->fillAmount, 0.0f);
  EXPECT_EQ(hudView->customeBarLabel->text, "2/0");
}

TEST_F(HudTest, TheHorrorsTrackerMarksTheNearestLivingKidsItNeverHeardAnnounced) {
  auto saved = MasterData::gameInfoData();
  auto info = std::make_shared<GameInfoData>();
  info->gameplay.trackAmount = 3;
  info->gameplay.trackMinDistance = FP(5);
  info->gameplay.trackMaxDistance = FP(40);
  MasterData::gameInfoData() = info;
  // The HUD comes up when play begins: its tracker heard no view announced.
  auto* tracker = GameObject::Create("Tracker")->AddComponent<TrackerManager>();
  auto* marks = HudTrackerMarks::Bind(hud::Object(panel, "Hud/Tracker"));
  Character().isBoss = true;
  auto kid = [&](double x, double z) {
    EntityRef e = f.Create();
    f.Add(e, Transform3D{{Fx(x), FP(0), Fx(z)}, {}});
    f.Add(e, CharacterFields{});
    return e;
  };
  kid(3, 0);                                 // to the right, close: full colour
  kid(0, -30);                               // behind, far: faded
  kid(0, 60);                                // beyond the tracker's reach
  f.Get<CharacterFields>(kid(-2, 0))->isHide = true;  // hidden: out of reach
  marks->DrawTrack(f, character, *tracker);
  EXPECT_EQ(marks->shownMarks, 2);
  ASSERT_EQ(tracker->listEntityHorror.size(), 1u) << "the horror, read from the frame";
  EXPECT_EQ(tracker->listTracks.size(), 4u) << "everyone but the horror itself";
  EXPECT_GT(marks->marks[0]->anchoredPosition.x, 200) << "the nearest kid is to the right";
  EXPECT_EQ(marks->icons[0]->color, marks->closeColor);
  EXPECT_LT(marks->marks[1]->anchoredPosition.y, -200) << "the next one behind";
  EXPECT_LT(marks->icons[1]->color.a, 0.5f);
  EXPECT_FALSE(marks->marks[2]->gameObject()->activeSelf());
  MasterData::gameInfoData() = saved;
}

}  // namespace
}  // namespace ht::test
