#include "simulation/rules/key_system.h"

namespace ht {

void KeySystem::Update(Frame&) {}
void KeySystem::OnGetKey(Frame&, EntityRef, EntityRef) {}
void KeySystem::OnUseKey(Frame&, EntityRef, EntityRef) {}
void KeySystem::OnAutoDestruct(Frame&, EntityRef) {}

}  // namespace ht
