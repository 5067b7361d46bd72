#include "platform/simengine/entity_colliders.h"

#include <utility>
#include <vector>

#include "platform/simengine/frame.h"

namespace ht::Physics3D {
namespace {

struct ColliderList {
  const Frame* frame = nullptr;
  uint64_t layout = 0;
  std::vector<EntityCollider> items;
};
thread_local ColliderList list;

}  // namespace

std::span<const EntityCollider> EntityColliders(const Frame& cf) {
  // A walk over const components alone notes nothing and changes nothing: the frame's
  // walk is only declared on a writable frame.
  Frame& f = const_cast<Frame&>(cf);
  // The layout number alone names one layout of one frame; the frame is kept
  // too so a number from another frame can never be taken for this one's.
  if (list.frame != &f || list.layout != f.Layout()) {
    list.items.clear();
    // Read only: the list is kept from tick to tick, so it holds no
    // address a write could go through unnoted.
    f.ForEach<const PhysicsCollider3D>([&](EntityRef e, const PhysicsCollider3D& c) {
      list.items.push_back({e, &c, std::as_const(f).Get<Transform3D>(e)});
    });
    list.frame = &f;
    list.layout = f.Layout();
  }
  return list.items;
}

}  // namespace ht::Physics3D
