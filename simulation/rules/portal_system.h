// PortalSystem: the portal, its timers and the escape.
// Its rules come with the match rules; for now it holds its place in the
// system list and in the handler lists of the signals it takes.
#pragma once

#include "platform/simengine/physics_signals.h"
#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class PortalSystem : public SystemBase,
                     public ISignalOnCharacterDying,
                     public ISignalOnCharacterDefeated,
                     public ISignalOnCharacterEndSetup,
                     public ISignalOnUpdateElements,
                     public ISignalOnTriggerEnter3D,
                     public ISignalOnTriggerStay3D,
                     public ISignalOnTriggerExit3D {
 public:
  PortalSystem() : SystemBase("PortalSystem") {}
  void Update(Frame& f) override;
  void OnCharacterDying(Frame& f, EntityRef sourceCharacter, EntityRef dyingCharacter) override;
  void OnCharacterDefeated(Frame& f, EntityRef sourceCharacter, EntityRef defeatedCharacter,
                           QBoolean showDeadAnim, QBoolean countKillStat,
                           QBoolean killedByHorror) override;
  void OnCharacterEndSetup(Frame& f, EntityRef character) override;
  void OnUpdateElements(Frame& f) override;
  void OnTriggerEnter3D(Frame& f, TriggerInfo3D info) override;
  void OnTriggerStay3D(Frame& f, TriggerInfo3D info) override;
  void OnTriggerExit3D(Frame& f, TriggerInfo3D info) override;
};

}  // namespace ht
