// The world's views on scripted matches: door swings and the doorway's portal, a
// mispredicted door following the verified frame, chests and hideouts (the hideout camera
// and its mode between matches), an item jumping out of its chest, the portal's stages and
// their restart on a rejoin, and bullets against the test map's walls.
#include <gtest/gtest.h>

#include <cmath>

#include "client/online/entity_view.h"
#include "client/view/characters/projectile_fake.h"
#include "client/view/characters/tests/scripted_match.h"
#include "client/view/world/closet_chest_views.h"
#include "client/view/world/door_views.h"
#include "client/view/world/interactable_views.h"
#include "client/view/world/portal_view.h"
#include "client/view/world/world_templates.h"
#include "client/view/world/world_view_hooks.h"
#include "platform/engine/game_object.h"
#include "platform/engine/inverse_kinematics.h"
#include "platform/engine/shader.h"
#include "platform/engine/transform.h"
#include "platform/engine/tween.h"
#include "platform/simengine/engine_components.h"
#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/tests/world_fixture.h"
#include "simulation/model/events.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/interactables.h"
#include "simulation/model/json/prototype_readers.h"
#include "simulation/model/singletons.h"

namespace ht::test {
namespace {

using Frame_ = ht::Frame;

FPQuaternion Yaw90() {
  // (0, sin 45°, 0, cos 45°)
  return FPQuaternion{FP{}, FP::FromRaw(46341), FP{}, FP::FromRaw(46341)};
}

float AngleBetween(Quaternion a, Quaternion b) {
  const float dot = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  return 2 * std::acos(std::min(1.0f, dot)) * 180 / 3.14159265f;
}

class WorldViewsTest : public ScriptedMatchTest {
 protected:
  WorldViewsTest() {
    RegisterWorldTemplates(engine->resources());
    AddWorldViews(runner.views);
  }

  EntityRef MakeDoor(Frame_& f) {
    const EntityRef e = f.Create();
    f.Add(e, Transform3D{});
    f.Add(e, InteractableFields{});
    InteractableDoorFields d;
    d.initialRotation = d.targetRotation = FPQuaternion::Identity();
    f.Add(e, d);
    return e;
  }
  // The door opens (or closes) in the frame and the event says so.
  static void Swing(Frame_& f, EntityRef door, bool open, bool frameFollows = true, int seconds = 1) {
    auto* d = f.Get<InteractableDoorFields>(door);
    const FPQuaternion target = open ? Yaw90() : FPQuaternion::Identity();
    if (frameFollows) {
      d->isOpen = QBoolean(open);
      d->targetRotation = target;
    }
    f.Events().Raise<EventCharacterInteractWithDoor>(EntityRef{}, door, QBoolean(open), target, FPQuaternion{},
                                                     FP::FromInt(seconds), QBoolean(false));
  }
  template <class T>
  T* ViewPart(EntityRef e) {
    EntityView* v = runner.views.ViewOf(e);
    return v != nullptr ? v->gameObject()->GetComponentInChildren<T>() : nullptr;
  }
  Quaternion Open() const { return ToQuaternion(Yaw90()); }
  // A pick-up resting at (x, 0, 0); `dropped`: a chest at the origin drops it this tick.
  static EntityRef Pickup(Frame_& f, int x, bool dropped) {
    const EntityRef e = f.Create();
    f.Add(e, Transform3D{{FP::FromInt(x), FP{}, FP{}}, FPQuaternion::Identity()});
    f.Add(e, InteractableFields{});
    f.Add(e, AmmunitionFields{});
    if (dropped) f.Events().Raise<EventCreateItemByChest>(EntityRef{}, e, FPVector3{});
    return e;
  }

  EntityRef door;
};

TEST_F(WorldViewsTest, ADoorEventEqualToTheShownStateStartsNoNewSwingAndAnotherDoorsEventNothing) {
  EntityRef other;
  At(2, [this, &other](Frame_& f) {
    door = MakeDoor(f);
    other = MakeDoor(f);
  });
  At(10, [this](Frame_& f) { Swing(f, door, true); });  // a one-second swing
  At(40, [this](Frame_& f) { Swing(f, door, true); });  // the same state half way through
  At(45, [&other](Frame_& f) { Swing(f, other, true, true, 1); });
  Start();
  RunTo(3);
  DoorMeshHandler* mesh = ViewPart<DoorMeshHandler>(door);
  ASSERT_NE(mesh, nullptr);
  RunTo(40);
  const float halfWay = AngleBetween(mesh->transform().rotation(), Quaternion::Identity());
  EXPECT_GT(halfWay, 20);
  EXPECT_LT(halfWay, 70);
  RunTo(71);  // the first swing's second is over: had the event restarted it, it would not be
  EXPECT_TRUE(mesh->isOpen);
  EXPECT_FALSE(mesh->Swinging());
  EXPECT_LT(AngleBetween(mesh->transform().rotation(), Open()), 0.5f);
  // The other door's swing moved only the other door.
  EXPECT_LT(AngleBetween(mesh->transform().rotation(), Open()), 0.5f);
  DoorMeshHandler* otherMesh = ViewPart<DoorMeshHandler>(other);
  ASSERT_NE(otherMesh, nullptr);
  EXPECT_TRUE(otherMesh->isOpen);
}

TEST_F(WorldViewsTest, ACloseThenOpenWithinTheCloseWaitKeepsTheDoorwaySeeThrough) {
  At(2, [this](Frame_& f) { door = MakeDoor(f); });
  At(3, [this](Frame_& f) { Swing(f, door, true); });
  At(70, [this](Frame_& f) { Swing(f, door, false); });
  At(80, [this](Frame_& f) { Swing(f, door, true); });   // 0.17 s later
  At(150, [this](Frame_& f) { Swing(f, door, false); });  // and a close that stands
  Start();
  RunTo(4);
  OcclusionPortal* portal = ViewPart<OcclusionPortal>(door);
  ASSERT_NE(portal, nullptr);
  for (int32_t tick = 4; tick < 150; ++tick) {
    RunTo(tick);
    ASSERT_TRUE(portal->open) << "tick " << tick;
  }
  RunTo(160);  // within the wait: still open
  EXPECT_TRUE(portal->open);
  RunTo(172);  // 0.3 s after the close
  EXPECT_FALSE(portal->open);
}

TEST_F(WorldViewsTest, AMispredictedDoorFollowsTheVerifiedFrame) {
  At(2, [this](Frame_& f) { door = MakeDoor(f); });
  // The event says open, the match's frame keeps the door shut (a prediction the verified
  // ticks did not confirm).
  At(10, [this](Frame_& f) { Swing(f, door, true, /*frameFollows=*/false); });
  Start();
  RunTo(3);
  DoorMeshHandler* mesh = ViewPart<DoorMeshHandler>(door);
  ASSERT_NE(mesh, nullptr);
  RunTo(10);
  EXPECT_FALSE(mesh->isOpen);
  EXPECT_FALSE(mesh->isOpen);
  RunTo(80);
  EXPECT_LT(AngleBetween(mesh->transform().rotation(), Quaternion::Identity()), 0.5f);
  EXPECT_FALSE(ViewPart<OcclusionPortal>(door)->open);
}

TEST_F(WorldViewsTest, AChestOpensOnItsEventAndAMispredictedOneClosesAgain) {
  EntityRef chest, other;
  auto make = [](Frame_& f) {
    const EntityRef e = f.Create();
    f.Add(e, Transform3D{});
    f.Add(e, InteractableFields{});
    f.Add(e, InteractableChest{});
    return e;
  };
  At(2, [&](Frame_& f) {
    chest = make(f);
    other = make(f);
  });
  At(3, [&](Frame_& f) {
    f.Get<InteractableFields>(chest)->IsUsed = QBoolean(true);
    f.Events().Raise<EventCharacterOpenChestAction>(EntityRef{}, chest);
    // Same index, another version: not this chest.
    f.Events().Raise<EventCharacterOpenChestAction>(EntityRef{}, EntityRef{other.index, other.version + 1});
  });
  At(5, [&](Frame_& f) { f.Events().Raise<EventCharacterOpenChestAction>(EntityRef{}, other); });
  Start();
  RunTo(4);
  ChestAnimHandler* opened = ViewPart<ChestAnimHandler>(chest);
  ChestAnimHandler* closed = ViewPart<ChestAnimHandler>(other);
  ASSERT_NE(opened, nullptr);
  ASSERT_NE(closed, nullptr);
  EXPECT_TRUE(opened->shownOpen);
  EXPECT_FALSE(opened->chestGlowVFX->isPlaying());
  EXPECT_FALSE(closed->shownOpen);
  RunTo(5);
  RunTo(8);  // the other chest's opening was never in the frame
  EXPECT_FALSE(closed->shownOpen);
  EXPECT_TRUE(opened->shownOpen);
}

TEST_F(WorldViewsTest, HidingSwitchesToTheHideoutCameraAndTheModeIsResetForTheNextMatch) {
  EntityRef closet, me;
  At(2, [&](Frame_& f) {
    me = MakeCharacter(f, 1);
    closet = f.Create();
    f.Add(closet, Transform3D{});
    f.Add(closet, InteractableFields{});
    f.Add(closet, InteractableHideoutFields{});
  });
  At(3, [&](Frame_& f) {
    f.Get<InteractableHideoutFields>(closet)->characterHided = me;
    f.Get<CharacterFields>(me)->isHide = QBoolean(true);
    f.Events().Raise<EventCharacterHideInClosetAction>(me, closet);
  });
  MatchViewHooks::Current().localCharacter = [&me] { return me; };
  int waitPanels = 0;
  WorldViewHooks::Current().showWaitPanel = [&](float) { ++waitPanels; };
  Start();
  RunTo(4);
  EXPECT_EQ(ClosetAnimHandler::camMode, ClosetAnimHandler::CamModes::Hide);
  ClosetAnimHandler* view = ViewPart<ClosetAnimHandler>(closet);
  ASSERT_NE(view, nullptr);
  RunTo(3 + 60);  // 0.5 s, the fade and 0.3 s: inside
  EXPECT_EQ(waitPanels, 1);
  EXPECT_TRUE(view->maskCloset->activeSelf());
  EXPECT_FALSE(view->mainCloset->activeSelf());

  // The match ends while hidden; the next one starts behind the player.
  runner.Shutdown();
  EXPECT_EQ(ClosetAnimHandler::camMode, ClosetAnimHandler::CamModes::Player);
  // Also when the next match's simulation starts while a hideout view stands.
  ClosetAnimHandler::camMode = ClosetAnimHandler::CamModes::Hide;
  view = GameObject::Create("NextHideout")->AddComponent<ClosetAnimHandler>();
  view->OnGameStart(runner);
  EXPECT_EQ(ClosetAnimHandler::camMode, ClosetAnimHandler::CamModes::Player);
}

TEST_F(WorldViewsTest, AnItemDroppedByAChestJumpsOutOfItAndOthersStay) {
  EntityRef item, other;
  At(2, [&](Frame_& f) { other = Pickup(f, 6, false); });
  At(4, [&](Frame_& f) { item = Pickup(f, 3, true); });
  Start();
  RunTo(4);
  auto* jumping = ViewPart<InteractablePositionController>(item);
  auto* staying = ViewPart<InteractablePositionController>(other);
  ASSERT_NE(jumping, nullptr);
  ASSERT_NE(staying, nullptr);
  RunTo(5);
  EXPECT_TRUE(jumping->Jumping());
  EXPECT_LT(jumping->mesh->position().x, 1.0f);  // just out of the chest at the origin
  EXPECT_FALSE(staying->Jumping());
  RunTo(34);
  EXPECT_GT(jumping->mesh->position().y, 0.5f);  // high in its jump
  RunTo(70);
  EXPECT_FALSE(jumping->Jumping());
  EXPECT_TRUE(ApproxEqual(jumping->mesh->position(), {3, 0, 0}, 1e-3f));
  EXPECT_TRUE(ApproxEqual(jumping->mesh->localScale(), Vector3::One(), 1e-3f));
  EXPECT_TRUE(ApproxEqual(staying->mesh->position(), {6, 0, 0}));
}

// The chest's opener stands in the dropped item's reach, so it is often taken (its entity
// gone) a third of a second into its one-second jump: the view lands it, then goes.
TEST_F(WorldViewsTest, AnItemTakenDuringItsJumpLandsBeforeItsViewGoes) {
  EntityRef item, never;
  At(4, [&](Frame_& f) {
    item = Pickup(f, 3, true);
    never = Pickup(f, 6, false);  // taken before any jump
  });
  At(24, [&](Frame_& f) {  // 0.33 s in
    f.Destroy(item);
    f.Destroy(never);
  });
  Start();
  RunTo(4);
  Ref<InteractablePositionController> jumping(ViewPart<InteractablePositionController>(item));
  Ref<InteractablePositionController> staying(ViewPart<InteractablePositionController>(never));
  ASSERT_NE(jumping.Get(), nullptr);
  ASSERT_NE(staying.Get(), nullptr);
  RunTo(25);
  EXPECT_EQ(staying.Get(), nullptr) << "a view with nothing to finish goes with its entity";
  ASSERT_NE(jumping.Get(), nullptr) << "the jump is cut short";
  EXPECT_EQ(runner.views.ViewOf(item), nullptr);
  EXPECT_TRUE(jumping->Jumping());
  RunTo(34);
  ASSERT_NE(jumping.Get(), nullptr);
  EXPECT_GT(jumping->mesh->position().y, 0.5f);  // still high in its jump
  RunTo(70);
  EXPECT_EQ(jumping.Get(), nullptr) << "landed, the view goes";

  // One still in flight when the match's simulation goes goes with it.
  EntityRef late;
  At(71, [&](Frame_& f) { late = Pickup(f, 3, true); });
  At(80, [&](Frame_& f) { f.Destroy(late); });
  RunTo(81);
  Ref<InteractablePositionController> inFlight;
  for (InteractablePositionController* c : GameObject::FindObjectsOfType<InteractablePositionController>())
    if (c->entityView != nullptr && c->entityView->Entity() == late) inFlight = c;
  ASSERT_NE(inFlight.Get(), nullptr);
  runner.Shutdown();
  EXPECT_EQ(inFlight.Get(), nullptr);
}

TEST_F(WorldViewsTest, AnItemModelMissingFromThePackShowsAPlaceholder) {
  EXPECT_EQ(InteractableMeshInstantiate::ModelName("WeaponGun", 7), "item/WeaponGun0007");
  EXPECT_EQ(InteractableMeshInstantiate::ModelName("WeaponGun", 12345), "item/WeaponGun12345");
  GameObject* item = GameObject::Create("Item");
  auto* model = item->AddComponent<InteractableMeshInstantiate>();
  model->resourceName = "NoSuchModel";
  model->Instantiate();
  EXPECT_TRUE(model->placeholder);
  ASSERT_EQ(item->transform().childCount(), 1);
  model->resourceName = "WeaponGun";
  model->idItem = 7;
  model->placeholder = false;
  model->Instantiate();
  EXPECT_FALSE(model->placeholder);
}

class PortalViewTest : public WorldViewsTest {
 protected:
  // The portal entity and its timeline singleton at tick 2.
  void MakePortal(int64_t toAppear, int64_t toEnd) {
    At(2, [=, this](Frame_& f) {
      portal = f.Create();
      f.Add(portal, Transform3D{{FP::FromInt(10), FP{}, FP{}}, FPQuaternion::Identity()});
      f.Add(portal, InteractablePortalFields{});
      SingletonPortal p;
      p.portalTimeToAppear = FP::FromInt(30);
      p.currentTimerToAppear = FP::FromInt(toAppear);
      p.currentTimerToEnd = FP::FromInt(toEnd);
      f.GetOrAddSingleton(p);
    });
  }
  VorlithPortalVFX* Vfx() { return ViewPart<VorlithPortalVFX>(portal); }
  EntityRef portal;
};

TEST_F(PortalViewTest, TheStagesRunFromTheAnnouncementAndEndWithTheViewLeavingTheGlobalsReset) {
  MakePortal(0, 0);
  At(3, [this](Frame_& f) { f.Events().Raise<EventPortalNotify>(portal); });
  At(3 + 60 * 8, [this](Frame_& f) { f.Events().Raise<EventPortalPreAppear>(portal); });
  std::vector<bool> compass;
  WorldViewHooks::Current().enableCompass = [&](Vector3, bool on) { compass.push_back(on); };
  Start();
  RunTo(4);
  ASSERT_NE(Vfx(), nullptr);
  EXPECT_EQ(Vfx()->stage, VorlithPortalVFX::Stage::Waiting);
  RunTo(3 + 60 * 5 + 30);  // past the 5-second wait: the beam grows
  EXPECT_EQ(Vfx()->stage, VorlithPortalVFX::Stage::Beam);
  EXPECT_TRUE(Vfx()->compassOn);
  EXPECT_GT(Vfx()->beacon->localScale().y, 0);
  RunTo(3 + 60 * 8 + 10);
  EXPECT_EQ(Vfx()->stage, VorlithPortalVFX::Stage::Explosion);
  EXPECT_TRUE(Shader::IsKeywordEnabled("_WORLDSEND"));
  RunTo(3 + 60 * 11);
  EXPECT_EQ(Vfx()->stage, VorlithPortalVFX::Stage::Open);
  EXPECT_GT(Shader::GetGlobalFloat("_EndGame"), 0.4f);
  // The match goes: the view with it, and the menu sees the world as it was.
  runner.Shutdown();
  engine->RunFrame(1.0 / 60.0);
  EXPECT_FALSE(Shader::IsKeywordEnabled("_WORLDSEND"));
  EXPECT_EQ(Shader::GetGlobalFloat("_EndGame"), 0);
  for (int i = 0; i < 120; ++i) engine->RunFrame(1.0 / 60.0);
  EXPECT_FALSE(Shader::IsKeywordEnabled("_WORLDSEND"));
  EXPECT_FALSE(compass.empty());
  EXPECT_FALSE(compass.back());
}

TEST_F(PortalViewTest, ARejoinRestartsTheStagesFromTheVerifiedFrame) {
  // Announced, not open: the announcement starts over, whatever time has passed.
  MakePortal(12, 0);
  Start();
  RunTo(4);
  ASSERT_NE(Vfx(), nullptr);
  Vfx()->UpdatePortal(*runner.VerifiedFrame());
  EXPECT_EQ(Vfx()->stage, VorlithPortalVFX::Stage::Waiting);
  RunTo(4 + 60 * 4);
  EXPECT_EQ(Vfx()->stage, VorlithPortalVFX::Stage::Waiting);
  RunTo(4 + 60 * 5 + 10);
  EXPECT_EQ(Vfx()->stage, VorlithPortalVFX::Stage::Beam);
}

TEST_F(PortalViewTest, ARejoinWithThePortalOpenShowsTheBeamAtOnceAndAThreeSecondMessage) {
  // Open: the beam's time is the whole appearance (30 s); no division by a zero time
  // when the rejoin comes at the very tick it opened either.
  MakePortal(0, 20);
  std::vector<std::string> messages;
  WorldViewHooks::Current().showNotification = [&](const std::string& text, float seconds, bool, float) {
    messages.push_back(text + " " + std::to_string(int(seconds)));
  };
  Start();
  RunTo(4);
  ASSERT_NE(Vfx(), nullptr);
  Vfx()->UpdatePortal(*runner.VerifiedFrame());
  EXPECT_EQ(Vfx()->beaconTime, 30);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].substr(messages[0].size() - 2), " 3");
  RunTo(8);
  EXPECT_GE(Vfx()->beacon->localScale().y, 1.0f - 1e-4f);  // full size at once
  EXPECT_TRUE(Shader::IsKeywordEnabled("_WORLDSEND"));
  Vfx()->beaconTime = 0;
  Vfx()->DoStageAltar(0);
  RunTo(12);
  EXPECT_TRUE(std::isfinite(Vfx()->beacon->localScale().x));
}

// ---- bullets against the test map ----

class BulletTest : public EngineTest {
 protected:
  BulletTest() { RegisterGameComponents(); }
};

TEST_F(BulletTest, ABulletNeverStopsOnItsShooterPassesKilledOrHiddenCharactersAndStopsAtAWall) {
  MapLoadResult loaded = LoadMapFile(std::string(HT_SOURCE_DIR) + "/data/maps/test/test.map.json", GameReaders());
  ASSERT_TRUE(loaded.Ok());
  const FPVector3 start = loaded.map->markers.at("start");
  const FPVector3 goal = loaded.map->markers.at("goal");
  testing::World world(loaded.map);
  ht::Frame frame = world.NewFrame();
  const int32_t characterLayer = 9;
  GameExtraData& extra = MasterData::gameExtraData();
  const int32_t savedMask = extra.layerSetup.bulletLayermask;
  extra.layerSetup.bulletLayermask = (1 << 8) | (1 << characterLayer);
  auto f = [](float v) { return FP::FromRaw(std::llround(v * 65536.0)); };
  const float rowStep = float(goal.Z.raw) > float(start.Z.raw) ? 1.0f : -1.0f;
  // Three cells east of the west wall, shooting west, at chest height.
  const Vector3 from{float(start.X.raw) / 65536 + 3, 1, float(start.Z.raw) / 65536 + 3 * rowStep};
  auto character = [&](float dx, bool killed, bool hidden) {
    const EntityRef e = frame.Create();
    frame.Add(e, Transform3D{{f(from.x + dx), f(from.y), f(from.z)}, FPQuaternion::Identity()});
    PhysicsCollider3D c;
    c.shape = Shape3D::Sphere(f(0.3f));
    c.layer = characterLayer;
    frame.Add(e, c);
    CharacterFields fields;
    fields.isKilled = QBoolean(killed);
    fields.isHide = QBoolean(hidden);
    frame.Add(e, fields);
    return e;
  };
  const EntityRef shooter = character(0, false, false);
  const EntityRef killed = character(-0.9f, true, false);
  const EntityRef hidden = character(-1.6f, false, true);
  const uint64_t checksum = frame.Checksum();

  GameObject* object = GameObject::Create("Bullet");
  auto* bullet = object->AddComponent<ProjectileFake>();
  bullet->Setup(EntityRef{}, shooter, 1, 0, from, from + Vector3{-10, 0, 0}, 20, 30, 0, 0);
  Vector3 point, normal;
  EntityRef hit;
  // One stretch of a whole second: the shooter at the muzzle, a killed and a hidden
  // character, then the west wall.
  ASSERT_TRUE(bullet->RaycastCollision(frame, 1, point, normal, hit));
  EXPECT_FALSE(hit.IsValid()) << "stopped on a character, not the wall";
  EXPECT_LT(point.x, from.x - 1.6f);
  EXPECT_GT(point.x, from.x - 4);
  EXPECT_TRUE(ApproxEqual(bullet->transform().position(), point));
  EXPECT_EQ(frame.Checksum(), checksum) << "the bullet only read the frame";

  // A standing character in the way stops it first.
  const EntityRef target = character(-1.2f, false, false);
  bullet->Setup(EntityRef{}, shooter, 1, 0, from, from + Vector3{-10, 0, 0}, 20, 30, 0, 0);
  ASSERT_TRUE(bullet->RaycastCollision(frame, 1, point, normal, hit));
  EXPECT_EQ(hit, target);
  (void)killed;
  (void)hidden;
  extra.layerSetup.bulletLayermask = savedMask;
}

TEST_F(BulletTest, ABulletMovesByElapsedTimeAndAShotWithNoDirectionEndsAtOnce) {
  GameObject* object = GameObject::Create("Bullet");
  auto* bullet = object->AddComponent<ProjectileFake>();
  AppPhaseSource::read = [] { return AppPhase::Game; };
  bullet->Setup(EntityRef{}, EntityRef{}, 1, 0, {0, 0, 0}, {0, 0, 10}, 30, 100, 0, 0);
  // The same half second at 30 and at 120 frames a second goes the same way.
  for (int i = 0; i < 15; ++i) engine->RunFrame(1.0 / 30.0);
  const float at30 = bullet->transform().position().z;
  bullet->Setup(EntityRef{}, EntityRef{}, 1, 0, {0, 0, 0}, {0, 0, 10}, 30, 100, 0, 0);
  for (int i = 0; i < 60; ++i) engine->RunFrame(1.0 / 120.0);
  EXPECT_NEAR(bullet->transform().position().z, at30, 1e-3f);
  EXPECT_NEAR(at30, 15, 1e-3f);

  Ref<GameObject> still = GameObject::Create("Still");
  auto* zero = still->AddComponent<ProjectileFake>();
  zero->Setup(EntityRef{}, EntityRef{}, 1, 0, {1, 1, 1}, {1, 1, 1}, 30, 100, 0, 0);
  EXPECT_FALSE(zero->canMove);
  // Outside a match its trail still fades and it goes.
  AppPhaseSource::read = [] { return AppPhase::Menu; };
  for (int i = 0; i < 30; ++i) engine->RunFrame(1.0 / 60.0);
  EXPECT_EQ(still, nullptr);
  AppPhaseSource::read = nullptr;
}

}  // namespace
}  // namespace ht::test
