// Catalogue queries and character progression: the look-ups, prices and
// level computations declared on the catalogue records in game_info_data.h,
// shared by the rules and the client's menus.
//
// Positional look-ups (weapons, rarities, fragments, prices) throw
// CatalogueError for an index outside its list; searches answer null, a
// zero entry, 6 (default weapon skin) or 0, as each declaration says.
//
// A horror's values are scaled on a short map: when MasterData holds a
// catalogue, the character is a horror and the running map's longGame is
// false, the value is multiplied by that catalogue's economy.factorShortGame.
// Before any match has set MasterData up nothing is scaled.
#pragma once

#include "platform/simengine/fixed_point.h"
#include "simulation/model/game_info_data.h"

namespace ht {

bool ShortMapScalingApplies(bool isBoss);
// value * factorShortGame when ShortMapScalingApplies(isBoss), else value.
FP ScaleForShortMap(FP value, bool isBoss);

}  // namespace ht
