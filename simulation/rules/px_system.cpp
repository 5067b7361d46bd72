#include "simulation/rules/px_system.h"

namespace ht {

void PxSystem::Update(Frame&) {}
void PxSystem::OnPx(Frame&, EntityRef, EntityRef) {}

}  // namespace ht
