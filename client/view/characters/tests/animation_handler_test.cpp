// The animation handler: what it pushes to its animators every frame, the hiding shrink
// and its commands, the horror's kill-check watchdog, aim retention, the actions that
// belong to one model kind, and weapon swaps.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/foundation/update_manager.h"
#include "client/view/characters/animation_handler.h"
#include "client/view/characters/animator_state_behaviours.h"
#include "client/view/characters/weapon_models.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/recorder.h"
#include "platform/engine/tests/test_engine.h"
#include "simulation/model/commands.h"

namespace ht {
namespace {

// Decodes a sent command with the simulation's own factory and gives it as short text, so that a
// test can compare whole sequences. In "Hide true false" the second word is canExit; a command of
// any other kind reads "other".
std::string Describe(const std::vector<uint8_t>& bytes) {
  auto command = CommandSetup::Factory().Decode(bytes, nullptr);
  auto b = [](bool v) { return v ? "true" : "false"; };
  if (auto* c = dynamic_cast<HideCommand*>(command.get())) return fmt::format("Hide {} {}", b(c->hide), b(c->canExit));
  if (auto* c = dynamic_cast<TransformationCommand*>(command.get()))
    return fmt::format("Transformation {}", b(c->isTransforming));
  if (auto* c = dynamic_cast<GesturingCommand*>(command.get())) return fmt::format("Gesturing {}", b(c->isGesturing));
  return "other";
}

// Loads a controller from the source tree's data folder, so the lengths of its real clips count in
// the timings of tests that let the animator run.
std::shared_ptr<const AnimatorController> Shipped(const char* name) {
  return AnimatorController::Load(std::filesystem::path(HT_SOURCE_DIR) / "data/animators" / (name + std::string(".json")));
}

// A controller of one still state with the given parameters.
std::shared_ptr<const AnimatorController> Probe(const char* parameters) {
  // The single looping state has no transitions, so nothing but the code under test changes the
  // parameters. They are passed in as a JSON array and added after the parse.
  auto d = nlohmann::json::parse(R"({ "controller": "probe", "clips": { "still": 1 },
    "layers": [{ "name": "Base Layer", "defaultState": "Still", "states": [{ "name": "Still", "clip": "still", "loop": true }] }] })");
  d["parameters"] = nlohmann::json::parse(parameters);
  return AnimatorController::Parse(d, "probe.json");
}

class AnimationHandlerTest : public test::EngineTest {
 protected:
  // The update hub is made in the constructor so that it is there before any handler.
  AnimationHandlerTest() { GameObject::Create("App")->AddComponent<UpdateManager>(); }

  // A model under a character root: the weapon models on the middle level, the animator
  // and the handler on the model. `running` false keeps the animator still, so the
  // parameters the handler writes stay readable.
  AnimationHandler* Model(AnimationHandler::Characters kind, bool running) {
    // Each call makes a new character and points the members at it. Earlier characters stay in the
    // scene, and `sent` is shared by all of them.
    root = GameObject::Create("Character");
    GameObject* holder = GameObject::Create("Models", &root->transform());
    weapons = holder->AddComponent<WeaponManager>();
    GameObject* model = GameObject::Create("Model", &holder->transform());
    animator = model->AddComponent<Animator>();
    animator->SetController(Shipped(kind == AnimationHandler::Characters::Kid ? "kid" : "horror"),
                            MakeCharacterStateBehaviour);
    // Stopped before the handler exists, so that no frame can run the state machine on the
    // parameters first.
    animator->SetEnabled(running);
    handler = model->AddComponent<AnimationHandler>();
    // The kind is set before Initialize and must agree with the controller chosen above.
    handler->character = kind;
    handler->isLocal = true;
    // Keeps what the handler sends, as text and in order, in place of a real receiver.
    handler->channel = [this](std::vector<uint8_t> bytes) { sent.push_back(Describe(bytes)); };
    handler->Initialize();
    return handler;
  }
  void Run(float seconds) {
    // The small margin keeps rounding in t from adding a frame: 1/60 s runs exactly one frame and
    // 0.5 s runs thirty.
    for (float t = 0; t < seconds - 1e-4f; t += 1.f / 60) engine->RunFrame(1.0 / 60);
  }
  // Every parameter of the main animator, as text.
  std::map<std::string, float> Parameters() const {
    std::map<std::string, float> out;
    // Parameters that are not floats are read as 0 or 1, so that one map holds them all and two
    // snapshots compare in a single check.
    for (const auto& p : animator->controller()->parameters)
      out[p.name] = p.type == AnimatorParameterType::Float ? animator->GetFloat(p.id) : float(animator->GetBool(p.id));
    return out;
  }

  GameObject* root = nullptr;
  WeaponManager* weapons = nullptr;
  Animator* animator = nullptr;
  AnimationHandler* handler = nullptr;
  std::vector<std::string> sent;
};

TEST_F(AnimationHandlerTest, EveryFramePushesDampedClampedLocomotionToTheModelsAnimators) {
  // The animator stands still, so the values read below are those the handler wrote.
  Model(AnimationHandler::Characters::Kid, false);
  auto backpack = GameObject::Create("Backpack", &root->transform())->AddComponent<Animator>();
  backpack->SetController(Probe(R"([{ "name": "x", "type": "float" }, { "name": "y", "type": "float" }])"));
  auto extra = GameObject::Create("Extra", &root->transform())->AddComponent<Animator>();
  extra->SetController(Probe(R"([{ "name": "horizontal", "type": "float" }, { "name": "vertical", "type": "float" },
                                 { "name": "crouch", "type": "bool" }])"));
  // The same two axes go out under different names: the backpack's probe calls them x and y, the
  // extra's horizontal and vertical.
  handler->backpackAnim = backpack->gameObject();
  handler->extraAnim = extra->gameObject();
  handler->horizontalValue = 2;   // clamped to 1
  handler->verticalValue = -0.5f;
  handler->rotationValue = 3;     // not clamped
  handler->angleValue = 120;      // clamped to 90
  handler->isGrounded = false;
  handler->Crouch(true);

  // One frame is about a sixth of the 0.1 s damping time, so the value has left 0 but is well
  // short of its target 1.
  Run(1.f / 60);
  const float firstStep = animator->GetFloat("horizontal");
  EXPECT_GT(firstStep, 0.f);
  EXPECT_LT(firstStep, 0.5f) << "damped over 0.1 s, not set at once";
  EXPECT_TRUE(animator->GetBool("falling"));
  // Fifteen damping times, enough for the values to settle within the tolerances below. Those are
  // wider for the rotation and the angle, whose targets are larger.
  Run(1.5f);
  EXPECT_NEAR(animator->GetFloat("horizontal"), 1.f, 1e-3f);
  EXPECT_NEAR(animator->GetFloat("vertical"), -0.5f, 1e-3f);
  EXPECT_NEAR(animator->GetFloat("rotationY"), 3.f, 1e-2f);
  EXPECT_NEAR(animator->GetFloat("angle"), 90.f, 0.1f);
  EXPECT_NEAR(backpack->GetFloat("x"), 1.f, 1e-3f);
  EXPECT_NEAR(backpack->GetFloat("y"), -0.5f, 1e-3f);
  EXPECT_NEAR(extra->GetFloat("horizontal"), 1.f, 1e-3f);
  EXPECT_TRUE(extra->GetBool("crouch"));
  EXPECT_TRUE(animator->GetBool("crouch"));
  // The sound engine hears the unclamped speed on the character, once while it holds.
  auto speeds = engine->recorder().Find("sound", "SetRtpcValue");
  // About ninety frames have run by now, so a single call shows that an unchanged speed is not
  // sent again.
  ASSERT_EQ(speeds.size(), 1u);
  EXPECT_EQ(speeds[0].target, "Character");
  EXPECT_EQ(speeds[0].values[0], "CharacterSpeed");
  // The sum of the squares of the unclamped axes, 2 * 2 + 0.5 * 0.5, with no root taken. Clamped
  // axes would give 1.25.
  EXPECT_NEAR(std::stof(speeds[0].values[1]), 4.25f, 1e-4f);
}

TEST_F(AnimationHandlerTest, HidingShrinksAfterItsDelayAndOnlyThenLetsTheKidLeave) {
  Model(AnimationHandler::Characters::Kid, true);
  GameObject* model = handler->gameObject();
  Run(1.3f);  // the spawn clip
  handler->HideIn();
  // Half a second in, hiding has been announced, but the model is still full size and may not
  // leave. At 0.85 s it has shrunk and a second command allows the exit, so the delay must end
  // between these two moments.
  Run(0.5f);
  EXPECT_EQ(sent, std::vector<std::string>{"Hide true false"});
  EXPECT_FLOAT_EQ(model->transform().localScale().x, 1.f);
  Run(0.35f);
  EXPECT_EQ(sent, (std::vector<std::string>{"Hide true false", "Hide true true"}));
  EXPECT_FLOAT_EQ(model->transform().localScale().x, AnimationHandler::kHiddenScale);
  handler->HideOut();
  // Leaving restores the size within a tenth of a second, with no delay like the one on the way
  // in.
  Run(0.1f);
  EXPECT_FLOAT_EQ(model->transform().localScale().x, 1.f);
  EXPECT_EQ(sent.back(), "Hide false false");
  Run(1.f);

  // Out again before the shrink: full size, and the way out was never offered.
  sent.clear();
  handler->HideIn();
  // The first round showed that the shrink comes later than 0.5 s, so at 0.4 s it is still
  // pending. The full second after HideOut gives a shrink that was not cancelled time to show.
  Run(0.4f);
  handler->HideOut();
  Run(1.f);
  EXPECT_FLOAT_EQ(model->transform().localScale().x, 1.f);
  EXPECT_EQ(std::count(sent.begin(), sent.end(), "Hide true true"), 0);
}

TEST_F(AnimationHandlerTest, AHorrorsKillCheckThatOutlivesItsAttackBy2SecondsIsEnded) {
  Model(AnimationHandler::Characters::Horror, false);
  Run(0.5f);
  // Sets up the stuck state by hand: an attack has begun, the kill check is open and the kill flag
  // is up. The trigger is cleared last, so that finding it set later can only be the watchdog's
  // work.
  animator->SetBool("kill", true);
  handler->MeleeAttack(true);
  handler->isKillChecking = true;
  animator->ResetTrigger("endStartAttack");
  // 1.9 s stays just under the limit and the next 0.2 s crosses it, which pins the limit near 2 s
  // without resting on one exact frame.
  Run(1.9f);
  EXPECT_TRUE(animator->GetBool("kill"));
  EXPECT_FALSE(animator->GetBool("endStartAttack"));
  Run(0.2f);
  EXPECT_FALSE(animator->GetBool("kill"));
  EXPECT_TRUE(animator->GetBool("endStartAttack"));
  // Zero stands for no pending attack, the condition the second half of the test starts from.
  EXPECT_EQ(handler->lastBossAttackTime, 0);

  // Without a pending attack the watchdog leaves the animator alone.
  animator->SetBool("kill", true);
  animator->ResetTrigger("endStartAttack");
  // Longer than the limit, so a watchdog that did not ask for a pending attack would have acted by
  // now.
  Run(3.f);
  EXPECT_TRUE(animator->GetBool("kill"));
  EXPECT_FALSE(animator->GetBool("endStartAttack"));
}

TEST_F(AnimationHandlerTest, ARangedAttackRetainsAimForRetainAimTime) {
  Model(AnimationHandler::Characters::Kid, false);
  Run(0.5f);
  EXPECT_FALSE(handler->retainAim());
  handler->RangedAttack();
  // Still readable because the stopped animator takes no transition that could use it up.
  EXPECT_TRUE(animator->GetBool("distanceAttack"));
  // Aim is held after 59 frames and gone after 61. This brackets a retain time of one second and
  // leaves a frame of slack on either side.
  Run(59.f / 60);
  EXPECT_TRUE(handler->retainAim());
  Run(2.f / 60);
  EXPECT_FALSE(handler->retainAim());
}

TEST_F(AnimationHandlerTest, ActionsOfOneModelKindLeaveTheOtherKindsAnimatorAlone) {
  // The kind is that of the model the action is called on, which is the one it does not belong to:
  // the kid's actions run on a horror and the horror's on a kid.
  struct Case {
    AnimationHandler::Characters kind;
    const char* action;
    std::function<void(AnimationHandler&)> call;
  };
  using K = AnimationHandler::Characters;
  const Case cases[] = {
      {K::Horror, "Dead", [](AnimationHandler& h) { h.Dead(); }},
      {K::Horror, "Jump", [](AnimationHandler& h) { h.Jump(); }},
      {K::Horror, "HideIn", [](AnimationHandler& h) { h.HideIn(); }},
      {K::Horror, "Dance", [](AnimationHandler& h) { h.Dance(); }},
      {K::Horror, "InitTransformation", [](AnimationHandler& h) { h.InitTransformation(); }},
      {K::Horror, "AttackMode", [](AnimationHandler& h) { h.AttackMode(AnimationHandler::AttackModes::Gun, 2); }},
      {K::Horror, "RangedAttack", [](AnimationHandler& h) { h.RangedAttack(); }},
      {K::Horror, "InstaDead", [](AnimationHandler& h) { h.InstaDead(1000); }},
      {K::Horror, "DyingState", [](AnimationHandler& h) { h.DyingState(true); }},
      {K::Kid, "Shock", [](AnimationHandler& h) { h.Shock(true); }},
      {K::Kid, "Ability", [](AnimationHandler& h) { h.Ability(); }},
      {K::Kid, "Kill", [](AnimationHandler& h) { h.Kill(true); }},
      {K::Kid, "ForceEndMelee", [](AnimationHandler& h) { h.ForceEndMelee(); }},
  };
  for (const Case& c : cases) {
    // A fresh model for each row, so that a change made by one action cannot hide or cause a
    // failure in the next.
    Model(c.kind, false);
    // Taken before any frame has run, so the handler's ordinary frame work must leave the values
    // alone as well.
    const auto before = Parameters();
    // The warning count runs on across the rows, so it is compared with its value just before the
    // call and not with zero.
    const int64_t warnings = EngineLog::warningCount();
    c.call(*handler);
    // A second of frames brings out delayed effects too, such as the shrink that HideIn starts on
    // a kid only after more than half a second.
    Run(1.f);
    EXPECT_EQ(Parameters(), before) << c.action;
    EXPECT_EQ(EngineLog::warningCount(), warnings) << c.action;
    EXPECT_TRUE(sent.empty()) << c.action;
    EXPECT_FLOAT_EQ(handler->gameObject()->transform().localScale().x, 1.f) << c.action;
  }
}

TEST_F(AnimationHandlerTest, AWeaponSwapPlaysTheChangeUnlessTheKidIsShooting) {
  Model(AnimationHandler::Characters::Kid, false);
  // Shooting holds back only the change animation: the attack mode and the weapon in hand must
  // still switch at once, as the checks below show.
  animator->SetBool("isShooting", true);
  handler->AttackMode(AnimationHandler::AttackModes::Gun, 12);
  EXPECT_FLOAT_EQ(animator->GetFloat("attackModeF"), 1.f);
  EXPECT_FALSE(animator->GetBool("changeWeapon"));
  EXPECT_EQ(weapons->currentMode, AttackMode::Gun);
  EXPECT_EQ(weapons->currentIndex, 12);

  animator->SetBool("isShooting", false);
  handler->AttackMode(AnimationHandler::AttackModes::Gun, 12);  // already in hand
  EXPECT_FALSE(animator->GetBool("changeWeapon"));
  // changeWeapon was still false just above, so this call alone must have set it. The mode value
  // also goes from 1 for the gun back to 0 for melee.
  handler->AttackMode(AnimationHandler::AttackModes::Melee, 0);
  EXPECT_TRUE(animator->GetBool("changeWeapon"));
  EXPECT_EQ(weapons->currentMode, AttackMode::Melee);
  EXPECT_FLOAT_EQ(animator->GetFloat("attackModeF"), 0.f);
}

}  // namespace
}  // namespace ht
