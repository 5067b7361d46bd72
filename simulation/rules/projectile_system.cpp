#include "simulation/rules/projectile_system.h"

namespace ht {

void ProjectileSystem::Update(Frame&) {}

}  // namespace ht
