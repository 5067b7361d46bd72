/*
 * Changes a face's expression by fading blend shape weights over several frames.
 * SetCurrentExpression records the new value and ChangeExpression starts one fade sequence, with
 * the working flag keeping a second from running beside it. The sequence finds its shapes through
 * a table of expression and shape index pairs, which GetReferences builds by matching expression
 * names against the mesh's shape names. GetReferences therefore has to run before a head built on
 * that table can pick the right shapes.
 */
#include "client/view/characters/expression_controller.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/renderer.h"
#include "platform/engine/transform.h"

namespace ht {

const char* ExpressionName(BlendShapeFace::Expressions expression) {
  // The order must follow the enum, because the value is used directly as the index. Values
  // outside the range give an empty text.
  static constexpr const char* kNames[] = {"Normal", "Scare", "Pain",  "Focus",    "Happy",
                                           "Common", "Rare",  "Epic",  "Legendary"};
  const int i = static_cast<int>(expression);
  return i >= 0 && i < BlendShapeFace::kExpressionCount ? kNames[i] : "";
}

void BlendShapeFace::SetCurrentExpression(Expressions value) {
  if (value == current) return;
  Expressions old = current;
  current = value;
  ChangeExpression(old, value);
}

void BlendShapeFace::ChangeExpression(Expressions from, Expressions to) {
  if (expressionWorking() || skinnedMeshRenderer == nullptr) return;
  working = true;  // before the sequence runs its first step at once
  transition = StartSequence(DoChangeExpression(this, from, to));
}

int BlendShapeFace::GetExpressionIndex(Expressions expression) const {
  for (const auto& e : expresssions)
    if (e.expression == expression) return e.index;
  // An expression missing from the table falls back to shape 0.
  return 0;
}

Sequence BlendShapeFace::DoChangeExpression(BlendShapeFace* self, Expressions from, Expressions to) {
  self->working = true;
  SkinnedMeshRenderer* face = self->skinnedMeshRenderer;
  const int count = static_cast<int>(face->blendShapeNames.size());
  const int fromIndex = self->GetExpressionIndex(from), toIndex = self->GetExpressionIndex(to);
  // A step that cannot move the weight would never end the fade and would block every
  // later change: such a speed makes the change at once.
  const bool fades = self->speed > 0;
  if (fromIndex >= 0 && fromIndex < count) {
    // The old shape goes fully out before the new one comes in. Speed is weight per frame, not per
    // second: at speed 10, a weight of 100 takes ten frames to fade out and the new shape ten more
    // to rise.
    while (face->GetBlendShapeWeight(fromIndex) > 0) {
      face->SetBlendShapeWeight(fromIndex, fades ? face->GetBlendShapeWeight(fromIndex) - self->speed : 0.f);
      co_await WaitEndOfFrame();
    }
  }
  // An index outside the mesh's shapes skips its half of the fade, so a mesh without shapes runs
  // straight to the end and frees the flag.
  if (toIndex >= 0 && toIndex < count) {
    while (face->GetBlendShapeWeight(toIndex) < 100) {
      face->SetBlendShapeWeight(toIndex, fades ? face->GetBlendShapeWeight(toIndex) + self->speed : 100.f);
      co_await WaitEndOfFrame();
    }
  }
  self->working = false;
}

void BlendShapeFace::Update() {
  if (!change) return;
  // Cleared first, so one set flag triggers one change. Asking for the expression already current
  // does nothing.
  change = false;
  SetCurrentExpression(testExpression);
}

namespace {
std::string Lower(std::string_view text) {
  std::string out(text);
  // The cast to unsigned char is required, since tolower is undefined for negative values other
  // than EOF.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}
}  // namespace

void HeadBlendShapeController::GetReferences() {
  Transform* node = transform().FindDeep(kFaceNode);
  skinnedMeshRenderer = node != nullptr ? node->gameObject()->GetComponent<SkinnedMeshRenderer>() : nullptr;
  skinnedMesh = skinnedMeshRenderer != nullptr ? skinnedMeshRenderer->meshName : std::string();
  // Emptied before the early return, so a model without a face keeps no indices from an earlier
  // mesh.
  expresssions.clear();
  if (skinnedMeshRenderer == nullptr) return;
  std::vector<std::string> shapes;
  for (const auto& name : skinnedMeshRenderer->blendShapeNames) shapes.push_back(Lower(name));
  for (int e = 0; e < kExpressionCount; ++e) {
    const std::string wanted = Lower(ExpressionName(static_cast<Expressions>(e)));
    for (int s = 0; s < static_cast<int>(shapes.size()); ++s)
      if (shapes[s].find(wanted) != std::string::npos) expresssions.push_back({static_cast<Expressions>(e), s});
  }
}

}  // namespace ht
