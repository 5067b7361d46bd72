#include "platform/engine/inverse_kinematics.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <array>
#include <cstring>

#include "platform/engine/rotation_products.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {

glm::quat ToGlm(Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); }
Quaternion FromGlm(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 ToGlm(Vector3 v) { return {v.x, v.y, v.z}; }
Vector3 FromGlm(glm::vec3 v) { return {v.x, v.y, v.z}; }

constexpr float kTiny = 1e-6f;

// Any unit vector perpendicular to v (v non-zero).
glm::vec3 Perpendicular(glm::vec3 v) {
  glm::vec3 other = std::abs(v.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0);
  return glm::normalize(glm::cross(v, other));
}

// The part of v perpendicular to the unit direction d, normalised; nothing when v is
// (almost) along d.
[[gnu::always_inline]] inline std::optional<glm::vec3> Across(glm::vec3 v, glm::vec3 d) {
  glm::vec3 p = v - d * glm::dot(v, d);
  float len = glm::length(p);
  if (len < 1e-5f) return std::nullopt;
  return p / len;
}

// Turns a bone (world) so that the world direction `from` becomes `to`; `parent` and
// `placed` are the parent's and the bone's world placements.
void TurnBone(Transform& bone, const WorldPlacement& parent, const WorldPlacement& placed, glm::vec3 from,
              glm::vec3 to) {
  Quaternion turn = FromToRotation(FromGlm(from), FromGlm(to));
  bone.SetRotationUnder(parent, rotation::Product(turn, placed.rotation));
}

}  // namespace

Quaternion FromToRotation(Vector3 from, Vector3 to) {
  glm::vec3 a = ToGlm(from), b = ToGlm(to);
  float la = glm::length(a), lb = glm::length(b);
  if (la < kTiny || lb < kTiny) return Quaternion::Identity();
  a /= la;
  b /= lb;
  float d = glm::dot(a, b);
  if (d > 1 - 1e-7f) return Quaternion::Identity();
  if (d < -1 + 1e-6f) return FromGlm(glm::angleAxis(glm::pi<float>(), Perpendicular(a)));
  glm::vec3 axis = glm::normalize(glm::cross(a, b));
  return FromGlm(glm::angleAxis(std::acos(std::clamp(d, -1.f, 1.f)), axis));
}

Quaternion Slerp(Quaternion a, Quaternion b, float t) {
  t = HumanIk::Weight(t);
  if (t <= 0) return a;
  if (t >= 1) return b;
  glm::quat qa = ToGlm(a), qb = ToGlm(b);
  if (glm::dot(qa, qb) < 0) qb = -qb;
  return FromGlm(glm::normalize(glm::slerp(qa, qb, t)));
}

void SolveTwoBone(Transform& root, Transform& mid, Transform& tip, const TwoBoneGoal& goal) {
  // Only the chain's own bones change here, all of them under its root. The placements
  // are read as the bones keep them; a turn marks the bones below it, so a read after it
  // composes them afresh.
  const WorldPlacement& rootParent = root.parentWorld();
  float weight = HumanIk::Weight(goal.positionWeight);
  Quaternion rootBefore = root.localRotation(), midBefore = mid.localRotation();
  if (weight > 0) {
    const WorldPlacement& rootPlaced = root.placement();
    // In a chain of parent and child, the mid's and the tip's placements come from the
    // root's as their own reads would compose them (Child, and its position as the parent's
    // Point), without keeping them in the bones: the root's turn below makes them stale at
    // once, and a bone left stale spares that turn's marking walk.
    const bool direct = mid.parent() == &root && tip.parent() == &mid;
    glm::vec3 a = ToGlm(rootPlaced.position), b, c;
    if (direct) {
      const WorldPlacement midPlaced = rootPlaced.Child(mid);
      b = ToGlm(midPlaced.position);
      c = ToGlm(midPlaced.Point(tip.localPosition()));
    } else {
      b = ToGlm(mid.position());
      c = ToGlm(tip.position());
    }
    glm::vec3 t = ToGlm(goal.target);
    float upper = glm::length(b - a), lower = glm::length(c - b);
    if (upper > kTiny && lower > kTiny) {
      glm::vec3 toTarget = t - a;
      float dist = glm::length(toTarget);
      glm::vec3 dir = dist > kTiny ? toTarget / dist
                                   : (glm::length(c - a) > kTiny ? glm::normalize(c - a) : Perpendicular(b - a));
      // Out of reach: the chain lies straight toward the target; too near: folded.
      float reach = std::clamp(dist, std::abs(upper - lower), upper + lower);

      // The bend plane: the current bend, pulled toward the hint by its weight.
      std::optional<glm::vec3> bend = Across(b - a, dir);
      float hintWeight = HumanIk::Weight(goal.hintWeight);
      if (goal.hint && hintWeight > 0) {
        if (auto toHint = Across(ToGlm(*goal.hint) - a, dir)) {
          glm::vec3 mixed = bend ? glm::mix(*bend, *toHint, hintWeight) : *toHint;
          bend = glm::length(mixed) > 1e-5f ? glm::normalize(mixed) : *toHint;
        }
      }
      glm::vec3 pole = bend ? *bend : Perpendicular(dir);

      // Law of cosines for the angle at the root.
      float cosRoot = std::clamp((upper * upper + reach * reach - lower * lower) / (2 * upper * reach), -1.f, 1.f);
      float sinRoot = std::sqrt(std::max(0.f, 1 - cosRoot * cosRoot));
      glm::vec3 midGoal = a + dir * (upper * cosRoot) + pole * (upper * sinRoot);
      glm::vec3 tipGoal = a + dir * reach;

      TurnBone(root, rootParent, rootPlaced, b - a, midGoal - a);
      // The tip's position from the turned mid's placement: the same bits its own read
      // composes (WorldPlacement::Child's position is its parent's Point), without keeping a
      // placement the mid's turn below marks stale at once. The root's is kept: it stays.
      WorldPlacement midComposed;
      const WorldPlacement& midTurned = direct ? (midComposed = root.placement().Child(mid)) : mid.placement();
      const WorldPlacement& midParent = mid.parentWorld();
      glm::vec3 b2 = ToGlm(midTurned.position);
      glm::vec3 c2 = ToGlm(tip.parent() == &mid ? midTurned.Point(tip.localPosition()) : tip.position());
      TurnBone(mid, midParent, midTurned, c2 - b2, tipGoal - b2);
    }
    if (weight < 1) {
      root.SetLocalRotation(Slerp(rootBefore, root.localRotation(), weight));
      mid.SetLocalRotation(Slerp(midBefore, mid.localRotation(), weight));
    }
  }
  if (goal.tipRotation) {
    float rw = HumanIk::Weight(goal.rotationWeight);
    if (rw > 0) {
      const Quaternion tipNow = tip.rotation();
      tip.SetRotationUnder(tip.parentWorld(), Slerp(tipNow, *goal.tipRotation, rw));
    }
  }
}

void AimBone(Transform& bone, Vector3 aimAxis, Vector3 target, float weight, float maxDegrees) {
  weight = HumanIk::Weight(weight);
  if (weight <= 0) return;
  const WorldPlacement& parent = bone.parentWorld();
  const WorldPlacement& placed = bone.placement();
  Quaternion world = placed.rotation;
  Vector3 aim = rotation::Rotate(world, aimAxis);
  Vector3 wanted = target - placed.position;
  glm::quat turn = ToGlm(FromToRotation(aim, wanted));
  float angle = glm::angle(turn);
  float limit = glm::radians(std::clamp(maxDegrees, 0.f, 180.f));
  if (angle > limit && angle > kTiny) turn = glm::angleAxis(limit, glm::axis(turn));
  Quaternion limited = FromGlm(turn);
  bone.SetRotationUnder(parent, rotation::Product(Slerp(Quaternion::Identity(), limited, weight), world));
}

Vector3 HumanIk::GetIKPosition(AvatarIKGoal goal) const { return set.limbs[static_cast<int>(goal)].position; }
float HumanIk::GetIKPositionWeight(AvatarIKGoal goal) const { return set.limbs[static_cast<int>(goal)].positionWeight; }
Quaternion HumanIk::GetIKRotation(AvatarIKGoal goal) const { return set.limbs[static_cast<int>(goal)].rotation; }
float HumanIk::GetIKRotationWeight(AvatarIKGoal goal) const { return set.limbs[static_cast<int>(goal)].rotationWeight; }
Vector3 HumanIk::GetIKHintPosition(AvatarIKHint hint) const { return set.limbs[static_cast<int>(hint)].hint; }
float HumanIk::GetIKHintPositionWeight(AvatarIKHint hint) const { return set.limbs[static_cast<int>(hint)].hintWeight; }

namespace {

// Puts a value's bits at `at` and returns the place after them.
template <typename T>
float* Put(float* at, const T& value) {
  static_assert(sizeof(T) % sizeof(float) == 0);
  std::memcpy(at, &value, sizeof value);
  return at + sizeof value / sizeof(float);
}

bool SameBits(Quaternion a, Quaternion b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

void HumanIk::Aim(KeptAim& last, Transform& bone, Vector3 target, float weight, float maxDegrees) {
  if (!(weight > 0)) return;  // AimBone leaves the bone as it is
  std::array<float, kAimReads> read;
  float* at = Put(read.data(), bone.parentWorld());
  at = Put(at, bone.localPosition());
  at = Put(at, bone.localRotation());
  at = Put(at, bone.localScale());
  at = Put(at, target);
  at = Put(at, weight);
  Put(at, maxDegrees);
  if (last.bone == &bone && std::memcmp(read.data(), last.read.data(), sizeof read) == 0) {
    bone.SetLocalRotation(last.rotation);
    return;
  }
  AimBone(bone, {0, 0, 1}, target, weight, maxDegrees);
  last.bone = &bone;
  last.read = read;
  last.rotation = bone.localRotation();
}

void HumanIk::Apply(const HumanIkBones& bones) {
  if (set.lookWeight > 0) {
    float maxDegrees = 180 * (1 - set.lookClamp);
    if (bones.spine != nullptr) Aim(keptAims[0], *bones.spine, set.lookAt, set.lookWeight * set.lookBody, maxDegrees);
    if (bones.head != nullptr) Aim(keptAims[1], *bones.head, set.lookAt, set.lookWeight * set.lookHead, maxDegrees);
  }
  for (size_t i = 0; i < set.limbs.size(); ++i) {
    const Goal& g = set.limbs[i];
    const HumanIkBones::Limb& limb = bones.limbs[i];
    if (limb.upper == nullptr || limb.lower == nullptr || limb.end == nullptr) continue;
    if (g.positionWeight <= 0 && g.rotationWeight <= 0) continue;
    auto solve = [&] {
      TwoBoneGoal goal;
      goal.target = g.position;
      goal.positionWeight = g.positionWeight;
      goal.tipRotation = g.rotation;
      goal.rotationWeight = g.rotationWeight;
      goal.hint = g.hint;
      goal.hintWeight = g.hintWeight;
      SolveTwoBone(*limb.upper, *limb.lower, *limb.end, goal);
    };
    // With a bone between them the solve reads that one's placement too: not kept.
    if (limb.lower->parent() != limb.upper || limb.end->parent() != limb.lower) {
      solve();
      continue;
    }
    const std::array<Transform*, 3> chain{limb.upper, limb.lower, limb.end};
    std::array<float, kSolveReads> read;
    float* at = Put(read.data(), limb.upper->parentWorld());
    for (const Transform* bone : chain) {
      at = Put(at, bone->localPosition());
      at = Put(at, bone->localRotation());
      at = Put(at, bone->localScale());
    }
    at = Put(at, g.position);
    at = Put(at, g.positionWeight);
    at = Put(at, g.rotation);
    at = Put(at, g.rotationWeight);
    at = Put(at, g.hint);
    Put(at, g.hintWeight);
    KeptSolve& last = kept[i];
    if (std::equal(chain.begin(), chain.end(), last.bones.begin()) &&
        std::memcmp(read.data(), last.read.data(), sizeof read) == 0) {
      for (size_t b = 0; b < chain.size(); ++b)
        if (!SameBits(chain[b]->localRotation(), last.rotations[b])) chain[b]->SetLocalRotation(last.rotations[b]);
      continue;
    }
    solve();
    last.bones = {chain[0], chain[1], chain[2]};
    last.read = read;
    for (size_t b = 0; b < chain.size(); ++b) last.rotations[b] = chain[b]->localRotation();
  }
}

void HumanIk::Reset() { set = Goals{}; }

}  // namespace ht
