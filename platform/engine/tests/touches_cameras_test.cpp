// Several fingers at once on the UI, the frame's touch list with its phases, the
// on-screen stick of the controller-input layer, the Catmull-Rom path tween, the camera
// brain's priorities and blend, and the camera's projection.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/canvas.h"
#include "platform/engine/controller_input.h"
#include "platform/engine/device.h"
#include "platform/engine/event_system.h"
#include "platform/engine/path_tween.h"
#include "platform/engine/rect_transform.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"
#include "platform/engine/ui_controls.h"
#include "platform/engine/ui_graphics.h"
#include "platform/engine/virtual_camera.h"

namespace ht::test {
namespace {

// Gives the tests an 800 x 400 screen and a canvas to put widgets on. The base constructor has
// already made the engine when this body runs.
class TouchesTest : public EngineTest {
 protected:
  TouchesTest() {
    DeviceProfile p;
    p.screenWidth = 800;
    p.screenHeight = 400;
    Device::Current().Apply(p);
    canvas = GameObject::Create("Canvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<Canvas>();
  }
  // Anchors and pivot sit at the lower left, so r reads as corner and size: {600, 100, 100, 100}
  // covers x 600 to 700 and y 100 to 200. The Image gives a touch something to hit.
  GameObject* Box(const char* name, Rect r) {
    GameObject* o = GameObject::Create(name, &canvas->transform());
    auto* rt = o->AddComponent<RectTransform>();
    rt->anchorMin = rt->anchorMax = {0, 0};
    rt->pivot = {0, 0};
    rt->anchoredPosition = {r.x, r.y};
    rt->sizeDelta = {r.width, r.height};
    o->AddComponent<Image>();
    return o;
  }
  GameObject* canvas;
};

TEST_F(TouchesTest, AThumbHoldsTheStickWhileAnotherFingerClicksAndTheSinglePointerStillTaps) {
  OnScreenStick* stick = Box("Stick", {0, 0, 200, 200})->AddComponent<OnScreenStick>();
  int clicks = 0;
  Box("Button", {600, 100, 100, 100})->AddComponent<Button>()->onClick.Add([&clicks] { ++clicks; });
  EventSystem& events = EventSystem::Current();
  // The press lands on the middle of the 200 x 200 stick. Moving 50 to the right is expected to
  // read 0.5, which puts full deflection at 100.
  events.TouchDown(1, {100, 100});
  events.TouchMove(1, {150, 100});
  ControllerPlayer* player = ControllerInput::FirstPlayer();
  ASSERT_NE(player, nullptr);
  EXPECT_FLOAT_EQ(player->GetAxis("Move Horizontal"), 0.5f);
  // Finger 2 presses and lifts inside the button while finger 1 is still down, so each finger has
  // to keep its own pressed widget.
  events.TouchDown(2, {650, 150});
  events.TouchUp(2, {650, 150});
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(stick->finger(), 1) << "the other finger's press and lift left the stick held";
  // This is 300 above the middle, three times full deflection, and still reads 1.
  events.TouchMove(1, {100, 400});
  EXPECT_FLOAT_EQ(player->GetAxis("Move Vertical"), 1.0f) << "clamped to full deflection";
  // Lifting the holding finger lets the axis fall back to 0 at once, with no frame run in between.
  events.TouchUp(1, {100, 400});
  EXPECT_FLOAT_EQ(player->GetAxis("Move Vertical"), 0.0f);
  events.Tap({650, 150});
  EXPECT_EQ(clicks, 2);
  // With multi-touch off only one finger is followed.
  Input::SetMultiTouchEnabled(false);
  // Finger 1 is down first and is the one followed, so finger 2's press and lift on the button add
  // no click.
  events.TouchDown(1, {100, 100});
  events.TouchDown(2, {650, 150});
  events.TouchUp(2, {650, 150});
  EXPECT_EQ(clicks, 2);
  events.TouchUp(1, {100, 100});
  Input::SetMultiTouchEnabled(true);
}

// Touch events arrive between frames, and each frame turns them into one entry per finger. A
// finger's entry lasts through the frame that reports its end and is gone in the one after.
TEST_F(TouchesTest, EachFrameListsEveryFingerOnceWithItsPhase) {
  EventSystem& events = EventSystem::Current();
  auto phases = [] {
    std::vector<std::pair<int32_t, TouchPhase>> out;
    for (const Touch& t : Input::touches()) out.emplace_back(t.fingerId, t.phase);
    return out;
  };
  using P = std::vector<std::pair<int32_t, TouchPhase>>;
  events.TouchDown(4, {10, 10});
  events.TouchDown(7, {300, 10});
  // Finger 7 has already lifted, but the first frame still reports Began and the next one Ended. A
  // tap shorter than a frame is therefore seen by code that reads the list once per frame.
  events.TouchUp(7, {300, 10});  // down and up before the frame
  Frame(0.1);
  EXPECT_EQ(phases(), (P{{4, TouchPhase::Began}, {7, TouchPhase::Began}}));
  // Two moves, 10 to 20 and 20 to 30, come out as a single Moved entry with a delta of 20.
  events.TouchMove(4, {20, 10});
  events.TouchMove(4, {30, 10});
  Frame(0.1);
  EXPECT_EQ(phases(), (P{{4, TouchPhase::Moved}, {7, TouchPhase::Ended}}));
  EXPECT_FLOAT_EQ(Input::touches()[0].deltaPosition.x, 20) << "the moves since the last frame, merged";
  // With no event for finger 4 it stays listed as Stationary, while finger 7 has dropped out after
  // its Ended frame.
  Frame(0.1);
  EXPECT_EQ(phases(), (P{{4, TouchPhase::Stationary}}));
  // A cancel has a phase of its own, so a listener can tell it from a lift.
  events.TouchCancel(4);
  Frame(0.1);
  EXPECT_EQ(phases(), (P{{4, TouchPhase::Canceled}}));
  Frame(0.1);
  EXPECT_TRUE(Input::touches().empty());
}

TEST_F(TouchesTest, APathTweenPassesEveryWaypointInOrderAndEndsOnTheLast) {
  const std::vector<Vector3> points = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 2, 4}, {-3, 2, 0}};
  // The curve runs between the two middle points: 0 gives the second argument and 1 the third. The
  // outer two only shape the bend, which is why the path passes through its waypoints.
  EXPECT_TRUE(ApproxEqual(CatmullRom(points[0], points[1], points[2], points[3], 0), points[1]));
  EXPECT_TRUE(ApproxEqual(CatmullRom(points[0], points[1], points[2], points[3], 1), points[2]));
  GameObject* mover = GameObject::Create("Mover");
  std::vector<int> reached;
  bool done = false;
  auto tween = PathTweens::Move(mover->transform(), points, 2.0f, 10);
  tween->OnWaypoint([&](int i) { reached.push_back(i); });
  tween->OnComplete([&] { done = true; });
  float travelled = 0;
  Vector3 last = mover->transform().position();
  // 130 frames of 1/60 s make about 2.17 s, a little over the tween's 2 s. The bound stops the
  // loop if the tween never completes.
  for (int i = 0; i < 130 && !done; ++i) {
    Frame(1.0 / 60.0);
    // Adds up the straight line covered in each frame. These chords cut the bends slightly, so the
    // sum is compared with Length() to within 5 percent.
    travelled += Vector3::Distance(last, mover->transform().position());
    last = mover->transform().position();
  }
  EXPECT_TRUE(done);
  // The starting point counts as waypoint 0, so all five indices are reported, each once.
  EXPECT_EQ(reached, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_TRUE(ApproxEqual(mover->transform().position(), points.back()));
  EXPECT_NEAR(travelled, tween->Length(), 0.05f * tween->Length());
}

TEST_F(TouchesTest, TheBrainShowsTheHighestPriorityAndBlendsOverToIt) {
  GameObject* main = GameObject::Create("Main Camera");
  auto* cam = main->AddComponent<Camera>();
  auto* brain = main->AddComponent<CameraBrain>();
  brain->blendSeconds = 1;
  auto place = [](const char* name, Vector3 p, int32_t priority) {
    auto* v = GameObject::Create(name)->AddComponent<VirtualCamera>();
    v->transform().SetPosition(p);
    v->priority = priority;
    return v;
  };
  VirtualCamera* a = place("A", {0, 0, 0}, 3);
  VirtualCamera* b = place("B", {10, 0, 0}, 2);
  b->farClipPlane = 55;
  Frame(1.0 / 60.0);
  EXPECT_EQ(brain->ActiveCamera(), a);
  EXPECT_TRUE(ApproxEqual(main->transform().position(), {0, 0, 0}));
  // Raising b from 2 to 4 puts it above a's 3. The brain picks it up in the next frame, with no
  // call to tell it.
  b->priority = 4;
  Frame(0.5);
  EXPECT_EQ(brain->ActiveCamera(), b);
  EXPECT_TRUE(brain->IsBlending());
  // Half way through the 1 s blend the camera need only be strictly between the two places, so the
  // test does not depend on the blend's curve.
  const float x = main->transform().position().x;
  EXPECT_GT(x, 0.0f);
  EXPECT_LT(x, 10.0f);
  // 0.5 + 0.6 = 1.1 s, past the end of the blend.
  Frame(0.6);
  EXPECT_FALSE(brain->IsBlending());
  EXPECT_TRUE(ApproxEqual(main->transform().position(), {10, 0, 0}));
  // The virtual camera's lens reaches the real Camera too, not just its position.
  EXPECT_FLOAT_EQ(cam->farClipPlane, 55);
}

// The brain's choice follows the cameras as they are disabled, enabled again (last among
// equals), deactivated with their parent and destroyed, and ends with their engine.
TEST_F(TouchesTest, TheBrainChoosesAmongTheCamerasEnabledNow) {
  auto* brain = GameObject::Create("Main Camera")->AddComponent<CameraBrain>();
  GameObject* rig = GameObject::Create("Rig");
  auto place = [](const char* name, int32_t priority, GameObject* parent) {
    auto* v = GameObject::Create(name)->AddComponent<VirtualCamera>();
    if (parent != nullptr) v->transform().SetParent(&parent->transform());
    v->priority = priority;
    return v;
  };
  // a and b have equal priority, so the order in which they were enabled decides: a comes first.
  VirtualCamera* a = place("A", 3, nullptr);
  VirtualCamera* b = place("B", 3, rig);
  VirtualCamera* c = place("C", 1, nullptr);
  struct Step {
    const char* what;
    std::function<void()> change;
    VirtualCamera* shown;
  };
  // The steps build on each other and can't be reordered. For example, b shows in the third
  // because a went behind it on being enabled again, and c shows in the fifth only because the rig
  // is still inactive and a is destroyed. From then on a is only a stale pointer and must not be
  // used.
  const Step steps[] = {
      {"the first enabled among equals", [] {}, a},
      {"its equal when it is disabled", [&] { a->SetEnabled(false); }, b},
      {"enabled again it comes after its equal", [&] { a->SetEnabled(true); }, b},
      {"the other when the rig is deactivated", [&] { rig->SetActive(false); }, a},
      {"the lower one when the others are gone", [&] { Object::Destroy(a); }, c},
      {"back to the rig's when it is active again", [&] { rig->SetActive(true); }, b},
  };
  for (const Step& step : steps) {
    step.change();
    // The choice is made while a frame runs, so one has to pass between the change and the check.
    Frame(1.0 / 60.0);
    EXPECT_EQ(brain->ActiveCamera(), step.shown) << step.what;
  }

  // An engine ended with cameras enabled leaves none of them to the next one's brain.
  engine.reset();
  // The first settings were moved into the first engine, so they are filled in again with the same
  // folder and clock. The brain, the rig and the cameras above belonged to that engine and are not
  // touched from here on.
  EngineSettings settings;
  settings.userDataDir = dataDir;
  settings.deviceClock = clock;
  engine = std::make_unique<Engine>(std::move(settings));
  auto* next = GameObject::Create("Main Camera")->AddComponent<CameraBrain>();
  Frame(1.0 / 60.0);
  EXPECT_EQ(next->ActiveCamera(), nullptr) << "the ended engine's cameras are gone";
  // Priority 0 is enough when no other camera is enabled.
  VirtualCamera* own = place("Own", 0, nullptr);
  Frame(1.0 / 60.0);
  EXPECT_EQ(next->ActiveCamera(), own);
}

TEST_F(TouchesTest, AProjectedPointComesBackFromTheScreen) {
  GameObject* main = GameObject::Create("Main Camera");
  auto* cam = main->AddComponent<Camera>();
  main->transform().SetPosition({1, 2, 3});
  main->transform().SetRotation(Quaternion::Euler(20, 35, 0));
  // Turning {0, 0, 5} by the camera's rotation gives the point 5 units straight ahead. It must
  // land on the middle of the 800 x 400 screen, with z holding the distance in front of the
  // camera.
  const Vector3 ahead = main->transform().position() + main->transform().rotation() * Vector3{0, 0, 5};
  const Vector3 centre = cam->WorldToScreenPoint(ahead);
  EXPECT_NEAR(centre.x, 400, 1e-2f);
  EXPECT_NEAR(centre.y, 200, 1e-2f);
  EXPECT_NEAR(centre.z, 5, 1e-4f);
  // Points off the axis make the round trip. The way back needs the z from WorldToScreenPoint,
  // since x and y alone fix only a ray.
  for (const Vector3 p : {Vector3{2, 2, 8}, Vector3{-1, 4, 9}, Vector3{5, 0, 6}}) {
    const Vector3 s = cam->WorldToScreenPoint(p);
    EXPECT_TRUE(ApproxEqual(cam->ScreenToWorldPoint(s), p, 1e-3f));
  }
  const Vector3 behind = main->transform().position() - main->transform().rotation() * Vector3{0, 0, 5};
  // A negative z is what tells a point behind the camera from one in front.
  EXPECT_LT(cam->WorldToScreenPoint(behind).z, 0);
}

}  // namespace
}  // namespace ht::test
