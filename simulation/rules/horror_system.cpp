#include "simulation/rules/horror_system.h"

namespace ht {

void HorrorSystem::Update(Frame&) {}

}  // namespace ht
