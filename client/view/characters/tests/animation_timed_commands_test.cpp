// Animation-timed commands: the character animators' states switch the model's flags, and
// the local character's model sends one command per change.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "client/view/characters/animation_handler.h"
#include "client/view/characters/animator_state_behaviours.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/tests/test_engine.h"
#include "simulation/model/commands.h"

namespace ht {
namespace {

std::string Describe(const std::vector<uint8_t>& bytes) {
  std::string error;
  auto command = CommandSetup::Factory().Decode(bytes, &error);
  auto b = [](bool v) { return v ? "true" : "false"; };
  if (auto* c = dynamic_cast<HideCommand*>(command.get())) return fmt::format("Hide {} {}", b(c->hide), b(c->canExit));
  if (auto* c = dynamic_cast<MeleeCommand*>(command.get())) return fmt::format("Melee {}", b(c->doingMeleeAttack));
  if (auto* c = dynamic_cast<HorrorCommand*>(command.get())) return fmt::format("Horror {}", b(c->doingSkill));
  if (auto* c = dynamic_cast<TransformationCommand*>(command.get()))
    return fmt::format("Transformation {}", b(c->isTransforming));
  if (auto* c = dynamic_cast<GesturingCommand*>(command.get())) return fmt::format("Gesturing {}", b(c->isGesturing));
  if (auto* c = dynamic_cast<CheckKillCommand*>(command.get()))
    return fmt::format("CheckKill {} {}", b(c->check), b(c->endCheck));
  return "undecodable: " + error;
}

class AnimationTimedCommandsTest : public test::EngineTest {
 protected:
  // The model as the character's models lay it out: the flags on the model root, the
  // animator on a child.
  Animator* Model(std::shared_ptr<const AnimatorController> controller, bool local = true) {
    GameObject* root = GameObject::Create("model");
    flags = root->AddComponent<AnimationHandler>();
    flags->isLocal = local;
    flags->channel = [this](std::vector<uint8_t> bytes) { sent.push_back(Describe(bytes)); };
    animator = GameObject::Create("anim", &root->transform())->AddComponent<Animator>();
    animator->SetController(std::move(controller), MakeCharacterStateBehaviour);
    Frames(0.f);
    return animator;
  }
  static std::shared_ptr<const AnimatorController> Shipped(const char* name) {
    return AnimatorController::Load(std::filesystem::path(HT_SOURCE_DIR) / "data/animators" / (name + std::string(".json")));
  }
  void Frames(float seconds) {
    engine->RunFrame(1.0 / 60);
    for (float t = 1.f / 60; t < seconds - 1e-4f; t += 1.f / 60) engine->RunFrame(1.0 / 60);
  }
  std::string State(int layer = 0) const { return animator->GetCurrentAnimatorStateInfo(layer).name; }

  AnimationHandler* flags = nullptr;
  Animator* animator = nullptr;
  std::vector<std::string> sent;
};

TEST_F(AnimationTimedCommandsTest, KidHidingMeleeAndTransformationFollowTheirStates) {
  Model(Shipped("kid"));
  Frames(1.3f);  // the spawn clip
  ASSERT_EQ(State(), "Locomotion");
  sent.clear();

  animator->SetTrigger("hideIn");
  Frames(1.f / 60);
  EXPECT_EQ(sent, std::vector<std::string>{"Hide true false"});
  EXPECT_TRUE(flags->isHiding());
  Frames(1.f);  // hide-in clip over, hiding loop: still hidden, nothing new
  EXPECT_EQ(State(), "Hiding");
  EXPECT_EQ(sent.size(), 1u);
  animator->SetTrigger("hideOut");
  Frames(1.f / 60);
  EXPECT_EQ(sent, (std::vector<std::string>{"Hide true false", "Hide false false"}));
  Frames(1.f);
  sent.clear();
  // Leaving while still getting in (before the hiding loop) ends the hiding too, once
  // the way out has played.
  animator->SetTrigger("hideIn");
  Frames(0.2f);
  ASSERT_EQ(State(), "HideIn");
  animator->SetTrigger("hideOut");
  Frames(1.f);
  EXPECT_EQ(State(), "Locomotion");
  EXPECT_FALSE(flags->isHiding());
  EXPECT_EQ(sent, (std::vector<std::string>{"Hide true false", "Hide false false"}));
  sent.clear();

  // The melee window is open exactly while the 0.6 s swing plays.
  animator->SetFloat("attackModeF", 0.f);
  animator->SetBool("meleeAttack", true);
  Frames(1.f / 60);
  animator->SetBool("meleeAttack", false);
  EXPECT_EQ(sent, std::vector<std::string>{"Melee true"});
  Frames(0.5f);
  EXPECT_TRUE(flags->isMeleeAttacking());
  Frames(0.15f);
  EXPECT_FALSE(flags->isMeleeAttacking());
  EXPECT_EQ(sent, (std::vector<std::string>{"Melee true", "Melee false"}));
  sent.clear();

  // Invulnerable from the start of the transformation to the end of the way back.
  animator->SetTrigger("initTransform");
  Frames(2.f);
  EXPECT_EQ(State(), "Transformed");
  animator->SetTrigger("endTransform");
  Frames(0.5f);
  EXPECT_TRUE(flags->isTransforming());
  Frames(0.6f);
  EXPECT_EQ(State(), "Locomotion");
  EXPECT_EQ(sent, (std::vector<std::string>{"Transformation true", "Transformation false"}));
}

TEST_F(AnimationTimedCommandsTest, OnlyChangesOfTheLocalModelsFlagsAreSent) {
  Model(Shipped("kid"), /*local=*/false);
  Frames(1.3f);
  animator->SetTrigger("hideIn");
  Frames(0.5f);
  EXPECT_TRUE(flags->isHiding()) << "remote models keep their flags";
  flags->SendHideCommand(true);
  flags->SetGesturing(true);
  EXPECT_TRUE(sent.empty());

  flags->isLocal = true;
  flags->SetMeleeAttacking(true);
  flags->SetMeleeAttacking(true);
  flags->SetMeleeAttacking(false);
  flags->SetGesturing(true);  // already true: nothing
  flags->SetGesturing(false);
  flags->SetHorrorSkill(true);
  flags->SendHideCommand(true);
  EXPECT_EQ(sent, (std::vector<std::string>{"Melee true", "Melee false", "Gesturing false", "Horror true",
                                            "Hide true true"}));
}

TEST_F(AnimationTimedCommandsTest, HorrorKillCheckEndsWithItsState) {
  Model(Shipped("horror"));
  Frames(2.1f);  // spawn: the horror's arrival counts as its transformation
  ASSERT_EQ(State(), "Locomotion");
  EXPECT_EQ(sent, (std::vector<std::string>{"Transformation true", "Transformation false"}));
  sent.clear();
  animator->SetTrigger("meleeAttack");
  Frames(0.5f);  // attack start, then the kill check
  EXPECT_EQ(State(), "CheckKill");
  EXPECT_TRUE(flags->isKillChecking);
  animator->SetTrigger("endStartAttack");
  Frames(1.f / 60);
  EXPECT_FALSE(flags->isKillChecking);
  EXPECT_EQ(sent, (std::vector<std::string>{"Melee true", "Melee false", "CheckKill false true"}));
}

// A small controller for the delayed and inverse windows.
std::shared_ptr<const AnimatorController> WindowController(const char* behaviour) {
  auto d = nlohmann::json::parse(R"({
    "controller": "window", "clips": { "idle": 1, "swing": 1 },
    "parameters": [{ "name": "go", "type": "bool" }],
    "layers": [{ "name": "Base Layer", "defaultState": "Idle", "states": [
      { "name": "Idle", "clip": "idle", "loop": true, "transitions": [{ "to": "Swing", "when": [{ "parameter": "go" }] }] },
      { "name": "Swing", "clip": "swing", "transitions": [{ "to": "Idle", "when": [{ "parameter": "go", "is": false }] }] }] }]
  })");
  d["layers"][0]["states"][1]["behaviours"] = nlohmann::json::array({nlohmann::json::parse(behaviour)});
  return AnimatorController::Parse(d, "window.json");
}

TEST_F(AnimationTimedCommandsTest, DelayedAndInverseWindows) {
  struct Case {
    const char* behaviour;
    float playFor;  // seconds in the state before leaving it
    std::vector<std::string> sent;
  };
  const Case cases[] = {
      // Left before the delay: the exit's change replaces the pending open, nothing is sent.
      {R"({ "kind": "MeleeBehaviour", "delay": 0.1 })", 0.05f, {}},
      {R"({ "kind": "MeleeBehaviour", "delay": 0.1 })", 0.3f, {"Melee true", "Melee false"}},
      {R"({ "kind": "MeleeBehaviour", "entrie": "In" })", 0.3f, {"Melee true"}},
      {R"({ "kind": "HorrorSkillBehaviour", "entrie": "Out", "inverse": true })", 0.3f, {"Horror true"}},
      {R"({ "kind": "IsHidingBehaviour", "outHiding": false })", 0.3f, {"Hide true false"}},
      // Inverse: entering keeps the window closed, leaving opens it.
      {R"({ "kind": "IsTransformationBehaviour", "inverse": true })", 0.3f, {"Transformation true"}},
  };
  for (const auto& c : cases) {
    sent.clear();
    Model(WindowController(c.behaviour));
    animator->SetBool("go", true);
    Frames(c.playFor);
    animator->SetBool("go", false);
    Frames(0.5f);
    EXPECT_EQ(State(), "Idle");
    EXPECT_EQ(sent, c.sent) << c.behaviour << " for " << c.playFor << " s";
  }

  // "Always" holds the window at the inverse value on every update of its state.
  sent.clear();
  Model(WindowController(R"({ "kind": "MeleeBehaviour", "entrie": "Always", "inverse": false })"));
  flags->SetMeleeAttacking(true);
  animator->SetBool("go", true);
  Frames(0.1f);
  EXPECT_EQ(sent, (std::vector<std::string>{"Melee true", "Melee false"}));
}

TEST_F(AnimationTimedCommandsTest, UnknownBehavioursAndBadFieldsAreErrors) {
  for (const char* entry : {R"({ "kind": "MeleBehaviour" })", R"({ "kind": "HorrorSkillBehaviour", "entrie": "Always" })",
                            R"({ "kind": "MeleeBehaviour", "delay": "soon" })"}) {
    GameObject* root = GameObject::Create("model");
    auto* a = root->AddComponent<Animator>();
    EXPECT_THROW(a->SetController(WindowController(entry), MakeCharacterStateBehaviour), AnimatorControllerError)
        << entry;
  }
}

}  // namespace
}  // namespace ht
