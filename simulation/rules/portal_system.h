// PortalSystem: the match's way out.
//
// At the start the portal is placed at one of the map's portal positions.
// After a fixed wait it is announced, then shown, then opened for escape:
// the kids of one team standing inside fill the escape timer (each at its own
// rate), and when it is full their team escapes and wins. Kids of two teams
// inside stop each other. When nobody escapes before the portal's own time
// runs out, the match ends by time.
//
// A map without any portal position gets no portal: the timeline still runs
// and the match still ends by time, but nobody can escape.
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
  static constexpr FP kTimeToInit = FP::FromInt(5);
  // Portal time left below which escaping kids hold the portal's clock.
  static constexpr FP kHoldBelow = FP::FromRaw(32768);
  // What the horror's remaining horror time becomes inside the portal (runs out at once).
  static constexpr FP kHorrorTimeInPortal = FP::FromRaw(65);

  PortalSystem() : SystemBase("PortalSystem") {}
  void OnInit(Frame& f) override;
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

  // A portal entity at a drawn portal position; none when the map has none.
  static EntityRef CreatePortal(Frame& f);
  // One of the map's portal positions, drawn from the tick's generator.
  static EntityRef GetRandomSpawnPortal(Frame& f);
  // Recounts who is inside: one team fills the timer, mixed teams stop.
  // A character that has left the match (killed) no longer counts.
  static void CheckPortalHunters(Frame& f);
};

}  // namespace ht
