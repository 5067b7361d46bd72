// TeamsSystem: teams and their queries.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class TeamsSystem : public SystemBase, public ISignalOnCharacterDying {
 public:
  TeamsSystem() : SystemBase("TeamsSystem") {}
  void Update(Frame& f) override;
  void OnCharacterDying(Frame& f, EntityRef sourceCharacter, EntityRef dyingCharacter) override;
};

}  // namespace ht
