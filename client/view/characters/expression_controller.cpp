#include "client/view/characters/expression_controller.h"

#include <algorithm>

#include "platform/engine/renderer.h"

namespace ht {

void ExpressionController::SetCurrentExpression(Expressions value) {
  if (value == current) return;
  Expressions old = current;
  current = value;
  ChangeExpression(old, value);
}

void ExpressionController::ChangeExpression(Expressions from, Expressions to) {
  if (working || skinnedMeshRenderer == nullptr) return;
  working = true;  // before the sequence runs its first step at once
  StartSequence(DoChangeExpression(this, from, to));
}

int ExpressionController::GetExpressionIndex(Expressions expression) const {
  for (const auto& e : expresssions)
    if (e.expression == expression) return e.index;
  return 0;
}

Sequence ExpressionController::DoChangeExpression(ExpressionController* self, Expressions from, Expressions to) {
  self->working = true;
  SkinnedMeshRenderer* face = self->skinnedMeshRenderer;
  const int count = static_cast<int>(face->blendShapeNames.size());
  const int fromIndex = self->GetExpressionIndex(from), toIndex = self->GetExpressionIndex(to);
  if (fromIndex >= 0 && fromIndex < count) {
    while (face->GetBlendShapeWeight(fromIndex) > 0) {
      face->SetBlendShapeWeight(fromIndex, face->GetBlendShapeWeight(fromIndex) - self->speed);
      co_await WaitEndOfFrame();
    }
  }
  if (toIndex >= 0 && toIndex < count) {
    while (face->GetBlendShapeWeight(toIndex) < 100) {
      face->SetBlendShapeWeight(toIndex, face->GetBlendShapeWeight(toIndex) + self->speed);
      co_await WaitEndOfFrame();
    }
  }
  self->working = false;
}

void ExpressionController::Update() {
  if (!change) return;
  change = false;
  SetCurrentExpression(testExpression);
}

}  // namespace ht
