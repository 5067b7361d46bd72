// The game-data catalogue: match tunables, kids and horrors with their level
// steps, weapons with per-rarity stats, maps with loot zones, cosmetic items,
// heal items, seasons, loot boxes and the economy numbers.
//
// The catalogue is plain data shared by the simulation and the client. Its
// JSON form (simulation/model/json/game_info_json.h) is a wire format: the
// keys are the field names below, so names, types and enumeration numbers
// must not change. Each record lists its fields once, in declaration order,
// in `Fields(v)`; the JSON reader and writer walk that list.
//
// What the rules rely on (authored lists must keep it, the loader checks it):
//   listWeapons[i].idWeapons == i, listItems[i].idItem == i,
//   listHealItems[i].idHealItem == i, listMaps[i].idMap == i,
//   Weapon.rarities[r] and economy.rarityCost[r] are the stats of Rarity r,
//   Map.zones[z] is loot zone z, gameplay.aiSetup[k] is bot profile k.
// Kids and horrors are found by searching idCharacters (kids from 0,
// horrors from 1000).
//
// An absent list is an empty one; every number starts at 0 and every flag
// false. The queries are defined in catalogue_queries.cpp; positional
// look-ups outside a list throw CatalogueError, searches answer null.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/simengine/fixed_point.h"

#define HT_INFO_FIELD(name) v(#name, name)

namespace ht {

struct WeaponGameData;

// A look-up past the end of a catalogue list (or before its start).
class CatalogueError : public std::out_of_range {
 public:
  using std::out_of_range::out_of_range;
};

struct GameInfoData {
  // ---- enumerations (their numbers travel in the JSON) -----------------------
  enum class ProgressionType : int32_t { None = 0, Ability1 = 1, Ability2 = 2, Stat = 3, Reward = 4 };
  enum class Rarity : int32_t { Common = 0, Rare = 1, Epic = 2, Legendary = 3, Omega = 4 };
  enum class ItemType : int32_t {
    None = -1, Kid = 0, Horror = 1, Bagpack = 2, WeaponMelee = 3, WeaponRanged = 4,
    Dances = 5, Emotes = 6, Graffitis = 7, Avatar = 8, Banner = 9,
  };
  enum class ItemLabel : int32_t {
    None = -1, Season1 = 0, Season2 = 1, Season3 = 2, Season4 = 3, Season5 = 4, Season6 = 5,
    Season7 = 6, Season8 = 7, Season9 = 8, Season10 = 9,
    Christmas = 100, Halloween = 101, Thanksgiving = 102,
  };
  enum class SeasonTypeReward : int32_t {
    None = -1, SkinKid = 0, SkinHorror = 1, SkinBagpack = 2, SkinMelee = 3, SkinWeapon = 4,
    Dances = 5, Emojis = 6, Grafittis = 7, Avatar = 8, Banner = 9,
    Gems = 100, Coins = 101, GenericSoulPoints = 102, Lootbox = 103,
  };
  enum class RewardType : int32_t {
    Item = 0, Gems = 1, Coins = 2, SoulPoints = 3, Exp = 4, GenericSoulPoints = 5,
    SeasonLevel = 6, FreeBox = 7, SoulsBox = 8, SpecialBox = 9, MysticBox = 10, OmegaBox = 11,
  };
  enum class LootboxType : int32_t { Free = 0, Souls = 1, Special = 2, Mystic = 3, Omega = 4 };
  enum class LootboxRewardType : int32_t {
    Coins = 0, Gems = 1, SoulPoints = 2, FragsCommon = 3, FragsRare = 4, FragsEpic = 5,
    FragsLegendary = 6, FragsOmega = 7,
  };

  // A fixed-point vector kept as a record so it travels as three named members.
  struct MyFPVector3 {
    FP x, y, z;
    FPVector3 ToFPVector3() const { return {x, y, z}; }
    template <class V> void Fields(V& v) { HT_INFO_FIELD(x); HT_INFO_FIELD(y); HT_INFO_FIELD(z); }
    friend bool operator==(const MyFPVector3&, const MyFPVector3&) = default;
  };

  // One bot profile. Percentages are 0..100 except percentConsiderPlayerLowHp (0..1).
  struct AISetup {
    FP percentFailAttackVsAI;
    FP percentFailAttackVsPlayer;
    FP percentFailAttackVsPlayerLowHp;
    FP percentConsiderPlayerLowHp;
    int32_t limitLastAIsStopAttack = 0;
    FP minInitWaitTime;
    FP maxInitWaitTime;
    FP minChestWaitTime;
    FP maxChestWaitTime;
    FP minPercentInitHpReduction;
    FP maxPercentInitHpReduction;
    FP thoughtDelay;

    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(percentFailAttackVsAI); HT_INFO_FIELD(percentFailAttackVsPlayer);
      HT_INFO_FIELD(percentFailAttackVsPlayerLowHp); HT_INFO_FIELD(percentConsiderPlayerLowHp);
      HT_INFO_FIELD(limitLastAIsStopAttack); HT_INFO_FIELD(minInitWaitTime);
      HT_INFO_FIELD(maxInitWaitTime); HT_INFO_FIELD(minChestWaitTime);
      HT_INFO_FIELD(maxChestWaitTime); HT_INFO_FIELD(minPercentInitHpReduction);
      HT_INFO_FIELD(maxPercentInitHpReduction); HT_INFO_FIELD(thoughtDelay);
    }
    friend bool operator==(const AISetup&, const AISetup&) = default;
  };

  // Match tunables. Times in seconds; I fields are whole seconds or counts.
  struct Gameplay {
    FP gravity, moveBackFactor, moveXFactor, limitYFactorX, crouchFactor, crouchFactorHorror,
        aimFactor, stickClamp, headShotFactor, autofireDelay, autoAimRadius, autoAimSpeed;
    int32_t waitMatchmaking = 0, initGames = 0, playerTTL = 0, waitStartSolo = 0,
            waitStartMulti = 0;
    FP maxOxygenTime, maxRecoverTime, meleeDistance, meleeRadius, meleeSpeedFactor,
        piecesHorrorPlayerMap, horrorTransform, timeShockHorror, timeRechargeFactorHorror,
        unFillShockTime, timeToInitUnFillShock, shockMoveFactor;
    int32_t timeDying = 0;
    FP factorMoveDying, maxDistanceHealFriend;
    int32_t timeHealFriend = 0;
    FP factorHealthRecoverByHeal, stickMinSpeed, stickMaxBegin, trackMinDistance,
        trackMaxDistance;
    int32_t trackAmount = 0;
    FP footprintTimeStand, footprintTimeCrouch, horrorMeleeDistance, horrorMeleeRadius,
        cameraFollowSpeed, cameraClampAngle, cameraSmoothRotation, cameraDragSpeedFactor,
        cameraMinDragSpeed, cameraMaxDragSpeed, cameraMinDistance, cameraMaxDistance,
        cameraMaxDistanceHorror, cameraSmoothDistance, cameraMinRadiusRay, cameraMaxRadiusRay,
        cameraStepRay, cameraAimDragFactor, uiMinHealth, uiMaxHealth, uiMinSpeed, uiMaxSpeed,
        uiMinMelee, uiMaxMelee, uiMinRanged, uiMaxRanged, chestRandomDispersionX,
        chestRandomDispersionY, chestForwardDistance;
    int32_t healItem = 0, healApple = 0;
    FP settingCameraSensitivity, settingAimSensitivity;
    std::vector<AISetup> aiSetup;

    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(gravity); HT_INFO_FIELD(moveBackFactor); HT_INFO_FIELD(moveXFactor);
      HT_INFO_FIELD(limitYFactorX); HT_INFO_FIELD(crouchFactor); HT_INFO_FIELD(crouchFactorHorror);
      HT_INFO_FIELD(aimFactor); HT_INFO_FIELD(stickClamp); HT_INFO_FIELD(headShotFactor);
      HT_INFO_FIELD(autofireDelay); HT_INFO_FIELD(autoAimRadius); HT_INFO_FIELD(autoAimSpeed);
      HT_INFO_FIELD(waitMatchmaking); HT_INFO_FIELD(initGames); HT_INFO_FIELD(playerTTL);
      HT_INFO_FIELD(waitStartSolo); HT_INFO_FIELD(waitStartMulti); HT_INFO_FIELD(maxOxygenTime);
      HT_INFO_FIELD(maxRecoverTime); HT_INFO_FIELD(meleeDistance); HT_INFO_FIELD(meleeRadius);
      HT_INFO_FIELD(meleeSpeedFactor); HT_INFO_FIELD(piecesHorrorPlayerMap);
      HT_INFO_FIELD(horrorTransform); HT_INFO_FIELD(timeShockHorror);
      HT_INFO_FIELD(timeRechargeFactorHorror); HT_INFO_FIELD(unFillShockTime);
      HT_INFO_FIELD(timeToInitUnFillShock); HT_INFO_FIELD(shockMoveFactor);
      HT_INFO_FIELD(timeDying); HT_INFO_FIELD(factorMoveDying); HT_INFO_FIELD(maxDistanceHealFriend);
      HT_INFO_FIELD(timeHealFriend); HT_INFO_FIELD(factorHealthRecoverByHeal);
      HT_INFO_FIELD(stickMinSpeed); HT_INFO_FIELD(stickMaxBegin); HT_INFO_FIELD(trackMinDistance);
      HT_INFO_FIELD(trackMaxDistance); HT_INFO_FIELD(trackAmount); HT_INFO_FIELD(footprintTimeStand);
      HT_INFO_FIELD(footprintTimeCrouch); HT_INFO_FIELD(horrorMeleeDistance);
      HT_INFO_FIELD(horrorMeleeRadius); HT_INFO_FIELD(cameraFollowSpeed);
      HT_INFO_FIELD(cameraClampAngle); HT_INFO_FIELD(cameraSmoothRotation);
      HT_INFO_FIELD(cameraDragSpeedFactor); HT_INFO_FIELD(cameraMinDragSpeed);
      HT_INFO_FIELD(cameraMaxDragSpeed); HT_INFO_FIELD(cameraMinDistance);
      HT_INFO_FIELD(cameraMaxDistance); HT_INFO_FIELD(cameraMaxDistanceHorror);
      HT_INFO_FIELD(cameraSmoothDistance); HT_INFO_FIELD(cameraMinRadiusRay);
      HT_INFO_FIELD(cameraMaxRadiusRay); HT_INFO_FIELD(cameraStepRay);
      HT_INFO_FIELD(cameraAimDragFactor); HT_INFO_FIELD(uiMinHealth); HT_INFO_FIELD(uiMaxHealth);
      HT_INFO_FIELD(uiMinSpeed); HT_INFO_FIELD(uiMaxSpeed); HT_INFO_FIELD(uiMinMelee);
      HT_INFO_FIELD(uiMaxMelee); HT_INFO_FIELD(uiMinRanged); HT_INFO_FIELD(uiMaxRanged);
      HT_INFO_FIELD(chestRandomDispersionX); HT_INFO_FIELD(chestRandomDispersionY);
      HT_INFO_FIELD(chestForwardDistance); HT_INFO_FIELD(healItem); HT_INFO_FIELD(healApple);
      HT_INFO_FIELD(settingCameraSensitivity); HT_INFO_FIELD(settingAimSensitivity);
      HT_INFO_FIELD(aiSetup);
    }
    friend bool operator==(const Gameplay&, const Gameplay&) = default;
  };

  // One level step of a character; also the result of GetProgression.
  struct CharacterProgression {
    int32_t level = 0;
    ProgressionType type = ProgressionType::None;
    FP p1A1, p2A1, p3A1, p1A2, p2A2, p3A2, speed, health, melee, factorRanged;
    int32_t idRew = 0;

    // Copies source; p1A1 and p2A1 are scaled for a horror on a short map.
    void Clone(const CharacterProgression& source, bool isBoss);
    // Adds one level step by its type (Stat, Ability1, Ability2; others add nothing).
    void IncreaseValues(const CharacterProgression& step);

    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(level); HT_INFO_FIELD(type); HT_INFO_FIELD(p1A1); HT_INFO_FIELD(p2A1);
      HT_INFO_FIELD(p3A1); HT_INFO_FIELD(p1A2); HT_INFO_FIELD(p2A2); HT_INFO_FIELD(p3A2);
      HT_INFO_FIELD(speed); HT_INFO_FIELD(health); HT_INFO_FIELD(melee);
      HT_INFO_FIELD(factorRanged); HT_INFO_FIELD(idRew);
    }
    friend bool operator==(const CharacterProgression&, const CharacterProgression&) = default;
  };

  // Where a character holds a weapon: its projectiles start at this offset.
  struct CharacterWeapon {
    int32_t idWeapons = 0;
    FP offsetX, offsetY, offsetZ;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(idWeapons); HT_INFO_FIELD(offsetX); HT_INFO_FIELD(offsetY);
      HT_INFO_FIELD(offsetZ);
    }
    friend bool operator==(const CharacterWeapon&, const CharacterWeapon&) = default;
  };

  // A kid (listCharacters) or a horror (listHorrors).
  struct Character {
    // The numbers are the indexes the character set-up adds ability components by.
    enum class CharacterAbilities : int32_t {
      Parkour = 0, SurvieInstint = 1, MasterAmmo = 2, MasterGunsmith = 3, Slipery = 4,
      DailyFruit = 5, CanOnlyBeOne = 6, DevilPact = 7, Handmade = 8, First = 9,
      Regeneration = 10, RunAway = 11,
    };

    int32_t idCharacters = 0;
    std::string name;
    FP maxSpeed, acceleration, braking, maxSlope, maxSlopeSpeed, maxHealth, damageMelee,
        factorSpeedMelee, factorDamageRanged, neckHeight, neckHeightCrouch, aimPositionX,
        aimPositionY, aimCrouchY;
    MyFPVector3 shapeCenter, shapeExtents, shapeCrouchCenter, shapeCrouchExtents;
    CharacterAbilities ability1 = CharacterAbilities::Parkour;
    CharacterAbilities ability2 = CharacterAbilities::Parkour;
    std::vector<CharacterProgression> progression;
    std::vector<CharacterWeapon> weapons;

    // Stats and ability parameters at a level (throws CatalogueError without steps).
    CharacterProgression GetProgression(int32_t level, bool isBoss) const;
    // True when an Ability2 step sits at a position from 1 to level - 1.
    bool HasAbility2(int32_t level) const;
    // Steps of the ability's type up to the first step of that level (all when none has it).
    int32_t GetCurrentAbilityLevel(int32_t ability, int32_t level) const;
    int32_t GetAbilityLevelMax(int32_t ability) const;
    // Level of the next step of the ability's type above level; 0 when none.
    int32_t GetNextLevelToUpgradeAbility(int32_t ability, int32_t level) const;
    // The first Reward step above level, or null.
    const CharacterProgression* GetNextRewardProgression(int32_t level) const;
    // The last entry for that weapon, or an all-zero entry.
    CharacterWeapon GetWeapon(int32_t idWeapons) const;
    FPVector3 GetOffset(int32_t idWeapon) const;

    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(idCharacters); HT_INFO_FIELD(name); HT_INFO_FIELD(maxSpeed);
      HT_INFO_FIELD(acceleration); HT_INFO_FIELD(braking); HT_INFO_FIELD(maxSlope);
      HT_INFO_FIELD(maxSlopeSpeed); HT_INFO_FIELD(maxHealth); HT_INFO_FIELD(damageMelee);
      HT_INFO_FIELD(factorSpeedMelee); HT_INFO_FIELD(factorDamageRanged);
      HT_INFO_FIELD(neckHeight); HT_INFO_FIELD(neckHeightCrouch); HT_INFO_FIELD(aimPositionX);
      HT_INFO_FIELD(aimPositionY); HT_INFO_FIELD(aimCrouchY); HT_INFO_FIELD(shapeCenter);
      HT_INFO_FIELD(shapeExtents); HT_INFO_FIELD(shapeCrouchCenter);
      HT_INFO_FIELD(shapeCrouchExtents); HT_INFO_FIELD(ability1); HT_INFO_FIELD(ability2);
      HT_INFO_FIELD(progression); HT_INFO_FIELD(weapons);
    }
    friend bool operator==(const Character&, const Character&) = default;
  };

  // The stats of a weapon at one rarity.
  struct WeaponRarity {
    int32_t charger = 0;
    FP chargerPause, fireRate;
    int32_t bulletsShot = 0;
    FP bulletDamage;
    int32_t bulletMax = 0;
    FP bulletDispersion, bulletSpeed, bulletDistance;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(charger); HT_INFO_FIELD(chargerPause); HT_INFO_FIELD(fireRate);
      HT_INFO_FIELD(bulletsShot); HT_INFO_FIELD(bulletDamage); HT_INFO_FIELD(bulletMax);
      HT_INFO_FIELD(bulletDispersion); HT_INFO_FIELD(bulletSpeed); HT_INFO_FIELD(bulletDistance);
    }
    friend bool operator==(const WeaponRarity&, const WeaponRarity&) = default;
  };

  // One weapon kind; listWeapons[i].idWeapons == i.
  struct Weapon {
    int32_t idWeapons = 0;
    std::string name;
    int32_t percentChest = 0, attackMode = 0;
    FP animSpeed;
    int32_t bulletsPack = 0, bulletsMax = 0;
    Rarity minRarity = Rarity::Common;
    int32_t aimType = 0;
    FP aimShotSize, aimShotTime, aimReleaseTime, aimZoom;
    bool autofire = false;
    FP impactArea, gravity, areaDamageMin;
    std::vector<WeaponRarity> rarities;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(idWeapons); HT_INFO_FIELD(name); HT_INFO_FIELD(percentChest);
      HT_INFO_FIELD(attackMode); HT_INFO_FIELD(animSpeed); HT_INFO_FIELD(bulletsPack);
      HT_INFO_FIELD(bulletsMax); HT_INFO_FIELD(minRarity); HT_INFO_FIELD(aimType);
      HT_INFO_FIELD(aimShotSize); HT_INFO_FIELD(aimShotTime); HT_INFO_FIELD(aimReleaseTime);
      HT_INFO_FIELD(aimZoom); HT_INFO_FIELD(autofire); HT_INFO_FIELD(impactArea);
      HT_INFO_FIELD(gravity); HT_INFO_FIELD(areaDamageMin); HT_INFO_FIELD(rarities);
    }
    friend bool operator==(const Weapon&, const Weapon&) = default;
  };

  // One loot zone of a map. Max counts are exclusive upper bounds.
  struct MapZone {
    std::string name;
    int32_t number = 0;
    FP chestCommonAverage, chestRareAverage, chestEpicAverage, chestLegendaryAverage;
    int32_t chestMinAmmo = 0, chestMaxAmmo = 0, chestMinHeal = 0, chestMaxHeal = 0,
            percentPieces = 0, percentChests = 0, percentHeal = 0, percentApple = 0;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(name); HT_INFO_FIELD(number); HT_INFO_FIELD(chestCommonAverage);
      HT_INFO_FIELD(chestRareAverage); HT_INFO_FIELD(chestEpicAverage);
      HT_INFO_FIELD(chestLegendaryAverage); HT_INFO_FIELD(chestMinAmmo);
      HT_INFO_FIELD(chestMaxAmmo); HT_INFO_FIELD(chestMinHeal); HT_INFO_FIELD(chestMaxHeal);
      HT_INFO_FIELD(percentPieces); HT_INFO_FIELD(percentChests); HT_INFO_FIELD(percentHeal);
      HT_INFO_FIELD(percentApple);
    }
    friend bool operator==(const MapZone&, const MapZone&) = default;
  };

  // One map; listMaps[i].idMap == i.
  struct Map {
    int32_t idMap = 0;
    std::string name;
    int32_t chestsMin = 0, chestsMax = 0;
    std::vector<MapZone> zones;
    bool longGame = false;
    int32_t maxPlayers = 0, minPlayerMatchmaking = 0, lootAmmoPercent = 0,
            lootWeaponPercent = 0, piecesHorror = 0, portalTimeNotification = 0,
            portalTimeAppear = 0, portalTimeEnd = 0, portalTimeEscape = 0,
            portalTimeEscapeDuos = 0;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(idMap); HT_INFO_FIELD(name); HT_INFO_FIELD(chestsMin);
      HT_INFO_FIELD(chestsMax); HT_INFO_FIELD(zones); HT_INFO_FIELD(longGame);
      HT_INFO_FIELD(maxPlayers); HT_INFO_FIELD(minPlayerMatchmaking);
      HT_INFO_FIELD(lootAmmoPercent); HT_INFO_FIELD(lootWeaponPercent);
      HT_INFO_FIELD(piecesHorror); HT_INFO_FIELD(portalTimeNotification);
      HT_INFO_FIELD(portalTimeAppear); HT_INFO_FIELD(portalTimeEnd);
      HT_INFO_FIELD(portalTimeEscape); HT_INFO_FIELD(portalTimeEscapeDuos);
    }
    friend bool operator==(const Map&, const Map&) = default;
  };

  // One collectible cosmetic item; listItems[i].idItem == i.
  struct Item {
    int32_t idItem = 0;
    std::string name;
    ItemType type = ItemType::Kid;
    int32_t idType = 0;
    Rarity rarity = Rarity::Common;
    ItemLabel label = ItemLabel::Season1;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(idItem); HT_INFO_FIELD(name); HT_INFO_FIELD(type); HT_INFO_FIELD(idType);
      HT_INFO_FIELD(rarity); HT_INFO_FIELD(label);
    }
    friend bool operator==(const Item&, const Item&) = default;
  };

  // One heal item kind; listHealItems[i].idHealItem == i (1 is the apple).
  struct HealItem {
    int32_t idHealItem = 0;
    std::string name;
    FP recover, time;
    int32_t maxAmount = 0, healMode = 0;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(idHealItem); HT_INFO_FIELD(name); HT_INFO_FIELD(recover);
      HT_INFO_FIELD(time); HT_INFO_FIELD(maxAmount); HT_INFO_FIELD(healMode);
    }
    friend bool operator==(const HealItem&, const HealItem&) = default;
  };

  struct SeasonReward {
    int32_t level = 0;
    SeasonTypeReward type = SeasonTypeReward::SkinKid;
    int32_t idType = 0, amount = 0, exp = 0;
    bool isFree = false;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(level); HT_INFO_FIELD(type); HT_INFO_FIELD(idType); HT_INFO_FIELD(amount);
      HT_INFO_FIELD(exp); HT_INFO_FIELD(isFree);
    }
    friend bool operator==(const SeasonReward&, const SeasonReward&) = default;
  };

  struct Season {
    std::string name;
    int32_t characterLevels = 0, sections = 0;
    std::string startDate, finishDate;
    std::vector<SeasonReward> rewards;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(name); HT_INFO_FIELD(characterLevels); HT_INFO_FIELD(sections);
      HT_INFO_FIELD(startDate); HT_INFO_FIELD(finishDate); HT_INFO_FIELD(rewards);
    }
    friend bool operator==(const Season&, const Season&) = default;
  };

  struct EconomyLevels {
    int32_t level = 0, coins = 0, points = 0;
    template <class V>
    void Fields(V& v) { HT_INFO_FIELD(level); HT_INFO_FIELD(coins); HT_INFO_FIELD(points); }
    friend bool operator==(const EconomyLevels&, const EconomyLevels&) = default;
  };

  struct EconomyBoxAd {
    RewardType type = RewardType::Item;
    int32_t idtype = 0, amount = 0;
    template <class V>
    void Fields(V& v) { HT_INFO_FIELD(type); HT_INFO_FIELD(idtype); HT_INFO_FIELD(amount); }
    friend bool operator==(const EconomyBoxAd&, const EconomyBoxAd&) = default;
  };

  // Prices of one rarity (the odd spellings are the wire keys).
  struct EconomyItemCost {
    int32_t skin = 0, accesory = 0, weapon = 0, emote = 0, graffitti = 0, dance = 0, frags = 0;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(skin); HT_INFO_FIELD(accesory); HT_INFO_FIELD(weapon); HT_INFO_FIELD(emote);
      HT_INFO_FIELD(graffitti); HT_INFO_FIELD(dance); HT_INFO_FIELD(frags);
    }
    friend bool operator==(const EconomyItemCost&, const EconomyItemCost&) = default;
  };

  struct EconomyRank {
    int32_t playerTrophies = 0, charTrophies = 0, charCoins = 0, charPoints = 0, rewards = 0;
    FP factorCoins, factorPoints, factorGems;
    int32_t lastLootbox = 0;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(playerTrophies); HT_INFO_FIELD(charTrophies); HT_INFO_FIELD(charCoins);
      HT_INFO_FIELD(charPoints); HT_INFO_FIELD(rewards); HT_INFO_FIELD(factorCoins);
      HT_INFO_FIELD(factorPoints); HT_INFO_FIELD(factorGems); HT_INFO_FIELD(lastLootbox);
    }
    friend bool operator==(const EconomyRank&, const EconomyRank&) = default;
  };

  struct Economy {
    int32_t expSpecialCoin = 0, costLevelSeason = 0, endExpKill = 0, endExpRank = 0,
            endExpSummon = 0, endExpPOC = 0, endExpChest = 0, endExpPortal = 0,
            endExpKillHorror = 0, endExpGetCoin = 0, endExpUpgradeBat = 0, endSeasonGems = 0,
            lootboxKills = 0;
    FP factorShortGame;
    int32_t endPointsWin = 0, endPointsPlay = 0, endPointsKill = 0, endPointsRank = 0,
            endPointsLimit = 0, endCoinsRank1 = 0, endCoinsRank2 = 0, endCoinsRank3 = 0,
            endCoinsRank4_8 = 0, endCoinsRank8_12 = 0, endCoinsRank12_16 = 0,
            endCoinsLimit = 0, shopConvGemsCoins = 0, shopConvGemsPoints = 0;
    std::vector<int32_t> portraitLevels;
    std::vector<EconomyLevels> economyLevels;
    std::vector<EconomyBoxAd> boxAds;
    std::vector<EconomyItemCost> rarityCost;
    std::vector<EconomyRank> ranks;

    // Sum of the rank rewards (0 without ranks).
    int32_t GetTotalRankRewards() const;

    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(expSpecialCoin); HT_INFO_FIELD(costLevelSeason); HT_INFO_FIELD(endExpKill);
      HT_INFO_FIELD(endExpRank); HT_INFO_FIELD(endExpSummon); HT_INFO_FIELD(endExpPOC);
      HT_INFO_FIELD(endExpChest); HT_INFO_FIELD(endExpPortal); HT_INFO_FIELD(endExpKillHorror);
      HT_INFO_FIELD(endExpGetCoin); HT_INFO_FIELD(endExpUpgradeBat); HT_INFO_FIELD(endSeasonGems);
      HT_INFO_FIELD(lootboxKills); HT_INFO_FIELD(factorShortGame); HT_INFO_FIELD(endPointsWin);
      HT_INFO_FIELD(endPointsPlay); HT_INFO_FIELD(endPointsKill); HT_INFO_FIELD(endPointsRank);
      HT_INFO_FIELD(endPointsLimit); HT_INFO_FIELD(endCoinsRank1); HT_INFO_FIELD(endCoinsRank2);
      HT_INFO_FIELD(endCoinsRank3); HT_INFO_FIELD(endCoinsRank4_8);
      HT_INFO_FIELD(endCoinsRank8_12); HT_INFO_FIELD(endCoinsRank12_16);
      HT_INFO_FIELD(endCoinsLimit); HT_INFO_FIELD(shopConvGemsCoins);
      HT_INFO_FIELD(shopConvGemsPoints); HT_INFO_FIELD(portraitLevels);
      HT_INFO_FIELD(economyLevels); HT_INFO_FIELD(boxAds); HT_INFO_FIELD(rarityCost);
      HT_INFO_FIELD(ranks);
    }
    friend bool operator==(const Economy&, const Economy&) = default;
  };

  struct LootboxRewards {
    LootboxRewardType type = LootboxRewardType::Coins;
    int32_t slotMin = 0, slotMax = 0, amountMin = 0, amountMax = 0, amountExtra = 0;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(type); HT_INFO_FIELD(slotMin); HT_INFO_FIELD(slotMax);
      HT_INFO_FIELD(amountMin); HT_INFO_FIELD(amountMax); HT_INFO_FIELD(amountExtra);
    }
    friend bool operator==(const LootboxRewards&, const LootboxRewards&) = default;
  };

  struct Lootbox {
    std::string name;
    int32_t percentSkins = 0, percentAccesories = 0, percentDances = 0, percentAvatars = 0;
    std::vector<LootboxRewards> listRewards;
    template <class V>
    void Fields(V& v) {
      HT_INFO_FIELD(name); HT_INFO_FIELD(percentSkins); HT_INFO_FIELD(percentAccesories);
      HT_INFO_FIELD(percentDances); HT_INFO_FIELD(percentAvatars); HT_INFO_FIELD(listRewards);
    }
    friend bool operator==(const Lootbox&, const Lootbox&) = default;
  };

  // ---- the root ----------------------------------------------------------------
  std::vector<ItemType> itemTypesEmotes{ItemType::Dances, ItemType::Emotes, ItemType::Graffitis};
  Gameplay gameplay;
  std::vector<Character> listCharacters;
  std::vector<Character> listHorrors;
  std::vector<Weapon> listWeapons;
  std::vector<Map> listMaps;
  std::vector<Item> listItems;
  std::vector<HealItem> listHealItems;
  std::vector<Season> listSeasons;
  Economy economy;
  std::vector<Lootbox> listLootboxes;

  // ---- queries -------------------------------------------------------------------
  // Searches: the first kid with the id, else the first horror; null when none.
  const Character* GetCharacter(int32_t id) const;
  const Character* GetKid(int32_t id) const;
  const Character* GetHorror(int32_t id) const;
  // Positional: listWeapons[weapon.id] and its rarities[weapon.rarity].
  const Weapon& GetWeapon(const WeaponGameData& weapon) const;
  const WeaponRarity& GetWeaponRarity(const WeaponGameData& weapon) const;
  // The same by numbers, for callers without a WeaponGameData at hand.
  const Weapon& GetWeapon(int32_t idWeapon) const;
  const WeaponRarity& GetWeaponRarity(int32_t idWeapon, int32_t rarity) const;
  int32_t GetFragsForItemRarity(int32_t rarity) const;
  int32_t GetFragsForItem(int32_t idItem) const;
  // 0 for types without a price (None, Avatar, Banner, unknown) whatever the rarity.
  int32_t GetItemCost(int32_t rarity, int32_t type) const;
  // The first WeaponRanged item of that weapon; 6 when none.
  int32_t GetItemIdWeaponDefault(int32_t idWeapon) const;

  template <class V>
  void Fields(V& v) {
    HT_INFO_FIELD(itemTypesEmotes); HT_INFO_FIELD(gameplay); HT_INFO_FIELD(listCharacters);
    HT_INFO_FIELD(listHorrors); HT_INFO_FIELD(listWeapons); HT_INFO_FIELD(listMaps);
    HT_INFO_FIELD(listItems); HT_INFO_FIELD(listHealItems); HT_INFO_FIELD(listSeasons);
    HT_INFO_FIELD(economy); HT_INFO_FIELD(listLootboxes);
  }
  friend bool operator==(const GameInfoData&, const GameInfoData&) = default;
};

// Checks the indexing the rules rely on (see the top of this file) and the
// entries they reach for. Empty when the catalogue is sound, else one line
// per fault naming the element, e.g. "listWeapons[3].idWeapons is 4".
std::vector<std::string> ValidateGameInfoData(const GameInfoData& info);

// The values the tutorial start writes into the tutorial catalogue: the
// first two horrors' damageMelee and maxOxygenTime become 100000, heal item
// 0's time becomes 2 seconds, and the tutorial map's portal notice waits an
// hour (the script calls the portal up at its last lesson: the map's own
// notice would end the tutorial half-way). Missing entries are left alone.
void ApplyTutorialOverrides(GameInfoData& info);

}  // namespace ht
