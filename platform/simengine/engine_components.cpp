/*
 * Builds collision shapes from their dimensions and registers the engine's component types, whose
 * ids follow the order of the calls.
 */
#include "platform/simengine/engine_components.h"

#include "platform/simengine/frame.h"  // the component signals registration names

#include "platform/simengine/component_registry.h"

namespace ht {

Shape3D Shape3D::Sphere(FP r, FPVector3 c) {
  Shape3D s;
  s.type = ShapeType3D::Sphere;
  s.center = c;
  s.radius = r;
  s.extents = {r, r, r};
  return s;
}

Shape3D Shape3D::Box(FPVector3 e, FPVector3 c) {
  Shape3D s;
  s.type = ShapeType3D::Box;
  s.center = c;
  s.extents = e;
  return s;
}

Shape3D Shape3D::Capsule(FP r, FP height, FPVector3 c) {
  Shape3D s;
  s.type = ShapeType3D::Capsule;
  s.center = c;
  s.radius = r;
  // A height under twice the radius gives a sphere: radius 1 and height 1 make half = max(0.5, 1)
  // = 1.
  FP half = FPMath::Max(height * fp::Half, r);
  s.extents = {r, half, r};
  return s;
}

void RegisterEngineComponents() {
  auto& r = ComponentRegistry::Instance();
  // Moving a line here changes the ids after it; a repeated call changes none, as Register returns
  // early for a known type.
  r.Register<CharacterController3D>("CharacterController3D");
  r.Register<MapEntityLink>("MapEntityLink");
  r.Register<NavMeshPathfinder>("NavMeshPathfinder");
  r.Register<PhysicsCollider3D>("PhysicsCollider3D");
  r.Register<PhysicsSceneState>("PhysicsSceneState", ComponentFlags::Singleton);
  r.Register<Transform3D>("Transform3D");
}

}  // namespace ht
