// HorrorSystem: the horror's kill strike. When the horror's melee move asks
// for a hit test, the first kid of another team in reach in front of it, with
// a clear line, is placed for the kill animation and defeated at once: the
// horror does not wound, it kills.
#pragma once

#include "platform/simengine/system.h"
#include "simulation/model/character_fields.h"

namespace ht {

class HorrorSystem : public SystemBase {
 public:
  HorrorSystem() : SystemBase("HorrorSystem") {}
  void Update(Frame& f) override;

  static void CheckHit(Frame& f, EntityRef horror);
  // The victim in reach, or none.
  static EntityRef CheckMeleeAttack(Frame& f, EntityRef horror, const CharacterFields& c);
  // Makes the kid invulnerable, steps an automatically attacking horror back
  // and turns the two to face each other, the kid just in front.
  static void PrepareToKill(Frame& f, EntityRef horror, EntityRef kid);
};

}  // namespace ht
