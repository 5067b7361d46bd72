// Look-at and aim components: heads and spines turn toward their targets within their
// limits, and the watched pitch becomes the camera pivot's tilt and the aim angle.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <utility>

#include "client/foundation/events_manager.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/look_at.h"
#include "client/view/characters/player_view.h"
#include "client/view/characters/set_angle_with_target.h"
#include "platform/engine/orientation.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"

namespace ht {
namespace {

constexpr double kStep = 0.05;

// Local pitch and yaw of a rotation, degrees within -180..180.
float Folded(float degrees) { return degrees > 180 ? degrees - 360 : degrees; }
float Pitch(const Transform& t) { return Folded(EulerAngles(t.localRotation()).x); }
float Yaw(const Transform& t) { return Folded(EulerAngles(t.localRotation()).y); }

class LookAtTest : public test::EngineTest {
 protected:
  // A model with a head bone, the head's aim pivot at the same place and the point the
  // bone faces one unit in front of the pivot; the same for the spine.
  GameObject* Model(const char* name) {
    GameObject* model = GameObject::Create(name);
    handler = model->AddComponent<AnimationHandler>();
    auto node = [](const char* n, Transform* parent, Vector3 at) {
      Transform* t = &GameObject::Create(n, parent)->transform();
      t->SetLocalPosition(at);
      return t;
    };
    Transform* armature = node("Armature", &model->transform(), {});
    head = node("head.000", armature, {0, 1.6f, 0});
    pivot = node("PH", &model->transform(), {0, 1.6f, 0});
    node("HeadTarget", pivot, {0, 0, 1});
    spine = node("spine.001", armature, {0, 1.1f, 0});
    spinePivot = node("PS", &model->transform(), {0, 1.1f, 0});
    node("SpineTarget", spinePivot, {0, 0, 1});
    target = node("target", nullptr, {});
    lookHead = model->AddComponent<LookAtHead>();
    lookHead->GetPoints();
    lookHead->target = target;
    lookSpine = model->AddComponent<LookAtSpine>();
    lookSpine->target = target;
    lookSpine->work = true;
    return model;
  }
  void Seconds(double s) { engine->RunFrames(static_cast<int>(s / kStep + 0.5), kStep); }
  // How far the head bone's forward is from the direction to where the pivot aims.
  float HeadOffAim() const { return Angle(Forward(*head), Forward(*pivot)); }

  AnimationHandler* handler = nullptr;
  Transform *head = nullptr, *pivot = nullptr, *spine = nullptr, *spinePivot = nullptr, *target = nullptr;
  LookAtHead* lookHead = nullptr;
  LookAtSpine* lookSpine = nullptr;
};

TEST_F(LookAtTest, HeadAndSpineTurnTowardTheTargetWithDampingAndLimits) {
  Model("Kid0000");
  ASSERT_EQ(lookHead->anim, handler);
  ASSERT_NE(lookSpine->sourceTransform, nullptr);  // found when it was created
  target->SetLocalPosition({3, 1.6f, 10});
  const float wantedYaw = 16.70f;  // atan(3 / 10)
  Frame(kStep);
  // Damping 8 over 0.05 s: part of the way in one frame.
  EXPECT_GT(Yaw(*pivot), 1);
  EXPECT_LT(Yaw(*pivot), wantedYaw - 1);
  Seconds(2);
  EXPECT_NEAR(Yaw(*pivot), wantedYaw, 0.1f);
  EXPECT_NEAR(Yaw(*spinePivot), wantedYaw, 0.1f);
  EXPECT_NEAR(Pitch(*spinePivot), -2.74f, 0.1f);  // up from the spine's height: atan(0.5 / |(3, 10)|)
  // The bones face their points on the pivots, so they look where the pivots aim.
  EXPECT_LT(HeadOffAim(), 0.1f);
  EXPECT_LT(Angle(Forward(*spine), Forward(*spinePivot)), 0.1f);

  // Beyond the limits: yaw at most 70, pitch at most 50.
  target->SetLocalPosition({10, -20, 0.5f});
  Seconds(3);
  EXPECT_NEAR(Yaw(*pivot), 70, 0.5f);
  EXPECT_NEAR(Pitch(*pivot), 50, 0.5f);
}

TEST_F(LookAtTest, StatesThatOwnTheBoneMakeThePivotFollowIt) {
  Model("Kid0000");
  target->SetLocalPosition({0, 1.6f, 10});
  head->SetLocalRotation(Quaternion::Euler(20, 30, 0));  // the animated pose
  handler->SetJumping(true);
  Frame(kStep);
  EXPECT_NEAR(Pitch(*pivot), 20, 0.01f);
  EXPECT_NEAR(Yaw(*pivot), 30, 0.01f);
  EXPECT_NEAR(Pitch(*head), 20, 0.01f);  // left as animated
  EXPECT_NEAR(Yaw(*spinePivot), 0, 0.01f);  // the spine bone is unturned
}

TEST_F(LookAtTest, AHorrorModelsHeadNeverMoves) {
  Model("Horror1000");
  handler->character = AnimationHandler::Characters::Horror;
  head->SetLocalRotation(Quaternion::Euler(0, 10, 0));
  target->SetLocalPosition({10, 1.6f, 0});
  Seconds(1);
  EXPECT_NEAR(Yaw(*head), 10, 0.01f);
  EXPECT_NEAR(Yaw(*pivot), 0, 0.01f);
  EXPECT_GT(Yaw(*spinePivot), 60);  // the spine still follows
}

TEST_F(LookAtTest, WhileChangingWeaponTheHeadSnapsToTheTarget) {
  Model("Kid0000");
  target->SetLocalPosition({3, 1.6f, 10});
  handler->isChangingWeapon = true;
  Frame(kStep);
  EXPECT_NEAR(Yaw(*pivot), 16.70f, 0.1f);
  EXPECT_LT(Yaw(*spinePivot), 15);  // the spine keeps its damping
}

TEST_F(LookAtTest, ACrouchingHorrorNamedModelPitchesAtMostFifteenDegrees) {
  struct Case {
    const char* name;
    bool crouch;
    float pitch;
  } cases[] = {{"Kid0000", true, 50}, {"kid_HORROR_skin", false, 50}, {"kid_HORROR_skin", true, 15}};
  for (const Case& c : cases) {
    Model(c.name);
    handler->crouchValue = c.crouch;
    target->SetLocalPosition({0, -20, 10});
    Seconds(2);
    EXPECT_NEAR(Pitch(*pivot), c.pitch, 0.5f) << c.name;
    EXPECT_NEAR(Pitch(*spinePivot), c.pitch, 0.5f) << c.name;
  }
}

TEST_F(LookAtTest, SimpleLookAtFacesItsTargetAndAimHeadFollowsItsOwn) {
  Transform* t = &GameObject::Create("target")->transform();
  t->SetLocalPosition({5, 0, 5});
  auto* look = GameObject::Create("look")->AddComponent<SimpleLookAt>();
  auto* aim = GameObject::Create("aim")->AddComponent<AimHead>();
  aim->transform().SetLocalPosition({1, 2, 3});
  look->target = t;
  Frame(kStep);
  EventsManager::CastUpdate();
  EXPECT_TRUE(ApproxEqual(Forward(look->transform()), {0.7071f, 0, 0.7071f}, 1e-3f));
  // No target: the aim object stays; with one it goes to the target.
  EXPECT_TRUE(ApproxEqual(aim->transform().position(), {1, 2, 3}));
  aim->target = t;
  EventsManager::CastUpdate();
  EXPECT_TRUE(ApproxEqual(aim->transform().position(), {5, 0, 5}));
  // Disabled: no longer ticked.
  aim->SetEnabled(false);
  t->SetLocalPosition({0, 0, 0});
  EventsManager::CastUpdate();
  EXPECT_TRUE(ApproxEqual(aim->transform().position(), {5, 0, 5}));
}

class AimAngleTest : public test::EngineTest {
 protected:
  // The character object: the view at the root with the camera pivot and its target ten
  // units ahead, the model two levels down carrying the aim component.
  AimAngleTest() {
    GameObject* root = GameObject::Create("Character");
    view = root->AddComponent<PlayerView>();
    view->CameraDirection = &GameObject::Create("CameraDirection", &root->transform())->transform();
    view->CameraDirection->SetLocalPosition({0, 1.5f, 0});
    view->TargetDirection = &GameObject::Create("TargetDirection", view->CameraDirection)->transform();
    view->TargetDirection->SetLocalPosition({0, 0, 10});
    GameObject* models = GameObject::Create("Models", &root->transform());
    GameObject* model = GameObject::Create("Kid0000", &models->transform());
    handler = model->AddComponent<AnimationHandler>();
    handler->ready = true;
    aim = model->AddComponent<SetAngleWithTarget>();
    aim->anim = handler;
    aim->clampAngle = 60;
  }
  void Pitch(float degrees) {
    view->currentRotation.Y = FP::FromRaw(static_cast<int64_t>(degrees * 65536));
    EventsManager::CastUpdate();
  }
  PlayerView* view;
  AnimationHandler* handler;
  SetAngleWithTarget* aim;
};

TEST_F(AimAngleTest, TheAimAngleFollowsTheCameraPitch) {
  ASSERT_EQ(aim->playerView, view);  // the grandparent's view
  // Level: the target is at the pivot's height, a little above the aim point's.
  Pitch(0);
  EXPECT_NEAR(handler->angleValue, 1.15f, 0.05f);  // atan(0.2 / 10)

  // Looking up tilts the pivot up and gives a positive angle, looking down a negative
  // one, growing with the pitch.
  Pitch(20);
  EXPECT_NEAR(Folded(EulerAngles(view->CameraDirection->localRotation()).x), -20, 0.01f);
  EXPECT_EQ(aim->targetAngle, -20);
  const float up = handler->angleValue;
  EXPECT_GT(up, 10);
  Pitch(-20);
  const float down = handler->angleValue;
  EXPECT_LT(down, -10);
  Pitch(-40);
  EXPECT_LT(handler->angleValue, down);

  // Beyond the catalogue's clamp angle the pitch is held at the limit.
  Pitch(85);
  EXPECT_NEAR(Folded(EulerAngles(view->CameraDirection->localRotation()).x), -60, 0.01f);
  const float atLimit = handler->angleValue;
  Pitch(60);
  EXPECT_NEAR(handler->angleValue, atLimit, 1e-4f);

  // Not ready: nothing is written.
  handler->ready = false;
  Pitch(0);
  EXPECT_NEAR(handler->angleValue, atLimit, 1e-4f);
}

// The angle is the one the component's own reading gives after any of what it is worked
// out from changed: the model's place or turn, the offset, or the target's place.
TEST_F(AimAngleTest, TheAimAngleFollowsEachOfItsInputs) {
  Transform& model = aim->transform();
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"nothing", [] {}},
      {"model raised", [&] { model.SetLocalPosition({0, 0.5f, 0}); }},
      {"model pitched", [&] { model.SetLocalRotation(Quaternion::Euler(10, 0, 0)); }},
      {"offset", [&] { aim->offset = {0, 0.4f, 0}; }},
      {"target raised", [&] { view->TargetDirection->SetLocalPosition({0, 3, 10}); }},
  };
  Pitch(5);
  for (const auto& [what, change] : changes) {
    SCOPED_TRACE(what);
    change();
    EventsManager::CastUpdate();
    EXPECT_EQ(std::abs(handler->angleValue), std::abs(aim->GetAngle()));
  }
}

}  // namespace
}  // namespace ht
