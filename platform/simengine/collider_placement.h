// Placing an entity collider for the trigger step: its shape in world space,
// its bounds and, for a box, its axes (what the box-box overlap test takes);
// and the overlap test of two placed colliders.
//
// The values are exactly those of WorldShape::Place, WorldShape::Bounds and
// AxesOf made from the rotation's FPRotationMatrix. A box turned about up
// alone (every character) is placed without the matrix: its entries off the
// turn are 0 or 1, so most of the products are known without being made.
#pragma once

#include "platform/simengine/engine_components.h"
#include "platform/simengine/physics_geometry.h"

namespace ht {

struct ColliderPlacement {
  WorldShape world;
  AABB3D bounds;
  BoxAxes axes;  // a box's; empty for other shapes
};

ColliderPlacement PlaceEntityCollider(const Shape3D& shape, const Transform3D& t);
// The same, written over `into` (a kept record: no copy of the result).
void PlaceEntityCollider(const Shape3D& shape, const Transform3D& t, ColliderPlacement& into);
// Its world shape and bounds alone, the same values (what a cast tries an
// entity collider with).
void PlaceEntityShape(const Shape3D& shape, const Transform3D& t, WorldShape& world, AABB3D& bounds);

// ShapesOverlap(a, axesA, b, axesB)'s answer. Two boxes both upright (their
// y axis up, the others level: every character and zone) are tested with
// the products of the box-box test that are not products with 0 or 1.
bool PlacedShapesOverlap(const WorldShape& a, const BoxAxes& axesA, const WorldShape& b,
                         const BoxAxes& axesB);

}  // namespace ht
