#include "simulation/rules/ai_system.h"

#include "simulation/model/game_extra_data.h"

namespace ht {

void AISystem::OnInit(Frame& f) {
  const GameExtraData& setup = MasterData::gameExtraData;
  ApplyMatchSwitching(f, setup.enableIA, setup.gameMode);
}

void AISystem::Update(Frame&) {}
void AISystem::OnCharacterDefeated(Frame&, EntityRef, EntityRef, QBoolean, QBoolean, QBoolean) {}

}  // namespace ht
