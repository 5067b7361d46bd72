// AbiltySystem: the kids' passive abilities that keep a clock or answer a
// signal. Speed bonuses (after an obstacle, while someone else is the horror,
// when badly hurt) go on and off through OnUpdateMaxSpeed; regeneration
// refills health after a quiet spell; the start weapon is handed out at a
// player's first set-up; the damage bonuses keep the on/off flag or clock
// that the damage rules read. The other abilities act inside the rules that
// own their effect (ammunition, slots, heal items, the portal).
//
// A kid's ability components stay on it while it is the horror: their clocks
// and its regeneration pause until it turns back. Turning into the horror and
// back rebuilds the character's speed from the catalogue, so the bonuses of
// its own abilities that are still on (RunAway's, and Parkour's once its
// clock runs again) are given once more on top of the rebuilt speed; without
// that, taking them back later would leave the kid slower than its base.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/signals.h"

namespace ht {

class AbiltySystem : public SystemBase,
                     public ISignalOnCharacterDamage,
                     public ISignalOnCharacterDefeated,
                     public ISignalOnPassObstacle,
                     public ISignalOnEnterBossMode,
                     public ISignalOnExitBossMode,
                     public ISignalOnCheckInitSkills {
 public:
  // The start weapon's id is drawn from [kFirstStartWeapon, kEndStartWeapon):
  // the four ranged weapons.
  static constexpr int32_t kFirstStartWeapon = 1;
  static constexpr int32_t kEndStartWeapon = 5;
  // The start weapon goes into this inventory slot.
  static constexpr int32_t kStartWeaponSlot = 1;

  AbiltySystem() : SystemBase("AbiltySystem") {}
  // Runs the Parkour bonus clock, the First bonus clock, regeneration and the
  // RunAway switch-off, in that order, each over its holders.
  void Update(Frame& f) override;
  // Regeneration waits again after a hit from anyone but the horror; RunAway
  // turns on when the hit left health below its line.
  void OnCharacterDamage(Frame& f, EntityRef sourceCharacter, EntityRef targetCharacter, FP amount,
                         FPVector3 hitPoint) override;
  // CanOnlyBeOne turns on or off by how many characters are still not killed.
  void OnCharacterDefeated(Frame& f, EntityRef sourceCharacter, EntityRef defeatedCharacter,
                           QBoolean showDeadAnim, QBoolean countKillStat,
                           QBoolean killedByHorror) override;
  // Parkour's bonus starts, unless one is already running.
  void OnPassObstacle(Frame& f, EntityRef character) override;
  // SurvieInstint's bonus for the holders met before the horror.
  void OnEnterBossMode(Frame& f, EntityRef character) override;
  // SurvieInstint's bonus taken back from the holders met before the character.
  void OnExitBossMode(Frame& f, EntityRef character) override;
  // A player's first set-up: the Handmade start weapon and First's bonus time.
  void OnCheckInitSkills(Frame& f, EntityRef character) override;
};

}  // namespace ht
