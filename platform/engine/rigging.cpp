/*
 * Bends posed bones by weighted constraints: a walk down the active objects calls Solve on each
 * usable constraint, which reads its target transforms and hands the result to the inverse
 * kinematics functions. A parent's constraints are solved before its children's, so the children
 * see the bones it moved.
 */
#include "platform/engine/rigging.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/inverse_kinematics.h"
#include "platform/engine/transform.h"

namespace ht {

void RigConstraint::SetWeight(float value) {
  // NaN counts as 0, since clamp would pass it on.
  constraintWeight = std::isnan(value) ? 0.f : std::clamp(value, 0.f, 1.f);
}

void TwoBoneIKConstraint::Solve() {
  if (data.root == nullptr || data.mid == nullptr || data.tip == nullptr || data.target == nullptr) return;
  float w = weight();
  if (w <= 0) return;
  TwoBoneGoal goal;
  goal.target = data.target->position();
  // The two weights multiply: a constraint at 0.5 with a position weight of 0.5 pulls by 0.25. The
  // hint's weight below is not scaled this way.
  goal.positionWeight = w * std::clamp(data.targetPositionWeight, 0.f, 1.f);
  goal.tipRotation = data.target->rotation();
  goal.rotationWeight = w * std::clamp(data.targetRotationWeight, 0.f, 1.f);
  if (data.hint != nullptr) {
    goal.hint = data.hint->position();
    goal.hintWeight = std::clamp(data.hintWeight, 0.f, 1.f);
  }
  SolveTwoBone(*data.root, *data.mid, *data.tip, goal);
}

void MultiAimConstraint::Solve() {
  if (data.constrainedObject == nullptr || weight() <= 0) return;
  Vector3 sum;
  float total = 0;
  for (const Source& s : data.sources) {
    float sw = std::isnan(s.weight) ? 0.f : std::clamp(s.weight, 0.f, 1.f);
    if (s.transform == nullptr || sw <= 0) continue;
    sum = sum + s.transform->position() * sw;
    total += sw;
  }
  // Guards the division below. Sources at 0 and 10 on an axis with weights 1 and 0.25 sum to 2.5
  // over 1.25, so the aim point is 2.
  if (total <= 0) return;
  AimBone(*data.constrainedObject, data.aimAxis, sum * (1 / total), weight(), data.maxDegrees);
}

namespace {

// Depth first over the active objects, without building a list: this runs every frame.
void SolveBelow(const GameObject& object) {
  // An inactive object ends the walk for everything below it.
  if (!object.activeInHierarchy()) return;
  const auto& components = object.GetComponents();
  for (size_t i = 0; i < components.size(); ++i) {
    auto* c = dynamic_cast<RigConstraint*>(components[i].get());
    if (c != nullptr && !c->IsDestroyed() && c->isActiveAndEnabled()) c->Solve();
  }
  const Transform& t = object.transform();
  for (int i = 0; i < t.childCount(); ++i) SolveBelow(*t.GetChild(i)->gameObject());
}

}  // namespace

void RigBuilder::Evaluate() { SolveBelow(*gameObject()); }

}  // namespace ht
