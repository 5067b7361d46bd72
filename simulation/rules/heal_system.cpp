#include "simulation/rules/heal_system.h"

namespace ht {

void HealSystem::Update(Frame&) {}

}  // namespace ht
