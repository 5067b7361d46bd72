// The follow camera's wall search on the engine's test map, its distance arithmetic, the
// weapon zoom's unarmed values, the fly-over's path and the auto-aim step.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "client/view/world/camera_follow.h"
#include "client/view/world/camera_manager.h"
#include "client/view/world/my_local_input.h"
#include "client/view/world/world_catalogue.h"
#include "platform/engine/game_object.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"
#include "platform/engine/virtual_camera.h"
#include "platform/simengine/io/map_loader.h"
#include "platform/simengine/physics_queries.h"
#include "platform/simengine/tests/world_fixture.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/json/prototype_readers.h"

namespace ht::test {
namespace {

// FP carries 16 fractional bits, so a raw value of 98304 is 98304 / 65536 = 1.5.
float ToFloat(FP v) { return float(v.raw) / 65536.0f; }
Vector3 ToFloat(FPVector3 v) { return {ToFloat(v.X), ToFloat(v.Y), ToFloat(v.Z)}; }

class CameraTest : public EngineTest {
 protected:
  CameraTest() {
    GameObject* rig = GameObject::Create("CameraRig");
    // The camera is a child of the rig, so a local z of minus the distance puts it straight behind
    // wherever the rig turns.
    cameraObj = GameObject::Create("CameraObj", &rig->transform());
    follow = rig->AddComponent<CameraFollow>();
    follow->CameraObj = &cameraObj->transform();
    follow->minDistance = 1.5f;
    // All four distances start at the maximum, so a shorter finalDistance after a search can only
    // come from that search.
    follow->maxDistance = follow->currentMaxDistance = follow->finalDistance = follow->currentDistance = 3.5f;
    follow->minRadiusRay = 0.1f;
    follow->maxRadiusRay = 0.3f;
    follow->stepRay = 0.05f;
    follow->currentRadiusRay = 0.3f;
  }
  GameObject* cameraObj = nullptr;
  CameraFollow* follow = nullptr;
};

TEST_F(CameraTest, AWallOfTheTestMapBehindTheCharacterPullsTheCameraInUntilItIsFree) {
  MapLoadResult loaded = LoadMapFile(std::string(HT_SOURCE_DIR) + "/data/maps/test/test.map.json", GameReaders());
  // Stops here on a failed load, since the next lines read through loaded.map.
  ASSERT_TRUE(loaded.Ok());
  const FPVector3 start = loaded.map->markers.at("start");  // the first room's west corner cell
  const FPVector3 goal = loaded.map->markers.at("goal");
  testing::World world(loaded.map);
  const ht::Frame frame = world.NewFrame();
  // Taken before the first search and compared after it, to show that the search changes nothing
  // in the simulation.
  const uint64_t checksum = frame.Checksum();
  const int32_t wallLayer = 8;
  GameExtraData& extra = MasterData::gameExtraData();
  // The mask is shared master data that outlives the test. It is put back on the last line, and
  // the checks in between are EXPECTs, which do not leave the function when they fail.
  const int32_t savedMask = extra.layerSetup.cameraFollowMask;
  extra.layerSetup.cameraFollowMask = 1 << wallLayer;

  // The rig three cells east of the start, three rows into the room, looking east: the
  // camera 3.5 m behind it would stand in the west wall.
  const float rowStep = ToFloat(goal.Z) > ToFloat(start.Z) ? 1.0f : -1.0f;
  const Vector3 rig = ToFloat(start) + Vector3{3.0f, 1.0f, 3.0f * rowStep};
  follow->transform().SetPosition(rig);
  // A yaw of 90 turns forward from +z to +x, so behind is -x. The rig stands 3 m east of the start
  // and the camera 3.5 m behind it, which is half a metre west of the marker.
  follow->transform().SetRotation(Quaternion::Euler(0, 90, 0));
  cameraObj->transform().SetLocalPosition({0, 0, -follow->currentDistance});
  follow->initialized = true;  // no character: no weapon zoom to read

  follow->Search(frame, EntityRef::None());
  EXPECT_TRUE(follow->pulledIn);
  // Strictly between the limits: the search neither stayed at the maximum nor fell back to the
  // minimum.
  EXPECT_LT(follow->finalDistance, 3.5f);
  EXPECT_GT(follow->finalDistance, follow->minDistance);
  // Where it stopped, nothing touches the camera; one step farther back the wall would.
  auto blocked = [&](float distance) {
    // Only right while the rig faces east; the lambda is not used after the rig turns.
    const Vector3 p = rig - Vector3{distance, 0, 0};
    auto fp = [](Vector3 v) {
      // The reverse of ToFloat: 1.5 * 65536 = 98304, rounded to the nearest raw step.
      return FPVector3{FP::FromRaw(std::llround(v.x * 65536.0)), FP::FromRaw(std::llround(v.y * 65536.0)),
                       FP::FromRaw(std::llround(v.z * 65536.0))};
    };
    // A place is blocked if the wall cuts the line to the rig or touches the sphere around the
    // camera. The sphere's radius depends on the distance, so it is asked for again at each place.
    return Physics3D::LineCast(frame, fp(p), fp(rig), 1 << wallLayer).has_value() ||
           !Physics3D::OverlapSphere(frame, fp(p), FP::FromRaw(std::llround(follow->RadiusFor(distance) * 65536.0)),
                                     1 << wallLayer)
                .empty();
  };
  EXPECT_FALSE(blocked(follow->finalDistance));
  // Two steps of 0.05 m are 0.1 m farther back, which leaves room for the search having stopped
  // between two steps.
  EXPECT_TRUE(blocked(follow->finalDistance + 2 * follow->stepRay));
  EXPECT_EQ(frame.Checksum(), checksum) << "the search only read the frame";

  // Turned to look back toward the room's first row, the way behind runs down the room
  // and is free: out to the maximum within the same search.
  follow->transform().SetRotation(Quaternion::Euler(0, rowStep > 0 ? 180.0f : 0.0f, 0));
  // Starts from the pulled-in distance, so this search has to move the camera outward. The rig now
  // faces against rowStep, which puts the camera on the room's far side.
  cameraObj->transform().SetLocalPosition({0, 0, -follow->finalDistance});
  follow->Search(frame, EntityRef::None());
  EXPECT_FALSE(follow->pulledIn);
  EXPECT_FLOAT_EQ(follow->finalDistance, follow->maxDisZoomCombo());
  extra.layerSetup.cameraFollowMask = savedMask;
}

TEST_F(CameraTest, TheSphereRadiusAndTheZoomedMaximumStayWithinTheirRange) {
  struct Case {
    float currentMax, zoom, distance;
  } cases[] = {{3.5f, 0, 2.5f}, {3.5f, 1, 2.0f}, {3.5f, 5, 1.5f}, {1.5f, 0, 1.5f}, {1.0f, 0, 1.5f}};
  for (const Case& c : cases) {
    follow->currentMaxDistance = c.currentMax;
    follow->zoomValue = c.zoom;
    EXPECT_GE(follow->maxDisZoomCombo(), follow->minDistance) << c.currentMax << " - " << c.zoom;
    const float r = follow->RadiusFor(c.distance);
    // With a maximum of 1.5 the range has no width, and a share taken over maximum minus minimum
    // would be 0 / 0.
    EXPECT_TRUE(std::isfinite(r));
    EXPECT_GE(r, follow->minRadiusRay - 1e-6f);
    EXPECT_LE(r, follow->maxRadiusRay + 1e-6f);
  }
  follow->currentMaxDistance = 3.5f;
  follow->zoomValue = 0;
  // The ends of the range: the radius is largest at the farthest distance and smallest at the
  // nearest.
  EXPECT_FLOAT_EQ(follow->RadiusFor(3.5f), 0.3f);
  EXPECT_FLOAT_EQ(follow->RadiusFor(1.5f), 0.1f);
}

TEST_F(CameraTest, AnEmptySlotOrAWeaponTheCatalogueLacksGivesTheUnarmedZoom) {
  auto saved = MasterData::gameInfoData();
  auto info = std::make_shared<GameInfoData>();
  // Two entries make 0 and 1 the valid indices, so 2 is the first past the end. Entry 0 keeps its
  // default zoom.
  info->listWeapons.resize(2);
  info->listWeapons[1].aimZoom = FP(1);
  MasterData::gameInfoData() = info;
  EXPECT_EQ(WorldCatalogue::AimZoom(1), FP(1));
  EXPECT_EQ(WorldCatalogue::AimZoom(0), FP(0));
  EXPECT_EQ(WorldCatalogue::AimZoom(2), FP(0)) << "past the list";
  EXPECT_EQ(WorldCatalogue::AimZoom(-1), FP(0)) << "no weapon";
  MasterData::gameInfoData() = saved;
  // If no catalogue was set before the test, the restored null pointer has to give 0 too.
  EXPECT_EQ(WorldCatalogue::AimZoom(1), saved ? WorldCatalogue::AimZoom(1) : FP(0));
}

TEST_F(CameraTest, TheFlyOverEndsWhereTheFollowCameraWaitsAndFliesTheSamePathAroundTheNextCharacter) {
  GameObject* root = GameObject::Create("MatchWorld");
  auto* manager = root->AddComponent<CameraManager>();
  GameObject* path = GameObject::Create("CameraMapPath");
  GameObject* move = GameObject::Create("CameraMapPathMove", &path->transform());
  GameObject* focus = GameObject::Create("CameraMapPathFocus", &path->transform());
  manager->cameraMapPath = &path->transform();
  manager->cameraMapPathMove = &move->transform();
  manager->cameraMapPathFocus = &focus->transform();
  manager->cameraMap = move->AddComponent<VirtualCamera>();
  // A copy, so that the list can be compared after two flights and the expected first waypoint
  // never comes from moved values.
  const std::vector<Vector3> authored = manager->mapPathWPS;
  // The path needs a fourth waypoint because the focus starts moving there.
  ASSERT_GE(authored.size(), 4u);

  GameObject* character = GameObject::Create("Character");
  // The second character is far from the first. Had the first flight written its turned and moved
  // waypoints back into the list, the second would start from the wrong place.
  for (const Vector3 origin : {Vector3{10, 0, 5}, Vector3{-20, 0, 40}}) {
    character->transform().SetPosition(origin);
    character->transform().SetRotation(Quaternion::Euler(0, 90, 0));
    follow->transform().SetPosition(origin + Vector3{0, 1.4f, 0});
    cameraObj->transform().SetLocalPosition({0, 0, -3.5f});
    // Read before the flight starts. The rig is not turned, so for the first character this is
    // (10, 1.4, 5 - 3.5) = (10, 1.4, 1.5).
    const Vector3 waiting = cameraObj->transform().position();
    manager->ActiveMapCam(character->transform());
    EXPECT_TRUE(manager->pathIsMoving);
    EXPECT_EQ(manager->cameraMap->priority, 3);
    // The first waypoint, turned and moved with the character, from the authored list.
    const Vector3 first = Quaternion::Euler(0, 90, 0) * authored[0] + origin;
    EXPECT_TRUE(ApproxEqual(manager->flightPath.front(), first, 1e-3f));
    // At most 310 frames of 1/60 s, a little over 5 s. The limit keeps a flight that never ends
    // from hanging the test; the next line then fails instead.
    for (int i = 0; i < 5 * 60 + 10 && manager->pathIsMoving; ++i) engine->RunFrame(1.0 / 60.0);
    EXPECT_FALSE(manager->pathIsMoving);
    EXPECT_TRUE(ApproxEqual(move->transform().position(), waiting, 1e-3f)) << "the flight ends at the follow camera";
    EXPECT_TRUE(ApproxEqual(focus->transform().position(), follow->transform().position(), 1e-2f))
        << "the focus moved to the rig from the fourth waypoint on";
  }
  EXPECT_EQ(manager->mapPathWPS, authored) << "the authored waypoints stay as they were";
  manager->ActivePlayerCam();
  // The map camera has priority 3 during the fly-over and drops to 2 when the player's camera
  // takes over.
  EXPECT_EQ(manager->cameraMap->priority, 2);
}

TEST(AutoAim, AZeroAimDirectionKeepsTheYawAndTheStepNeverTurnsAgainstTheDrag) {
  FP yaw;
  EXPECT_FALSE(MyLocalInput::AutoAimYaw({FP(0), FP(3), FP(0)}, FP(40), FP(1), 0, yaw)) << "straight up: no heading";
  // From yaw 0 toward +x is a turn of 90 degrees, and a factor of 1 takes all of it. ASSERT,
  // because yaw is read next and a refused step need not have set it.
  ASSERT_TRUE(MyLocalInput::AutoAimYaw({FP(1), FP(0), FP(0)}, FP(0), FP(1), 0, yaw));
  EXPECT_EQ(yaw.AsInt(), 90);
  // The aim point lies to the left (yaw -90) while the player drags right: refused.
  EXPECT_FALSE(MyLocalInput::AutoAimYaw({FP(-1), FP(0), FP(0)}, FP(0), FP::FromRatio(1, 2), 2, yaw));
  // To the right while dragging right: taken.
  EXPECT_TRUE(MyLocalInput::AutoAimYaw({FP(1), FP(0), FP(0)}, FP(0), FP::FromRatio(1, 2), 2, yaw));
  // The same 90 degrees with a factor of 1/2 gives 45.
  EXPECT_EQ(yaw.AsInt(), 45);
}

}  // namespace
}  // namespace ht::test
