#include "simulation/rules/enviroment_sound_system.h"

namespace ht {

void EnviromentSoundSystem::Update(Frame&) {}
void EnviromentSoundSystem::OnTriggerEnter3D(Frame&, TriggerInfo3D) {}

}  // namespace ht
