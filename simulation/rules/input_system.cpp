#include "simulation/rules/input_system.h"

namespace ht {

void InputSystem::Update(Frame&) {}

}  // namespace ht
