// HorrorAbiltySystem: the horror's abilities.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class HorrorAbiltySystem : public SystemBase,
                           public ISignalOnActiveHorrorAbility,
                           public ISignalOnExitBossMode {
 public:
  HorrorAbiltySystem() : SystemBase("HorrorAbiltySystem") {}
  void Update(Frame& f) override;
  void OnActiveHorrorAbility(Frame& f, EntityRef character) override;
  void OnExitBossMode(Frame& f, EntityRef character) override;
};

}  // namespace ht
