#include "platform/engine/inverse_kinematics.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/engine/rotation_products.h"
#include "platform/engine/transform.h"

namespace ht {

namespace {

glm::quat ToGlm(Quaternion q) { return glm::quat(q.w, q.x, q.y, q.z); }
Quaternion FromGlm(glm::quat q) { return {q.x, q.y, q.z, q.w}; }
glm::vec3 ToGlm(Vector3 v) { return {v.x, v.y, v.z}; }

constexpr float kTiny = 1e-6f;

// A direction or point of the solves, in a vector's first three lanes: the solves make
// each of glm's vec3 operations they used, lane by lane, in the same order with the same
// operand first, so the values are the same to the bit (glm's scalar code moved every
// component through memory and registers apart). The fourth lane is never read back.
#if defined(__SSE2__)
struct Lanes3 {
  __m128 v;
  Lanes3() : v(_mm_setzero_ps()) {}
  explicit Lanes3(__m128 lanes) : v(lanes) {}
  explicit Lanes3(Vector3 p) : v(_mm_setr_ps(p.x, p.y, p.z, 0.f)) {}
  Lanes3(float x, float y, float z) : v(_mm_setr_ps(x, y, z, 0.f)) {}
  float x() const { return _mm_cvtss_f32(v); }
  Vector3 ToVector() const {
    alignas(16) float out[4];
    _mm_store_ps(out, v);
    return {out[0], out[1], out[2]};
  }
};
[[gnu::always_inline]] inline Lanes3 operator+(Lanes3 a, Lanes3 b) { return Lanes3(_mm_add_ps(a.v, b.v)); }
[[gnu::always_inline]] inline Lanes3 operator-(Lanes3 a, Lanes3 b) { return Lanes3(_mm_sub_ps(a.v, b.v)); }
[[gnu::always_inline]] inline Lanes3 operator*(Lanes3 a, float s) { return Lanes3(_mm_mul_ps(a.v, _mm_set1_ps(s))); }
[[gnu::always_inline]] inline Lanes3 operator/(Lanes3 a, float s) { return Lanes3(_mm_div_ps(a.v, _mm_set1_ps(s))); }
template <int a, int b, int c>
[[gnu::always_inline]] inline __m128 Order(__m128 v) {
  return _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(v), _MM_SHUFFLE(3, c, b, a)));
}
// glm::dot: the products' x + y, then + z.
[[gnu::always_inline]] inline float Dot(Lanes3 a, Lanes3 b) {
  const __m128 m = _mm_mul_ps(a.v, b.v);
  return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(m, Order<1, 1, 1>(m)), Order<2, 2, 2>(m)));
}
// glm::cross.
[[gnu::always_inline]] inline Lanes3 Cross(Lanes3 a, Lanes3 b) {
  return Lanes3(_mm_sub_ps(_mm_mul_ps(Order<1, 2, 0>(a.v), Order<2, 0, 1>(b.v)),
                           _mm_mul_ps(Order<1, 2, 0>(b.v), Order<2, 0, 1>(a.v))));
}
#else
struct Lanes3 {
  float lx = 0, ly = 0, lz = 0;
  Lanes3() = default;
  explicit Lanes3(Vector3 p) : lx(p.x), ly(p.y), lz(p.z) {}
  Lanes3(float x, float y, float z) : lx(x), ly(y), lz(z) {}
  float x() const { return lx; }
  Vector3 ToVector() const { return {lx, ly, lz}; }
};
inline Lanes3 operator+(Lanes3 a, Lanes3 b) { return {a.lx + b.lx, a.ly + b.ly, a.lz + b.lz}; }
inline Lanes3 operator-(Lanes3 a, Lanes3 b) { return {a.lx - b.lx, a.ly - b.ly, a.lz - b.lz}; }
inline Lanes3 operator*(Lanes3 a, float s) { return {a.lx * s, a.ly * s, a.lz * s}; }
inline Lanes3 operator/(Lanes3 a, float s) { return {a.lx / s, a.ly / s, a.lz / s}; }
inline float Dot(Lanes3 a, Lanes3 b) {
  const Lanes3 m{a.lx * b.lx, a.ly * b.ly, a.lz * b.lz};
  return m.lx + m.ly + m.lz;
}
inline Lanes3 Cross(Lanes3 a, Lanes3 b) {
  return {a.ly * b.lz - b.ly * a.lz, a.lz * b.lx - b.lz * a.lx, a.lx * b.ly - b.lx * a.ly};
}
#endif
// glm::length, glm::normalize (by 1 / the length) and glm::mix.
[[gnu::always_inline]] inline float Length(Lanes3 v) { return std::sqrt(Dot(v, v)); }
[[gnu::always_inline]] inline Lanes3 Normalize(Lanes3 v) { return v * (1.f / std::sqrt(Dot(v, v))); }
[[gnu::always_inline]] inline Lanes3 Mix(Lanes3 a, Lanes3 b, float t) { return a * (1.f - t) + b * t; }

// Any unit vector perpendicular to v (v non-zero).
Lanes3 Perpendicular(Lanes3 v) {
  const Lanes3 other = std::abs(v.x()) < 0.9f ? Lanes3(1, 0, 0) : Lanes3(0, 1, 0);
  return Normalize(Cross(v, other));
}

// The part of v perpendicular to the unit direction d, normalised; nothing when v is
// (almost) along d.
[[gnu::always_inline]] inline std::optional<Lanes3> Across(Lanes3 v, Lanes3 d) {
  Lanes3 p = v - d * Dot(v, d);
  float len = Length(p);
  if (len < 1e-5f) return std::nullopt;
  return p / len;
}

// FromToRotation, in lanes.
Quaternion FromTo(Lanes3 a, Lanes3 b) {
  float la = Length(a), lb = Length(b);
  if (la < kTiny || lb < kTiny) return Quaternion::Identity();
  a = a / la;
  b = b / lb;
  float d = Dot(a, b);
  if (d > 1 - 1e-7f) return Quaternion::Identity();
  if (d < -1 + 1e-6f) return FromGlm(glm::angleAxis(glm::pi<float>(), ToGlm(Perpendicular(a).ToVector())));
  Lanes3 axis = Normalize(Cross(a, b));
  return FromGlm(glm::angleAxis(std::acos(std::clamp(d, -1.f, 1.f)), ToGlm(axis.ToVector())));
}

// Turns a bone (world) so that the world direction `from` becomes `to`; `parent` and
// `placed` are the parent's and the bone's world placements.
void TurnBone(Transform& bone, const WorldPlacement& parent, const WorldPlacement& placed, Lanes3 from, Lanes3 to) {
  Quaternion turn = FromTo(from, to);
  bone.SetRotationUnder(parent, rotation::Product(turn, placed.rotation));
}

}  // namespace

Quaternion FromToRotation(Vector3 from, Vector3 to) { return FromTo(Lanes3(from), Lanes3(to)); }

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
    Lanes3 a(rootPlaced.position), b, c;
    if (direct) {
      const WorldPlacement midPlaced = rootPlaced.Child(mid);
      b = Lanes3(midPlaced.position);
      c = Lanes3(midPlaced.Point(tip.localPosition()));
    } else {
      b = Lanes3(mid.position());
      c = Lanes3(tip.position());
    }
    Lanes3 t(goal.target);
    float upper = Length(b - a), lower = Length(c - b);
    if (upper > kTiny && lower > kTiny) {
      Lanes3 toTarget = t - a;
      float dist = Length(toTarget);
      Lanes3 dir = dist > kTiny ? toTarget / dist : (Length(c - a) > kTiny ? Normalize(c - a) : Perpendicular(b - a));
      // Out of reach: the chain lies straight toward the target; too near: folded.
      float reach = std::clamp(dist, std::abs(upper - lower), upper + lower);

      // The bend plane: the current bend, pulled toward the hint by its weight.
      std::optional<Lanes3> bend = Across(b - a, dir);
      float hintWeight = HumanIk::Weight(goal.hintWeight);
      if (goal.hint && hintWeight > 0) {
        if (auto toHint = Across(Lanes3(*goal.hint) - a, dir)) {
          Lanes3 mixed = bend ? Mix(*bend, *toHint, hintWeight) : *toHint;
          bend = Length(mixed) > 1e-5f ? Normalize(mixed) : *toHint;
        }
      }
      Lanes3 pole = bend ? *bend : Perpendicular(dir);

      // Law of cosines for the angle at the root.
      float cosRoot = std::clamp((upper * upper + reach * reach - lower * lower) / (2 * upper * reach), -1.f, 1.f);
      float sinRoot = std::sqrt(std::max(0.f, 1 - cosRoot * cosRoot));
      Lanes3 midGoal = a + dir * (upper * cosRoot) + pole * (upper * sinRoot);
      Lanes3 tipGoal = a + dir * reach;

      TurnBone(root, rootParent, rootPlaced, b - a, midGoal - a);
      // The tip's position from the turned mid's placement: the same bits its own read
      // composes (WorldPlacement::Child's position is its parent's Point), without keeping a
      // placement the mid's turn below marks stale at once. The root's is kept: it stays.
      WorldPlacement midComposed;
      const WorldPlacement& midTurned = direct ? (midComposed = root.placement().Child(mid)) : mid.placement();
      const WorldPlacement& midParent = mid.parentWorld();
      Lanes3 b2(midTurned.position);
      Lanes3 c2(tip.parent() == &mid ? midTurned.Point(tip.localPosition()) : tip.position());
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
