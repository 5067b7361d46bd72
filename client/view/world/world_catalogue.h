// The catalogue values the controls and cameras read: the client's catalogue gameplay
// (the sensitivities' source, GameSettings::catalogueGameplay) with the running match's
// catalogue (MasterData) standing in when the client has none, the match's own for the
// values the simulation also uses (auto-aim speed), and a weapon's aim zoom, which is 0
// (unarmed) for an empty slot or an id the catalogue lacks.
#pragma once

#include "client/foundation/game_settings.h"
#include "platform/simengine/frame.h"
#include "simulation/model/character_fields.h"
#include "simulation/model/game_extra_data.h"
#include "simulation/model/game_info_data.h"
#include "simulation/model/weapons.h"

namespace ht {

struct WorldCatalogue {
  static const GameInfoData::Gameplay* MatchGameplay() {
    const auto& info = MasterData::gameInfoData();
    return info ? &info->gameplay : nullptr;
  }
  static const GameInfoData::Gameplay* Gameplay() {
    if (GameSettings::catalogueGameplay)
      if (const GameInfoData::Gameplay* g = GameSettings::catalogueGameplay()) return g;
    return MatchGameplay();
  }
  static FP AimZoom(int32_t idWeapon) {
    const auto& info = MasterData::gameInfoData();
    if (!info || idWeapon < 0 || size_t(idWeapon) >= info->listWeapons.size()) return FP(0);
    return info->listWeapons[size_t(idWeapon)].aimZoom;
  }
  // The aim zoom of the weapon in a character's inventory slot (0: unarmed).
  static FP SlotZoom(const Frame& frame, const CharacterFields& c, int32_t slot) {
    const auto items = frame.ReadList(c.inventorySlots());
    for (const Inventory& item : items)
      if (item.slot == slot && item.InUse && item.itemType == InventoryType::Weapon)
        return AimZoom(item.weapon.weaponGameData.id);
    return FP(0);
  }
};

}  // namespace ht
