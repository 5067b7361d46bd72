#include "platform/simengine/entity_colliders.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/simengine/frame.h"

namespace ht::Physics3D {
namespace {

struct ColliderList {
  const Frame* frame = nullptr;  // only to choose which list to make again
  uint64_t layout = 0;
  std::vector<EntityCollider> items;
};
// Two lists, as a predicted session takes turns between two frames (the
// verified tick, then the prediction); `last` is the one asked for last.
struct ColliderLists {
  ColliderList lists[2];
  int last = 0;
};
thread_local ColliderLists kept;

// Whether the walk would find `list` on f now: each listed entity still
// holds its collider and transform (or none) where listed, and no other
// entity holds a collider (the type's count, which counts every entry of
// its map, is the number listed), so the order by index is the listed one.
// A layout often changes by what the list does not hold (a projectile made
// or spent), and a rollback's copy puts the same layout in the same storage.
bool StillListed(const Frame& f, const ColliderList& list) {
  if (size_t(f.ComponentCount<PhysicsCollider3D>()) != list.items.size()) return false;
  const std::span<const EntityCollider> items = list.items;
  return f.HoldAt(items, &EntityCollider::entity, &EntityCollider::collider) &&
         f.HoldAt(items, &EntityCollider::entity, &EntityCollider::transform);
}

}  // namespace

std::span<const EntityCollider> EntityColliders(const Frame& cf) {
  // A walk over const components alone notes nothing and changes nothing: the frame's
  // walk is only declared on a writable frame.
  Frame& f = const_cast<Frame&>(cf);
  // The layout number alone names one layout of one frame in the process.
  const uint64_t layout = f.Layout();
  int at = kept.lists[0].layout == layout ? 0 : kept.lists[1].layout == layout ? 1 : -1;
  if (at < 0) {
    // In place of the list last made for this frame (a layout it no longer
    // has), else of the one asked for less lately.
    const int older = kept.last ^ 1;
    at = kept.lists[kept.last].frame == &f && kept.lists[older].frame != &f ? kept.last : older;
    ColliderList& list = kept.lists[at];
    if (!StillListed(f, list)) {
      list.items.clear();
      // Room for a match's colliders at first, as the physics' trigger lists
      // take, else for them all at once and twice the room before: kept from
      // tick to tick, the list then seldom grows while a match makes
      // projectiles and pickups.
      const size_t count = size_t(f.ComponentCount<PhysicsCollider3D>());
      if (list.items.capacity() < count)
        list.items.reserve(std::max({kFirstEntityColliders, count, 2 * list.items.capacity()}));
      // Read only: the list is kept from tick to tick, so it holds no
      // address a write could go through unnoted.
      f.ForEach<const PhysicsCollider3D>([&](EntityRef e, const PhysicsCollider3D& c) {
        list.items.push_back({e, &c, std::as_const(f).Get<Transform3D>(e)});
      });
    }
    list.frame = &f;
    list.layout = layout;
  }
  kept.last = at;
  return kept.lists[at].items;
}

}  // namespace ht::Physics3D
