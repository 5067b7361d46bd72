#include "simulation/rules/projectile_query_injection_system.h"

namespace ht {

void ProjectileQueryInjectionSystem::Update(Frame&) {}

}  // namespace ht
