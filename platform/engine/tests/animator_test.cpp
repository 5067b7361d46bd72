// The animator stand-in: state machines from controller data, behaviours' callbacks,
// parameters, layers, clip overrides, bones, and the shipped controllers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"
#include "platform/engine/tests/test_engine.h"
#include "platform/engine/transform.h"

namespace ht {
namespace {

using nlohmann::json;

const json kController = json::parse(R"({
  "controller": "test", "humanoid": true, "bones": { "Head": "head_bone" },
  "clips": { "idle": 1.0, "swing": 0.5, "swing_fast": 0.25, "jump": 0.8, "dead": 2.0 },
  "parameters": [{ "name": "speed", "type": "float" }, { "name": "crouch", "type": "bool" },
                 { "name": "attack", "type": "trigger" }, { "name": "dead", "type": "trigger" },
                 { "name": "count", "type": "int", "default": 3 }],
  "layers": [
    { "name": "Base Layer", "defaultState": "Idle",
      "fromAny": [{ "to": "Dead", "when": [{ "parameter": "dead" }] }],
      "states": [
        { "name": "Idle", "clip": "idle", "loop": true, "transitions": [
            { "to": "Swing", "when": [{ "parameter": "attack" }, { "parameter": "crouch", "is": false }] },
            { "to": "Jump", "when": [{ "parameter": "speed", "greater": 0.5 }] }] },
        { "name": "Swing", "clip": "swing", "transitions": [{ "to": "Idle", "exitTime": 1.0 }] },
        { "name": "Jump", "clip": "jump", "speed": 2,
          "transitions": [{ "to": "Idle", "exitTime": 1.0, "when": [{ "parameter": "speed", "less": 0.5 }] }] },
        { "name": "Dead", "clip": "dead" }] },
    { "name": "Attack Layer", "weight": 0.5, "defaultState": "Empty",
      "states": [{ "name": "Empty", "clip": "idle", "loop": true }] }]
})");

class AnimatorTest : public test::EngineTest {
 protected:
  Animator* Make(const json& description = kController) {
    auto* object = GameObject::Create("model");
    animator = object->AddComponent<Animator>();
    animator->SetController(AnimatorController::Parse(description, "test.json"));
    animator->Advance(0);  // enters the default states
    return animator;
  }
  std::string State(int layer = 0) const { return animator->GetCurrentAnimatorStateInfo(layer).name; }
  Animator* animator = nullptr;
};

TEST_F(AnimatorTest, TransitionsFollowConditionsTriggersAndExitTimes) {
  Make();
  EXPECT_EQ(State(), "Idle");

  // A trigger waits until a transition can use it, and is consumed by it.
  animator->SetBool("crouch", true);
  animator->SetTrigger("attack");
  animator->Advance(0.1f);
  EXPECT_EQ(State(), "Idle");
  animator->SetBool("crouch", false);
  animator->Advance(0.1f);
  EXPECT_EQ(State(), "Swing");
  EXPECT_FALSE(animator->GetBool("attack"));

  // Exit time 1 of a 0.5 s clip: still swinging at 0.45 s, back to idle at 0.5 s.
  animator->Advance(0.45f);
  EXPECT_EQ(State(), "Swing");
  EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.9f, 1e-5);
  animator->Advance(0.05f);
  EXPECT_EQ(State(), "Idle");

  // Float condition; the state's speed 2 plays the 0.8 s clip in 0.4 s, and the exit
  // needs its condition as well.
  animator->SetFloat("speed", 1.f);
  animator->Advance(0.1f);
  EXPECT_EQ(State(), "Jump");
  animator->Advance(0.5f);
  EXPECT_EQ(State(), "Jump") << "exit time reached but speed is not below 0.5";
  animator->SetFloat("speed", 0.f);
  animator->Advance(0.01f);
  EXPECT_EQ(State(), "Idle");

  // Damped writes reach a condition as a plain one does, after updates that fired nothing.
  for (int frame = 0; frame < 3; ++frame) {
    animator->SetFloat("speed", 1.f, 0.1f, 0.01f);
    animator->Advance(0.01f);
  }
  EXPECT_EQ(State(), "Idle");
  for (int frame = 0; frame < 30 && State() == "Idle"; ++frame) {
    animator->SetFloat("speed", 1.f, 0.1f, 0.01f);
    animator->Advance(0.01f);
  }
  EXPECT_EQ(State(), "Jump");
  animator->SetFloat("speed", 0.f);
  animator->Advance(0.5f);
  EXPECT_EQ(State(), "Idle");

  // From any state, but never into the state already playing.
  animator->SetTrigger("dead");
  animator->Advance(0.1f);
  EXPECT_EQ(State(), "Dead");
  animator->SetTrigger("dead");
  animator->Advance(0.1f);
  EXPECT_EQ(State(), "Dead");
  EXPECT_TRUE(animator->GetBool("dead")) << "an unused trigger stays set";
  animator->ResetTrigger("dead");
  EXPECT_FALSE(animator->GetBool("dead"));
}

// Updates that change no parameter a condition reads leave the untimed transitions
// untested; an exit time still counts, the layer's from-any one included, in a state
// whose own transitions have none.
TEST_F(AnimatorTest, ExitTimesFireThroughUpdatesThatChangeNothing) {
  Make(json::parse(R"({
    "controller": "timed", "clips": { "a": 1.0, "b": 1.0 },
    "parameters": [{ "name": "go", "type": "bool" }],
    "layers": [{ "name": "Base Layer", "defaultState": "A",
      "fromAny": [{ "to": "B", "exitTime": 2.0 }],
      "states": [
        { "name": "A", "clip": "a", "transitions": [{ "to": "C", "when": [{ "parameter": "go" }] }] },
        { "name": "B", "clip": "b", "transitions": [{ "to": "C", "when": [{ "parameter": "go" }] }] },
        { "name": "C", "clip": "a", "transitions": [{ "to": "A", "when": [{ "parameter": "go", "is": false }] }] }] }]
  })"));
  for (int step = 0; step < 3; ++step) animator->Advance(0.5f);
  EXPECT_EQ(State(), "A");
  animator->Advance(0.5f);
  EXPECT_EQ(State(), "B") << "the from-any exit time, reached with no parameter changed";
  for (int step = 0; step < 8; ++step) animator->Advance(0.5f);
  EXPECT_EQ(State(), "B") << "never from any state into the one playing";
  animator->SetBool("go", true);
  animator->Advance(0.1f);
  EXPECT_EQ(State(), "C");
  animator->SetBool("go", false);
  animator->Advance(0.1f);
  EXPECT_EQ(State(), "A");
}

struct Recorder : StateMachineBehaviour {
  explicit Recorder(std::vector<std::string>* into, std::string name) : log(into), tag(std::move(name)) {}
  void OnStateEnter(Animator&, const AnimatorStateInfo& i, int) override { log->push_back(tag + " enter " + i.name); }
  void OnStateUpdate(Animator&, const AnimatorStateInfo& i, int) override { log->push_back(tag + " update " + i.name); }
  void OnStateExit(Animator&, const AnimatorStateInfo& i, int) override { log->push_back(tag + " exit " + i.name); }
  void OnStateMove(Animator&, const AnimatorStateInfo& i, int) override { log->push_back(tag + " move " + i.name); }
  std::vector<std::string>* log;
  std::string tag;
};

// Enters only: the defaults of update and move stand.
struct EnterRecorder : StateMachineBehaviour {
  explicit EnterRecorder(std::vector<std::string>* to) : log(to) {}
  void OnStateEnter(Animator&, const AnimatorStateInfo& i, int) override { log->push_back("C enter " + i.name); }
  std::vector<std::string>* log;
};

TEST_F(AnimatorTest, BehavioursAreCalledEnterUpdateMoveExitInOrder) {
  std::vector<std::string> log;
  auto* object = GameObject::Create("model");
  animator = object->AddComponent<Animator>();
  json description = kController;
  // C, between the others, has neither update nor move: theirs are called all the same.
  description["layers"][0]["states"][1]["behaviours"] =
      json::parse(R"([{ "kind": "A" }, { "kind": "C" }, { "kind": "B" }])");
  animator->SetController(AnimatorController::Parse(description, "test.json"),
                          [&](const AnimatorBehaviourDef& d) -> std::unique_ptr<StateMachineBehaviour> {
                            if (d.kind == "C") return std::make_unique<EnterRecorder>(&log);
                            return std::make_unique<Recorder>(&log, d.kind);
                          });
  animator->Advance(0);
  animator->SetTrigger("attack");
  animator->Advance(0.1f);  // Idle -> Swing
  animator->Advance(0.2f);
  animator->Advance(0.3f);  // past the exit time: Swing -> Idle
  EXPECT_EQ(log, (std::vector<std::string>{"A enter Swing", "C enter Swing", "B enter Swing", "A update Swing", "B update Swing",
                                           "A move Swing", "B move Swing", "A update Swing", "B update Swing",
                                           "A move Swing", "B move Swing", "A exit Swing", "B exit Swing"}));

  // A factory that does not know an authored kind is a clear error.
  EXPECT_THROW(
      {
        try {
          animator->SetController(AnimatorController::Parse(description, "test.json"),
                                  [](const AnimatorBehaviourDef&) { return nullptr; });
        } catch (const AnimatorControllerError& e) {
          EXPECT_NE(std::string(e.what()).find("state \"Swing\": no behaviour \"A\""), std::string::npos) << e.what();
          throw;
        }
      },
      AnimatorControllerError);
}

// Notes the state and the hundredths of its normalised time at each update.
struct InfoReader : StateMachineBehaviour {
  explicit InfoReader(std::vector<std::string>* to) : log(to) {}
  void OnStateUpdate(Animator&, const AnimatorStateInfo& i, int) override {
    log->push_back(i.name + " " + std::to_string(std::lround(i.normalizedTime * 100)));
  }
  std::vector<std::string>* log;
};

// Updates without the state info, and may add one that reads it (on its second update).
struct InfoIgnorer : StateMachineBehaviour {
  InfoIgnorer(std::vector<std::string>* to, bool adds) : log(to), addsReader(adds) { IgnoreStateInfo(); }
  void OnStateUpdate(Animator& a, const AnimatorStateInfo&, int) override {
    if (addsReader && ++updates == 2) a.AddBehaviour(0, "Idle", std::make_unique<InfoReader>(log));
  }
  std::vector<std::string>* log;
  bool addsReader;
  int updates = 0;
};

// States whose behaviours all ignore the state info make none for them; a behaviour that
// reads it, added while they run, gets the state's info from its first call on, and after
// the states changed under the ignoring ones.
TEST_F(AnimatorTest, BehavioursThatIgnoreTheStateInfoLeaveItRightForThoseThatReadIt) {
  std::vector<std::string> log;
  auto* object = GameObject::Create("model");
  animator = object->AddComponent<Animator>();
  json description = kController;
  description["layers"][0]["states"][0]["behaviours"] = json::parse(R"([{ "kind": "adds" }])");
  description["layers"][0]["states"][1]["behaviours"] = json::parse(R"([{ "kind": "ignores" }])");
  animator->SetController(AnimatorController::Parse(description, "test.json"),
                          [&](const AnimatorBehaviourDef& d) -> std::unique_ptr<StateMachineBehaviour> {
                            return std::make_unique<InfoIgnorer>(&log, d.kind == "adds");
                          });
  animator->Advance(0);
  animator->Advance(0.25f);  // the reader is added and called at once
  EXPECT_EQ(log, (std::vector<std::string>{"Idle 25"}));
  animator->Advance(0.5f);
  animator->SetTrigger("attack");
  animator->Advance(0.1f);   // Idle -> Swing, whose behaviour ignores the info
  animator->Advance(0.25f);
  EXPECT_EQ(State(), "Swing");
  animator->Advance(0.25f);  // at the exit time: back to Idle
  EXPECT_EQ(State(), "Idle");
  EXPECT_EQ(log, (std::vector<std::string>{"Idle 25", "Idle 75", "Idle 0"}));
}

TEST_F(AnimatorTest, ClipOverrideSwapsTheClipOfARunningState) {
  Make();
  animator->SetTrigger("attack");
  animator->Advance(0.1f);
  animator->Advance(0.1f);
  ASSERT_EQ(State(), "Swing");
  animator->OverrideClip("swing", "swing_fast");
  auto info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(info.clip, "swing_fast");
  EXPECT_FLOAT_EQ(info.length, 0.25f);
  EXPECT_NEAR(info.normalizedTime, 0.4f, 1e-5);
  animator->Advance(0.15f);  // 0.25 s in: the short clip has ended
  EXPECT_EQ(State(), "Idle");
  EXPECT_THROW(animator->OverrideClip("swing", "missing"), AnimatorControllerError);
  animator->ClearClipOverrides();
  animator->SetTrigger("attack");
  animator->Advance(0.1f);
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0.5f);

  // A clip from outside the controller plays with its own length.
  animator->OverrideClip("swing", AnimationClip{"dance_long", 2.0f});
  info = animator->GetCurrentAnimatorStateInfo(0);
  EXPECT_EQ(info.clip, "dance_long");
  EXPECT_FLOAT_EQ(info.length, 2.0f);
  animator->Advance(1.0f);
  EXPECT_EQ(State(), "Swing") << "the half-second clip would have ended";
  animator->OverrideClip("swing", AnimationClip{"dance_long", 4.0f});  // the same clip, a new length
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 4.0f);
  for (const AnimationClip& bad : {AnimationClip{"x", 0}, AnimationClip{"x", -1}, AnimationClip{"x", std::nanf("")}})
    EXPECT_THROW(animator->OverrideClip("swing", bad), AnimatorControllerError) << bad.length;
  EXPECT_THROW(animator->OverrideClip("missing", AnimationClip{"x", 1}), AnimatorControllerError);
  animator->OverrideClip("swing", AnimationClip{"swing_fast", 9});
  EXPECT_FLOAT_EQ(animator->GetCurrentAnimatorStateInfo(0).length, 0.25f) << "the controller's clip keeps its length";
}

TEST_F(AnimatorTest, ParametersByIdOrNameDampingAndLayerWeights) {
  Make();
  const int32_t speed = StringToHash("speed");
  animator->SetFloat(speed, 0.25f);
  EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.25f);
  EXPECT_EQ(animator->GetInteger("count"), 3);
  // Wrong type and missing names are ignored.
  animator->SetBool("speed", true);
  animator->SetFloat("nothing", 2.f);
  EXPECT_FLOAT_EQ(animator->GetFloat("speed"), 0.25f);
  EXPECT_FALSE(animator->HasParameter(StringToHash("nothing")));

  // Damped writes approach the target without passing it; damping 0 jumps.
  animator->SetFloat(speed, 0.f);
  float previous = 0;
  for (int i = 0; i < 60; ++i) {
    animator->SetFloat(speed, 1.f, 0.1f, 1.f / 60);
    float now = animator->GetFloat(speed);
    EXPECT_GE(now, previous);
    EXPECT_LE(now, 1.f);
    previous = now;
  }
  EXPECT_GT(previous, 0.99f);
  float early = 0;
  animator->SetFloat(speed, 0.f);
  animator->SetFloat(speed, 1.f, 0.1f, 1.f / 60);
  early = animator->GetFloat(speed);
  EXPECT_GT(early, 0.f);
  EXPECT_LT(early, 0.2f);
  animator->SetFloat(speed, -1.f, 0.f, 1.f / 60);
  EXPECT_FLOAT_EQ(animator->GetFloat(speed), -1.f);

  int attack = animator->GetLayerIndex("Attack Layer");
  ASSERT_EQ(attack, 1);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(attack), 0.5f);
  animator->SetLayerWeight(attack, 1.5f);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(attack), 1.f);
  animator->SetLayerWeight(attack, -1.f);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(attack), 0.f);
  animator->SetLayerWeight(0, 0.f);
  EXPECT_FLOAT_EQ(animator->GetLayerWeight(0), 1.f) << "the base layer always plays fully";
  EXPECT_EQ(animator->GetLayerIndex("Head Layer"), -1);
}

TEST_F(AnimatorTest, ManyParametersEachKeepTheirOwnValue) {
  // Enough parameters that their ids share table slots: each write and read by id lands
  // on its own parameter, and a name never declared is missing however full the table.
  json description = kController;
  constexpr int kCount = 150;
  for (int i = 0; i < kCount; ++i)
    description["parameters"].push_back({{"name", "p" + std::to_string(i)}, {"type", "int"}, {"default", i}});
  Make(description);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(animator->GetInteger(StringToHash("p" + std::to_string(i))), i);
  for (int i = 0; i < kCount; ++i) animator->SetInteger(StringToHash("p" + std::to_string(i)), 1000 + 7 * i);
  for (int i = 0; i < kCount; ++i) EXPECT_EQ(animator->GetInteger("p" + std::to_string(i)), 1000 + 7 * i) << i;
  for (int i = kCount; i < 4 * kCount; ++i) EXPECT_FALSE(animator->HasParameter(StringToHash("p" + std::to_string(i)))) << i;
}

// Animators of one controller share how their parameters are found, never their values;
// the same controller parsed again, one with the same names in another order, or with one
// more, finds each in its own place.
TEST_F(AnimatorTest, AnimatorsOfLikeControllersKeepTheirOwnParameters) {
  json reordered = kController;
  std::reverse(reordered["parameters"].begin(), reordered["parameters"].end());
  json more = kController;
  more["parameters"].push_back({{"name", "extra"}, {"type", "float"}, {"default", 2}});
  Animator* first = Make();
  Animator* second = Make();
  Animator* parsedAgain = Make(kController);
  Animator* reversed = Make(reordered);
  Animator* longer = Make(more);
  const std::vector<Animator*> all = {first, second, parsedAgain, reversed, longer};
  for (size_t i = 0; i < all.size(); ++i) {
    all[i]->SetInteger("count", int(10 + i));
    all[i]->SetBool("crouch", i % 2 == 0);
    all[i]->SetFloat("speed", float(i) / 4);
  }
  for (size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i]->GetInteger("count"), int(10 + i)) << i;
    EXPECT_EQ(all[i]->GetBool("crouch"), i % 2 == 0) << i;
    EXPECT_EQ(all[i]->GetFloat("speed"), float(i) / 4) << i;
    EXPECT_EQ(all[i]->GetFloat("extra"), all[i] == longer ? 2.f : 0.f) << i;
    EXPECT_EQ(all[i]->HasParameter(StringToHash("extra")), all[i] == longer) << i;
  }
  // The transitions read their own animator's values through the shared places too.
  reversed->SetTrigger("attack");
  reversed->Advance(0.1f);
  first->Advance(0.1f);
  EXPECT_EQ(reversed->GetCurrentAnimatorStateInfo(0).name, "Swing");
  EXPECT_EQ(first->GetCurrentAnimatorStateInfo(0).name, "Idle");
}

// A controller whose parameters changed after it was parsed is refused until it is
// indexed again, and then finds the new one.
TEST_F(AnimatorTest, AControllerChangedAfterParsingIsRefusedUntilIndexedAgain) {
  auto changed = std::make_shared<AnimatorController>(*AnimatorController::Parse(kController, "test.json"));
  AnimatorParameterDef extra;
  extra.name = "extra";
  extra.id = StringToHash(extra.name);
  extra.defaultValue = 3;
  changed->parameters.push_back(extra);
  animator = GameObject::Create("model")->AddComponent<Animator>();
  EXPECT_THROW(animator->SetController(changed), AnimatorControllerError);
  changed->IndexParameters();
  animator->SetController(changed);
  EXPECT_EQ(animator->GetFloat("extra"), 3.f);
  EXPECT_EQ(animator->GetFloat("speed"), 0.f);
}

TEST_F(AnimatorTest, HumanoidBonesAndBlendShapes) {
  Make();
  auto* hips = GameObject::Create("Hips", &animator->transform());
  auto* head = GameObject::Create("head_bone", &hips->transform());
  EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Hips), &hips->transform());
  EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::Head), &head->transform()) << "mapped name";
  EXPECT_EQ(animator->GetBoneTransform(HumanBodyBones::LeftHand), nullptr);

  auto* face = head->AddComponent<SkinnedMeshRenderer>();
  face->blendShapeNames = {"Blink", "Smile"};
  int smile = face->GetBlendShapeIndex("Smile");
  ASSERT_EQ(smile, 1);
  face->SetBlendShapeWeight(smile, 60);
  EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(smile), 60);
  EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(0), 0);
  face->SetBlendShapeWeight(smile, 140);
  EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(smile), 100);
  face->SetBlendShapeWeight(0, -5);
  EXPECT_FLOAT_EQ(face->GetBlendShapeWeight(0), 0);
  face->SetBlendShapeWeight(7, 50);  // no such shape
  EXPECT_EQ(face->GetBlendShapeIndex("Frown"), -1);
}

TEST(AnimatorControllerData, MalformedControllersNameTheFault) {
  struct Case {
    const char* patch;  // JSON merge patch onto the fixture
    const char* fault;
  };
  const Case cases[] = {
      {R"({"controller": null})", "missing \"controller\""},
      {R"({"clips": {"swing": 0}})", "clip \"swing\" needs a positive length"},
      {R"({"parameters": [{"name": "a", "type": "vector"}]})", "unknown type \"vector\""},
      {R"({"parameters": [{"name": "a", "type": "bool"}, {"name": "a", "type": "bool"}]})", "duplicate parameter \"a\""},
      {R"({"layers": []})", "layers: expected a non-empty list"},
  };
  for (const auto& c : cases) {
    json description = kController;
    description.merge_patch(json::parse(c.patch));
    try {
      AnimatorController::Parse(description, "bad.json");
      ADD_FAILURE() << c.patch << " was accepted";
    } catch (const AnimatorControllerError& e) {
      std::string what = e.what();
      EXPECT_EQ(what.rfind("bad.json: ", 0), 0u) << what;
      EXPECT_NE(what.find(c.fault), std::string::npos) << what;
    }
  }
  // Faults inside states and transitions.
  struct StateCase {
    const char* pointer;
    const char* value;
    const char* fault;
  };
  const StateCase stateCases[] = {
      {"/layers/0/states/0/transitions/0/to", R"("Nowhere")", "unknown state \"Nowhere\""},
      {"/layers/0/states/0/transitions/0/when/0/parameter", R"("missing")", "unknown parameter \"missing\""},
      {"/layers/0/states/0/transitions/0/when/1", R"({"parameter": "crouch", "greater": 1})", "\"crouch\" is not a number parameter"},
      {"/layers/0/states/0/transitions/1/when/0", R"({"parameter": "speed", "is": true})", "needs \"greater\" or \"less\""},
      {"/layers/0/states/1/transitions/0", R"({"to": "Idle"})", "needs conditions or an exit time"},
      {"/layers/0/states/1/clip", R"("nope")", "unknown clip \"nope\""},
      {"/layers/0/states/2/name", R"("Idle")", "duplicate state"},
      {"/layers/0/defaultState", R"("Gone")", "unknown default state \"Gone\""},
      {"/layers/1/weight", "2", "\"weight\" must be within 0..1"},
  };
  for (const auto& c : stateCases) {
    json description = kController;
    description[json::json_pointer(c.pointer)] = json::parse(c.value);
    try {
      AnimatorController::Parse(description, "bad.json");
      ADD_FAILURE() << c.pointer << " was accepted";
    } catch (const AnimatorControllerError& e) {
      EXPECT_NE(std::string(e.what()).find(c.fault), std::string::npos) << c.pointer << ": " << e.what();
    }
  }
}

TEST(AnimatorControllerData, ShippedControllersLoadWithTheHandlersParameters) {
  auto controllers = AnimatorController::LoadFolder(std::filesystem::path(HT_SOURCE_DIR) / "data/animators");
  ASSERT_EQ(controllers.count("kid"), 1u);
  ASSERT_EQ(controllers.count("horror"), 1u);
  const auto& kid = *controllers["kid"];
  for (const char* name : {"horizontal", "vertical", "rotationY", "angle", "falling", "crouch", "attackModeF",
                           "attackSpeed", "meleeAttack", "distanceAttack", "noAmmo", "forceEndAttack", "isShooting",
                           "jumpingWeight", "jump", "dead", "instaDead", "horrorId", "hideIn", "hideOut",
                           "hideOutNoOxygen", "hideOpen", "endRecover", "initTransform", "endTransform", "init",
                           "dance", "gesture", "forceEndGesture", "changeWeapon", "dying", "helpingDying"})
    EXPECT_GE(kid.FindParameter(name), 0) << "kid lacks " << name;
  const auto& horror = *controllers["horror"];
  for (const char* name : {"horizontal", "vertical", "rotationY", "falling", "crouch", "meleeAttack", "hideOpen",
                           "endTransform", "init", "shock", "ability", "kill", "endStartAttack"})
    EXPECT_GE(horror.FindParameter(name), 0) << "horror lacks " << name;
  EXPECT_EQ(horror.parameters[horror.FindParameter("meleeAttack")].type, AnimatorParameterType::Trigger);
  EXPECT_EQ(kid.parameters[kid.FindParameter("meleeAttack")].type, AnimatorParameterType::Bool);
  for (const char* layer : {"Attack Layer", "Aim Layer", "Head Layer", "Crouch Layer"})
    EXPECT_GE(kid.FindLayer(layer), 0) << layer;
  EXPECT_GE(horror.FindLayer("Stun Layer"), 0);

  // A file that is not JSON names itself.
  auto dir = std::filesystem::temp_directory_path() / ("ht-animators-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "broken.json") << "{ \"controller\": ";
  try {
    AnimatorController::LoadFolder(dir);
    ADD_FAILURE() << "broken file accepted";
  } catch (const AnimatorControllerError& e) {
    EXPECT_NE(std::string(e.what()).find("broken.json: not valid JSON"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace ht
