/*
 * Answers lookups on the game's catalogue: characters, weapons, items, costs and level
 * progressions. Lists read by position throw CatalogueError on a bad index, while searches by id
 * return null or a default when nothing matches. A character's values at a level are built from
 * its base stats plus the progression steps up to that level, and a boss on a short map has some
 * starting values scaled. That scaling reads the shared MasterData, so the result depends on the
 * current map.
 */
#include "simulation/model/catalogue_queries.h"

#include <string>

#include "simulation/model/game_extra_data.h"
#include "simulation/model/weapon_game_data.h"

namespace ht {
namespace {

using Info = GameInfoData;

// The returned reference points into the list and is valid only while the list is unchanged. Index
// 3 in a list of 3 throws, as does any negative index.
template <class T>
const T& At(const std::vector<T>& list, int32_t index, const char* what) {
  if (index < 0 || size_t(index) >= list.size())
    throw CatalogueError(std::string(what) + " has no entry " + std::to_string(index) +
                         " (it holds " + std::to_string(list.size()) + ")");
  return list[size_t(index)];
}

// Abilities are numbered from 1. Callers return 0 on None before scanning, since otherwise they
// would match steps whose type is None.
Info::ProgressionType TypeOfAbility(int32_t ability) {
  if (ability == 1) return Info::ProgressionType::Ability1;
  if (ability == 2) return Info::ProgressionType::Ability2;
  return Info::ProgressionType::None;
}

}  // namespace

bool ShortMapScalingApplies(bool isBoss) {
  // The order matters: the current map is consulted only for a boss and only once gameInfoData is
  // set.
  return isBoss && MasterData::gameInfoData() && !MasterData::CurrentMap().longGame;
}

FP ScaleForShortMap(FP value, bool isBoss) {
  if (!ShortMapScalingApplies(isBoss)) return value;
  // The pointer was already checked by ShortMapScalingApplies. With a factor of 0.5, a value of 20
  // becomes 10.
  return value * MasterData::gameInfoData()->economy.factorShortGame;
}

// ---- GameInfoData ---------------------------------------------------------------

const Info::Character* GameInfoData::GetKid(int32_t id) const {
  for (const Character& c : listCharacters)
    if (c.idCharacters == id) return &c;
  return nullptr;
}

const Info::Character* GameInfoData::GetHorror(int32_t id) const {
  for (const Character& c : listHorrors)
    if (c.idCharacters == id) return &c;
  return nullptr;
}

const Info::Character* GameInfoData::GetCharacter(int32_t id) const {
  // Kids are searched first, so an id present in both lists yields the kid.
  if (const Character* kid = GetKid(id)) return kid;
  return GetHorror(id);
}

const Info::Weapon& GameInfoData::GetWeapon(int32_t idWeapon) const {
  // The id is used as the position in listWeapons, unlike character ids, which are searched for.
  return At(listWeapons, idWeapon, "listWeapons");
}

const Info::WeaponRarity& GameInfoData::GetWeaponRarity(int32_t idWeapon, int32_t rarity) const {
  const Weapon& w = GetWeapon(idWeapon);
  if (rarity < 0 || size_t(rarity) >= w.rarities.size())
    throw CatalogueError("listWeapons[" + std::to_string(idWeapon) + "].rarities has no entry " +
                         std::to_string(rarity) + " (it holds " +
                         std::to_string(w.rarities.size()) + ")");
  return w.rarities[size_t(rarity)];
}

const Info::Weapon& GameInfoData::GetWeapon(const WeaponGameData& weapon) const {
  return GetWeapon(weapon.id);
}

const Info::WeaponRarity& GameInfoData::GetWeaponRarity(const WeaponGameData& weapon) const {
  return GetWeaponRarity(weapon.id, weapon.rarity);
}

int32_t GameInfoData::GetFragsForItemRarity(int32_t rarity) const {
  return At(economy.rarityCost, rarity, "economy.rarityCost").frags;
}

int32_t GameInfoData::GetFragsForItem(int32_t idItem) const {
  return GetFragsForItemRarity(int32_t(At(listItems, idItem, "listItems").rarity));
}

int32_t GameInfoData::GetItemCost(int32_t rarity, int32_t type) const {
  // Tested before the rarity lookup, so a type outside the range costs 0 even with a bad rarity. A
  // type inside it with a bad rarity throws.
  if (type < int32_t(ItemType::Kid) || type > int32_t(ItemType::Graffitis)) return 0;
  const EconomyItemCost& cost = At(economy.rarityCost, rarity, "economy.rarityCost");
  switch (ItemType(type)) {
    case ItemType::Kid:
    case ItemType::Horror: return cost.skin;
    case ItemType::Bagpack:
    case ItemType::WeaponMelee: return cost.accesory;
    case ItemType::WeaponRanged: return cost.weapon;
    case ItemType::Dances: return cost.dance;
    case ItemType::Emotes: return cost.emote;
    case ItemType::Graffitis: return cost.graffitti;
    default: return 0;
  }
}

int32_t GameInfoData::GetItemIdWeaponDefault(int32_t idWeapon) const {
  for (const Item& item : listItems)
    if (item.type == ItemType::WeaponRanged && item.idType == idWeapon) return item.idItem;
  // Fallback when no ranged item matches; the caller cannot tell it from a real match with item 6.
  return 6;
}

// ---- Character -------------------------------------------------------------------

Info::CharacterProgression GameInfoData::Character::GetProgression(int32_t level,
                                                                   bool isBoss) const {
  if (progression.empty())
    throw CatalogueError("character " + std::to_string(idCharacters) +
                         " has no progression entries");
  CharacterProgression p;
  // Entry 0 supplies the starting ability values. Its health, speed, melee and factorRanged are
  // overwritten by the character's base stats just below.
  p.Clone(progression[0], isBoss);
  p.health = maxHealth;
  p.speed = maxSpeed;
  p.melee = ScaleForShortMap(damageMelee, isBoss);
  p.factorRanged = factorDamageRanged;
  // Steps count by position: level 3 adds entries 1 and 2, and level 1 or lower adds none. Past
  // the end of the table the values stop growing, yet p.level still reports the requested level.
  for (int32_t i = 1; i < level && size_t(i) < progression.size(); ++i)
    p.IncreaseValues(progression[size_t(i)]);
  p.level = level;
  return p;
}

bool GameInfoData::Character::HasAbility2(int32_t level) const {
  // Covers the same entries as GetProgression, so an Ability2 in entry 0 is not counted.
  for (int32_t i = 1; i < level && size_t(i) < progression.size(); ++i)
    if (progression[size_t(i)].type == ProgressionType::Ability2) return true;
  return false;
}

int32_t GameInfoData::Character::GetCurrentAbilityLevel(int32_t ability, int32_t level) const {
  const ProgressionType wanted = TypeOfAbility(ability);
  if (wanted == ProgressionType::None) return 0;
  int32_t count = 0;
  for (const CharacterProgression& step : progression) {
    if (step.type == wanted) ++count;
    // Tested after counting, so the step at this level is included. With Ability1 steps at levels
    // 2 and 4 in a list of levels 1 to 4, level 3 gives 1 and level 4 gives 2. A level not in the
    // list counts all steps.
    if (step.level == level) break;
  }
  return count;
}

int32_t GameInfoData::Character::GetAbilityLevelMax(int32_t ability) const {
  const ProgressionType wanted = TypeOfAbility(ability);
  if (wanted == ProgressionType::None) return 0;
  int32_t count = 0;
  for (const CharacterProgression& step : progression)
    if (step.type == wanted) ++count;
  return count;
}

int32_t GameInfoData::Character::GetNextLevelToUpgradeAbility(int32_t ability,
                                                              int32_t level) const {
  const ProgressionType wanted = TypeOfAbility(ability);
  if (wanted == ProgressionType::None) return 0;
  // Returns the first match in list order, which is the nearest level only if steps are sorted by
  // level. 0 means no further upgrade.
  for (const CharacterProgression& step : progression)
    if (step.level > level && step.type == wanted) return step.level;
  return 0;
}

const Info::CharacterProgression* GameInfoData::Character::GetNextRewardProgression(
    int32_t level) const {
  for (const CharacterProgression& step : progression)
    if (step.level > level && step.type == ProgressionType::Reward) return &step;
  return nullptr;
}

Info::CharacterWeapon GameInfoData::Character::GetWeapon(int32_t idWeapon) const {
  CharacterWeapon found;
  // The loop does not stop at a match, so the last duplicate wins. Without a match the result is a
  // default CharacterWeapon, whose offsets GetOffset then returns.
  for (const CharacterWeapon& w : weapons)
    if (w.idWeapons == idWeapon) found = w;
  return found;
}

FPVector3 GameInfoData::Character::GetOffset(int32_t idWeapon) const {
  const CharacterWeapon w = GetWeapon(idWeapon);
  return {w.offsetX, w.offsetY, w.offsetZ};
}

// ---- CharacterProgression ----------------------------------------------------------

void GameInfoData::CharacterProgression::Clone(const CharacterProgression& source, bool isBoss) {
  *this = source;
  // Of the ability values, only these two are scaled; the rest keep the plain copy made above.
  p1A1 = ScaleForShortMap(source.p1A1, isBoss);
  p2A1 = ScaleForShortMap(source.p2A1, isBoss);
}

void GameInfoData::CharacterProgression::IncreaseValues(const CharacterProgression& step) {
  // Only the group named by the step's type is added; numbers in its other fields are ignored.
  // Reward steps change nothing, and level and type stay as they were.
  switch (step.type) {
    case ProgressionType::Stat:
      speed += step.speed;
      health += step.health;
      melee += step.melee;
      factorRanged += step.factorRanged;
      break;
    case ProgressionType::Ability1:
      p1A1 += step.p1A1;
      p2A1 += step.p2A1;
      p3A1 += step.p3A1;
      break;
    case ProgressionType::Ability2:
      p1A2 += step.p1A2;
      p2A2 += step.p2A2;
      p3A2 += step.p3A2;
      break;
    default: break;
  }
}

// ---- Economy ----------------------------------------------------------------------

int32_t GameInfoData::Economy::GetTotalRankRewards() const {
  int32_t total = 0;
  // Sums all ranks regardless of a player's progress; an empty list gives 0.
  for (const EconomyRank& r : ranks) total += r.rewards;
  return total;
}

}  // namespace ht
