// Facial expressions by blend shapes of the face mesh: changing the expression fades the
// old expression's shape out and then the new one's in, `speed` weight points (of 0..100)
// per rendered frame, at the end of each frame. One change runs at a time: a change asked
// for while one runs is dropped although `currentExpression` already holds it, so asking
// for that same value again starts nothing until another value comes. An expression
// without a table entry uses shape 0; an entry past the mesh's shapes only fades the old
// one out. A speed of 0 or less (or not a number) cannot fade, so the change is made at
// once: the old shape drops to 0 and the new one rises to 100 in the same frame, and later
// changes still run. A change cut short because the face left the active hierarchy no
// longer counts as running.
//
// Two controllers share this behaviour:
//   ExpressionController      on character models; the animator drives it through
//                             ExpressionBehaviour (animator_state_behaviours.h)
//   HeadBlendShapeController  on head models whose face mesh is the node "head_IG_GEO.000";
//                             GetReferences finds that face and builds the table from the
//                             blend shape names (every shape whose lower-case name holds an
//                             expression's lower-case name serves that expression; an
//                             expression's first such shape is the one shown)
#pragma once

#include <string>
#include <vector>

#include "platform/engine/component.h"

namespace ht {

class SkinnedMeshRenderer;

class BlendShapeFace : public Component {
 public:
  enum class Expressions { Normal = 0, Scare, Pain, Focus, Happy, Common, Rare, Epic, Legendary };
  static constexpr int kExpressionCount = 9;
  struct ExpresssionData {
    Expressions expression = Expressions::Normal;
    int index = 0;  // blend shape of the face mesh
  };

  SkinnedMeshRenderer* skinnedMeshRenderer = nullptr;
  std::string skinnedMesh;  // the face's mesh name (set by the head controller's set-up)
  std::vector<ExpresssionData> expresssions;
  float speed = 1;
  Expressions testExpression = Expressions::Normal;
  bool change = false;  // test switch: applies testExpression on the next frame
  bool expressionWorking() const { return working && transition.IsRunning(); }

  Expressions currentExpression() const { return current; }
  void SetCurrentExpression(Expressions value);
  void ChangeExpression(Expressions from, Expressions to);
  int GetExpressionIndex(Expressions expression) const;

  void Update() override;

 protected:
  BlendShapeFace() = default;

 private:
  static Sequence DoChangeExpression(BlendShapeFace* self, Expressions from, Expressions to);
  Expressions current = Expressions::Normal;
  bool working = false;
  SequenceHandle transition;
};

// The expression names as authored data and the blend-shape names spell them.
const char* ExpressionName(BlendShapeFace::Expressions expression);

class ExpressionController final : public BlendShapeFace {};

class HeadBlendShapeController final : public BlendShapeFace {
 public:
  static constexpr const char* kFaceNode = "head_IG_GEO.000";
  // Set-up of a head model: finds the face below this object, takes its renderer and
  // mesh, and rebuilds the table. A model without that face (or without a renderer on it)
  // keeps no face and an empty table, so expressions change nothing.
  void GetReferences();
};

}  // namespace ht
