// CharacterFields: nearly all of one character's state in a match (owner,
// looks, team, status flags, health and shock, timers, inventory and
// ammunition through heap lists, abilities, statistics and rewards), with
// its authoring form.
//
// The fields are stored and streamed grouped by kind (32-bit integers, the
// player, booleans, the four collection handles, entities, fixed-point
// numbers, 2D vectors, 3D vectors, teamId, nickName, skins), each group in
// ordinal order of the field names. Removing the component clears its four
// handles and releases nothing: the lists stay on the tick heap.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/simengine/entity.h"
#include "platform/simengine/fixed_point.h"
#include "platform/simengine/tick_heap.h"
#include "simulation/model/authoring.h"
#include "simulation/model/qstring.h"
#include "simulation/model/state_record.h"
#include "simulation/model/weapons.h"

namespace ht {

// Whether any of the flags is set, as `a || b || ...` answers: one test of
// their words OR'ed together (the rule passes test several of a character's
// flags for every character every tick).
template <class... Flags>
constexpr bool AnySet(QBoolean first, Flags... rest) {
  // The flags' words are OR'ed left to right with no early exit, so each argument is read whatever
  // the first one holds. Words 0, 1, 0 give 1, hence true; with a single flag the fold is just
  // that flag's word.
  return (first.value | ... | rest.value) != 0;
}

// Each of the 133 members from ability1 to skins has one line in Stream and, in the form below,
// one member and one line in Fields; _pad0 has none of these. A new field therefore means four
// edits, three of them at a sorted place: a flag isFrozen would go between isDying and isGesturing
// here, in Stream and in Fields.
struct CharacterFields {
  // Ordinal order compares character codes, so digits come before capitals and capitals before
  // small letters: ability2 precedes abilityBoss, and autoAimQueryIndex precedes
  // autofireQueryIndex.
  int32_t ability1 = 0;
  int32_t ability2 = 0;
  int32_t abilityBoss = 0;
  // A number of its own: neither the record nor the form derives it from the length of the
  // inventorySlots list, so code that changes one has to consider the other.
  int32_t amountOfInventorySlots = 0;
  // The two query indexes and sprayHitLayer are the integers that start at -1 instead of 0. The
  // form repeats these defaults, so a form that leaves them alone does not replace -1 with 0.
  int32_t autoAimQueryIndex = -1;
  int32_t autofireQueryIndex = -1;
  int32_t coinsRemain = 0;
  int32_t currentZone = 0;
  int32_t expRemain = 0;
  int32_t lastSelectedItem = 0;
  int32_t lastTransformItem = 0;
  int32_t levelHorror = 0;
  int32_t levelKid = 0;
  int32_t pieceOfCostumeCount = 0;
  int32_t pointsRemain = 0;
  int32_t selectedItem = 0;
  int32_t sprayHitLayer = -1;
  // Six of the nine stat_ values are integers and stand here; the other three are flags and stand
  // at the end of the boolean group, because the kind decides the group before the name does.
  int32_t stat_GetChest = 0;
  int32_t stat_Kills = 0;
  int32_t stat_KillsHorror = 0;
  int32_t stat_Rank = 0;
  int32_t stat_Summons = 0;
  int32_t stat_TotalPOC = 0;
  int32_t totalCoins = 0;
  int32_t totalGames = 0;
  int32_t totalMatchExp = 0;
  int32_t totalRankExp = 0;
  int32_t totalSoulPoints = 0;
  int32_t totalTrophies = 0;
  PlayerRef Player;  // owning player; none for a bot
  // Each flag is a separate value and the record enforces no relation between them: nothing here
  // stops isDying and isKilled, or isHide and isAim, from being set together. Code that changes a
  // character's condition has to set and clear the related flags itself.
  QBoolean autoAim;
  QBoolean autoDoor;
  QBoolean autoEquip;
  QBoolean autoFire;
  QBoolean bossAutoAttacking;
  QBoolean bossCheckHit;
  QBoolean bossIsCheckingHit;
  QBoolean connected;
  QBoolean doAutoAim;
  QBoolean expX2;
  QBoolean getFlyPosition;
  QBoolean getPxSpecialCoin;
  // Stored apart from the integer ability2; neither is computed from the other here, so both have
  // to be written.
  QBoolean hasAbility2;
  QBoolean hasTeam;  // came as a party member
  QBoolean healAtkIsPressing;
  QBoolean hidingCanExit;
  QBoolean horrorPass;
  QBoolean inShock;
  QBoolean isAim;
  QBoolean isBoss;  // the character is the horror
  QBoolean isCrouch;
  QBoolean isDying;
  QBoolean isGesturing;
  QBoolean isHealing;
  QBoolean isHealingByFriend;
  QBoolean isHealingToFriend;
  QBoolean isHide;
  QBoolean isHidingBlock;
  QBoolean isHorrorSkillPlaying;
  QBoolean isKilled;
  QBoolean isMeleeAttacking;
  QBoolean isRangedAttacking;
  QBoolean isTransforming;
  QBoolean killedByHorror;
  QBoolean meleeAtkIsPlaying;
  QBoolean meleeAtkIsPressing;
  QBoolean rangedAtkIsPressing;
  QBoolean stat_EscapePortal;
  QBoolean stat_GetSpecialCoin;
  QBoolean stat_UpgradeMelee;
  // The record holds handles only, while the elements live on the tick heap. Copying a
  // CharacterFields therefore yields two records that refer to the same four collections, and a
  // change made through one shows through the other.
  ListHandle<Ammunition> ammunitionInventoryPtr;
  // Keyed by entity, so an entity has at most one flag in it, unlike the three lists, where equal
  // elements can repeat.
  DictHandle<EntityRef, QBoolean> currentInteractablesPtr;
  ListHandle<Inventory> inventorySlotsPtr;  // slot 0 is melee
  ListHandle<FPVector3> listWeaponOffsetPtr;
  // ClearPointers leaves these seven references as they are, and nothing in the record resets them
  // when the entity they name goes away. Look the entity up again before using one.
  EntityRef autoAimEntity;
  EntityRef autoFireEntity;
  EntityRef dyingFriend;
  EntityRef friendHealing;
  EntityRef killer;
  EntityRef spawnPoint;
  EntityRef spectatingTo;
  // Three parameter slots accompany each of ability1, ability2 and abilityBoss, nine numbers in
  // all. The record gives them no unit or range.
  FP ability1Param1;
  FP ability1Param2;
  FP ability1Param3;
  FP ability2Param1;
  FP ability2Param2;
  FP ability2Param3;
  FP abilityBossParam1;
  FP abilityBossParam2;
  FP abilityBossParam3;
  FP acceleration;
  FP baseMaxSpeed;
  FP bossAttackTimer;
  FP braking;
  FP currentBossTime;
  // This spelling is shared by the record, Stream, the form and Fields. A rename has to be made in
  // all four, and may also move the field within its sorted group.
  FP currentCooldowmTime;
  // Independent of maxHealthPoints: neither the record nor the form clamps it, so the code that
  // writes it keeps the range.
  FP currentHealthPoints;
  FP currentHidingApplyOffTime;
  FP currentOxygenTime;
  FP currentRecoverTime;
  FP currentShockPoints;
  FP currentShockTime;
  FP currentTimeToInitUnFillShock;
  FP currentTransformTimer;
  FP currentUnFillShockTime;
  FP damageFactorRanged;
  FP damageMelee;
  FP dropTimer;
  FP factorMovement;
  FP fallTiming;
  FP ghostTimer;
  FP maxHealthPoints;
  FP maxSlope;
  FP maxSlopeSpeed;
  FP maxSpeed;
  FP noFireTimer;
  FP reconnectingTimer;
  FP speedFactorMelee;
  FP timeDying;
  FP timeHealingByFriend;
  FP timingAutofire;
  // A 2D point, unlike aimPosition, which is 3D and so belongs to the next group; the two are set
  // separately.
  FPVector2 aimUIPosition;
  FPVector2 fullRotation;  // x = yaw, y = pitch, in degrees
  FPVector3 aimPosition;
  FPVector3 autoAimPoint;
  FPVector3 lastFlyPosition;
  FPVector3 rangedImpactPoint;
  FPVector3 sprayHitNormal;
  FPVector3 sprayHitPoint;
  FPVector3 weaponOffset;
  QString24 teamId;  // characters with equal teamId are friends
  QString32 nickName;
  SkinInfo skins;
  // Named and set to zero so that this word has a definite value. It is left out of Stream and of
  // the form, so no visitor sees it.
  int32_t _pad0 = 0;

  // Each collection has a getter and a setter of the same name, told apart by the argument. The
  // setter only overwrites the handle: it copies no elements and does not release the list it
  // replaces, so fetch the old handle first if that list is still needed.
  ListHandle<Inventory> inventorySlots() const { return inventorySlotsPtr; }
  void inventorySlots(ListHandle<Inventory> h) { inventorySlotsPtr = h; }
  ListHandle<Ammunition> ammunitionInventory() const { return ammunitionInventoryPtr; }
  void ammunitionInventory(ListHandle<Ammunition> h) { ammunitionInventoryPtr = h; }
  DictHandle<EntityRef, QBoolean> currentInteractables() const { return currentInteractablesPtr; }
  void currentInteractables(DictHandle<EntityRef, QBoolean> h) { currentInteractablesPtr = h; }
  ListHandle<FPVector3> listWeaponOffset() const { return listWeaponOffsetPtr; }
  void listWeaponOffset(ListHandle<FPVector3> h) { listWeaponOffsetPtr = h; }

  // Forgets the four collections (they stay on the heap).
  void ClearPointers() {
    // Assigning {} gives the handle the value it has in a new record, so a second call changes
    // nothing. Afterwards the lists can't be reached through this component; take copies of the
    // handles first if they are still wanted.
    inventorySlotsPtr = {};
    ammunitionInventoryPtr = {};
    currentInteractablesPtr = {};
    listWeaponOffsetPtr = {};
  }
  // Overloads the member above by its parameters: it finds the entity's component, calls the
  // member on it, and does nothing when the entity has none.
  static void ClearPointers(Frame& f, EntityRef entity);
  // Removal callback of the registry.
  static void OnRemoved(Frame& f, void* component);

  // One field list serves whatever visitor V is passed. The visitor receives references to the
  // members, so it may read or write them, and it meets the fields in exactly the order of the
  // lines. Moving a line changes the order of the streamed data, so both ends of a stream need the
  // same list.
  template <class V>
  void Stream(V& v) {
    HT_FIELD(ability1);
    HT_FIELD(ability2);
    HT_FIELD(abilityBoss);
    HT_FIELD(amountOfInventorySlots);
    HT_FIELD(autoAimQueryIndex);
    HT_FIELD(autofireQueryIndex);
    HT_FIELD(coinsRemain);
    HT_FIELD(currentZone);
    HT_FIELD(expRemain);
    HT_FIELD(lastSelectedItem);
    HT_FIELD(lastTransformItem);
    HT_FIELD(levelHorror);
    HT_FIELD(levelKid);
    HT_FIELD(pieceOfCostumeCount);
    HT_FIELD(pointsRemain);
    HT_FIELD(selectedItem);
    HT_FIELD(sprayHitLayer);
    HT_FIELD(stat_GetChest);
    HT_FIELD(stat_Kills);
    HT_FIELD(stat_KillsHorror);
    HT_FIELD(stat_Rank);
    HT_FIELD(stat_Summons);
    HT_FIELD(stat_TotalPOC);
    HT_FIELD(totalCoins);
    HT_FIELD(totalGames);
    HT_FIELD(totalMatchExp);
    HT_FIELD(totalRankExp);
    HT_FIELD(totalSoulPoints);
    HT_FIELD(totalTrophies);
    // The player is a group of one, between the 29 integers and the 40 booleans; its capital
    // letter plays no part in its position here.
    HT_FIELD(Player);
    // Within the booleans a name that is the beginning of another comes first: isHealing, then
    // isHealingByFriend, then isHealingToFriend.
    HT_FIELD(autoAim);
    HT_FIELD(autoDoor);
    HT_FIELD(autoEquip);
    HT_FIELD(autoFire);
    HT_FIELD(bossAutoAttacking);
    HT_FIELD(bossCheckHit);
    HT_FIELD(bossIsCheckingHit);
    HT_FIELD(connected);
    HT_FIELD(doAutoAim);
    HT_FIELD(expX2);
    HT_FIELD(getFlyPosition);
    HT_FIELD(getPxSpecialCoin);
    HT_FIELD(hasAbility2);
    HT_FIELD(hasTeam);
    HT_FIELD(healAtkIsPressing);
    HT_FIELD(hidingCanExit);
    HT_FIELD(horrorPass);
    HT_FIELD(inShock);
    HT_FIELD(isAim);
    HT_FIELD(isBoss);
    HT_FIELD(isCrouch);
    HT_FIELD(isDying);
    HT_FIELD(isGesturing);
    HT_FIELD(isHealing);
    HT_FIELD(isHealingByFriend);
    HT_FIELD(isHealingToFriend);
    HT_FIELD(isHide);
    HT_FIELD(isHidingBlock);
    HT_FIELD(isHorrorSkillPlaying);
    HT_FIELD(isKilled);
    HT_FIELD(isMeleeAttacking);
    HT_FIELD(isRangedAttacking);
    HT_FIELD(isTransforming);
    HT_FIELD(killedByHorror);
    HT_FIELD(meleeAtkIsPlaying);
    HT_FIELD(meleeAtkIsPressing);
    HT_FIELD(rangedAtkIsPressing);
    HT_FIELD(stat_EscapePortal);
    HT_FIELD(stat_GetSpecialCoin);
    HT_FIELD(stat_UpgradeMelee);
    // The four handles are written out because the members end in Ptr while the visited names do
    // not; the form uses the same shorter names. The visitor gets the handle itself, so following
    // it to the elements is up to the visitor.
    v("ammunitionInventory", ammunitionInventoryPtr);
    v("currentInteractables", currentInteractablesPtr);
    v("inventorySlots", inventorySlotsPtr);
    v("listWeaponOffset", listWeaponOffsetPtr);
    // The seven entity references follow the handles as one group, although their names are spread
    // over the alphabet.
    HT_FIELD(autoAimEntity);
    HT_FIELD(autoFireEntity);
    HT_FIELD(dyingFriend);
    HT_FIELD(friendHealing);
    HT_FIELD(killer);
    HT_FIELD(spawnPoint);
    HT_FIELD(spectatingTo);
    // The nine ability parameters open the 40 fixed-point fields, far from the integers ability1,
    // ability2 and abilityBoss that they accompany. A visitor can't count on an ability and its
    // parameters being adjacent.
    HT_FIELD(ability1Param1);
    HT_FIELD(ability1Param2);
    HT_FIELD(ability1Param3);
    HT_FIELD(ability2Param1);
    HT_FIELD(ability2Param2);
    HT_FIELD(ability2Param3);
    HT_FIELD(abilityBossParam1);
    HT_FIELD(abilityBossParam2);
    HT_FIELD(abilityBossParam3);
    HT_FIELD(acceleration);
    HT_FIELD(baseMaxSpeed);
    HT_FIELD(bossAttackTimer);
    HT_FIELD(braking);
    HT_FIELD(currentBossTime);
    HT_FIELD(currentCooldowmTime);
    HT_FIELD(currentHealthPoints);
    HT_FIELD(currentHidingApplyOffTime);
    HT_FIELD(currentOxygenTime);
    HT_FIELD(currentRecoverTime);
    HT_FIELD(currentShockPoints);
    HT_FIELD(currentShockTime);
    HT_FIELD(currentTimeToInitUnFillShock);
    HT_FIELD(currentTransformTimer);
    HT_FIELD(currentUnFillShockTime);
    HT_FIELD(damageFactorRanged);
    HT_FIELD(damageMelee);
    HT_FIELD(dropTimer);
    HT_FIELD(factorMovement);
    HT_FIELD(fallTiming);
    HT_FIELD(ghostTimer);
    HT_FIELD(maxHealthPoints);
    HT_FIELD(maxSlope);
    HT_FIELD(maxSlopeSpeed);
    HT_FIELD(maxSpeed);
    HT_FIELD(noFireTimer);
    HT_FIELD(reconnectingTimer);
    HT_FIELD(speedFactorMelee);
    HT_FIELD(timeDying);
    HT_FIELD(timeHealingByFriend);
    HT_FIELD(timingAutofire);
    // Vectors are grouped by dimension before name, so aimUIPosition comes ahead of aimPosition
    // here, while Fields, sorted by name alone, has them the other way round.
    HT_FIELD(aimUIPosition);
    HT_FIELD(fullRotation);
    HT_FIELD(aimPosition);
    HT_FIELD(autoAimPoint);
    HT_FIELD(lastFlyPosition);
    HT_FIELD(rangedImpactPoint);
    HT_FIELD(sprayHitNormal);
    HT_FIELD(sprayHitPoint);
    HT_FIELD(weaponOffset);
    // The last three entries are not sorted by name: teamId comes before nickName, and skins
    // closes the list, matching the order of the members.
    HT_FIELD(teamId);
    HT_FIELD(nickName);
    HT_FIELD(skins);
  }
  HT_STATE_RECORD(CharacterFields, 263);
};

// Materialises in field-name order, so the lists are allocated in that order.
struct CharacterFields_Prototype : ComponentPrototypeOf<CharacterFields_Prototype, CharacterFields> {
  // Names the component itself, without the _Prototype suffix of the form's type.
  static constexpr const char* kComponentName = "CharacterFields";
  // The order of the members below is free, because Fields alone sets the order in which they are
  // visited. They are arranged by topic, unlike the sorted groups of the record.
  PlayerRef Player;
  // The form holds both texts as std::string, whereas the record has QString32 for nickName and
  // QString24 for teamId. The form does not limit their length.
  std::string nickName;
  std::string teamId;
  QBoolean hasTeam;
  QBoolean connected;
  FP reconnectingTimer;
  // All seven entity references are MapEntityId in the form and EntityRef in the record: a form
  // names entities of the map, and these have to be turned into references to running entities
  // when it is materialised.
  MapEntityId spawnPoint;
  MapEntityId spectatingTo;
  SkinInfo_Prototype skins;
  int32_t levelKid = 0;
  int32_t levelHorror = 0;
  QBoolean horrorPass;
  int32_t totalGames = 0;
  int32_t totalTrophies = 0;
  QBoolean expX2;
  int32_t expRemain = 0;
  int32_t coinsRemain = 0;
  int32_t pointsRemain = 0;
  QBoolean autoFire;
  QBoolean autoDoor;
  QBoolean autoAim;
  QBoolean autoEquip;
  QBoolean isBoss;
  QBoolean isKilled;
  QBoolean isDying;
  QBoolean killedByHorror;
  QBoolean isHide;
  QBoolean isHidingBlock;
  QBoolean hidingCanExit;
  QBoolean isCrouch;
  QBoolean isAim;
  QBoolean isGesturing;
  QBoolean isTransforming;
  QBoolean isHealing;
  QBoolean isHealingByFriend;
  QBoolean isHealingToFriend;
  QBoolean isHorrorSkillPlaying;
  QBoolean isMeleeAttacking;
  QBoolean isRangedAttacking;
  QBoolean meleeAtkIsPlaying;
  QBoolean meleeAtkIsPressing;
  QBoolean rangedAtkIsPressing;
  QBoolean healAtkIsPressing;
  QBoolean inShock;
  QBoolean bossAutoAttacking;
  QBoolean bossCheckHit;
  QBoolean bossIsCheckingHit;
  QBoolean doAutoAim;
  QBoolean getFlyPosition;
  QBoolean getPxSpecialCoin;
  QBoolean hasAbility2;
  FP maxHealthPoints;
  // Authored separately from maxHealthPoints; the form does not copy the maximum into it, so a
  // character meant to start at full health needs both values set.
  FP currentHealthPoints;
  FP currentShockPoints;
  FP currentShockTime;
  FP currentTimeToInitUnFillShock;
  FP currentUnFillShockTime;
  FP currentTransformTimer;
  FP currentBossTime;
  FP currentCooldowmTime;
  int32_t pieceOfCostumeCount = 0;
  int32_t lastTransformItem = 0;
  FP damageMelee;
  FP speedFactorMelee;
  FP damageFactorRanged;
  FP ghostTimer;
  FP dropTimer;
  FP timeDying;
  FP timeHealingByFriend;
  FP currentOxygenTime;
  FP currentRecoverTime;
  FP currentHidingApplyOffTime;
  FP fallTiming;
  FP noFireTimer;
  FP timingAutofire;
  FP bossAttackTimer;
  FP baseMaxSpeed;
  FP maxSpeed;
  FP acceleration;
  FP braking;
  FP maxSlope;
  FP maxSlopeSpeed;
  FP factorMovement;
  FPVector2 fullRotation;
  FPVector3 aimPosition;
  FPVector2 aimUIPosition;
  FPVector3 lastFlyPosition;
  int32_t currentZone = 0;
  // A vector of forms stands in for the record's list handle. The order of the elements matters,
  // because the first one describes slot 0.
  std::vector<Inventory_Prototype> inventorySlots;
  // Not taken from the size of inventorySlots: a form with two entries and this left at 0 carries
  // exactly those values.
  int32_t amountOfInventorySlots = 0;
  std::vector<Ammunition_Prototype> ammunitionInventory;
  // The dictionary is written as a vector of pairs, which keeps the authored order and does not
  // itself reject a key given twice.
  std::vector<DictEntry<MapEntityId, QBoolean>> currentInteractables;
  std::vector<FPVector3> listWeaponOffset;
  FPVector3 weaponOffset;
  int32_t selectedItem = 0;
  int32_t lastSelectedItem = 0;
  MapEntityId autoAimEntity;
  FPVector3 autoAimPoint;
  // Kept equal to the record's default, as are autofireQueryIndex and sprayHitLayer below; change
  // a default in both places or an untouched form gives a different value from a new record.
  int32_t autoAimQueryIndex = -1;
  MapEntityId autoFireEntity;
  int32_t autofireQueryIndex = -1;
  FPVector3 rangedImpactPoint;
  MapEntityId dyingFriend;
  MapEntityId friendHealing;
  MapEntityId killer;
  FPVector3 sprayHitPoint;
  FPVector3 sprayHitNormal;
  int32_t sprayHitLayer = -1;
  int32_t ability1 = 0;
  int32_t ability2 = 0;
  FP ability1Param1;
  FP ability1Param2;
  FP ability1Param3;
  FP ability2Param1;
  FP ability2Param2;
  FP ability2Param3;
  int32_t abilityBoss = 0;
  FP abilityBossParam1;
  FP abilityBossParam2;
  FP abilityBossParam3;
  int32_t stat_Kills = 0;
  int32_t stat_KillsHorror = 0;
  int32_t stat_Summons = 0;
  int32_t stat_TotalPOC = 0;
  int32_t stat_GetChest = 0;
  QBoolean stat_GetSpecialCoin;
  QBoolean stat_UpgradeMelee;
  QBoolean stat_EscapePortal;
  int32_t stat_Rank = 0;
  int32_t totalMatchExp = 0;
  int32_t totalRankExp = 0;
  int32_t totalCoins = 0;
  int32_t totalSoulPoints = 0;

  // Pairs each member of the form with the member of CharacterFields it fills. All 133 pairs are
  // in one ordinal sequence, without the grouping by kind that Stream uses, so the two lists can't
  // be swapped or copied from one another.
  template <class V>
  void Fields(V& v) {
    // Player leads because its capital P sorts before every small letter.
    HT_FORM(CharacterFields, Player);
    // Sorting by name alone puts each ability next to its parameters: ability1 and its three, then
    // ability2 and its three, then abilityBoss and its three.
    HT_FORM(CharacterFields, ability1);
    HT_FORM(CharacterFields, ability1Param1);
    HT_FORM(CharacterFields, ability1Param2);
    HT_FORM(CharacterFields, ability1Param3);
    HT_FORM(CharacterFields, ability2);
    HT_FORM(CharacterFields, ability2Param1);
    HT_FORM(CharacterFields, ability2Param2);
    HT_FORM(CharacterFields, ability2Param3);
    HT_FORM(CharacterFields, abilityBoss);
    HT_FORM(CharacterFields, abilityBossParam1);
    HT_FORM(CharacterFields, abilityBossParam2);
    HT_FORM(CharacterFields, abilityBossParam3);
    HT_FORM(CharacterFields, acceleration);
    HT_FORM(CharacterFields, aimPosition);
    HT_FORM(CharacterFields, aimUIPosition);
    // The member pointer is spelled out because the record's member ends in Ptr. This collection
    // is visited first of the four, ahead of inventorySlots, although the form declares
    // inventorySlots earlier.
    v("ammunitionInventory", ammunitionInventory, &CharacterFields::ammunitionInventoryPtr);
    HT_FORM(CharacterFields, amountOfInventorySlots);
    HT_FORM(CharacterFields, autoAim);
    HT_FORM(CharacterFields, autoAimEntity);
    HT_FORM(CharacterFields, autoAimPoint);
    HT_FORM(CharacterFields, autoAimQueryIndex);
    HT_FORM(CharacterFields, autoDoor);
    HT_FORM(CharacterFields, autoEquip);
    HT_FORM(CharacterFields, autoFire);
    HT_FORM(CharacterFields, autoFireEntity);
    // The small f places this after autoFireEntity, whose capital F has the lower character code.
    HT_FORM(CharacterFields, autofireQueryIndex);
    HT_FORM(CharacterFields, baseMaxSpeed);
    HT_FORM(CharacterFields, bossAttackTimer);
    HT_FORM(CharacterFields, bossAutoAttacking);
    HT_FORM(CharacterFields, bossCheckHit);
    HT_FORM(CharacterFields, bossIsCheckingHit);
    HT_FORM(CharacterFields, braking);
    HT_FORM(CharacterFields, coinsRemain);
    HT_FORM(CharacterFields, connected);
    HT_FORM(CharacterFields, currentBossTime);
    HT_FORM(CharacterFields, currentCooldowmTime);
    HT_FORM(CharacterFields, currentHealthPoints);
    HT_FORM(CharacterFields, currentHidingApplyOffTime);
    // Second of the four collections. Moving this line past inventorySlots would swap their
    // allocation on the tick heap, so the same form would produce different handles.
    v("currentInteractables", currentInteractables, &CharacterFields::currentInteractablesPtr);
    HT_FORM(CharacterFields, currentOxygenTime);
    HT_FORM(CharacterFields, currentRecoverTime);
    HT_FORM(CharacterFields, currentShockPoints);
    HT_FORM(CharacterFields, currentShockTime);
    HT_FORM(CharacterFields, currentTimeToInitUnFillShock);
    HT_FORM(CharacterFields, currentTransformTimer);
    HT_FORM(CharacterFields, currentUnFillShockTime);
    HT_FORM(CharacterFields, currentZone);
    HT_FORM(CharacterFields, damageFactorRanged);
    HT_FORM(CharacterFields, damageMelee);
    HT_FORM(CharacterFields, doAutoAim);
    HT_FORM(CharacterFields, dropTimer);
    HT_FORM(CharacterFields, dyingFriend);
    HT_FORM(CharacterFields, expRemain);
    HT_FORM(CharacterFields, expX2);
    HT_FORM(CharacterFields, factorMovement);
    HT_FORM(CharacterFields, fallTiming);
    HT_FORM(CharacterFields, friendHealing);
    HT_FORM(CharacterFields, fullRotation);
    HT_FORM(CharacterFields, getFlyPosition);
    HT_FORM(CharacterFields, getPxSpecialCoin);
    HT_FORM(CharacterFields, ghostTimer);
    HT_FORM(CharacterFields, hasAbility2);
    HT_FORM(CharacterFields, hasTeam);
    HT_FORM(CharacterFields, healAtkIsPressing);
    HT_FORM(CharacterFields, hidingCanExit);
    HT_FORM(CharacterFields, horrorPass);
    HT_FORM(CharacterFields, inShock);
    // Follows inShock because capital S sorts before small v; it is the third collection to be
    // allocated.
    v("inventorySlots", inventorySlots, &CharacterFields::inventorySlotsPtr);
    HT_FORM(CharacterFields, isAim);
    HT_FORM(CharacterFields, isBoss);
    HT_FORM(CharacterFields, isCrouch);
    HT_FORM(CharacterFields, isDying);
    HT_FORM(CharacterFields, isGesturing);
    HT_FORM(CharacterFields, isHealing);
    HT_FORM(CharacterFields, isHealingByFriend);
    HT_FORM(CharacterFields, isHealingToFriend);
    HT_FORM(CharacterFields, isHide);
    HT_FORM(CharacterFields, isHidingBlock);
    HT_FORM(CharacterFields, isHorrorSkillPlaying);
    HT_FORM(CharacterFields, isKilled);
    HT_FORM(CharacterFields, isMeleeAttacking);
    HT_FORM(CharacterFields, isRangedAttacking);
    HT_FORM(CharacterFields, isTransforming);
    HT_FORM(CharacterFields, killedByHorror);
    HT_FORM(CharacterFields, killer);
    HT_FORM(CharacterFields, lastFlyPosition);
    HT_FORM(CharacterFields, lastSelectedItem);
    HT_FORM(CharacterFields, lastTransformItem);
    HT_FORM(CharacterFields, levelHorror);
    HT_FORM(CharacterFields, levelKid);
    // The fourth and last collection; the fields after it are single values or the skins record.
    v("listWeaponOffset", listWeaponOffset, &CharacterFields::listWeaponOffsetPtr);
    HT_FORM(CharacterFields, maxHealthPoints);
    HT_FORM(CharacterFields, maxSlope);
    HT_FORM(CharacterFields, maxSlopeSpeed);
    HT_FORM(CharacterFields, maxSpeed);
    HT_FORM(CharacterFields, meleeAtkIsPlaying);
    HT_FORM(CharacterFields, meleeAtkIsPressing);
    HT_FORM(CharacterFields, nickName);
    HT_FORM(CharacterFields, noFireTimer);
    HT_FORM(CharacterFields, pieceOfCostumeCount);
    HT_FORM(CharacterFields, pointsRemain);
    HT_FORM(CharacterFields, rangedAtkIsPressing);
    HT_FORM(CharacterFields, rangedImpactPoint);
    HT_FORM(CharacterFields, reconnectingTimer);
    HT_FORM(CharacterFields, selectedItem);
    HT_FORM(CharacterFields, skins);
    HT_FORM(CharacterFields, spawnPoint);
    HT_FORM(CharacterFields, spectatingTo);
    HT_FORM(CharacterFields, speedFactorMelee);
    HT_FORM(CharacterFields, sprayHitLayer);
    HT_FORM(CharacterFields, sprayHitNormal);
    HT_FORM(CharacterFields, sprayHitPoint);
    HT_FORM(CharacterFields, stat_EscapePortal);
    HT_FORM(CharacterFields, stat_GetChest);
    HT_FORM(CharacterFields, stat_GetSpecialCoin);
    HT_FORM(CharacterFields, stat_Kills);
    HT_FORM(CharacterFields, stat_KillsHorror);
    HT_FORM(CharacterFields, stat_Rank);
    HT_FORM(CharacterFields, stat_Summons);
    HT_FORM(CharacterFields, stat_TotalPOC);
    HT_FORM(CharacterFields, stat_UpgradeMelee);
    HT_FORM(CharacterFields, teamId);
    HT_FORM(CharacterFields, timeDying);
    HT_FORM(CharacterFields, timeHealingByFriend);
    HT_FORM(CharacterFields, timingAutofire);
    HT_FORM(CharacterFields, totalCoins);
    HT_FORM(CharacterFields, totalGames);
    HT_FORM(CharacterFields, totalMatchExp);
    HT_FORM(CharacterFields, totalRankExp);
    HT_FORM(CharacterFields, totalSoulPoints);
    HT_FORM(CharacterFields, totalTrophies);
    HT_FORM(CharacterFields, weaponOffset);
  }
};

}  // namespace ht
