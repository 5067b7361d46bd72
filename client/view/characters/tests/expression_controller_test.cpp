// Facial expressions: blend-shape fades per frame, dropped changes, and the animator's
// expression behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "client/view/characters/animator_state_behaviours.h"
#include "client/view/characters/expression_controller.h"
#include "platform/engine/animator.h"
#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"
#include "platform/engine/tests/test_engine.h"

namespace ht {
namespace {

using Expressions = ExpressionController::Expressions;

// Drives expression changes on a small model and checks blend-shape weights, usually frame by
// frame. The fixture puts the controller on the model and the three-shape renderer on a child. A
// change takes its first step inside SetCurrentExpression and the rest as the engine runs frames,
// so tests step frames by hand or call FramesUntilDone before reading final weights. Requests made
// while a change runs are not queued, so the tests let one finish before expecting the next to
// show. The last tests fill the table from shape names and request expressions through animator
// states.
class ExpressionTest : public test::EngineTest {
 protected:
  ExpressionTest() {
    GameObject* model = GameObject::Create("model");
    face = GameObject::Create("face", &model->transform())->AddComponent<SkinnedMeshRenderer>();
    face->blendShapeNames = {"normal", "scare", "happy"};
    controller = model->AddComponent<ExpressionController>();
    controller->skinnedMeshRenderer = face;
    // Epic points at shape 9 while the mesh has only shapes 0 to 2, which gives the tests an
    // expression with a table entry but no shape behind it.
    controller->expresssions = {{Expressions::Normal, 0}, {Expressions::Scare, 1}, {Expressions::Happy, 2},
                                {Expressions::Epic, 9}};
    // The animator sits on a child of the model, beside the face. The state behaviour is handed no
    // controller by the test, so it has to find the one on the model from here.
    animatorObject = GameObject::Create("anim", &model->transform());
  }
  // Frames until the running change ends; returns how many.
  int FramesUntilDone() {
    // Returns 0 when nothing is running. The cap of 1000 turns a change that never ends into a
    // failed count or weight check instead of a test that hangs.
    int frames = 0;
    while (controller->expressionWorking() && frames < 1000) {
      engine->RunFrame(1.0 / 60);
      ++frames;
    }
    return frames;
  }
  float W(int shape) const { return face->GetBlendShapeWeight(shape); }

  SkinnedMeshRenderer* face = nullptr;
  ExpressionController* controller = nullptr;
  GameObject* animatorObject = nullptr;
};

TEST_F(ExpressionTest, ChangesFadeOutThenInAndDropWhatComesDuringOne) {
  // Scare starts full although the current expression is still Normal, so shape 1 is at 100 for
  // the second change to fade out.
  face->SetBlendShapeWeight(1, 100);
  controller->SetCurrentExpression(Expressions::Scare);  // fades normal (0) out at once, fades scare in
  FramesUntilDone();
  // At speed 2 each fade takes 100 / 2 = 50 steps.
  controller->speed = 2;
  controller->SetCurrentExpression(Expressions::Happy);
  EXPECT_TRUE(controller->expressionWorking());
  // Asked while the change runs: dropped, though the value is kept.
  controller->SetCurrentExpression(Expressions::Normal);
  // From here the stored value and the face disagree: the value says Normal while the running
  // change goes on towards Happy. The checks below depend on that split.
  EXPECT_EQ(controller->currentExpression(), Expressions::Normal);
  int frames = FramesUntilDone();
  // The first of the 100 steps happens inside the call, 99 frames do the others, and one more
  // frame ends the change, so the frame count equals the step count.
  EXPECT_EQ(frames, 100) << "50 frames down, 50 up";
  EXPECT_FLOAT_EQ(W(1), 0);
  EXPECT_FLOAT_EQ(W(2), 100);
  EXPECT_FLOAT_EQ(W(0), 0) << "the dropped change never ran";
  // The value has been Normal since the dropped request, so this counts as no change and Happy
  // stays on the face. Asking again for a dropped expression does not bring it back.
  controller->SetCurrentExpression(Expressions::Normal);  // same value again: nothing
  EXPECT_FALSE(controller->expressionWorking());

  // An entry past the mesh's shapes only fades the old one out.
  controller->SetCurrentExpression(Expressions::Epic);
  // The fade-out follows the stored value, not what the face shows. It works on shape 0 for
  // Normal, so Happy on shape 2 is left untouched at 100.
  FramesUntilDone();
  EXPECT_FLOAT_EQ(W(2), 100) << "from Normal (shape 0, already 0) to a missing shape";
  controller->SetCurrentExpression(Expressions::Happy);  // Epic -> Happy: shape 9 skipped, 2 stays full
  FramesUntilDone();
  EXPECT_FLOAT_EQ(W(2), 100);
}

TEST_F(ExpressionTest, WeightsStepBySpeedAtTheEndOfEachFrame) {
  // Normal (shape 0 full) to Happy at speed 25: four frames down, four up; each row is the
  // weights after that many frames.
  face->SetBlendShapeWeight(0, 100);
  // Speed is the weight moved per step, so 100 / 25 gives four steps for each fade.
  controller->speed = 25;
  controller->SetCurrentExpression(Expressions::Happy);
  struct Row {
    int frame;
    float normal, happy;
  };
  // Row 0 already shows 75 because the first step is taken during the call. Rows 3 and 4 show that
  // the fade-in waits until the old shape has reached 0, so the two shapes never overlap.
  const Row rows[] = {{0, 75, 0}, {1, 50, 0}, {2, 25, 0}, {3, 0, 0}, {4, 0, 25},
                      {5, 0, 50}, {6, 0, 75}, {7, 0, 100}};
  for (const Row& row : rows) {
    // Row 0 is checked before any frame runs; each later row advances exactly one frame, so the
    // rows must stay in order without gaps.
    if (row.frame > 0) engine->RunFrame(1.0 / 60);
    EXPECT_FLOAT_EQ(W(0), row.normal) << "after frame " << row.frame;
    EXPECT_FLOAT_EQ(W(2), row.happy) << "after frame " << row.frame;
  }
  EXPECT_TRUE(controller->expressionWorking()) << "ends on the frame after the last step";
  engine->RunFrame(1.0 / 60);
  EXPECT_FALSE(controller->expressionWorking());

  // A step that is not a whole fraction of 100 still lands on the bounds.
  controller->speed = 30;
  controller->SetCurrentExpression(Expressions::Scare);
  EXPECT_EQ(FramesUntilDone(), 8) << "4 down (70, 40, 10, 0), 4 up (30, 60, 90, 100)";
  EXPECT_FLOAT_EQ(W(2), 0);
  EXPECT_FLOAT_EQ(W(1), 100);
}

TEST_F(ExpressionTest, SpeedThatCannotFadeChangesAtOnceAndLaterChangesStillRun) {
  face->SetBlendShapeWeight(0, 100);
  // Speeds of zero, below zero and NaN can never bring a weight to its bound by stepping. The
  // three runs share one controller, so a change stuck at one speed would also block the next.
  for (float speed : {0.f, -3.f, std::nanf("")}) {
    controller->speed = speed;
    // Alternates between Happy and Scare, because asking for the current expression does nothing.
    // Starting at Normal, the runs show Happy, Scare and Happy again.
    Expressions next = controller->currentExpression() == Expressions::Happy ? Expressions::Scare : Expressions::Happy;
    int shown = next == Expressions::Happy ? 2 : 1;
    controller->SetCurrentExpression(next);
    EXPECT_LE(FramesUntilDone(), 2) << "speed " << speed;
    EXPECT_FLOAT_EQ(W(shown), 100) << "speed " << speed;
    // Checks that the previous expression was cleared too: in the second run shape 2 must have
    // gone from 100 back to 0 while shape 1 went up.
    for (int other : {0, 1, 2})
      if (other != shown) EXPECT_FLOAT_EQ(W(other), 0) << "speed " << speed << " shape " << other;
  }
}

TEST_F(ExpressionTest, ChangeCutShortByDeactivationDoesNotBlockTheNext) {
  face->SetBlendShapeWeight(0, 100);
  // At speed 10 the call takes shape 0 to 90 and the single frame below takes it to 80, where the
  // deactivation stops it.
  controller->speed = 10;
  controller->SetCurrentExpression(Expressions::Scare);
  engine->RunFrame(1.0 / 60);
  controller->gameObject()->SetActive(false);  // the model is hidden mid-change
  // A frame passes while the model is inactive. The fade must not advance in it, or shape 0 would
  // end below 80.
  engine->RunFrame(1.0 / 60);
  controller->gameObject()->SetActive(true);
  EXPECT_FALSE(controller->expressionWorking());
  // The stored value is already Scare, so this change fades out shape 1, which never rose, and
  // nothing brings shape 0 down from 80.
  controller->SetCurrentExpression(Expressions::Happy);
  EXPECT_TRUE(controller->expressionWorking());
  FramesUntilDone();
  EXPECT_FLOAT_EQ(W(0), 80) << "the cut-short fade stays where it stopped; the next one starts from Scare";
  EXPECT_FLOAT_EQ(W(2), 100);
}

TEST_F(ExpressionTest, FaceWithoutRendererStartsNothingAndTestSwitchAppliesOnce) {
  // Without a renderer the request still stores its value but starts no change, so
  // expressionWorking stays false instead of sticking at true.
  controller->skinnedMeshRenderer = nullptr;
  controller->SetCurrentExpression(Expressions::Scare);
  EXPECT_FALSE(controller->expressionWorking());
  EXPECT_EQ(controller->currentExpression(), Expressions::Scare);

  controller->skinnedMeshRenderer = face;
  // One step covers the whole range at this speed.
  controller->speed = 100;
  controller->testExpression = Expressions::Happy;
  // The switch is picked up during the next frame and cleared in the same pass, so it applies
  // testExpression once rather than on every frame.
  controller->change = true;
  engine->RunFrame(1.0 / 60);
  EXPECT_FALSE(controller->change);
  EXPECT_EQ(controller->currentExpression(), Expressions::Happy);
  FramesUntilDone();
  EXPECT_FLOAT_EQ(W(2), 100);
}

// The table is filled by GetReferences, which has to find the face two levels below the head
// before it can read any shape names.
TEST_F(ExpressionTest, HeadControllerBuildsItsTableFromShapeNames) {
  GameObject* head = GameObject::Create("head");
  GameObject* mesh = GameObject::Create("Armature", &head->transform());
  auto* headFace = GameObject::Create(HeadBlendShapeController::kFaceNode, &mesh->transform())
                       ->AddComponent<SkinnedMeshRenderer>();
  headFace->meshName = "head_mesh";
  // Capitals and the order of the shapes are mixed on purpose. SCARE_open and Scared_hard both
  // match Scare, while Blink and mouth match nothing and get no entry.
  headFace->blendShapeNames = {"Blink", "SCARE_open", "happy_smile", "Scared_hard", "mouth", "epic_glow"};
  auto* head_controller = head->AddComponent<HeadBlendShapeController>();
  head_controller->GetReferences();
  EXPECT_EQ(head_controller->skinnedMeshRenderer, headFace);
  EXPECT_EQ(head_controller->skinnedMesh, "head_mesh");
  std::vector<std::pair<Expressions, int>> table;
  // Copied into pairs so one comparison covers every entry together with its order.
  for (const auto& e : head_controller->expresssions) table.emplace_back(e.expression, e.index);
  const std::vector<std::pair<Expressions, int>> expected = {
      {Expressions::Scare, 1}, {Expressions::Scare, 3}, {Expressions::Happy, 2}, {Expressions::Epic, 5}};
  EXPECT_EQ(table, expected) << "value order, then shape order; case ignored";
  EXPECT_EQ(head_controller->GetExpressionIndex(Expressions::Scare), 1) << "the first entry wins";
  // An expression without an entry gives index 0, the same answer as a real entry for shape 0.
  // Callers cannot tell the two apart by the index; here it is Blink.
  EXPECT_EQ(head_controller->GetExpressionIndex(Expressions::Pain), 0) << "none: shape 0";

  head_controller->speed = 50;
  head_controller->SetCurrentExpression(Expressions::Happy);
  // At speed 50 a full fade takes two steps, so five frames are enough, and the bound keeps a
  // stuck change from looping forever.
  for (int i = 0; i < 5 && head_controller->expressionWorking(); ++i) engine->RunFrame(1.0 / 60);
  EXPECT_FLOAT_EQ(headFace->GetBlendShapeWeight(2), 100);

  // A head without that face keeps nothing, so changes do nothing.
  auto* bare = GameObject::Create("bare")->AddComponent<HeadBlendShapeController>();
  // An entry is put in first so the check below can tell a table that was cleared from one that
  // was never filled.
  bare->expresssions = {{Expressions::Happy, 3}};
  bare->GetReferences();
  EXPECT_EQ(bare->skinnedMeshRenderer, nullptr);
  EXPECT_TRUE(bare->expresssions.empty());
  bare->SetCurrentExpression(Expressions::Happy);
  EXPECT_FALSE(bare->expressionWorking());
}

TEST_F(ExpressionTest, StateBehaviourShowsTheExpressionWhileItsStatePlays) {
  // Scared gives no isOut and Stays sets it to false, which covers both ways of leaving a state.
  // Each bool leads out of Idle when true and back when false.
  auto d = nlohmann::json::parse(R"({
    "controller": "face", "clips": { "idle": 1 },
    "parameters": [{ "name": "go", "type": "bool" }, { "name": "stay", "type": "bool" }],
    "layers": [{ "name": "Base Layer", "defaultState": "Idle", "states": [
      { "name": "Idle", "clip": "idle", "loop": true, "transitions": [{ "to": "Scared", "when": [{ "parameter": "go" }] },
                                                          { "to": "Stays", "when": [{ "parameter": "stay" }] }] },
      { "name": "Scared", "clip": "idle", "behaviours": [{ "kind": "ExpressionBehaviour", "expression": "Scare" }],
        "transitions": [{ "to": "Idle", "when": [{ "parameter": "go", "is": false }] }] },
      { "name": "Stays", "clip": "idle", "behaviours": [{ "kind": "ExpressionBehaviour", "expression": "Happy", "isOut": false }],
        "transitions": [{ "to": "Idle", "when": [{ "parameter": "stay", "is": false }] }] }] }]
  })");
  controller->speed = 10;
  auto* animator = animatorObject->AddComponent<Animator>();
  // The factory passed here turns each behaviours entry of the JSON into a behaviour object.
  animator->SetController(AnimatorController::Parse(d, "face.json"), MakeCharacterStateBehaviour);
  engine->RunFrame(1.0 / 60);
  animator->SetBool("go", true);
  engine->RunFrame(1.0 / 60);
  EXPECT_EQ(controller->currentExpression(), Expressions::Scare);
  // The fade has to finish before the state is left: a Normal requested during it would be stored
  // but never shown on the face.
  FramesUntilDone();
  EXPECT_FLOAT_EQ(W(1), 100);
  animator->SetBool("go", false);
  engine->RunFrame(1.0 / 60);
  EXPECT_EQ(controller->currentExpression(), Expressions::Normal);
  FramesUntilDone();
  EXPECT_FLOAT_EQ(W(1), 0);
  EXPECT_FLOAT_EQ(W(0), 100);

  // A state that leaves its expression in place when it ends ("isOut" false).
  animator->SetBool("stay", true);
  engine->RunFrame(1.0 / 60);
  EXPECT_EQ(controller->currentExpression(), Expressions::Happy);
  FramesUntilDone();
  animator->SetBool("stay", false);
  engine->RunFrame(1.0 / 60);
  // Confirms that the state really was left, so Happy staying on is the work of isOut and not of a
  // transition that failed to happen.
  EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).name, "Idle");
  EXPECT_EQ(controller->currentExpression(), Expressions::Happy);
  EXPECT_FLOAT_EQ(W(2), 100);

  // An expression the faces do not have, or one not given by name, is a clear error.
  for (const nlohmann::json& bad : {nlohmann::json("Grumpy"), nlohmann::json(4), nlohmann::json::array()}) {
    // Index 2 is the Stays state, whose Happy is replaced in turn by an unknown name, a number and
    // an empty array.
    d["layers"][0]["states"][2]["behaviours"][0]["expression"] = bad;
    // Parsing and building the behaviours both sit inside the check, so it passes whichever of
    // them throws.
    EXPECT_THROW(animator->SetController(AnimatorController::Parse(d, "face.json"), MakeCharacterStateBehaviour),
                 AnimatorControllerError)
        << bad.dump();
  }
}

}  // namespace
}  // namespace ht
