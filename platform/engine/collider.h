// Client-side colliders for trigger contacts (the match's own physics lives in the
// simulation; these only serve presentation, such as feet touching the ground).
//
// Each fixed step, after the components' FixedUpdate, every pair of active and enabled
// colliders of which at least one is a trigger and at least one is a sphere is tested;
// a pair that starts touching calls onTriggerEnter on both, each given the other. A pair
// keeps touching without further calls until it separates (or one of them is disabled or
// destroyed); touching again calls again. Boxes are oriented with their object; spheres
// scale by the largest axis of their object's scale. Pairs are first swept along x by
// their bounding spheres, so only colliders near each other are tested exactly.
#pragma once

#include <cstdint>

#include "platform/engine/component.h"
#include "platform/engine/math.h"
#include "platform/engine/signal.h"

namespace ht {

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vector3 center;  // local
  Signal<Collider&> onTriggerEnter;

  void OnEnable() override;
  void OnDisable() override;
  uint64_t serial() const { return id; }

 private:
  static uint64_t NextSerial();
  uint64_t id = NextSerial();
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
};

class BoxCollider final : public Collider {
 public:
  Vector3 size = Vector3::One();
};

// Whether two colliders overlap now (false for two boxes, which are not tested).
bool CollidersTouch(const Collider& a, const Collider& b);

}  // namespace ht
