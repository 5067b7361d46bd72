/*
 * Checks a catalogue against the rules its readers index by, and writes the tutorial's special
 * values into one. Validation only reads: it gathers a line for each broken rule instead of
 * stopping at the first, so one run shows an author the whole list. The overrides change the
 * catalogue in place and are independent of the validation.
 */
#include "simulation/model/game_info_data.h"

#include <set>
#include <string>

namespace ht {
namespace {

using Info = GameInfoData;

constexpr int kRarityCount = 5;       // Common .. Omega
constexpr int kChestRarityCount = 4;  // a chest draws Common .. Legendary
// Splits the id space, so a kid and a horror can't share an id in a valid catalogue.
constexpr int32_t kFirstHorrorId = 1000;

std::string At(const char* list, size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// The enum can hold any int32 number, such as -1 or 7, so the range is tested on the number
// itself.
bool ValidRarity(Info::Rarity r) { return int32_t(r) >= 0 && int32_t(r) < kRarityCount; }

// Characters are found by id, not by position, so ids may have gaps and any order but must be in
// range and unique within the list.
void CheckCharacters(const std::vector<Info::Character>& list, const char* name, bool horrors,
                     std::vector<std::string>& faults) {
  if (list.empty()) faults.push_back(std::string(name) + " is empty");
  std::set<int32_t> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    const Info::Character& c = list[i];
    const bool inRange = horrors ? c.idCharacters >= kFirstHorrorId
                                 : (c.idCharacters >= 0 && c.idCharacters < kFirstHorrorId);
    if (!inRange)
      faults.push_back(At(name, i) + ".idCharacters is " + std::to_string(c.idCharacters) +
                       (horrors ? ", horrors are numbered from 1000" : ", kids are numbered 0 to 999"));
    // The later entry is the one reported: ids 1, 2, 1 give a fault at index 2.
    if (!seen.insert(c.idCharacters).second)
      faults.push_back(At(name, i) + ".idCharacters " + std::to_string(c.idCharacters) +
                       " appears twice");
    // GetProgression throws on a character without level steps.
    if (c.progression.empty()) faults.push_back(At(name, i) + ".progression is empty");
  }
}

}  // namespace

std::vector<std::string> ValidateGameInfoData(const GameInfoData& info) {
  std::vector<std::string> faults;

  CheckCharacters(info.listCharacters, "listCharacters", false, faults);
  CheckCharacters(info.listHorrors, "listHorrors", true, faults);

  if (info.listWeapons.empty()) faults.push_back("listWeapons is empty");
  for (size_t i = 0; i < info.listWeapons.size(); ++i) {
    const Info::Weapon& w = info.listWeapons[i];
    // Requiring id and position to agree also rules out gaps and duplicates: ids 0, 1, 1 give a
    // fault at index 2.
    if (size_t(w.idWeapons) != i || w.idWeapons < 0)
      faults.push_back(At("listWeapons", i) + ".idWeapons is " + std::to_string(w.idWeapons));
    if (!ValidRarity(w.minRarity))
      faults.push_back(At("listWeapons", i) + ".minRarity is " + std::to_string(int32_t(w.minRarity)));
    // Four entries are enough here, so a weapon without Omega stats passes.
    if (w.rarities.size() < size_t(kChestRarityCount))
      faults.push_back(At("listWeapons", i) + ".rarities holds " + std::to_string(w.rarities.size()) +
                       " entries, a chest can draw " + std::to_string(kChestRarityCount));
  }

  if (info.listMaps.empty()) faults.push_back("listMaps is empty");
  for (size_t i = 0; i < info.listMaps.size(); ++i)
    if (size_t(info.listMaps[i].idMap) != i || info.listMaps[i].idMap < 0)
      faults.push_back(At("listMaps", i) + ".idMap is " + std::to_string(info.listMaps[i].idMap));

  // Unlike weapons and maps, an empty item list is no fault.
  for (size_t i = 0; i < info.listItems.size(); ++i) {
    const Info::Item& item = info.listItems[i];
    if (size_t(item.idItem) != i || item.idItem < 0)
      faults.push_back(At("listItems", i) + ".idItem is " + std::to_string(item.idItem));
    if (!ValidRarity(item.rarity))
      faults.push_back(At("listItems", i) + ".rarity is " + std::to_string(int32_t(item.rarity)));
  }

  for (size_t i = 0; i < info.listHealItems.size(); ++i)
    if (size_t(info.listHealItems[i].idHealItem) != i || info.listHealItems[i].idHealItem < 0)
      faults.push_back(At("listHealItems", i) + ".idHealItem is " +
                       std::to_string(info.listHealItems[i].idHealItem));
  // Counted separately because a list holding just heal id 0 passes the position check above.
  if (info.listHealItems.size() < 2)
    faults.push_back("listHealItems needs heal id 0 (heal kit) and 1 (apple), it holds " +
                     std::to_string(info.listHealItems.size()));

  if (info.gameplay.aiSetup.empty()) faults.push_back("gameplay.aiSetup is empty");
  // Prices must cover Omega too, so this list needs five entries where a weapon's rarities need
  // four.
  if (info.economy.rarityCost.size() < size_t(kRarityCount))
    faults.push_back("economy.rarityCost holds " + std::to_string(info.economy.rarityCost.size()) +
                     " entries, one per rarity (" + std::to_string(kRarityCount) + ") is needed");
  return faults;
}

// A MatchSetup holds its own const copy of the catalogue, so apply this to the source catalogue
// before FromRecord copies it. It assigns fixed values, so a second call changes nothing more.
void ApplyTutorialOverrides(GameInfoData& info) {
  constexpr int32_t kTutorialPortalNotice = 3600;  // seconds
  // Raw values carry 16 fractional bits: 6553600000 / 65536 = 100000. The raw number doesn't fit
  // in 32 bits.
  const FP kUnbeatable = FP::FromRaw(6553600000);  // 100000.0
  // The size test lets a catalogue with one horror, or none, through without reading past the end.
  for (size_t i = 0; i < 2 && i < info.listHorrors.size(); ++i)
    info.listHorrors[i].damageMelee = kUnbeatable;
  info.gameplay.maxOxygenTime = kUnbeatable;
  // 131072 / 65536 = 2.0 seconds.
  if (!info.listHealItems.empty()) info.listHealItems[0].time = FP::FromRaw(131072);
  // Changes the map at position 0, whatever idMap the match's record names.
  if (!info.listMaps.empty()) info.listMaps[0].portalTimeNotification = kTutorialPortalNotice;
}

}  // namespace ht
