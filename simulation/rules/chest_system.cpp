#include "simulation/rules/chest_system.h"

namespace ht {

void ChestSystem::Update(Frame&) {}

}  // namespace ht
