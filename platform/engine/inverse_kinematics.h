// Inverse kinematics on bone transforms: the solvers the animator's IK pass and the
// rigging constraints share, and the humanoid goal set the animator's IK pass fills.
//
// Everything works on world placements read from and written back to Transforms, so a
// solve composes with whatever the animation posed before it. Weights are clamped to
// 0..1: 0 leaves the pose as it was, 1 applies the solve in full, values between blend
// the bones' local rotations spherically.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "platform/engine/math.h"

namespace ht {

class Transform;

// The smallest rotation turning direction `from` into `to` (identity for a zero vector;
// a half turn about some axis perpendicular to `from` for opposite directions).
Quaternion FromToRotation(Vector3 from, Vector3 to);
// Spherical blend of two rotations, t clamped to 0..1 (the shorter way round).
Quaternion Slerp(Quaternion a, Quaternion b, float t);

// Bends root→mid→tip (upper arm, forearm, hand; or thigh, shin, foot) so the tip reaches
// `target`; a target out of reach (or nearer than the chain can fold) gets the chain
// stretched (or folded) as far as it goes along the line toward it. The mid joint bends
// toward `hint` when given, blended with the current bend by `hintWeight`; bone lengths
// never change.
struct TwoBoneGoal {
  Vector3 target;
  float positionWeight = 1;
  std::optional<Quaternion> tipRotation;  // world rotation for the tip bone
  float rotationWeight = 0;
  std::optional<Vector3> hint;
  float hintWeight = 0;
};
void SolveTwoBone(Transform& root, Transform& mid, Transform& tip, const TwoBoneGoal& goal);

// Turns `bone` so its local `aimAxis` points at `target`, by `weight`; the turn is limited
// to `maxDegrees` (180: no limit).
void AimBone(Transform& bone, Vector3 aimAxis, Vector3 target, float weight, float maxDegrees = 180);

// The humanoid IK goals of one animator, set by game code in the animator's IK pass and
// solved on the model's bones when the pass ends.
enum class AvatarIKGoal { LeftFoot, RightFoot, LeftHand, RightHand };
enum class AvatarIKHint { LeftKnee, RightKnee, LeftElbow, RightElbow };

// The bones a humanoid solve needs; any may be missing (its goals are then ignored).
struct HumanIkBones {
  // Per goal, in AvatarIKGoal order: upper limb, lower limb, end bone.
  struct Limb {
    Transform* upper = nullptr;
    Transform* lower = nullptr;
    Transform* end = nullptr;
  };
  std::array<Limb, 4> limbs{};
  Transform* spine = nullptr;  // the upper spine or chest, turned by the body weight
  Transform* head = nullptr;
};

class HumanIk {
 public:
  // A weight within 0..1 (NaN: 0), as every goal and solve takes it.
  static float Weight(float w) { return std::isnan(w) ? 0.f : std::clamp(w, 0.f, 1.f); }

  // Inline: an IK listener sets a dozen goals a character a frame.
  void SetIKPosition(AvatarIKGoal goal, Vector3 position) { set.limbs[static_cast<int>(goal)].position = position; }
  void SetIKPositionWeight(AvatarIKGoal goal, float weight) {
    set.limbs[static_cast<int>(goal)].positionWeight = Weight(weight);
  }
  void SetIKRotation(AvatarIKGoal goal, Quaternion rotation) { set.limbs[static_cast<int>(goal)].rotation = rotation; }
  void SetIKRotationWeight(AvatarIKGoal goal, float weight) {
    set.limbs[static_cast<int>(goal)].rotationWeight = Weight(weight);
  }
  void SetIKHintPosition(AvatarIKHint hint, Vector3 position) { set.limbs[static_cast<int>(hint)].hint = position; }
  void SetIKHintPositionWeight(AvatarIKHint hint, float weight) {
    set.limbs[static_cast<int>(hint)].hintWeight = Weight(weight);
  }
  void SetLookAtPosition(Vector3 position) { set.lookAt = position; }
  // `weight` scales the whole look-at; body and head take their shares of it; `clamp`
  // 0 lets them turn freely, 1 keeps them still, values between limit the turn angle.
  void SetLookAtWeight(float weight, float bodyWeight = 0, float headWeight = 1, float clamp = 0.5f) {
    set.lookWeight = Weight(weight);
    set.lookBody = Weight(bodyWeight);
    set.lookHead = Weight(headWeight);
    set.lookClamp = Weight(clamp);
  }

  Vector3 GetIKPosition(AvatarIKGoal goal) const;
  float GetIKPositionWeight(AvatarIKGoal goal) const;
  Quaternion GetIKRotation(AvatarIKGoal goal) const;
  float GetIKRotationWeight(AvatarIKGoal goal) const;
  Vector3 GetIKHintPosition(AvatarIKHint hint) const;
  float GetIKHintPositionWeight(AvatarIKHint hint) const;

  // Solves look-at first (the body turn moves the arms), then the four limbs. Bones' local
  // forward is +z for the look-at. Each limb whose bones are parent and child keeps its
  // last solve with what it read: its parent's placement, the three bones' local
  // placements and its goal, bit for bit. A solve that would read all of it again (a model
  // standing still under the same goals, frame after frame) gives the bones the rotations
  // that solve left instead of solving: the solve is a function of those bits alone. The
  // spine's and the head's aims keep theirs alike (the parent's placement, the bone's
  // local one, the look-at point, the aim's weight and limit).
  void Apply(const HumanIkBones& bones);
  // Back to no goals (all weights 0), as at the start of each IK pass; the kept solves stay.
  void Reset();

 private:
  struct Goal {
    Vector3 position;
    float positionWeight = 0;
    Quaternion rotation;
    float rotationWeight = 0;
    Vector3 hint;
    float hintWeight = 0;
  };
  struct Goals {
    std::array<Goal, 4> limbs{};
    Vector3 lookAt;
    float lookWeight = 0, lookBody = 0, lookHead = 1, lookClamp = 0.5f;
  };
  // What a limb's solve reads, as floats: the parent's placement and each bone's local
  // one (position, rotation, scale: 10 each), then the goal's 13.
  static constexpr size_t kSolveReads = 4 * 10 + 13;
  struct KeptSolve {
    std::array<const Transform*, 3> bones{};  // none: nothing kept
    std::array<float, kSolveReads> read{};
    std::array<Quaternion, 3> rotations{};  // the bones' local rotations the solve left
  };
  // What an aim reads: the parent's placement and the bone's local one, the point, the
  // weight and the limit in degrees.
  static constexpr size_t kAimReads = 2 * 10 + 3 + 2;
  struct KeptAim {
    const Transform* bone = nullptr;  // none: nothing kept
    std::array<float, kAimReads> read{};
    Quaternion rotation;  // the bone's local rotation the aim left
  };
  // AimBone (forward +z) by way of the aim kept in `last`.
  static void Aim(KeptAim& last, Transform& bone, Vector3 target, float weight, float maxDegrees);
  Goals set;
  std::array<KeptSolve, 4> kept{};
  std::array<KeptAim, 2> keptAims{};  // the spine's, the head's
};

}  // namespace ht
