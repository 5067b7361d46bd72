// The character animation view on a scripted match: the animator parameters, layer
// weights and action windows of the kid model per simulation state, the grounded grace
// time and the step smoke, the heal and death rules, the horror's kill hit and the resync
// of a hidden kid.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "client/foundation/events_manager.h"
#include "client/foundation/update_manager.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/character_animation_view.h"
#include "client/view/characters/character_components.h"
#include "client/view/characters/character_models_manager.h"
#include "client/view/characters/character_vfx_manager.h"
#include "client/view/characters/tests/scripted_match.h"
#include "platform/engine/animator.h"
#include "platform/engine/particle_system.h"
#include "platform/simengine/engine_components.h"
#include "simulation/model/commands.h"
#include "simulation/model/events.h"

namespace ht::test {
namespace {

using Frame_ = ht::Frame;

// Converts to fixed point with 16 fractional bits, rounding to the nearest step: 0.1 becomes
// 6553.6, stored as 6554, or about 0.10009 less a hair. The error is far below the tolerances used
// here.
FP Fp(float v) { return FP::FromRaw(int64_t(std::lround(double(v) * 65536.0))); }

// Plays a match with one kid. Tick 2 creates it, tick 3 announces it to the view, and from tick 4
// on `script` runs once a tick. Tests change the script between runs and then check what the view
// made of the simulation.
class CharacterAnimationViewTest : public ScriptedMatchTest {
 protected:
  CharacterAnimationViewTest() {
    app->AddComponent<UpdateManager>();
    // Reads the member at each call, so the hook gives an empty reference until tick 2 and the kid
    // afterwards.
    MatchViewHooks::Current().localCharacter = [this] { return kid; };
    At(2, [this](Frame_& f) {
      kid = MakeCharacter(f, 1);
      f.Add(kid, Transform3D{});
      CharacterController3D controller;
      // The kid starts on the ground; otherwise the view would show it falling before a test has
      // begun.
      controller.grounded = QBoolean(true);
      f.Add(kid, controller);
    });
    At(3, [this](Frame_& f) {
      // Raised a tick after the creation, since it needs the entity and its spawn point.
      f.Events().Raise<EventInstanceCharacter>(PlayerRef{1}, kid, f.Get<CharacterFields>(kid)->spawnPoint);
    });
    // Each tick moves the kid by the current step.
    for (int32_t tick = 4; tick < 2000; ++tick)
      At(tick, [this](Frame_& f) {
        // The script is looked up on each tick, so a new Move() takes effect from the next one.
        // Without a script the kid keeps its place.
        if (script) script(f);
      });
  }

  // Has to come first in each test, as Handler() is null until the models are built. From tick 3
  // to tick 100 about 1.6 s pass at 60 ticks a second.
  void StartAndSpawn() {
    Start();
    RunTo(100);  // the models are built and the spawn clip is over
    ASSERT_NE(Handler(), nullptr);
  }
  // Follows the path from the view to the common model's handler anew on each call, and gives null
  // while a link of it is not there yet.
  AnimationHandler* Handler() {
    PlayerView* v = ViewOf(kid);
    if (v == nullptr || v->characterModelsManager == nullptr || v->characterModelsManager->CommonModel == nullptr)
      return nullptr;
    return v->characterModelsManager->CommonModel->animationHandler;
  }
  // Has no null check of its own, so it is for use after StartAndSpawn() only.
  Animator* Anim() { return Handler()->anim; }
  float Layer(const char* name) { return Anim()->GetLayerWeight(Anim()->GetLayerIndex(name)); }

  // Per tick: moves the kid by (dx, dz), turns it to `yaw` (+ `turn` a tick), sets grounded.
  void Move(float dx, float dz, float yaw = 0, float turn = 0, bool grounded = true) {
    heading = yaw;
    // The arguments are copied, because the script runs long after Move() has returned, while the
    // heading is a member so that it can add up from tick to tick. The position is moved on from
    // where it is, so a new Move() does not throw the kid back.
    script = [=, this](Frame_& f) {
      auto* t = f.Get<Transform3D>(kid);
      t->position.X = t->position.X + Fp(dx);
      t->position.Z = t->position.Z + Fp(dz);
      // The turn is added before the rotation is written, so the first tick already shows yaw +
      // turn.
      heading += turn;
      // Half the heading in radians, as a quaternion needs it: 90 degrees give 0.785, so the Y and
      // W parts are both 0.707.
      const float half = heading * 3.14159265f / 360.f;
      t->rotation = FPQuaternion{FP{}, Fp(std::sin(half)), FP{}, Fp(std::cos(half))};
      f.Get<CharacterController3D>(kid)->grounded = QBoolean(grounded);
    };
  }
  // Puts the event on the next tick, which has not been simulated yet, and runs that tick, so the
  // view has seen the event on return. The event must be registered before RunTo() passes its
  // tick.
  void Raise(std::function<void(Frame_&)> event) {
    const int32_t at = runner.VerifiedFrame()->Number() + 1;
    At(at, std::move(event));
    RunTo(at);
  }
  void Ticks(int n) { RunTo(runner.VerifiedFrame()->Number() + n); }

  EntityRef kid;
  std::function<void(Frame_&)> script;
  // In degrees; Move() sets it back to its yaw.
  float heading = 0;
};

TEST_F(CharacterAnimationViewTest, AnimatorParametersAndLayersFollowHowTheCharacterMoves) {
  StartAndSpawn();
  struct Case {
    const char* state;
    float dx, dz, yaw, turn;
    float vertical, horizontal;  // the handler's values
    float animVertical;          // the animator's, clamped and damped
    float attackLayer;           // running with the melee weapon lowers the arms' layer
  } cases[] = {
      {"standing", 0, 0, 0, 0, 0, 0, 0, 1},
      {"forward at 6 units/s", 0, 0.1f, 0, 0, 1, 0, 1, 0.1f},
      {"forward at 12 units/s", 0, 0.2f, 0, 0, 2, 0, 1, 0.1f},
      {"facing east, moving east at 6 units/s", 0.1f, 0, 90, 0, 1, 0, 1, 0.1f},
      {"sideways to the right at 3 units/s", 0.05f, 0, 0, 0, 0, 0.5f, 0, 0.1f},
      {"backwards at 3 units/s", 0, -0.05f, 0, 0, -0.5f, 0, -0.5f, 0.1f},
  };
  // The handler's values are the speed divided by 6, seen from the character: 0.2 a tick is 12
  // units/s and gives 2, which the animator clamps to 1. Moving east while facing east is
  // therefore forward, not sideways.
  for (const Case& c : cases) {
    Move(c.dx, c.dz, c.yaw, c.turn);
    // One second is enough for the damping and for the 0.3 s blend of the arms' layer to settle.
    Ticks(60);
    AnimationHandler* h = Handler();
    EXPECT_NEAR(h->verticalValue, c.vertical, 1e-3f) << c.state;
    EXPECT_NEAR(h->horizontalValue, c.horizontal, 1e-3f) << c.state;
    // The tolerance is wider than for the handler's values, because a damped value only comes near
    // its target.
    EXPECT_NEAR(Anim()->GetFloat("vertical"), c.animVertical, 1e-2f) << c.state;
    EXPECT_NEAR(Anim()->GetFloat("horizontal"), std::clamp(c.horizontal, -1.f, 1.f), 1e-2f) << c.state;
    EXPECT_NEAR(Layer("Attack Layer"), c.attackLayer, 1e-3f) << c.state;
    EXPECT_FALSE(Anim()->GetBool("falling")) << c.state;
  }

  // Turning: 45 degrees or more a frame is full turn at once, below the dead zone nothing.
  Move(0, 0, 0, 50);
  Ticks(1);
  EXPECT_FLOAT_EQ(Handler()->rotationValue, 1.f);
  // Move() starts again from yaw 0, so the kid really turns from 50 to -45 in this tick, by -95
  // degrees, and the value is clamped to -1.
  Move(0, 0, 0, -45);
  Ticks(1);
  EXPECT_FLOAT_EQ(Handler()->rotationValue, -1.f);
  Move(0, 0, 0, 0.4f);
  // The second tick turns from 0.4 to 0.8 degrees, and only this small step is what the check
  // sees.
  Ticks(2);  // the first tick turns back from -45
  EXPECT_FLOAT_EQ(Handler()->rotationValue, 0.f);
}

TEST_F(CharacterAnimationViewTest, LeavingTheGroundShowsFallingOnlyAfterTheGraceTime) {
  StartAndSpawn();
  Move(0, 0.1f, 0, 0, false);
  Ticks(4);  // 0.067 s: within the kid's 0.08 s
  EXPECT_FALSE(Anim()->GetBool("falling"));
  Move(0, 0.1f, 0, 0, true);
  Ticks(2);
  EXPECT_FALSE(Anim()->GetBool("falling")) << "landed in time: never falling";
  Move(0, 0.1f, 0, 0, false);
  // 7 ticks are 0.117 s, past the 0.08 s of grace.
  Ticks(7);
  EXPECT_TRUE(Anim()->GetBool("falling"));
  // The parameter comes first; the state needs the transition to play before it can be checked.
  Ticks(30);
  EXPECT_EQ(Anim()->GetCurrentAnimatorStateInfo(0).name, "Fall");
  Move(0, 0, 0, 0, true);
  Ticks(2);
  EXPECT_FALSE(Anim()->GetBool("falling"));
}

TEST_F(CharacterAnimationViewTest, TheStepSmokeRunsWhileGroundedAndStopsOnceTheGraceTimeIsOver) {
  StartAndSpawn();
  CharacterVFXManager* fx = ViewOf(kid)->characterVFXManager;
  ASSERT_EQ(Handler()->vfx, fx);  // the model reaches its character's effects
  ParticleSystem* smoke = fx->stepSmokeVFX;
  EXPECT_TRUE(smoke->isPlaying()) << "standing on the ground since the spawn";
  Move(0, 0.1f, 0, 0, false);
  Ticks(4);  // within the kid's 0.08 s of grace: still on the ground for the view
  EXPECT_TRUE(smoke->isPlaying());
  // 8 ticks in the air make 0.133 s, so the grace is over.
  Ticks(4);
  EXPECT_FALSE(smoke->isPlaying());
  Ticks(30);
  EXPECT_FALSE(smoke->isPlaying()) << "nothing restarts it in the air";
  Move(0, 0.1f, 0, 0, true);
  // Landing has no grace time: a single tick on the ground starts the smoke again.
  Ticks(1);
  EXPECT_TRUE(smoke->isPlaying());
}

TEST_F(CharacterAnimationViewTest, ActionWindowsAndFlagsPerSimulationState) {
  StartAndSpawn();
  Move(0, 0);
  std::vector<std::string> sent;
  // Set after the spawn, so commands of the spawn are not in the list. Bytes that cannot be
  // decoded are kept as "?" and make the comparison at the end fail.
  Handler()->channel = [&](std::vector<uint8_t> bytes) {
    auto command = CommandSetup::Factory().Decode(bytes, nullptr);
    sent.push_back(command ? std::to_string(command->TypeNumber()) : "?");
  };
  struct Case {
    const char* state;
    std::function<void(Frame_&)> event;
    int ticks;
    std::function<bool(AnimationHandler&, Animator&)> holds;
  };
  // The cases build on each other and must stay in this order: each starts in the state the one
  // before left behind. A case without an event only lets more time pass.
  const Case cases[] = {
      {"crouched", [this](Frame_& f) { f.Events().Raise<EventCharacterCrouchState>(kid, QBoolean(true)); }, 5,
       [](AnimationHandler& h, Animator& a) {
         return h.crouchValue && a.GetBool("crouch") && a.GetCurrentAnimatorStateInfo(4).name == "Crouched";
       }},
      {"standing up", [this](Frame_& f) { f.Events().Raise<EventCharacterCrouchState>(kid, QBoolean(false)); }, 5,
       [](AnimationHandler& h, Animator& a) { return !h.crouchValue && a.GetCurrentAnimatorStateInfo(4).name == "Standing"; }},
      {"swinging the melee weapon", [this](Frame_& f) { f.Events().Raise<EventCharacterMeleeAttack>(kid, QBoolean(true)); },
       10, [](AnimationHandler& h, Animator& a) {
         return h.isMeleeAttacking() && a.GetCurrentAnimatorStateInfo(1).name == "MeleeSwing";
       }},
      {"after the swing", [this](Frame_& f) { f.Events().Raise<EventCharacterMeleeAttack>(kid, QBoolean(false)); }, 40,
       [](AnimationHandler& h, Animator&) { return !h.isMeleeAttacking(); }},
      {"aiming", [this](Frame_& f) { f.Events().Raise<EventCharacterAimState>(kid, QBoolean(true)); }, 2,
       [](AnimationHandler& h, Animator&) { return h.isAim; }},
      {"hiding in a closet", [this](Frame_& f) { f.Events().Raise<EventCharacterHideInClosetAction>(kid, EntityRef{}); }, 30,
       [](AnimationHandler& h, Animator& a) {
         // While the way in still plays, the model keeps its full size and only the arms' layer is
         // off; the shrinking belongs to the Hiding state checked next.
         return h.isHiding() && a.GetCurrentAnimatorStateInfo(0).name == "HideIn" &&
                h.ModelObject()->transform().localScale().x == 1.f && a.GetLayerWeight(1) == 0.f;
       }},
      {"shrunk in the closet", nullptr, 30,
       [](AnimationHandler& h, Animator& a) {
         return h.isHiding() && a.GetCurrentAnimatorStateInfo(0).name == "Hiding" &&
                h.ModelObject()->transform().localScale().x == AnimationHandler::kHiddenScale;
       }},
      {"out of the closet", [this](Frame_& f) { f.Events().Raise<EventCharacterHideOutClosetAction>(kid, EntityRef{}); }, 5,
       [](AnimationHandler& h, Animator&) { return !h.isHiding() && h.ModelObject()->transform().localScale().x == 1.f; }},
  };
  for (const Case& c : cases) {
    if (c.event) Raise(c.event);
    // These ticks come on top of the one in which Raise() ran the event.
    Ticks(c.ticks);
    EXPECT_TRUE(c.holds(*Handler(), *Anim())) << c.state;
  }
  // Melee open and closed, hidden (then allowed out once shrunk), and out again.
  const std::string melee = std::to_string(MeleeCommand{}.TypeNumber()), hide = std::to_string(HideCommand{}.TypeNumber());
  // Only the kinds of command and their order are compared, not their flags. Crouching and aiming
  // add nothing to the list.
  EXPECT_EQ(sent, (std::vector<std::string>{melee, melee, hide, hide, hide}));
}

TEST_F(CharacterAnimationViewTest, HealsStandingOnlyAndTheDeathsOfTheRules) {
  StartAndSpawn();
  Move(0, 0.1f);
  Ticks(5);
  Raise([this](Frame_& f) { f.Events().Raise<EventCharacterDoHeal>(kid, FP{}, QBoolean(true), QBoolean(false), 1, 0); });
  EXPECT_FALSE(Handler()->isHealing) << "no heal animation on the move";
  // The second heal is the same event; only the standing still differs.
  Move(0, 0);
  Ticks(5);
  Raise([this](Frame_& f) { f.Events().Raise<EventCharacterDoHeal>(kid, FP{}, QBoolean(true), QBoolean(false), 1, 0); });
  EXPECT_TRUE(Handler()->isHealing);
  EXPECT_TRUE(Handler()->retainAim());

  // A horror's kill hit: the kid's insta-death waits for the end of the horror's kill clip.
  const EntityRef horror{kid.index + 100, 1};
  Raise([this, horror](Frame_& f) { f.Events().Raise<EventBossHitKill>(horror, kid, FP{}); });
  EXPECT_EQ(Handler()->gameObject()->GetComponent<MyCharacterAnimationView>()->lastBossKillerYou.entity, horror);
  EventsManager::CastBossKill(EntityRef{kid.index + 101, 1});  // another horror's clip
  EXPECT_FALSE(Anim()->GetBool("instaDead"));
  EventsManager::CastBossKill(horror);
  EXPECT_TRUE(Anim()->GetBool("instaDead"));
  // The remembered killer is cleared once its clip has ended the wait.
  EXPECT_FALSE(Handler()->gameObject()->GetComponent<MyCharacterAnimationView>()->lastBossKillerYou.entity.IsValid());
}

TEST_F(CharacterAnimationViewTest, AResyncShowsAHiddenKidShrunkInItsHidingPose) {
  // Sets the field without raising the hide event, so the view has played no hiding when the
  // resync comes.
  At(50, [this](Frame_& f) { f.Get<CharacterFields>(kid)->isHide = QBoolean(true); });
  StartAndSpawn();
  std::vector<bool> canExit;
  Handler()->channel = [&](std::vector<uint8_t> bytes) {
    auto command = CommandSetup::Factory().Decode(bytes, nullptr);
    if (auto* h = dynamic_cast<HideCommand*>(command.get())) canExit.push_back(h->canExit);
  };
  auto* view = Handler()->gameObject()->GetComponent<MyCharacterAnimationView>();
  view->OnGameResync(runner);
  // The size is right after a single tick, before the hiding clip could have played.
  Ticks(1);
  EXPECT_FLOAT_EQ(Handler()->ModelObject()->transform().localScale().x, AnimationHandler::kHiddenScale);
  Ticks(2);
  EXPECT_EQ(Anim()->GetCurrentAnimatorStateInfo(0).name, "HideIn");
  // The hiding state began on a model already shrunk: the way out stays open.
  EXPECT_EQ(canExit, (std::vector<bool>{true, true}));
}

}  // namespace
}  // namespace ht::test
