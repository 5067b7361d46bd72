/*
 * Keeps a wall's collider in step with its active flag, once at the start for the walls already
 * there and then at a command.
 */
#include "simulation/rules/controllable_wall_system.h"

#include "platform/simengine/engine_components.h"
#include "platform/simengine/frame.h"
#include "simulation/model/events.h"
#include "simulation/model/interactables.h"

namespace ht {

void ControllableWallSystem::OnInit(Frame& f) {
  for (EntityRef e : f.Filter<ControllableWall>())
    if (PhysicsCollider3D* collider = f.Get<PhysicsCollider3D>(e))
      collider->enabled = f.Get<ControllableWall>(e)->active;
}

void ControllableWallSystem::Update(Frame&) {}

void ControllableWallSystem::OnControllableWall(Frame& f, EntityRef wall, QBoolean active) {
  ControllableWall* w = f.Get<ControllableWall>(wall);
  if (!w) {
    f.Events().Raise<EventLog>("Controllable wall command for an entity that is no wall");
    return;
  }
  w->active = active;
  if (PhysicsCollider3D* collider = f.Get<PhysicsCollider3D>(wall)) collider->enabled = active;
  // Raised even when the command repeats the wall's present state, since old and new are not
  // compared.
  f.Events().Raise<EventOnControllableWallChangeState>(wall, active);
}

}  // namespace ht
