// Facial expressions by blend shapes of the face mesh: changing the expression fades the
// old expression's shape out and then the new one's in, `speed` weight points (of 0..100)
// per rendered frame, at the end of each frame. One change runs at a time: a change asked
// for while one runs is dropped although `currentExpression` already holds it, so asking
// for that same value again starts nothing until another value comes. An expression
// without a table entry uses shape 0; an entry past the mesh's shapes only fades the old
// one out. The animator drives faces through ExpressionBehaviour (animator_state_behaviours).
#pragma once

#include <vector>

#include "platform/engine/component.h"

namespace ht {

class SkinnedMeshRenderer;

class ExpressionController final : public Component {
 public:
  enum class Expressions { Normal = 0, Scare, Pain, Focus, Happy, Common, Rare, Epic, Legendary };
  struct ExpresssionData {
    Expressions expression = Expressions::Normal;
    int index = 0;  // blend shape of the face mesh
  };

  SkinnedMeshRenderer* skinnedMeshRenderer = nullptr;
  std::vector<ExpresssionData> expresssions;
  float speed = 1;
  Expressions testExpression = Expressions::Normal;
  bool change = false;  // test switch: applies testExpression on the next frame
  bool expressionWorking() const { return working; }

  Expressions currentExpression() const { return current; }
  void SetCurrentExpression(Expressions value);
  void ChangeExpression(Expressions from, Expressions to);
  int GetExpressionIndex(Expressions expression) const;

  void Update() override;

 private:
  static Sequence DoChangeExpression(ExpressionController* self, Expressions from, Expressions to);
  Expressions current = Expressions::Normal;
  bool working = false;
};

}  // namespace ht
