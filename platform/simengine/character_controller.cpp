#include "platform/simengine/character_controller.h"

#include <vector>

#include "platform/simengine/frame.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/physics_queries.h"

namespace ht::CharacterController {
namespace {

const FP kSkin = FP::FromRaw(FP::kOneRaw / 100);  // 0.01: contact within this still holds the controller
constexpr int kPushIterations = 3;
constexpr int kMaxSubsteps = 8;

struct Contacts {
  bool walkable = false;
  bool steep = false;
  FPVector3 groundNormal = FPVector3::Up();
  FPVector3 steepNormal;
};

std::vector<FP> SphereHeights(const CharacterController3D& c) {
  std::vector<FP> ys;
  FP r = c.radius;
  FP top = FPMath::Max(r, c.height - r);
  ys.push_back(r);
  FP y = r + r;
  while (y < top) {
    ys.push_back(y);
    y += r;
  }
  if (top > r) ys.push_back(top);
  return ys;
}

bool InMask(int32_t mask, int32_t layer) {
  return layer >= 0 && layer < 32 && ((uint32_t(mask) >> layer) & 1u);
}

// Pushes the controller out of the static colliders it overlaps.
Contacts Resolve(Frame& f, const PhysicsSceneData& scene, CharacterController3D& c,
                 FPVector3& pos, int32_t mask, FP cosMaxSlope, const std::vector<FP>& ys) {
  Contacts out;
  for (int iter = 0; iter < kPushIterations; ++iter) {
    bool pushed = false;
    for (size_t si = 0; si < ys.size(); ++si) {
      FPVector3 centre = pos + FPVector3{fp::Zero, ys[si], fp::Zero};
      AABB3D box{centre - FPVector3{c.radius, c.radius, c.radius},
                 centre + FPVector3{c.radius, c.radius, c.radius}};
      std::vector<int32_t> candidates;
      scene.tree.Query(box.Expanded(kSkin), [&](int32_t i) { candidates.push_back(i); });
      for (int32_t i : candidates) {
        const StaticCollider3D& s = scene.colliders[size_t(i)];
        if (s.isTrigger || !Physics3D::IsStaticColliderEnabled(f, i)) continue;
        if (!InMask(mask, Physics3D::StaticColliderLayer(f, i))) continue;
        centre = pos + FPVector3{fp::Zero, ys[si], fp::Zero};
        FPVector3 n;
        FP depth;
        if (!SpherePenetration(s.world, centre, c.radius, kSkin, n, depth)) continue;
        bool bottom = si == 0;
        if (n.Y >= cosMaxSlope && bottom) {
          out.walkable = true;
          out.groundNormal = n;
          if (depth > fp::Zero) {
            // Stand on it: rise straight up, so walkable slopes do not slide.
            pos.Y += FPMath::Min(depth / n.Y, depth * FP(4));
            pushed = true;
          }
          if (c.velocity.Y < fp::Zero) c.velocity.Y = fp::Zero;
          continue;
        }
        if (depth <= fp::Zero) continue;
        if (n.Y > fp::Zero) {
          // Too steep to stand on: a wall that only pushes sideways.
          FPVector3 h{n.X, fp::Zero, n.Z};
          FP len = h.Magnitude();
          if (len.raw == 0) continue;
          if (bottom) {
            out.steep = true;
            out.steepNormal = n;
          }
          FPVector3 hn = h / len;
          pos += hn * FPMath::Min(depth / len, depth * FP(4));
          FP into = FPVector3::Dot(c.velocity, hn);
          if (into < fp::Zero) c.velocity -= hn * into;
        } else {
          pos += n * depth;
          FP into = FPVector3::Dot(c.velocity, n);
          if (into < fp::Zero) c.velocity -= n * into;
        }
        pushed = true;
      }
    }
    if (!pushed) break;
  }
  return out;
}

}  // namespace

CharacterController3D FromConfig(const CharacterController3DConfig& config) {
  CharacterController3D c;
  c.gravity = config.gravity;
  c.maxSpeed = config.maxSpeed;
  c.acceleration = config.acceleration;
  c.braking = config.braking;
  c.maxSlope = config.maxSlope;
  c.maxSlopeSpeed = config.maxSlopeSpeed;
  c.radius = config.radius;
  c.height = config.height;
  c.groundSnap = config.groundSnap;
  c.groundNormal = FPVector3::Up();
  c.layerMask = config.layerMask;
  return c;
}

void Init(Frame& f, EntityRef entity, const CharacterController3DConfig& config) {
  f.Set<CharacterController3D>(entity, FromConfig(config));
}

void Move(Frame& f, EntityRef entity, FPVector3 direction, int32_t layerMask) {
  auto* c = f.Get<CharacterController3D>(entity);
  auto* t = f.Get<Transform3D>(entity);
  if (!c || !t) return;
  if (layerMask == 0) layerMask = c->layerMask;
  FP dt = f.DeltaTime();

  // 1. Horizontal velocity.
  FPVector3 horizontal{c->velocity.X, fp::Zero, c->velocity.Z};
  FPVector3 wish{direction.X, fp::Zero, direction.Z};
  FP maxSpeed = FPMath::Max(fp::Zero, c->maxSpeed);
  if (wish.SqrMagnitude().raw > 0) {
    horizontal = FPVector3::MoveTowards(horizontal, wish.Normalized() * maxSpeed, c->acceleration * dt);
  } else {
    horizontal = FPVector3::MoveTowards(horizontal, FPVector3::Zero(), c->braking * dt);
  }
  horizontal = FPVector3::ClampMagnitude(horizontal, maxSpeed);
  c->velocity.X = horizontal.X;
  c->velocity.Z = horizontal.Z;

  // 2. Gravity.
  c->velocity += c->gravity * dt;

  const MapAsset* map = CurrentMap(f);
  FPVector3 pos = t->position;
  bool wasGrounded = c->grounded;
  if (!map) {
    t->position = pos + c->velocity * dt;
    c->grounded = false;
    return;
  }
  const PhysicsSceneData& scene = map->physics;
  FP cosMaxSlope = FPMath::Cos(c->maxSlope * fp::Deg2Rad);
  std::vector<FP> ys = SphereHeights(*c);

  // 3. Move in steps no longer than half the radius.
  FPVector3 step = c->velocity * dt;
  FP length = step.Magnitude();
  FP maxStep = FPMath::Max(c->radius * fp::Half, FP::FromRaw(FP::kOneRaw / 20));
  int n = 1;
  if (length > maxStep) n = std::min(kMaxSubsteps, int((length / maxStep).AsInt()) + 1);
  Contacts contacts;
  for (int i = 0; i < n; ++i) {
    pos += (c->velocity * dt) / FP(n);
    Contacts k = Resolve(f, scene, *c, pos, layerMask, cosMaxSlope, ys);
    contacts.walkable |= k.walkable;
    if (k.walkable) contacts.groundNormal = k.groundNormal;
    if (k.steep) {
      contacts.steep = true;
      contacts.steepNormal = k.steepNormal;
    }
  }

  // 4. Follow the ground down.
  if (!contacts.walkable && wasGrounded && c->velocity.Y <= fp::Zero && c->groundSnap > fp::Zero) {
    FPVector3 centre = pos + FPVector3{fp::Zero, c->radius, fp::Zero};
    auto hits = Physics3D::SphereCastAll(f, centre, c->radius, {fp::Zero, -c->groundSnap, fp::Zero},
                                         layerMask, kHitStatic);
    for (const Hit3D& h : hits) {
      if (h.isTrigger || h.normal.Y < cosMaxSlope) continue;
      pos.Y -= h.castDistance;
      contacts.walkable = true;
      contacts.groundNormal = h.normal;
      c->velocity.Y = fp::Zero;
      break;
    }
  }

  // 5. Slide down steep ground.
  if (!contacts.walkable && contacts.steep && c->velocity.Y < -c->maxSlopeSpeed)
    c->velocity.Y = -c->maxSlopeSpeed;

  c->grounded = contacts.walkable;
  c->groundNormal = contacts.walkable ? contacts.groundNormal : FPVector3::Up();
  t->position = pos;
}

}  // namespace ht::CharacterController
