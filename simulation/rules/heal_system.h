// HealSystem: the use of a held heal item (heal kit or apple). The ranged
// button on a heal slot starts a use (WeaponSystem sets isHealing); moving,
// a slot selection or a drop stops it and sets its timer back. Each tick of
// a use counts the item's time down; when it is up one item is spent and
// OnCharacterHeal hands the gain (a share of the maximum health) to the
// damage and healing rules. An emptied slot is freed and the character
// takes up its first ranged weapon with ammunition, or the melee weapon.
#pragma once

#include "platform/simengine/system.h"

namespace ht {

class HealSystem : public SystemBase {
 public:
  HealSystem() : SystemBase("HealSystem") {}
  void Update(Frame& f) override;
  static void CleanHealItem(Frame& f, EntityRef character, int32_t slot);
};

}  // namespace ht
