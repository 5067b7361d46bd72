// The player record's values taken from the local profile: the party's team
// id (the own guid without one), the selected kid's level and soul-point
// allowance, the equipped skins, avatar and banner, the day's allowances and
// the totals. InstallProfilePlayerRecord makes the match start read them from
// PlayerManager's live profile.
#pragma once

#include "client/online/my_custom_callbacks.h"

namespace ht {

class PlayerDataBase;

PlayerRecordValues PlayerRecordValuesFrom(const PlayerDataBase& profile);
// MyCustomCallbacks::profileValues reads PlayerManager::instance (nothing without one).
void InstallProfilePlayerRecord();

}  // namespace ht
