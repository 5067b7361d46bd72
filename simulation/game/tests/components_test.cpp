// The game's components: registration, materialisation of authoring forms,
// removal callbacks, snapshot order, hashes and whole-frame snapshots.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/simengine/component_registry.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/prototype.h"
#include "simulation/game/component_registration.h"
#include "simulation/model/abilities.h"
#include "simulation/model/bot_components.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/heal_items.h"
#include "simulation/model/interactables.h"
#include "simulation/model/loot_zone_spawn.h"
#include "simulation/model/singletons.h"
#include "simulation/model/tutorial_components.h"
#include "simulation/model/weapons.h"

namespace ht {
namespace {

// The component registry is one shared instance, so registering before each test is harmless only
// because a repeated registration adds nothing; the first test checks this by comparing the count
// before and after a second call.
class ComponentsTest : public ::testing::Test {
 protected:
  void SetUp() override { RegisterGameComponents(); }
};

// ---- registration ---------------------------------------------------------------

TEST_F(ComponentsTest, GameTypesFollowEngineTypesInAlphabeticalOrder) {
  // The game types must take one unbroken block of ids: names[i] has id first + i. The strict
  // less-than comparison of neighbours also makes a duplicate name fail.
  const auto& r = ComponentRegistry::Instance();
  const auto& names = GameComponentNames();
  int first = r.FindByName(std::string(names[0]));
  // Stops here when the name is unknown, because first is the base for the id arithmetic and for
  // the r.Info lookups below.
  ASSERT_GE(first, 0);
  EXPECT_GE(first, r.FindByName("Transform3D") + 1) << "engine types come first";
  for (int i = 0; i < kGameComponentCount; ++i) {
    EXPECT_EQ(r.FindByName(std::string(names[size_t(i)])), first + i) << names[size_t(i)];
    if (i > 0) EXPECT_LT(names[size_t(i - 1)], names[size_t(i)]);
  }
  // Ties the typed lookup to the lookup by name at four places in the block. A new component whose
  // name sorts before CharacterFields moves all four offsets up by one, so these numbers must be
  // adjusted with it.
  EXPECT_EQ(ComponentRegistry::IdOf<CharacterFields>(), first + 19);
  EXPECT_EQ(ComponentRegistry::IdOf<IAAgent>(), first + 25);
  EXPECT_EQ(ComponentRegistry::IdOf<TutorialPosition>(), first + 54);
  EXPECT_EQ(ComponentRegistry::IdOf<WeaponFields>(), first + 58);

  // Whole sets are compared, so an extra singleton or callback fails as well as a lacking one. The
  // two properties are independent: SingletonPortal has no removal callback, while CharacterFields
  // and InteractablePX have one without being singletons.
  std::set<std::string> singletons, withCallback;
  for (int i = 0; i < kGameComponentCount; ++i) {
    const auto& info = r.Info(first + i);
    if (info.singleton) singletons.insert(info.name);
    if (info.onRemove) withCallback.insert(info.name);
  }
  EXPECT_EQ(singletons, (std::set<std::string>{"SingletonChestSetup", "SingletonGameController",
                                               "SingletonPortal", "SingletonTeams",
                                               "SingletonTracker"}));
  EXPECT_EQ(withCallback, (std::set<std::string>{"CharacterFields", "InteractablePX",
                                                 "SingletonChestSetup", "SingletonGameController",
                                                 "SingletonTeams", "SingletonTracker"}));
  // A second registration changes nothing.
  int count = r.Count();
  RegisterGameComponents();
  EXPECT_EQ(r.Count(), count);
}

// ---- materialisation ----------------------------------------------------------------

TEST_F(ComponentsTest, EmptyArraysLeaveHandlesZero) {
  Frame f;
  MaterializationContext ctx;
  EntityRef e = f.Create();
  InteractablePX_Prototype px;
  ASSERT_EQ(px.AddToEntity(f, e, ctx), AddResult::Added);
  EXPECT_TRUE(f.Get<InteractablePX>(e)->pickeds.IsNull());

  // Materialize only returns the component value and attaches it to no entity, so the handles are
  // read from the local c. The heap check below covers both this form and the InteractablePX added
  // above, since they share the frame.
  CharacterFields_Prototype form;
  CharacterFields c = form.Materialize(f, ctx);
  EXPECT_TRUE(c.inventorySlots().IsNull());
  EXPECT_TRUE(c.ammunitionInventory().IsNull());
  EXPECT_TRUE(c.currentInteractables().IsNull());
  EXPECT_TRUE(c.listWeaponOffset().IsNull());
  EXPECT_EQ(f.Heap().Size(), 0u) << "nothing allocated for empty arrays";
  EXPECT_TRUE(ctx.Errors().empty());
}

TEST_F(ComponentsTest, ArraysBecomeListsOfExactlyTheirLength) {
  Frame f;
  // Three map entries, of which only the first has a component. The other two exist so that
  // MapEntityId 1 and 2 have real entities to resolve to, created[1] and created[2].
  std::vector<EntityPrototype> map(3);
  CharacterFields_Prototype form;
  form.inventorySlots.resize(3);
  form.inventorySlots[1].InUse = true;
  form.inventorySlots[1].itemType = 2;
  form.inventorySlots[1].heal.amount = 2;
  form.inventorySlots[2].weapon.weaponGameData.id = 4;
  form.ammunitionInventory.push_back({});
  form.ammunitionInventory[0].WeaponId = 4;
  form.ammunitionInventory[0].Amount = 30;
  form.currentInteractables.push_back({MapEntityId{1}, QBoolean(true)});
  form.currentInteractables.push_back({MapEntityId{2}, QBoolean(false)});
  form.killer = MapEntityId{2};
  form.nickName = "Ravenkid";
  form.teamId = "team-7";
  // Exactly six entries; another length would report an error and fail the check for an empty
  // error list below.
  form.skins.skinWeapons = {1, 2, 3, 4, 5, 6};
  // The map gets its own copy of the form, so the form must be completely filled in before this
  // line.
  map[0].components.push_back(std::make_shared<CharacterFields_Prototype>(form));
  MaterializationContext ctx;
  auto created = MaterializeAll(f, map, ctx);
  // The message indexes the first error, which is fine because gtest evaluates the streamed part
  // only when the assertion has failed.
  ASSERT_TRUE(ctx.Errors().empty()) << ctx.Errors()[0];

  const CharacterFields* c = f.Get<CharacterFields>(created[0]);
  ASSERT_NE(c, nullptr);
  auto slots = f.ResolveList(c->inventorySlots());
  ASSERT_EQ(slots.Count(), 3);
  // Capacity is the authored length and is not rounded up: three slots give a capacity of three.
  // Slot 0 was left at its defaults but still takes its place, so the heal item stays at index 1
  // and the weapon at index 2.
  EXPECT_EQ(f.Heap().Get(c->inventorySlots().handle)->capacity, 3u);
  EXPECT_TRUE(slots[1].InUse);
  EXPECT_EQ(slots[1].itemType, InventoryType::Heal);
  EXPECT_EQ(slots[1].heal.amount, 2);
  EXPECT_EQ(slots[2].weapon.weaponGameData.id, 4);
  auto ammo = f.ResolveList(c->ammunitionInventory());
  ASSERT_EQ(ammo.Count(), 1);
  EXPECT_EQ(ammo[0].Amount, 30);
  // The authored pairs become a dictionary keyed by the created entity, not by the map id, so the
  // lookups use created[1] and created[2].
  auto touching = f.ResolveDictionary(c->currentInteractables());
  ASSERT_EQ(touching.Count(), 2);
  EXPECT_TRUE(*touching.TryGet(created[1]));
  EXPECT_FALSE(*touching.TryGet(created[2]));
  EXPECT_EQ(c->killer, created[2]);
  EXPECT_FALSE(c->spawnPoint.IsValid()) << "no id gives no entity";
  EXPECT_EQ(c->nickName.ToString(), "Ravenkid");
  EXPECT_EQ(c->teamId.ToString(), "team-7");
  EXPECT_EQ(c->skins.skinWeapons[5], 6);
  EXPECT_TRUE(c->listWeaponOffset().IsNull());
}

TEST_F(ComponentsTest, EulerDegreesBecomeQuaternions) {
  Frame f;
  MaterializationContext ctx;
  EntityRef e = f.Create();
  InteractableDoorFields_Prototype door;
  door.initialRotation = {fp::Zero, FP(90), fp::Zero};
  door.AddToEntity(f, e, ctx);
  // The authored value (0, 90, 0) in degrees must equal a 90 degree turn about the up axis.
  // Components are compared within a few raw fixed-point steps, as the two ways of computing them
  // may round differently. The negated quaternion, though the same rotation, would fail.
  FPQuaternion q = f.Get<InteractableDoorFields>(e)->initialRotation;
  FPQuaternion expected = FPQuaternion::AngleAxis(FP(90), FPVector3::Up());
  FP tolerance = FP::FromRaw(64);
  EXPECT_LE(FPMath::Abs(q.X - expected.X), tolerance);
  EXPECT_LE(FPMath::Abs(q.Y - expected.Y), tolerance);
  EXPECT_LE(FPMath::Abs(q.Z - expected.Z), tolerance);
  EXPECT_LE(FPMath::Abs(q.W - expected.W), tolerance);
  // Forward turns to the right: a turn about the up axis.
  FPVector3 turned = q * FPVector3::Forward();
  EXPECT_LE(FPMath::Abs(turned.X - fp::One), FP::FromRaw(128));
  EXPECT_LE(FPMath::Abs(turned.Y), FP::FromRaw(128));
  EXPECT_LE(FPMath::Abs(turned.Z), FP::FromRaw(128));

  // Parkour's Euler vectors are plain vectors, its rotations converted.
  Parkour_Prototype parkour;
  parkour.initEuler = {fp::Zero, FP(90), fp::Zero};
  parkour.initRot = {fp::Zero, FP(90), fp::Zero};
  // Both fields receive the same input (0, 90, 0). Only initRot goes through the conversion, and
  // it must match the door's quaternion exactly, so both forms have to convert in the same way.
  Parkour p = parkour.Materialize(f, ctx);
  EXPECT_EQ(p.initEuler, parkour.initEuler);
  EXPECT_EQ(p.initRot, q);
}

TEST_F(ComponentsTest, AuthoringMisfitsAreReported) {
  struct Case {
    const char* what;
    std::function<void(Frame&, MaterializationContext&)> run;
  };
  // A misfit does not stop materialisation: each case reports exactly one error and still yields a
  // usable value, whose contents the lambda checks.
  std::vector<Case> cases = {
      {"five weapon skins",
       [](Frame& f, MaterializationContext& ctx) {
         SkinInfo_Prototype s;
         // One entry short: the five given values keep their places and the sixth reads zero.
         s.skinWeapons = {1, 2, 3, 4, 5};
         SkinInfo v = s.Materialize(f, ctx);
         EXPECT_EQ(v.skinWeapons[4], 5);
         EXPECT_EQ(v.skinWeapons[5], 0);
       }},
      {"seven weapon skins",
       [](Frame& f, MaterializationContext& ctx) {
         SkinInfo_Prototype s;
         // One entry too many: the first six are kept and the seventh is dropped.
         s.skinWeapons = {1, 2, 3, 4, 5, 6, 7};
         EXPECT_EQ(s.Materialize(f, ctx).skinWeapons[5], 6);
       }},
      {"team id of twelve characters",
       [](Frame& f, MaterializationContext& ctx) {
         SpawnComponent_Prototype s;
         // The text is cut to eleven characters, so the final l is lost.
         s.teamID = "abcdefghijkl";
         EXPECT_EQ(s.Materialize(f, ctx).teamID.ToString(), "abcdefghijk");
       }},
      {"repeated zone number",
       [](Frame& f, MaterializationContext& ctx) {
         SingletonChestSetup_Prototype s;
         s.zones.resize(2);
         s.zones[0].key = 3;
         // Both zones carry key 3, so the dictionary ends with one entry. Which of the two zones
         // survives is not checked here.
         s.zones[1].key = 3;
         SingletonChestSetup v = s.Materialize(f, ctx);
         EXPECT_EQ(f.ResolveDictionary(v.zones).Count(), 1);
       }},
  };
  for (const auto& c : cases) {
    // Frame and context are new for each case, since errors collect in the context and would
    // otherwise add up over the loop.
    Frame f;
    MaterializationContext ctx;
    c.run(f, ctx);
    EXPECT_EQ(ctx.Errors().size(), 1u) << c.what;
  }
  Frame f;
  MaterializationContext ctx;
  SkinInfo_Prototype fresh;
  fresh.Materialize(f, ctx);
  EXPECT_TRUE(ctx.Errors().empty()) << "a new form has six weapon skins";
}

TEST_F(ComponentsTest, RecordsInsideListsGetTheirOwnLists) {
  Frame f;
  std::vector<EntityPrototype> map(3);
  SingletonTeams_Prototype teams;
  teams.teams.resize(2);
  teams.teams[0].teamId = "a";
  teams.teams[0].listPlayers = {MapEntityId{1}, MapEntityId{2}};
  teams.teams[1].teamId = "b";
  // The singleton is placed on an ordinary map entity, created[0], and GetSingleton must find it
  // there without being told the entity.
  map[0].components.push_back(std::make_shared<SingletonTeams_Prototype>(teams));
  MaterializationContext ctx;
  auto created = MaterializeAll(f, map, ctx);
  const SingletonTeams* s = f.GetSingleton<SingletonTeams>();
  ASSERT_NE(s, nullptr);
  auto list = f.ResolveList(s->teams);
  ASSERT_EQ(list.Count(), 2);
  // Each team record holds its own list handle inside the outer list. Team a gets a list with the
  // two entities in authored order, while team b has no players and so keeps a null handle, the
  // same rule as for top-level arrays.
  auto members = f.ResolveList(list[0].listPlayers);
  ASSERT_EQ(members.Count(), 2);
  EXPECT_EQ(members[0], created[1]);
  EXPECT_EQ(members[1], created[2]);
  EXPECT_TRUE(list[1].listPlayers.IsNull());
}

TEST_F(ComponentsTest, AddingReplacesAndReportsIt) {
  Frame f;
  MaterializationContext ctx;
  EntityRef e = f.Create();
  KeyPorter_Prototype key;
  key.colorId = 1;
  EXPECT_EQ(key.AddToEntity(f, e, ctx), AddResult::Added);
  key.colorId = 2;
  // The second add overwrites the component on the same entity and says so in its result, and the
  // new colorId 2 is what remains. After Destroy the old reference no longer names an entity, so
  // the third add changes nothing and reports that instead.
  EXPECT_EQ(key.AddToEntity(f, e, ctx), AddResult::Replaced);
  EXPECT_EQ(f.Get<KeyPorter>(e)->colorId, 2);
  f.Destroy(e);
  EXPECT_EQ(key.AddToEntity(f, e, ctx), AddResult::EntityNotFound);
}

// ---- removal ----------------------------------------------------------------------

TEST_F(ComponentsTest, RemovalForgetsHandlesAndKeepsCollections) {
  Frame f;
  auto& teams = f.GetOrAddSingleton<SingletonTeams>();
  teams.teams = f.AllocateList<Team>(8);
  Team t;
  t.teamId = "a";
  t.listPlayers = f.AllocateList<EntityRef>(8);
  f.ResolveList(t.listPlayers).Add(EntityRef{5, 1});
  // Adding t copies the record but not the player list behind it. From here t, the entry in teams
  // and later controller.winner hold the same list handle, so freeing the list along with one
  // owner would break the others.
  f.ResolveList(teams.teams).Add(t);
  // The raw handle and the singleton's entity are noted now, because neither can be read from the
  // component once it has been removed.
  uint32_t teamsHandle = teams.teams.handle;
  EntityRef holder = f.SingletonEntity<SingletonTeams>();

  auto& controller = f.GetOrAddSingleton<SingletonGameController>();
  controller.winner = t;
  EntityRef controllerEntity = f.SingletonEntity<SingletonGameController>();

  EntityRef character = f.Create();
  CharacterFields c{};
  // These accessors write when given an argument and read when called without one.
  c.inventorySlots(f.AllocateList<Inventory>(8));
  c.ammunitionInventory(f.AllocateList<Ammunition>(8));
  c.currentInteractables(f.AllocateDictionary<EntityRef, QBoolean>(8));
  c.listWeaponOffset(f.AllocateList<FPVector3>(1));
  // One element makes the later count of 1 meaningful: an emptied or newly made list would give 0.
  f.ResolveList(c.inventorySlots()).Add(Inventory{});
  f.Add(character, c);

  // The callback runs on the component's bytes; look at them through a copy
  // taken by the callback itself.
  const auto& info = ComponentRegistry::Instance().Info(ComponentRegistry::IdOf<SingletonTeams>());
  // Runs the callback by hand on a copy. The stored component keeps its handle, so the real Remove
  // below still starts from an untouched component.
  SingletonTeams copy = *f.GetSingleton<SingletonTeams>();
  info.onRemove(f, &copy);
  EXPECT_TRUE(copy.teams.IsNull());
  EXPECT_TRUE(f.Remove<SingletonTeams>(holder));
  EXPECT_FALSE(f.HasSingleton<SingletonTeams>());
  ASSERT_TRUE(f.Heap().Contains(teamsHandle));
  EXPECT_EQ(f.ResolveList(ListHandle<Team>{teamsHandle}).Count(), 1) << "the list stays on the heap";

  SingletonGameController controllerCopy = *f.GetSingleton<SingletonGameController>();
  ComponentRegistry::Instance()
      .Info(ComponentRegistry::IdOf<SingletonGameController>())
      .onRemove(f, &controllerCopy);
  // The handle sits one level down, inside the winner record. The callback clears just that handle
  // and leaves plain data such as teamId alone.
  EXPECT_TRUE(controllerCopy.winner.listPlayers.IsNull());
  EXPECT_EQ(controllerCopy.winner.teamId, t.teamId);
  EXPECT_TRUE(f.Remove<SingletonGameController>(controllerEntity));
  // Two components that referred to this player list have now been removed, the teams and the
  // controller, and its single member is still there.
  EXPECT_EQ(f.ResolveList(t.listPlayers).Count(), 1);

  CharacterFields cc = *f.Get<CharacterFields>(character);
  CharacterFields::OnRemoved(f, &cc);
  EXPECT_TRUE(cc.inventorySlots().IsNull());
  EXPECT_TRUE(cc.ammunitionInventory().IsNull());
  EXPECT_TRUE(cc.currentInteractables().IsNull());
  EXPECT_TRUE(cc.listWeaponOffset().IsNull());
  // Only the copy cc was cleared, so the local c still has the original handles and can give the
  // slot list's handle for the check after removal.
  uint32_t slotsHandle = c.inventorySlots().handle;
  EXPECT_TRUE(f.Remove<CharacterFields>(character));
  EXPECT_EQ(f.ResolveList(ListHandle<Inventory>{slotsHandle}).Count(), 1);

  // Adding c again with its old handles works because removal left the collections on the heap.
  // ClearPointers takes the entity and clears the handles in the stored component itself, which
  // stays attached.
  CharacterFields again = c;
  f.Add(character, again);
  CharacterFields::ClearPointers(f, character);
  EXPECT_TRUE(f.Get<CharacterFields>(character)->inventorySlots().IsNull());
}

// ---- snapshot order and hashes -----------------------------------------------------------

TEST_F(ComponentsTest, HealStreamsInNameOrder) {
  // The integer fields get different values so that two swapped fields change the bytes. Name
  // order is amount, healId, healMode, maxAmount, recover, time, timer, which gives 3, 1, 6, 4 and
  // then the three fixed-point values.
  Heal h;
  h.healId = 1;
  h.healMode = 6;
  h.recover = FP::FromRaw(16384);
  h.time = FP(2);
  h.timer = FP::FromRaw(7);
  h.amount = 3;
  h.maxAmount = 4;
  ByteWriter w;
  h.Serialize(w);
  ByteWriter expected;
  expected.Write(int32_t{3});
  expected.Write(int32_t{1});
  expected.Write(int32_t{6});
  expected.Write(int32_t{4});
  expected.Write(h.recover);
  expected.Write(h.time);
  expected.Write(h.timer);
  EXPECT_EQ(w.Bytes(), expected.Bytes());

  HealFields hf;
  hf.auto_ = true;
  hf.healData = h;
  ByteWriter w2;
  hf.Serialize(w2);
  ByteWriter expected2;
  // A boolean takes a full 32-bit integer in the stream. The nested Heal follows directly, with no
  // length or marker before it.
  expected2.Write(int32_t{1});
  expected2.WriteBytes(expected.Bytes().data(), expected.Bytes().size());
  EXPECT_EQ(w2.Bytes(), expected2.Bytes());
}

TEST_F(ComponentsTest, HashFoldsFieldsInOrdinalNameOrder) {
  Ammunition a;
  a.WeaponId = 5;
  a.Amount = 9;
  // The hash starts from a number of the type's own, and each field multiplies by 31 and adds its
  // value. Amount comes before WeaponId: 433 * 31 + 9 = 13432, then 13432 * 31 + 5 = 416397. The
  // reverse order would give 416277.
  EXPECT_EQ(a.Hash(), (433u * 31u + 9u) * 31u + 5u);
  Collectable c;
  c.IsCollected = true;
  EXPECT_EQ(c.Hash(), 449u * 31u + 1u);
}

// Changes the n-th field (in snapshot order) of a record, recursing into
// nested records through their first field.
struct MutateNth {
  // Zero-based position among the fields the visitor is called with.
  int target;
  int seen = 0;
  bool done = false;

  template <class T>
  void operator()(const char*, T& field) {
    // The count goes up once per field visited. With target 2 the calls see 0, 1 and 2, so the
    // third field is changed; done then keeps the later fields untouched.
    if (done || seen++ != target) return;
    done = true;
    Change(field);
  }
  static void Change(int32_t& x) { x += 1; }
  static void Change(int16_t& x) { x = int16_t(x + 1); }
  // Flipped rather than incremented, because the reader refuses a boolean stored as 2.
  static void Change(QBoolean& b) { b = !b; }
  static void Change(FP& x) { x = FP::FromRaw(x.raw + 1); }
  static void Change(FPVector2& v) { Change(v.Y); }
  // Only the last component changes, which catches a hash or stream that leaves out the end of the
  // vector.
  static void Change(FPVector3& v) { Change(v.Z); }
  static void Change(FPQuaternion& q) { Change(q.X); }
  static void Change(EntityRef& e) { e.version += 1; }
  static void Change(PlayerRef& p) { p.value += 1; }
  static void Change(QString24& t) { t = QString24(t.ToString() + "x"); }
  static void Change(QString32& t) { t = QString32(t.ToString() + "x"); }
  // Enumerations step through their underlying integer. The result need not be a named enumerator,
  // and the round trip expects the reader to accept it all the same.
  template <class E>
    requires std::is_enum_v<E>
  static void Change(E& e) {
    e = static_cast<E>(static_cast<std::underlying_type_t<E>>(e) + 1);
  }
  // The changed handle may refer to nothing on a heap. That does no harm here, because hashing and
  // streaming a record take no frame and treat the handle as a plain number.
  template <class T>
  static void Change(ListHandle<T>& h) {
    h.handle += 1;
  }
  template <class K, class V>
  static void Change(DictHandle<K, V>& h) {
    h.handle += 1;
  }
  template <class T, size_t N>
  static void Change(std::array<T, N>& a) {
    Change(a[N - 1]);
  }
  // Chosen for types that have a Stream method of their own. The inner visitor always targets
  // field 0, so the other fields of a nested record are covered only if that record has its own
  // line in the list of checks below.
  template <class R>
    requires requires(R& r, MutateNth& m) { r.Stream(m); }
  static void Change(R& r) {
    MutateNth inner{0};
    r.Stream(inner);
  }
};

// Visits fields with the same call shape as MutateNth, so its count is exactly the number of valid
// targets.
struct FieldCounter {
  int count = 0;
  template <class T>
  void operator()(const char*, T&) {
    ++count;
  }
};

// Changes one field at a time from a default record and expects both hash and bytes to differ,
// which fails for a field left out of either. The changed bytes are then read back, must be used
// up completely and must give the same hash. A failed ASSERT leaves only this helper, so the
// remaining types are still checked.
template <class R>
void ExpectEveryFieldCounts(const char* name) {
  R base{};
  FieldCounter counter;
  base.Stream(counter);
  ByteWriter baseBytes;
  base.Serialize(baseBytes);
  for (int i = 0; i < counter.count; ++i) {
    R changed = base;
    MutateNth m{i};
    changed.Stream(m);
    EXPECT_NE(changed.Hash(), base.Hash()) << name << " field " << i;
    ByteWriter bytes;
    changed.Serialize(bytes);
    EXPECT_NE(bytes.Bytes(), baseBytes.Bytes()) << name << " field " << i;
    R back{};
    ByteReader in(bytes.Bytes());
    ASSERT_TRUE(back.Deserialize(in)) << name;
    EXPECT_TRUE(in.AtEnd()) << name;
    EXPECT_EQ(back.Hash(), changed.Hash()) << name << " field " << i;
  }
}

TEST_F(ComponentsTest, EveryFieldTakesPartInHashAndSnapshot) {
// The macro passes the type's name along as text for the failure messages. A record type is tested
// only if it is listed here.
#define HT_CHECK(T) ExpectEveryFieldCounts<T>(#T)
  HT_CHECK(CharacterFields);
  HT_CHECK(InteractableFields);
  HT_CHECK(InteractableDoorFields);
  HT_CHECK(InteractableDoubleDoorFields);
  HT_CHECK(InteractableHideoutFields);
  HT_CHECK(InteractableObstacleFields);
  HT_CHECK(InteractableChest);
  HT_CHECK(InteractCollider);
  HT_CHECK(InteractColliderDouble);
  HT_CHECK(Parkour);
  HT_CHECK(SpawnComponent);
  HT_CHECK(EnviromentZone);
  HT_CHECK(ProjectileFields);
  HT_CHECK(Inventory);
  HT_CHECK(Weapon);
  HT_CHECK(SkinInfo);
  HT_CHECK(AbilityAutoRegeneration);
  HT_CHECK(AbilityLookingForSacrifices);
  HT_CHECK(SingletonGameController);
  HT_CHECK(SingletonPortal);
  HT_CHECK(SingletonChestSetup);
  HT_CHECK(Zone);
  HT_CHECK(SingletonTracker);
  HT_CHECK(Track);
  HT_CHECK(PortalHunter);
  HT_CHECK(IABehaviour);
  HT_CHECK(TutorialTrigger);
#undef HT_CHECK
}

TEST_F(ComponentsTest, CorruptBooleanFailsTheReader) {
  ByteWriter w;
  // A boolean is stored as a 32-bit integer, and the value 2 must be refused rather than read as
  // true.
  w.Write(int32_t{2});
  Collectable c;
  ByteReader in(w.Bytes());
  EXPECT_FALSE(c.Deserialize(in));
}

TEST_F(ComponentsTest, FrameWithGameComponentsRoundTripsThroughASnapshot) {
  Frame f;
  std::vector<EntityPrototype> map(4);
  CharacterFields_Prototype character;
  character.nickName = "Kid";
  character.teamId = "t1";
  character.inventorySlots.resize(4);
  character.currentInteractables.push_back({MapEntityId{1}, QBoolean(true)});
  map[0].components.push_back(std::make_shared<CharacterFields_Prototype>(character));
  map[0].components.push_back(std::make_shared<IABehaviour_Prototype>());
  map[0].components.push_back(std::make_shared<Parkour_Prototype>());
  InteractableFields_Prototype door;
  door.Duration = FP(1);
  map[1].components.push_back(std::make_shared<InteractableFields_Prototype>(door));
  map[1].components.push_back(std::make_shared<InteractableDoorFields_Prototype>());
  SingletonTeams_Prototype teams;
  teams.teams.resize(1);
  teams.teams[0].listPlayers = {MapEntityId{0}};
  map[2].components.push_back(std::make_shared<SingletonTeams_Prototype>(teams));
  map[3].components.push_back(std::make_shared<InteractablePoc_Prototype>());
  MaterializationContext ctx;
  auto created = MaterializeAll(f, map, ctx);
  ASSERT_TRUE(ctx.Errors().empty());
  // Changed after materialisation, so the snapshot has to carry the running state and not just the
  // authored values.
  f.Get<CharacterFields>(created[0])->currentHealthPoints = FP(75);

  std::vector<uint8_t> bytes = f.Serialize();
  Frame g;
  ByteReader in(bytes);
  ASSERT_TRUE(g.Deserialize(in)) << in.Error();
  EXPECT_EQ(g.Checksum(), f.Checksum());
  // References made by f are used unchanged in g, so the snapshot must restore entities under the
  // same index and version. Handles likewise resolve against g's own heap.
  const CharacterFields* c = g.Get<CharacterFields>(created[0]);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->Hash(), f.Get<CharacterFields>(created[0])->Hash());
  EXPECT_EQ(c->currentHealthPoints, FP(75));
  EXPECT_EQ(g.ResolveList(c->inventorySlots()).Count(), 4);
  EXPECT_TRUE(*g.ResolveDictionary(c->currentInteractables()).TryGet(created[1]));
  EXPECT_TRUE(g.Has<InteractablePoc>(created[3]));
  auto teamList = g.ResolveList(g.GetSingleton<SingletonTeams>()->teams);
  ASSERT_EQ(teamList.Count(), 1);
  EXPECT_EQ(g.ResolveList(teamList[0].listPlayers)[0], created[0]);
}

}  // namespace
}  // namespace ht
