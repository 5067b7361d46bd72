// Which weapon: its catalogue position, the rarity of its stats and the
// owner's skin the views show for it.
#pragma once

#include <cstdint>

#include "simulation/model/authoring.h"
#include "simulation/model/state_record.h"

namespace ht {

struct WeaponGameData {
  int32_t id = 0;               // position in the catalogue's listWeapons (0 = melee)
  int32_t rarity = 0;           // position in that weapon's rarities
  int32_t weaponSkinIndex = 0;  // index into the owner's skinWeapons

  template <class V>
  void Stream(V& v) {
    HT_FIELD(id);
    HT_FIELD(rarity);
    HT_FIELD(weaponSkinIndex);
  }
  HT_STATE_RECORD(WeaponGameData, 1013);
  friend bool operator==(const WeaponGameData&, const WeaponGameData&) = default;
};
static_assert(PlainStateData<WeaponGameData>);

struct WeaponGameData_Prototype : RecordPrototypeOf<WeaponGameData_Prototype, WeaponGameData> {
  int32_t id = 0;
  int32_t rarity = 0;
  int32_t weaponSkinIndex = 0;

  template <class V>
  void Fields(V& v) {
    HT_FORM(WeaponGameData, id);
    HT_FORM(WeaponGameData, rarity);
    HT_FORM(WeaponGameData, weaponSkinIndex);
  }
};

}  // namespace ht
