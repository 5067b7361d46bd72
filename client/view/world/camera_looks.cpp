#include "client/view/world/camera_looks.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <type_traits>

#include "platform/simengine/entity_colliders.h"
#include "platform/simengine/frame.h"
#include "platform/simengine/map_asset.h"
#include "platform/simengine/physics_queries.h"

namespace ht {

namespace {
// Compared byte for byte: equal bytes, equal values (and a padding word that differs only
// lets the answers go early).
static_assert(std::has_unique_object_representations_v<PhysicsCollider3D>);
static_assert(std::has_unique_object_representations_v<Transform3D>);
static_assert(std::has_unique_object_representations_v<StaticColliderState>);
static_assert(std::has_unique_object_representations_v<FPVector3> && std::has_unique_object_representations_v<FP>);

// Every entity collider a look of `mask` can meet: enabled, on a layer of the mask and
// placed (a trigger too, as the looks take every kind).
bool Takes(const EntityCollider& ec, int32_t mask) {
  const PhysicsCollider3D& c = *ec.collider;
  return bool(c.enabled) && c.layer >= 0 && c.layer < 32 && ((uint32_t(mask) >> c.layer) & 1u) != 0 &&
         ec.transform != nullptr;
}

template <class T>
bool SameBytes(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}
}  // namespace

CameraLooks::CameraLooks() { taken_.reserve(kFirstEntityColliders); }

void CameraLooks::Against(const Frame& f, int32_t mask) {
  const MapAsset* map = CurrentMap(f);
  const uint64_t build = map != nullptr ? map->physics.buildId : 0;
  bool same = map == map_ && build == mapBuild_ && mask == mask_;
  // The colliders the mask takes, in the list's order, against those the answers were
  // found on: kept from the first that differs on.
  if (!same) taken_.clear();
  size_t k = 0;
  for (const EntityCollider& ec : Physics3D::EntityColliders(f)) {
    if (!Takes(ec, mask)) continue;
    if (same) {
      if (k < taken_.size() && SameBytes(taken_[k].entity, ec.entity) && SameBytes(taken_[k].collider, *ec.collider) &&
          SameBytes(taken_[k].transform, *ec.transform)) {
        ++k;
        continue;
      }
      same = false;
      taken_.resize(k);
    }
    taken_.push_back({ec.entity, *ec.collider, *ec.transform});
    ++k;
  }
  if (k != taken_.size()) {
    same = false;
    taken_.resize(k);
  }
  std::span<const StaticColliderState> states;
  if (const auto* scene = f.GetSingleton<PhysicsSceneState>()) states = f.ReadList(scene->staticColliders);
  if (!same || states.size() != states_.size() ||
      (!states.empty() && std::memcmp(states.data(), states_.data(), states.size_bytes()) != 0)) {
    same = false;
    states_.assign(states.begin(), states.end());
  }
  if (same) return;
  map_ = map;
  mapBuild_ = build;
  mask_ = mask;
  count_ = next_ = 0;
}

bool CameraLooks::Blocked(const Frame& f, FPVector3 at, FP radius, FPVector3 rig) {
  for (size_t i = 0; i < count_; ++i) {
    const Answer& a = answers_[i];
    if (SameBytes(a.at, at) && SameBytes(a.radius, radius) && SameBytes(a.rig, rig)) return a.blocked;
  }
  // The sphere first: it is the cheaper look, and where a search stops (one step past a
  // free place) the sphere is what touches the wall. Both only read the frame, so the
  // answer is the same in either order.
  const bool blocked = !Physics3D::OverlapSphere(f, at, radius, mask_, kHitAll).empty() ||
                       Physics3D::LineCast(f, at, rig, mask_, kHitAll).has_value();
  answers_[next_] = {at, radius, rig, blocked};
  next_ = (next_ + 1) % answers_.size();
  count_ = std::min(count_ + 1, answers_.size());
  return blocked;
}

}  // namespace ht
