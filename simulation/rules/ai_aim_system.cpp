#include "simulation/rules/ai_aim_system.h"

namespace ht {

void AIAimSystem::Update(Frame&) {}

}  // namespace ht
