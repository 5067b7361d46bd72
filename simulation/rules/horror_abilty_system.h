// HorrorAbiltySystem: the horror's active abilities. Looking for sacrifices
// opens a timed window the client shows; lowering the temperature halves the
// speed of the other teams' standing, unhidden characters while it lasts and
// gives back exactly what it took when it ends or the horror turns back.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class HorrorAbiltySystem : public SystemBase,
                           public ISignalOnActiveHorrorAbility,
                           public ISignalOnExitBossMode {
 public:
  static constexpr FP kTemperatureReduction = FP::FromRaw(32768);

  HorrorAbiltySystem() : SystemBase("HorrorAbiltySystem") {}
  void Update(Frame& f) override;
  void OnActiveHorrorAbility(Frame& f, EntityRef character) override;
  void OnExitBossMode(Frame& f, EntityRef character) override;

  static void ReduceKidsSpeed(Frame& f, EntityRef horror, FP reduction, bool active);
};

}  // namespace ht
