// Facial expressions: blend-shape fades per frame, dropped changes, and the animator's
// expression behaviour.
#include <gtest/gtest.h>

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

class ExpressionTest : public test::EngineTest {
 protected:
  ExpressionTest() {
    GameObject* model = GameObject::Create("model");
    face = GameObject::Create("face", &model->transform())->AddComponent<SkinnedMeshRenderer>();
    face->blendShapeNames = {"normal", "scare", "happy"};
    controller = model->AddComponent<ExpressionController>();
    controller->skinnedMeshRenderer = face;
    controller->expresssions = {{Expressions::Normal, 0}, {Expressions::Scare, 1}, {Expressions::Happy, 2},
                                {Expressions::Epic, 9}};
    animatorObject = GameObject::Create("anim", &model->transform());
  }
  // Frames until the running change ends; returns how many.
  int FramesUntilDone() {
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
  face->SetBlendShapeWeight(1, 100);
  controller->SetCurrentExpression(Expressions::Scare);  // fades normal (0) out at once, fades scare in
  FramesUntilDone();
  controller->speed = 2;
  controller->SetCurrentExpression(Expressions::Happy);
  EXPECT_TRUE(controller->expressionWorking());
  // Asked while the change runs: dropped, though the value is kept.
  controller->SetCurrentExpression(Expressions::Normal);
  EXPECT_EQ(controller->currentExpression(), Expressions::Normal);
  int frames = FramesUntilDone();
  EXPECT_EQ(frames, 100) << "50 frames down, 50 up";
  EXPECT_FLOAT_EQ(W(1), 0);
  EXPECT_FLOAT_EQ(W(2), 100);
  EXPECT_FLOAT_EQ(W(0), 0) << "the dropped change never ran";
  controller->SetCurrentExpression(Expressions::Normal);  // same value again: nothing
  EXPECT_FALSE(controller->expressionWorking());

  // An entry past the mesh's shapes only fades the old one out.
  controller->SetCurrentExpression(Expressions::Epic);
  FramesUntilDone();
  EXPECT_FLOAT_EQ(W(2), 100) << "from Normal (shape 0, already 0) to a missing shape";
  controller->SetCurrentExpression(Expressions::Happy);  // Epic -> Happy: shape 9 skipped, 2 stays full
  FramesUntilDone();
  EXPECT_FLOAT_EQ(W(2), 100);
}

TEST_F(ExpressionTest, StateBehaviourShowsTheExpressionWhileItsStatePlays) {
  auto d = nlohmann::json::parse(R"({
    "controller": "face", "clips": { "idle": 1 },
    "parameters": [{ "name": "go", "type": "bool" }],
    "layers": [{ "name": "Base Layer", "defaultState": "Idle", "states": [
      { "name": "Idle", "clip": "idle", "loop": true, "transitions": [{ "to": "Scared", "when": [{ "parameter": "go" }] }] },
      { "name": "Scared", "clip": "idle", "behaviours": [{ "kind": "ExpressionBehaviour", "expression": "Scare" }],
        "transitions": [{ "to": "Idle", "when": [{ "parameter": "go", "is": false }] }] },
      { "name": "Stays", "clip": "idle", "behaviours": [{ "kind": "ExpressionBehaviour", "expression": "Happy", "isOut": false }] }] }]
  })");
  controller->speed = 10;
  auto* animator = animatorObject->AddComponent<Animator>();
  animator->SetController(AnimatorController::Parse(d, "face.json"), MakeCharacterStateBehaviour);
  engine->RunFrame(1.0 / 60);
  animator->SetBool("go", true);
  engine->RunFrame(1.0 / 60);
  EXPECT_EQ(controller->currentExpression(), Expressions::Scare);
  FramesUntilDone();
  EXPECT_FLOAT_EQ(W(1), 100);
  animator->SetBool("go", false);
  engine->RunFrame(1.0 / 60);
  EXPECT_EQ(controller->currentExpression(), Expressions::Normal);
  FramesUntilDone();
  EXPECT_FLOAT_EQ(W(1), 0);
  EXPECT_FLOAT_EQ(W(0), 100);

  d["layers"][0]["states"][2]["behaviours"][0]["expression"] = "Grumpy";
  EXPECT_THROW(animator->SetController(AnimatorController::Parse(d, "face.json"), MakeCharacterStateBehaviour),
               AnimatorControllerError);
}

}  // namespace
}  // namespace ht
