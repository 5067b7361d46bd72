#include "simulation/rules/controllable_wall_system.h"

namespace ht {

void ControllableWallSystem::Update(Frame&) {}
void ControllableWallSystem::OnControllableWall(Frame&, EntityRef, QBoolean) {}

}  // namespace ht
