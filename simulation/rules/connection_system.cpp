#include "simulation/rules/connection_system.h"

namespace ht {

void ConnectionSystem::Update(Frame&) {}
void ConnectionSystem::OnUpdateElements(Frame&) {}
void ConnectionSystem::OnPlayerExit(Frame&, EntityRef) {}
void ConnectionSystem::OnPlayerConnected(Frame&, PlayerRef) {}
void ConnectionSystem::OnPlayerDisconnected(Frame&, PlayerRef) {}

}  // namespace ht
