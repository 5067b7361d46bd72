#include "simulation/rules/portal_system.h"

namespace ht {

void PortalSystem::Update(Frame&) {}
void PortalSystem::OnCharacterDying(Frame&, EntityRef, EntityRef) {}
void PortalSystem::OnCharacterDefeated(Frame&, EntityRef, EntityRef, QBoolean, QBoolean, QBoolean) {
}
void PortalSystem::OnCharacterEndSetup(Frame&, EntityRef) {}
void PortalSystem::OnUpdateElements(Frame&) {}
void PortalSystem::OnTriggerEnter3D(Frame&, TriggerInfo3D) {}
void PortalSystem::OnTriggerStay3D(Frame&, TriggerInfo3D) {}
void PortalSystem::OnTriggerExit3D(Frame&, TriggerInfo3D) {}

}  // namespace ht
