// Rigging: constraints that bend a posed model after its animation, each with a weight
// 0..1 (0: the pose is left as animated, 1: the constraint in full).
//
// A RigBuilder on the model evaluates the constraints on its object and below (active
// and enabled ones, depth first) early in each frame's LateUpdate, after the animation
// posed the bones and after Update moved the constraints' targets; Evaluate() runs the
// same pass on demand (an animator's own pass, a test).
#pragma once

#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math.h"

namespace ht {

class Transform;

class RigConstraint : public Component {
 public:
  float weight() const { return constraintWeight; }
  void SetWeight(float value);  // clamped to 0..1
  virtual void Solve() = 0;

 private:
  float constraintWeight = 1;
};

// Pulls `tip` (through `root` and `mid`) to the `target` object's position, and turns the
// tip toward the target's rotation; the mid joint bends toward `hint` when it is set.
class TwoBoneIKConstraint final : public RigConstraint {
 public:
  struct Data {
    Transform* root = nullptr;
    Transform* mid = nullptr;
    Transform* tip = nullptr;
    Transform* target = nullptr;
    Transform* hint = nullptr;
    float targetPositionWeight = 1;
    float targetRotationWeight = 1;
    float hintWeight = 1;
  };
  Data data;
  void Solve() override;
};

// Turns `constrainedObject` so its local `aimAxis` points at the weighted average of the
// sources' positions (sources of weight 0 count for nothing; all 0: no turn).
class MultiAimConstraint final : public RigConstraint {
 public:
  struct Source {
    Transform* transform = nullptr;
    float weight = 1;
  };
  struct Data {
    Transform* constrainedObject = nullptr;
    std::vector<Source> sources;
    Vector3 aimAxis{0, 0, 1};
    float maxDegrees = 180;  // turn limit
  };
  Data data;
  void Solve() override;
};

class RigBuilder final : public Component {
 public:
  int ExecutionOrder() const override { return -1000; }
  void LateUpdate() override { Evaluate(); }
  void Evaluate();
};

}  // namespace ht
